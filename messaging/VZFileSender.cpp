#include "VZFileSender.h"

#include "VZFileCommands.h"
#include "VZFileRelayClients.h"
#include "VZGlobalConfig.h"

#include <QString>

#include <cstring>

namespace {

int32_t g_senderId = 1;

bool isServerEdition100()
{
    return CVZGlobalConfig::serverEdition() == 100;
}

} // namespace

CVZFileSender::CVZFileSender() : m_proxyStallTimer([this] { onProxyStall(); }, false)
{
    g_senderId += 1;
    setId(g_senderId);
}

CVZFileSender::~CVZFileSender()
{
    m_relayTimer.stop();
    m_relayClient.reset();
    m_lanSender.reset();
}

bool CVZFileSender::open(const std::string& path)
{
    closeFile();
    m_file = std::fopen(path.c_str(), "rb");
    if (!m_file) {
        return false;
    }
    setPath(path);
    std::fseek(m_file, 0, SEEK_END);
    const long end = std::ftell(m_file);
    setTotalSize(end < 0 ? 0 : static_cast<uint64_t>(end));
    std::rewind(m_file);
    // The LAN path reads the file by itself; give it the same file.
    m_widePath = QString::fromStdString(path).toStdWString();
    m_lanSize = getTotalSize();
    return true;
}

bool CVZFileSender::openWide(const std::wstring& path)
{
    m_widePath = path;
    closeFile();
    const std::string narrow = QString::fromStdWString(path).toStdString();
    m_file = std::fopen(narrow.c_str(), "rb");
    if (!m_file) {
        return false;
    }
    setPath(narrow);
    std::fseek(m_file, 0, SEEK_END);
    const long end = std::ftell(m_file);
    setTotalSize(end < 0 ? 0 : static_cast<uint64_t>(end));
    m_lanSize = getTotalSize();
    std::rewind(m_file);
    return true;
}

bool CVZFileSender::offer()
{
    setState(kOffered);
    if (!m_session) {
        return false;
    }
    CVZCMDSendFile command;
    command.setFrom(m_ownKey);
    command.setTo(m_peerKey);
    command.setFileName(fileName());
    command.setFileSize(getTotalSize());
    registerHandler();
    const std::vector<uint8_t> bytes = command.encoded();
    if (bytes.empty()) {
        return false;
    }
    m_wireTransferId = static_cast<int32_t>(command.sequence());
    sendCommand(bytes);
    return true;
}

void CVZFileSender::handleMessage(const VZContactKey& source, const uint8_t* bytes, int length)
{
    if (!isPeerFrame(source, bytes, length)) {
        return;
    }
    const CVZUserCommand frame(bytes, length);
    const uint32_t transferId = static_cast<uint32_t>(m_wireTransferId);
    if (frame.hasTag(CVZCMDReceiveFile::kTag)) {
        const CVZCMDReceiveFile answer(bytes, length);
        if (!answer.isParsed() || answer.transferId() != transferId) {
            return;
        }
        if (answer.isAccepted()) {
            onReceiveFile(answer.host(), answer.port());
        } else if (!isOver()) {
            pause();
            setState(kEnded);
            stopRelay();
            closeLan();
            closeFile();
            if (m_events) {
                m_events->onTransmitRefused(&m_peerKey, id());
            }
        }
    } else if (frame.hasTag(CVZCMDFileCancel::kTag)) {
        const CVZCMDFileCancel cancel(bytes, length);
        if (cancel.isParsed() && cancel.transferId() == transferId) {
            onCancelledByPeer();
        }
    } else if (frame.hasTag(CVZCMDMatchPeerResponse::kTag)) {
        const CVZCMDMatchPeerResponse response(bytes, length);
        if (response.isParsed() && response.transferId() == transferId && m_relayClient) {
            m_receiverRelayId = static_cast<int32_t>(response.connectionId());
            m_relayClient->setExpectedPeer(m_receiverRelayId);
            startRelayTimer();
        }
    } else if (frame.hasTag(CVZCMDLanTransfer::kTag)) {
        const CVZCMDLanTransfer lan(bytes, length);
        if (lan.isParsed() && lan.transferId() == transferId && lan.isLanAvailable()) {
            startLan(lan.host(), lan.port());
        }
    }
}

void CVZFileSender::reportProgress()
{
    if (m_events) {
        m_events->onTransmitProgress(&m_peerKey, id(), static_cast<int32_t>(getDone()), speed());
    }
}

void CVZFileSender::onReceiveFile(const std::string& host, uint16_t port)
{
    if (!m_events || m_answered || state() == kEnded) {
        return;
    }
    m_answered = true;
    if (host.empty() && port == 0) {
        // Nothing left to send once another path has delivered everything; a
        // file of size 0 still goes, as one empty frame.
        if (state() == kSent || (getNextOffset() >= getTotalSize() && getTotalSize() != 0)) {
            return;
        }
        m_events->onTransmitConnecting(&m_peerKey, id());
        startRelay();
        return;
    }
    if (isServerEdition100()) {
        setError(kErrNoCandidate);
        onError();
        return;
    }
    m_tunnelPeerHost = host;
    m_tunnelPeerPort = port;
    const int registered = registerWithServer(0u, nullptr);
    m_events->onTransmitConnecting(&m_peerKey, id());
    if (!registered) {
        // No tunnel server (or no socket): the relay is the way left.
        onError();
    }
}

void CVZFileSender::startRelay()
{
    if (m_relayClient || isOver()) {
        return;
    }
    setPaused(false);
    setStartTime(nowSeconds());
    setState(kSending);
    reportProgress();
    m_relayClient = std::make_unique<CVZFileSenderTcpClient>(this);
    const int size = kRelaySendBuffer;
    if (m_relayHost.empty() || m_relayPort == 0 ||
        !m_relayClient->create(0, SOCK_STREAM, CVZBaseTcpClientSocket::kAllEvents)) {
        fail();
        return;
    }
    m_relayClient->setSockOpt(SO_SNDBUF, &size, sizeof size);
    m_relayClient->connect(m_relayHost.c_str(), m_relayPort);
}

void CVZFileSender::onRegistered()
{
    if (!m_tunnelPeerHost.empty() && m_tunnelPeerPort != 0) {
        requestPeer(m_tunnelPeerHost, m_tunnelPeerPort, true);
    }
}

void CVZFileSender::onConnected()
{
    if (isOver()) {
        return;
    }
    start();
    setStartTime(nowSeconds());
    setState(kSending);
    reportProgress();
}

void CVZFileSender::onError()
{
    // Any failure before the peer was reached leaves the relay as the way on;
    // failures of a connected tunnel are counted per block instead.
    if (previousState() == kConnected || isOver()) {
        return;
    }
    if (m_events) {
        m_events->onTransmitConnecting(&m_peerKey, id());
    }
    startRelay();
}

int CVZFileSender::readBlock(uint64_t offset, int size, uint8_t* buffer)
{
    if (!m_file || size < 0 || std::fseek(m_file, static_cast<long>(offset), SEEK_SET) != 0) {
        return 0;
    }
    if (static_cast<uint64_t>(std::ftell(m_file)) == getTotalSize()) {
        return 0;
    }
    return static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(size), m_file));
}

void CVZFileSender::onProgress(uint64_t)
{
    updateSpeed(getDone());
    reportProgress();
}

void CVZFileSender::onChunkSent(uint64_t count)
{
    m_proxyRetries = 0;
    onProgress(count);
}

void CVZFileSender::onComplete()
{
    if (isOver()) {
        return;
    }
    pause();
    setState(kSent);
    m_proxyInFlight.clear();
    m_proxyStallTimer.stop();
    closeFile();
    notifyFinished();
}

void CVZFileSender::onBlockFailed(const CVZPackage& package)
{
    CVZFileSendPeer::onBlockFailed(package);
    if (consecutiveFailures() >= kMaxBlockFailures) {
        fail();
    }
}

void CVZFileSender::sendMatchPeerRequest()
{
    if (!m_relayClient) {
        return;
    }
    CVZCMDMatchPeerRequest request;
    address(request);
    request.setConnectionId(static_cast<uint32_t>(m_relayClient->getConnectionId()));
    sendCommand(request.encoded());
}

void CVZFileSender::startRelayTimer()
{
    m_relayTimer.start(isServerEdition100() ? kRelayFastPeriodMs : kRelayPeriodMs);
}

void CVZFileSender::relayStep()
{
    if (getDone() == getTotalSize()) {
        if (getTotalSize() == 0) {
            sendRelayChunk();
            pause();
        }
        onComplete();
        stopRelay();
        return;
    }
    sendRelayChunk();
}

void CVZFileSender::sendRelayChunk()
{
    if (isPaused() || !m_relayClient) {
        return;
    }
    const bool idle = m_relayClient->canSend();
    if (getNextOffset() >= getTotalSize() && getTotalSize() != 0 && idle) {
        return;
    }
    if (idle) {
        std::vector<uint8_t> chunk(kRelayChunk);
        const int count = readBlock(getNextOffset(), kRelayChunk, chunk.data());
        if (count < 0) {
            return;
        }
        setNextOffset(getNextOffset() + static_cast<uint64_t>(count));
        const int sent =
            m_relayClient->sendFrame(m_receiverRelayId, reinterpret_cast<const char*>(chunk.data()), count);
        if (sent > 0) {
            setDone(getDone() + static_cast<uint64_t>(sent));
            onChunkSent(static_cast<uint64_t>(sent));
        }
    } else {
        const int sent = m_relayClient->flushPending();
        if (sent > 0) {
            setDone(getDone() + static_cast<uint64_t>(sent));
            onChunkSent(static_cast<uint64_t>(sent));
        }
    }
}

void CVZFileSender::stopRelay()
{
    m_relayTimer.stop();
    if (m_relayClient) {
        m_relayClient->close();
        // Possibly called from one of the client's own handlers: deleted later.
        m_reaper.retire(std::move(m_relayClient));
    }
}

void CVZFileSender::onRelayLost()
{
    // The relay went away (or could not be reached) before the file was through.
    if (state() == kSent) {
        stopRelay();
        return;
    }
    fail();
}

void CVZFileSender::sendProxyChunk()
{
    if (isPaused()) {
        return;
    }
    if (getNextOffset() >= getTotalSize() && getTotalSize() != 0) {
        return;
    }
    std::vector<uint8_t> chunk(kProxyChunk);
    const int count = readBlock(getNextOffset(), kProxyChunk, chunk.data());
    if (!m_session || count < 0) {
        return;
    }
    CVZCMDFileProxy command;
    address(command);
    command.setOffset(static_cast<int64_t>(getNextOffset()));
    command.setData(chunk.data(), count);
    std::vector<uint8_t> bytes = command.encoded();
    sendCommand(bytes);
    if (m_proxyInFlight.empty()) {
        m_proxyStallTimer.start(kProxyStallMs);
    }
    m_proxyInFlight[getNextOffset()] = std::move(bytes);
    setNextOffset(getNextOffset() + static_cast<uint64_t>(count));
}

void CVZFileSender::onProxyStall()
{
    if (m_proxyInFlight.empty() || isOver()) {
        m_proxyStallTimer.stop();
        return;
    }
    if (++m_proxyStalls > kMaxProxyStalls) {
        fail();
        return;
    }
    for (const auto& chunk : m_proxyInFlight) {
        sendCommand(chunk.second);
    }
}

void CVZFileSender::handleMessageResult(int code, const VZContactKey& receiver, const uint8_t* bytes,
                                        int length)
{
    if (receiver != m_peerKey || !bytes || length <= 0) {
        return;
    }
    const CVZCMDFileProxy chunk(bytes, length);
    if (!chunk.isParsed() || chunk.transferId() != static_cast<uint32_t>(m_wireTransferId) || isOver()) {
        return;
    }
    const auto inFlight = m_proxyInFlight.find(static_cast<uint64_t>(chunk.offset()));
    if (inFlight == m_proxyInFlight.end()) {
        return; // a chunk already reported (sent again after a stall): counted once
    }
    if (code == 0) {
        m_proxyStalls = 0;
        m_proxyInFlight.erase(inFlight);
        if (m_proxyInFlight.empty()) {
            m_proxyStallTimer.stop();
        } else {
            m_proxyStallTimer.start(kProxyStallMs);
        }
        setDone(getDone() + chunk.data().size());
        onChunkSent(chunk.data().size());
        onProxyChunkDelivered();
    } else if (code == 3 || code == 7) {
        retryProxyChunk(bytes, length);
    } else {
        fail();
    }
}

void CVZFileSender::onProxyChunkDelivered()
{
    if (getDone() == getTotalSize()) {
        pause();
        onComplete();
        return;
    }
    sendProxyChunk();
    while (m_proxyExtra < kMaxProxyExtra && getTotalSize() - getDone() > 4096 && speed() < 30720) {
        ++m_proxyExtra;
        sendProxyChunk();
    }
}

void CVZFileSender::retryProxyChunk(const uint8_t* bytes, int length)
{
    ++m_proxyRetries;
    if (m_proxyRetries > kMaxProxyRetries) {
        fail();
        return;
    }
    if (m_session) {
        m_session->sendMessageTo(m_peerKey, 1, false, bytes, length);
    }
}

void CVZFileSender::startLan(const std::string& host, uint16_t port)
{
    if (m_lanSender || isOver()) {
        return;
    }
    m_lanSender = std::make_unique<CVZFileLanSender>();
    m_lanSender->setOwner(this);
    if (!m_lanSender->connectTo(host.c_str(), port) &&
        m_lanSender->socketHandle() == vzplat::INVALID_SOCKET) {
        m_lanSender.reset();
    }
}

void CVZFileSender::onLanConnected()
{
    if (isOver()) {
        return;
    }
    setStartTime(nowSeconds());
    setState(kSending);
    reportProgress();
}

void CVZFileSender::onLanProgress(uint64_t sent)
{
    setDone(sent);
    updateSpeed(sent);
    reportProgress();
}

void CVZFileSender::onLanComplete()
{
    setDone(getTotalSize());
    onComplete();
}

void CVZFileSender::onLanFailed()
{
    // The receiver goes on to the tunnel by itself.
    closeLan();
}

void CVZFileSender::onLanClosed()
{
    if (isOver()) {
        closeLan();
        return;
    }
    fail();
}

void CVZFileSender::closeLan()
{
    if (m_lanSender) {
        m_lanSender->close();
        m_lanSender->closeFile();
        m_lanSender->setOwner(nullptr);
        // Possibly called from the LAN sender's own handler: deleted later.
        m_reaper.retire(std::move(m_lanSender));
    }
}

void CVZFileSender::cancel()
{
    pause();
    m_proxyInFlight.clear();
    m_proxyStallTimer.stop();
    setState(kEnded);
    stopRelay();
    closeLan();
    if (m_session) {
        sendCancel();
    }
}

void CVZFileSender::onCancelledByPeer()
{
    if (state() == kEnded) {
        return;
    }
    pause();
    m_proxyInFlight.clear();
    m_proxyStallTimer.stop();
    setState(kEnded);
    notifyCancelled();
    stopRelay();
    closeLan();
}
