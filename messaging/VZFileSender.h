#pragma once
// The sending side of a peer-to-peer file transfer: offers the file with
// "SENDFILE" through the message-dispatch session and, once the receiver has
// answered, moves it over the LAN, the tunnel, the TCP relay or in chunks
// carried by the message server.

#include "VZFileLan.h"
#include "VZFilePeer.h"
#include "VZFileTransmiter.h"
#include "VZMessageDispatch.h"
#include "VZTriggerController.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

class CVZFileSender;
class CVZFileSenderTcpClient;
class CVZFileProxyChunk;

using IVZMessageDispatchRegistry = CVZTriggerController<IVZMessageDispatchClientHandler>;

class CVZFileSenderMessageDispatchHandler : public CVZMessageDispatchClientDefaultHandler
{
public:
    explicit CVZFileSenderMessageDispatchHandler(CVZFileSender* owner) : m_owner(owner) {}
    void onMessage(const VZContactKey& sender, bool receiptWanted, int value, bool flag, const uint8_t* bytes,
                   int length) override;
    void onMessageResult(int code, const VZContactKey& receiver, bool receiptWanted, bool resend,
                         const uint8_t* bytes, int length) override;

private:
    CVZFileSender* m_owner; // not owned: the sender owns this handler
};

class CVZFileSender : public CVZFileTransmiter, public CVZFileSendPeer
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
    virtual void cancel();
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
    const VZContactKey& peer() const { return m_peerKey; }
    void setSelf(const VZContactKey& key) { m_ownKey = key; }
    const VZContactKey& self() const { return m_ownKey; }
    // The session and the registry its handlers are kept in (the session
    // object itself for the real client).
    void setSession(IVZMessageDispatch* session, IVZMessageDispatchRegistry* registry);
    template <class S> void setSession(S* session) { setSession(session, session); }
    IVZMessageDispatch* session() const { return m_session; }
    void setEvents(IVZFileTransmitEvents* events) { m_events = events; }
    IVZFileTransmitEvents* events() const { return m_events; }
    void setRelayHost(const std::string& host) { m_relayHost = host; }
    const std::string& relayHost() const { return m_relayHost; }
    void setRelayPort(uint16_t port) { m_relayPort = port; }
    uint16_t relayPort() const { return m_relayPort; }
    void setReceiverRelayId(int32_t id) { m_receiverRelayId = id; }
    int32_t receiverRelayId() const { return m_receiverRelayId; }
    int32_t wireTransferId() const { return m_wireTransferId; }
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

    // Message handler entry points.
    void handleMessage(const VZContactKey& source, const uint8_t* bytes, int length);
    void handleMessageResult(int code, const VZContactKey& receiver, const uint8_t* bytes, int length);

private:
    void startRelay();
    bool sendCommand(const std::vector<uint8_t>& bytes);
    void reportProgress();
    void giveUp();
    void onProxyStall();

    int32_t m_wireTransferId = 0;
    std::string m_tunnelPeerHost;
    uint16_t m_tunnelPeerPort = 0;
    bool m_answered = false;
    uint16_t m_proxyRetries = 0;
    int32_t m_proxyExtra = 0;
    std::string m_relayHost;
    uint16_t m_relayPort = 0;
    int32_t m_receiverRelayId = 0;
    VZContactKey m_peerKey;
    VZContactKey m_ownKey;
    FILE* m_file = nullptr;
    CVZFileSenderMessageDispatchHandler m_handler{this};
    std::unique_ptr<CVZFileSenderTcpClient> m_relayClient;
    CVZFileCallTimer m_relayTimer{[this] { relayStep(); }, false};
    IVZMessageDispatch* m_session = nullptr;          // not owned
    IVZMessageDispatchRegistry* m_registry = nullptr; // not owned
    IVZFileTransmitEvents* m_events = nullptr;        // not owned
    std::unique_ptr<CVZFileLanSender> m_lanSender;
    std::wstring m_widePath;
    uint64_t m_lanSize = 0;
    bool m_handlerRegistered = false;
    // Objects closed while one of their own handlers runs, deleted on the next turn.
    CVZFileReaper m_reaper;
    // Encoded "ILEPROXY" chunks by offset, until their delivery is reported.
    std::map<uint64_t, std::vector<uint8_t>> m_proxyInFlight;
    CVZFileCallTimer m_proxyStallTimer;
    int m_proxyStalls = 0;
};
