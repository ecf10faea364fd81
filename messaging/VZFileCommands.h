#pragma once

// The tagged commands that negotiate a file transfer between two peers, carry
// file bytes through the message server, pair the peers on the TCP relay and
// wrap the datagrams of the UDP-over-TCP proxy. Frame and parse rule are those
// of CVZUserCommand; the transfer id is the sequence of the "SENDFILE" that
// opened the transfer.

#include "VZUserCommand.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vzcmd {

// The short file name of an offer travels in the Windows peers' code page
// (GBK). A character GBK cannot hold becomes "_", so that the peer still gets
// a name it can create; the exact name travels as UTF-8 beside it.
std::string utf8ToGbk(const std::string& utf8);
// Bytes that are not GBK become "_", one per byte sequence the decoder refused.
std::string gbkToUtf8(const std::string& gbk);

} // namespace vzcmd

// "SENDFILE": the sender offers a file. Written in one run (size, code-page
// name, UTF-8 name) with trailer version 2; a reader takes the UTF-8 name as
// the extension, and only when the version is exactly 2.
class CVZCMDSendFile : public CVZUserCommand
{
public:
    static constexpr const char* kTag = "SENDFILE";

    CVZCMDSendFile();
    CVZCMDSendFile(const void* data, int length);
    ~CVZCMDSendFile() override;

    int bodySize() const override;
    int decodeBody(const uint8_t* data, int length) override;
    int encodeBody(uint8_t* out) const override;
    int extensionSize() const override;
    int32_t extensionVersion() const override;
    int decodeExtension(const uint8_t* data, int length, int32_t version) override;

    uint64_t fileSize() const { return m_fileSize; }
    void setFileSize(uint64_t size) { m_fileSize = size; }

    // Sets both names from one UTF-8 name.
    void setFileName(const std::string& utf8);
    // UTF-8 name for display and for the receiver's (still untrusted) file
    // name: the UTF-8 name when the offer carried a valid one, else the
    // code-page name converted.
    std::string fileName() const;

    // The code-page name as it travels: GBK bytes.
    const std::string& codePageName() const { return m_codePageName; }
    void setCodePageName(std::string gbk) { m_codePageName = std::move(gbk); }
    const std::string& utf8Name() const { return m_utf8Name; }
    void setUtf8Name(std::string utf8) { m_utf8Name = std::move(utf8); }

private:
    uint64_t m_fileSize = 0;
    std::string m_codePageName;
    std::string m_utf8Name;
};

// Fields shared by "RECVFILE" and "TRANSFER": transfer id, a host text of at
// most 63 bytes and a port written as u32.
class CVZFileAddressCommand : public CVZUserCommand
{
public:
    static constexpr int kBodySize = 73;

    int bodySize() const override { return kBodySize; }

    uint32_t transferId() const { return m_transferId; }
    void setTransferId(uint32_t id) { m_transferId = id; }
    const std::string& host() const { return m_host; }
    // Kept to the 63 bytes the fixed field holds.
    void setHost(std::string host);
    uint16_t port() const { return m_port; }
    void setPort(uint16_t port) { m_port = port; }

protected:
    explicit CVZFileAddressCommand(const char* tag) : CVZUserCommand(tag) {}
    CVZFileAddressCommand(const void* data, int length) : CVZUserCommand(data, length) {}

    uint32_t m_transferId = 0;
    std::string m_host;
    uint16_t m_port = 0;
};

// "RECVFILE": the receiver's answer to an offer; the flag comes before the host.
class CVZCMDReceiveFile : public CVZFileAddressCommand
{
public:
    static constexpr const char* kTag = "RECVFILE";

    CVZCMDReceiveFile();
    CVZCMDReceiveFile(const void* data, int length);
    ~CVZCMDReceiveFile() override;

    int decodeBody(const uint8_t* data, int length) override;
    int encodeBody(uint8_t* out) const override;

    bool isAccepted() const { return m_accept; }
    void setAccepted(bool accept) { m_accept = accept; }

private:
    bool m_accept = false;
};

// "TRANSFER": the receiver offers a direct LAN connection; the flag comes
// after the port.
class CVZCMDLanTransfer : public CVZFileAddressCommand
{
public:
    static constexpr const char* kTag = "TRANSFER";

    CVZCMDLanTransfer();
    CVZCMDLanTransfer(const void* data, int length);
    ~CVZCMDLanTransfer() override;

    int decodeBody(const uint8_t* data, int length) override;
    int encodeBody(uint8_t* out) const override;

    bool isLanAvailable() const { return m_lanAvailable; }
    void setLanAvailable(bool available) { m_lanAvailable = available; }

private:
    bool m_lanAvailable = true;
};

// "FILECANC": either side cancels the transfer.
class CVZCMDFileCancel : public CVZUserCommand
{
public:
    static constexpr const char* kTag = "FILECANC";

    CVZCMDFileCancel();
    CVZCMDFileCancel(const void* data, int length);
    ~CVZCMDFileCancel() override;

    int bodySize() const override { return 4; }
    int decodeBody(const uint8_t* data, int length) override;
    int encodeBody(uint8_t* out) const override;

    uint32_t transferId() const { return m_transferId; }
    void setTransferId(uint32_t id) { m_transferId = id; }

private:
    uint32_t m_transferId = 0;
};

// "OFFLFILE": offline-file notice, only ever received.
class CVZCMDSendOfflineFile : public CVZUserCommand
{
public:
    static constexpr const char* kTag = "OFFLFILE";

    CVZCMDSendOfflineFile();
    CVZCMDSendOfflineFile(const void* data, int length);
    ~CVZCMDSendOfflineFile() override;

    int bodySize() const override;
    int decodeBody(const uint8_t* data, int length) override;
    int encodeBody(uint8_t* out) const override;

    uint64_t fileSize() const { return m_fileSize; }
    void setFileSize(uint64_t size) { m_fileSize = size; }
    // Bytes as they travel (the sender's code page).
    const std::string& fileName() const { return m_fileName; }
    void setFileName(std::string name) { m_fileName = std::move(name); }
    uint32_t result() const { return m_result; }
    void setResult(uint32_t result) { m_result = result; }
    uint32_t transferId() const { return m_transferId; }
    void setTransferId(uint32_t id) { m_transferId = id; }

private:
    uint64_t m_fileSize = 0;
    std::string m_fileName;
    uint32_t m_result = 0;
    uint32_t m_transferId = 0;
};

// "ILEPROXY": file bytes carried inside a command through the message server.
class CVZCMDFileProxy : public CVZUserCommand
{
public:
    static constexpr const char* kTag = "ILEPROXY";

    CVZCMDFileProxy();
    CVZCMDFileProxy(const void* data, int length);
    ~CVZCMDFileProxy() override;

    int bodySize() const override;
    int decodeBody(const uint8_t* data, int length) override;
    int encodeBody(uint8_t* out) const override;

    uint32_t transferId() const { return m_transferId; }
    void setTransferId(uint32_t id) { m_transferId = id; }
    // -1 until set; travels as u64.
    int64_t offset() const { return m_offset; }
    void setOffset(int64_t offset) { m_offset = offset; }
    const std::vector<uint8_t>& data() const { return m_data; }
    void setData(const void* bytes, int count);

private:
    uint32_t m_transferId = 0;
    int64_t m_offset = -1;
    std::vector<uint8_t> m_data;
};

// "PEERREQU" / "PEERRESP": a relay connection id, then the transfer id.
class CVZMatchPeerCommand : public CVZValuePairCommand
{
public:
    uint32_t connectionId() const { return firstValue(); }
    void setConnectionId(uint32_t id) { setFirstValue(id); }
    uint32_t transferId() const { return secondValue(); }
    void setTransferId(uint32_t id) { setSecondValue(id); }

protected:
    explicit CVZMatchPeerCommand(const char* tag) : CVZValuePairCommand(tag) {}
    CVZMatchPeerCommand(const void* data, int length) : CVZValuePairCommand(data, length) {}
};

// "PEERREQU": the sender asks the receiver to pair on the relay.
class CVZCMDMatchPeerRequest : public CVZMatchPeerCommand
{
public:
    static constexpr const char* kTag = "PEERREQU";

    CVZCMDMatchPeerRequest();
    CVZCMDMatchPeerRequest(const void* data, int length);
    ~CVZCMDMatchPeerRequest() override;
};

// "PEERRESP": the receiver answers with its own relay connection.
class CVZCMDMatchPeerResponse : public CVZMatchPeerCommand
{
public:
    static constexpr const char* kTag = "PEERRESP";

    CVZCMDMatchPeerResponse();
    CVZCMDMatchPeerResponse(const void* data, int length);
    ~CVZCMDMatchPeerResponse() override;
};

// "UDPPROXY": one datagram between the proxy client and its relay. Its parse
// constructor reads frame and body only; no extension is ever read.
class CVZUdpProxyCommand : public CVZUserCommand
{
public:
    static constexpr const char* kTag = "UDPPROXY";

    CVZUdpProxyCommand();
    CVZUdpProxyCommand(std::string host, uint16_t port, const void* bytes, int count);
    CVZUdpProxyCommand(const void* data, int length);
    ~CVZUdpProxyCommand() override;

    int bodySize() const override;
    int decodeBody(const uint8_t* data, int length) override;
    int encodeBody(uint8_t* out) const override;

    const std::string& host() const { return m_host; }
    void setHost(std::string host) { m_host = std::move(host); }
    uint16_t port() const { return m_port; }
    void setPort(uint16_t port) { m_port = port; }
    const std::vector<uint8_t>& data() const { return m_data; }
    void setData(const void* bytes, int count);

private:
    std::string m_host;
    uint16_t m_port = 0;
    std::vector<uint8_t> m_data;
};
