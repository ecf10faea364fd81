#pragma once
// The two building blocks of the reliable-UDP layer: one datagram on the wire
// (CVZUdpBlock: a 32-byte header and up to 1024 payload bytes) and one byte
// string in flight (CVZUdpPackage), cut into blocks when sending and put
// together again when receiving.
//
// Datagram (big-endian): "VZ" | package id (8) | block index (2) | kind (1) |
// need acknowledgement (1) | block count (2) | payload length (2) | 14 reserved
// bytes | payload.

#include <netinet/in.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CVZReUdpSocket;
class CVZKFAsyncSocket;

// A package in flight: id, the peer's dotted address and its port.
struct SVZUdpPackageKey
{
    uint64_t packageId = 0;
    std::string host; // dotted IPv4 text, at most 64 characters
    uint16_t port = 0;

    bool operator<(const SVZUdpPackageKey& other) const;
    bool operator==(const SVZUdpPackageKey& other) const;
};

// A block within the layer: package id and block index.
struct SVZUdpBlockKey
{
    uint64_t packageId = 0;
    int16_t index = 0;

    bool operator<(const SVZUdpBlockKey& other) const;
};

class CVZUdpBlock
{
public:
    static constexpr int kHeaderSize = 32;
    static constexpr int kMaxPayload = 1024;
    static constexpr int kMaxDatagram = kHeaderSize + kMaxPayload;
    // The block count is a signed 16-bit field.
    static constexpr int kMaxBlockCount = 32767;

    enum State
    {
        StateNew = 0,
        StateSent = 1,      // awaiting acknowledgement
        StateReceiving = 2, // being read
        StateIntact = 3,    // received intact, or acknowledged
        StateDamaged = 4
    };
    enum Kind
    {
        KindData = 1,
        KindAck = 2
    };

    CVZUdpBlock();
    CVZUdpBlock(uint64_t packageId, int16_t index, int kind, const uint8_t* payload, int length,
                int16_t blockCount, bool needAck);
    // Every field but the raw header.
    CVZUdpBlock(const CVZUdpBlock& other);
    CVZUdpBlock& operator=(const CVZUdpBlock&) = delete;
    virtual ~CVZUdpBlock() = default;

    // State 1, last send time now, send count + 1, then transmit through the
    // socket (its proxy hook in proxy mode; a send that would block is queued
    // for the next write event). Returns the transmission result.
    virtual int send(CVZReUdpSocket& socket, const sockaddr_in* address, int addressLength);
    virtual void markSent();
    virtual int sendWithoutCounting(CVZReUdpSocket& socket, const sockaddr_in* address, int addressLength);

    // Writes the header and, when there is one, the payload: datagramSize() bytes.
    void writeHeader(uint8_t* out) const;
    std::vector<uint8_t> serialize() const;
    int datagramSize() const { return kHeaderSize + m_payloadLength; }
    // Fills the fields from the raw header.
    void parseHeader();

    // Reads one datagram; true when it is intact (state 3), else state 4.
    bool receiveFrom(CVZKFAsyncSocket& socket, sockaddr_in* address, int* addressLength);
    // The same from bytes at hand; returns the length, or -1 (state 4).
    int parse(const uint8_t* bytes, int length);

    SVZUdpBlockKey key() const { return {m_packageId, m_index}; }
    uint64_t packageId() const { return m_packageId; }
    int16_t index() const { return m_index; }
    int state() const { return m_state; }
    void setState(int state) { m_state = state; }
    int kind() const { return m_kind; }
    void setKind(int kind) { m_kind = kind; }
    int16_t blockCount() const { return m_blockCount; }
    int16_t payloadLength() const { return m_payloadLength; }
    void setPayloadLength(int16_t length);
    const uint8_t* payload() const { return m_payload.data(); }
    bool needAck() const { return m_needAck; }
    void setNeedAck(bool needAck) { m_needAck = needAck; }
    int16_t sendCount() const { return m_sendCount; }
    int lastSendTime() const { return m_lastSendTime; }

private:
    int transmit(CVZReUdpSocket& socket, const sockaddr_in* address, int addressLength);

    bool m_needAck = false;
    int16_t m_blockCount = 0;
    int16_t m_payloadLength = 0;
    // Exactly the payload's bytes: most blocks are acknowledgements and short
    // messages, and a block of a kilobyte or more would make every one of
    // them a large allocation.
    std::vector<uint8_t> m_payload;
    int16_t m_sendCount = -1;
    uint64_t m_packageId = static_cast<uint64_t>(-1);
    int16_t m_index = -1;
    int m_state = StateNew;
    int m_kind = 0;
    std::array<uint8_t, kHeaderSize> m_rawHeader{};
    int m_lastSendTime = 0;
};

class CVZUdpPackage
{
public:
    // Largest byte string one package can carry.
    static constexpr int64_t kMaxLength = int64_t(CVZUdpBlock::kMaxBlockCount) * CVZUdpBlock::kMaxPayload;

    // Sending side: owns the byte string until the socket hands it back.
    // A string longer than kMaxLength is not split (no blocks; see isRefused).
    CVZUdpPackage(uint64_t packageId, const std::string& host, uint16_t port, std::vector<uint8_t> data,
                  bool needAck);
    // Receiving side: empty, last activity now.
    CVZUdpPackage();
    CVZUdpPackage(const CVZUdpPackage&) = delete;
    CVZUdpPackage& operator=(const CVZUdpPackage&) = delete;
    virtual ~CVZUdpPackage();

    void split(bool needAck);
    // A fresh table of n missing blocks replaces any earlier one.
    void setBlockCount(int n);
    // A block whose index lies outside the package is discarded (false).
    bool addBlock(std::unique_ptr<CVZUdpBlock> block);
    bool isComplete() const;
    void computeLength();
    CVZUdpBlock* nextUnsentBlock();
    // Blocks in state 1 last sent more than `period` ms ago, in index order.
    void collectResendBlocks(int period, std::vector<CVZUdpBlock*>& out);
    bool markAcked(const CVZUdpBlock& ack);
    bool allAcked() const;
    // Copies every block that fits whole at index * 1024; returns the bytes copied.
    int assemble(uint8_t* buffer, int capacity) const;

    const SVZUdpPackageKey& key() const { return m_key; }
    void setKey(const SVZUdpPackageKey& key) { m_key = key; }
    int length() const { return m_length; }
    int16_t blockCount() const { return m_blockCount; }
    // Blocks held, by index.
    const std::map<int16_t, std::unique_ptr<CVZUdpBlock>>& blocks() const { return m_blocks; }
    int lastActivity() const { return m_lastActivity; }
    // Sending side: the byte string, and giving it back.
    const std::vector<uint8_t>& data() const { return m_data; }
    std::vector<uint8_t> takeData() { return std::move(m_data); }
    // Sending side: too long to be cut into blocks; nothing was transmitted.
    bool isRefused() const { return m_refused; }

private:
    // Only blocks present take memory: a datagram announcing a large count
    // costs no more than any other.
    std::map<int16_t, std::unique_ptr<CVZUdpBlock>> m_blocks;
    SVZUdpPackageKey m_key;
    std::vector<uint8_t> m_data;
    int m_length = 0;
    int16_t m_blockCount = 0;
    int m_lastActivity = 0;
    bool m_refused = false;
};
