#pragma once
// The receiving side of a peer-to-peer file transfer: set up from a "SENDFILE"
// offer; when accepted it opens the target file and offers the sender every
// way in: a LAN listener ("TRANSFER"), after a second without a LAN
// connection the tunnel ("RECVFILE" with the registered address), else the
// TCP relay ("RECVFILE" with an empty address, then "PEERREQU"); chunks
// carried by the message server ("ILEPROXY") are taken at any time.

#include "VZFileLan.h"
#include "VZFilePeer.h"
#include "VZFileSessionTransmiter.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class CVZCMDSendFile;
class CVZFileReceiverTcpClient;

class CVZFileReceiver : public CVZFileSessionTransmiter, public CVZFileReceivePeer
{
public:
    static constexpr unsigned kLanWaitMs = 1000;
    static constexpr unsigned kCancelCloseMs = 1000;
    static constexpr unsigned kLanCloseWaitMs = 500;
    static constexpr int kLanPortAttempts = 6;
    static constexpr int kRelayReceiveBuffer = 32768;
    // A transfer on which nothing has arrived for this long is given up: the
    // sender may be gone without its cancel getting through. Longer than the
    // longest the sender may take to fall back from the tunnel to the relay.
    static constexpr unsigned kIdleMs = 120000;

    CVZFileReceiver();
    ~CVZFileReceiver() override;

    uint64_t totalSize() const override { return getTotalSize(); }
    uint64_t doneSize() const override { return getReceivedSize(); }
    // Creates the target (UTF-8 path) and offers the sender the ways in. An
    // existing file is never replaced: the first free "name (n).ext" beside
    // it is taken, and path() tells which. False when no file can be created.
    virtual bool start(const std::string& path);
    void cancel() override;
    virtual void refuse();
    virtual void reserved() {}

    void onConnected() override;
    void onError() override;
    void onRegistered() override;
    void onProgress(uint64_t count) override;
    void onComplete() override;
    int writeBlock(uint64_t offset, int length, const uint8_t* data) override;
    // Any failed write of the file ends the transfer as failed (the sender is
    // told, the owner hears onTransmitCancelled) and removes the partial file.
    void onWriteFailed() override;
    bool onBlock(const std::string& host, uint16_t port, const CVZPackage& request,
                 CVZPackage& reply) override;

    // The offered name becomes the path reduced to a bare file name (empty
    // when the name is not usable); the caller picks the folder.
    void initFromSendFile(const CVZCMDSendFile& command);
    using CVZFileSessionTransmiter::setSession;
    // The receiver listens at once: chunks and a cancel may come before it starts.
    void setSession(IVZMessageDispatch* session, IVZMessageDispatchRegistry* registry) override;
    void setRelayPort(int32_t port) { m_relayPort = port; }
    int32_t relayPort() const { return m_relayPort; }
    uint16_t lanPort() const { return m_lanPort; }
    bool isLanConnected() const { return m_lanConnected; }
    uint64_t lanSize() const { return m_lanSize; }
    int32_t senderRelayId() const { return m_senderRelayId; }
    // The address announced for the LAN path: that of the interface reaching
    // the message server (else the tunnel server or the relay), never a
    // loopback address while the machine has another.
    std::string localAddress();
    // Announced instead of the address found by localAddress.
    void setLocalAddress(const std::string& address) { m_localAddress = address; }

    // The process-wide next LAN port (9009 at start).
    static uint16_t nextLanPort();
    static void setNextLanPort(uint16_t port);

    // LAN connection callbacks.
    void onLanAccepted();
    void onLanStarted();
    void onLanProgress(uint64_t received);
    void onLanComplete();
    // Everything arrived and the confirmation went out: complete when the
    // sender closes, or after a short wait.
    void onLanFinished();
    void onLanClosed();
    CVZFileLanReceiver& lanConnection() { return *m_lanConnection; }
    FILE* file() const { return m_file; }

    // Relay client callbacks.
    void onRelayData(const uint8_t* bytes, int length);
    void sendMatchPeerResponse();
    void onRelayLost();

    void handleMessage(const VZContactKey& source, const uint8_t* bytes, int length) override;
    void onProxyChunk(uint64_t offset, const uint8_t* bytes, uint32_t length);
    void connectRelay(int32_t senderRelayId);
    void onCancelledByPeer();
    void closeAll();

    // The one-second LAN wait expired.
    void onLanWait();

private:
    // The "RECVFILE" answer; an empty host and port 0 name no tunnel address.
    void sendAnswer(bool accepted, const std::string& host = std::string(), uint16_t port = 0);
    void dataStarted();
    void reportProgress();
    void askForRelay();
    void closeRelay();
    void discardFile();

    std::unique_ptr<CVZFileLanReceiver> m_lanListener;
    std::unique_ptr<CVZFileLanReceiver> m_lanConnection;
    std::string m_filePath; // where m_file was created
    uint64_t m_lanSize = 0;
    bool m_lanConnected = false;
    std::unique_ptr<CVZFileReceiverTcpClient> m_relayClient;
    int32_t m_senderRelayId = 0;
    uint16_t m_lanPort = 0;
    bool m_dataStarted = false;
    int32_t m_relayPort = 0;
    std::string m_localAddress;
    bool m_lanDone = false;
    // The LAN wait, the delayed close after cancel, the wait for the LAN
    // sender to close, and the deletion of objects closed from their own
    // handlers. Members rather than a timer base: the reliable-UDP socket
    // already has an onTimer of its own.
    CVZFileCallTimer m_lanWaitTimer;
    CVZFileCallTimer m_closeTimer;
    CVZFileCallTimer m_lanCloseTimer;
    CVZFileReaper m_reaper;
    CVZFileCallTimer m_idleTimer;
};
