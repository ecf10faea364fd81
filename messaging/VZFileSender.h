#pragma once
// The sending side of a peer-to-peer file transfer: offers the file with
// "SENDFILE" through the message-dispatch session and, once the receiver has
// answered, moves it over the LAN, the tunnel, the TCP relay or in chunks
// carried by the message server.

#include "VZFileLan.h"
#include "VZFilePeer.h"
#include "VZFileSessionTransmiter.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

class CVZFileSenderTcpClient;
class CVZFileProxyChunk;

class CVZFileSender : public CVZFileSessionTransmiter, public CVZFileSendPeer
{
public:
    static constexpr int kRelayChunk = 15360;
    static constexpr int kProxyChunk = 1024;
    static constexpr int kMaxProxyExtra = 16;
    static constexpr int kMaxProxyRetries = 20;
    static constexpr int kRelaySendBuffer = 32768;
    static constexpr unsigned kRelayPeriodMs = 250;
    static constexpr unsigned kRelayFastPeriodMs = 40;
    // Blocks given up in a row, without a delivery in between, after which the
    // tunnel path counts as lost.
    static constexpr int kMaxBlockFailures = 8;
    // A message-server chunk whose delivery result has not come after this
    // long is sent again (the session reports no result for a message its
    // reliable layer gave up).
    static constexpr unsigned kProxyStallMs = 5000;
    // Stalls in a row, without a delivery in between, after which the
    // message-server path counts as lost.
    static constexpr int kMaxProxyStalls = 6;

    CVZFileSender();
    ~CVZFileSender() override;

    uint64_t totalSize() const override { return getTotalSize(); }
    uint64_t doneSize() const override { return getDone(); }
    void cancel() override;
    virtual void onChunkSent(uint64_t count);

    void onConnected() override;
    void onError() override;
    void onRegistered() override;
    void onProgress(uint64_t count) override;
    void onComplete() override;
    int readBlock(uint64_t offset, int size, uint8_t* buffer) override;
    void onBlockFailed(const CVZPackage& package) override;

    bool open(const std::string& path);
    bool openWide(const std::wstring& path);

    void setPeer(const VZContactKey& key) { m_peerKey = key; }
    void setSelf(const VZContactKey& key) { m_ownKey = key; }
    void setRelayPort(uint16_t port) { m_relayPort = port; }
    uint16_t relayPort() const { return m_relayPort; }
    void setReceiverRelayId(int32_t id) { m_receiverRelayId = id; }
    int32_t receiverRelayId() const { return m_receiverRelayId; }
    bool answered() const { return m_answered; }
    uint16_t proxyRetries() const { return m_proxyRetries; }
    const std::string& tunnelPeerHost() const { return m_tunnelPeerHost; }
    uint16_t tunnelPeerPort() const { return m_tunnelPeerPort; }
    bool isLanActive() const { return m_lanSender != nullptr; }
    bool isRelayActive() const { return m_relayClient != nullptr; }

    bool offer();

    // Answers of the receiver (from the message handler).
    void onReceiveFile(const std::string& host, uint16_t port);
    void onCancelledByPeer();

    // Relay path.
    void sendMatchPeerRequest();
    void startRelayTimer();
    void relayStep();
    void sendRelayChunk();
    void stopRelay();
    void onRelayLost();

    // Chunks through the message server.
    void sendProxyChunk();
    void onProxyChunkDelivered();
    void retryProxyChunk(const uint8_t* bytes, int length);
    size_t proxyChunksInFlight() const { return m_proxyInFlight.size(); }

    // LAN path.
    void startLan(const std::string& host, uint16_t port);
    void onLanConnected();
    void onLanProgress(uint64_t sent);
    void onLanComplete();
    void closeLan();
    void onLanFailed();
    void onLanClosed();
    const std::wstring& widePath() const { return m_widePath; }
    uint64_t lanSize() const { return m_lanSize; }

    void handleMessage(const VZContactKey& source, const uint8_t* bytes, int length) override;
    void handleMessageResult(int code, const VZContactKey& receiver, const uint8_t* bytes,
                             int length) override;

private:
    void startRelay();
    void reportProgress();
    void onProxyStall();

    std::string m_tunnelPeerHost;
    uint16_t m_tunnelPeerPort = 0;
    bool m_answered = false;
    uint16_t m_proxyRetries = 0;
    int32_t m_proxyExtra = 0;
    uint16_t m_relayPort = 0;
    int32_t m_receiverRelayId = 0;
    std::unique_ptr<CVZFileSenderTcpClient> m_relayClient;
    CVZFileCallTimer m_relayTimer{[this] { relayStep(); }, false};
    std::unique_ptr<CVZFileLanSender> m_lanSender;
    std::wstring m_widePath;
    uint64_t m_lanSize = 0;
    // Objects closed while one of their own handlers runs, deleted on the next turn.
    CVZFileReaper m_reaper;
    // Encoded "ILEPROXY" chunks by offset, until their delivery is reported.
    std::map<uint64_t, std::vector<uint8_t>> m_proxyInFlight;
    CVZFileCallTimer m_proxyStallTimer;
    int m_proxyStalls = 0;
};
