#include "VZFileReceiver.h"

#include "VZFileCommands.h"
#include "VZFileRelayClients.h"
#include "VZFreeFile.h"
#include "VZMessageDispatchClient.h"
#include "VZNetHelpers.h"

#include <cstdio>

namespace {

int32_t g_receiverId = -1;
uint16_t g_nextLanPort = 9009;

} // namespace

uint16_t CVZFileReceiver::nextLanPort()
{
    return g_nextLanPort;
}

void CVZFileReceiver::setNextLanPort(uint16_t port)
{
    g_nextLanPort = port;
}

CVZFileReceiver::CVZFileReceiver()
    : m_lanListener(std::make_unique<CVZFileLanReceiver>()),
      m_lanConnection(std::make_unique<CVZFileLanReceiver>()), m_lanWaitTimer([this] { onLanWait(); }),
      m_closeTimer([this] { closeAll(); }), m_lanCloseTimer([this] { onLanComplete(); }), m_idleTimer([this] {
          if (state() == kReceiving) {
              fail();
          }
      })
{
    g_receiverId -= 1;
    setId(g_receiverId);
}

CVZFileReceiver::~CVZFileReceiver()
{
    m_relayClient.reset();
    m_lanConnection.reset();
    m_lanListener.reset();
}

void CVZFileReceiver::initFromSendFile(const CVZCMDSendFile& command)
{
    m_wireTransferId = static_cast<int32_t>(command.sequence());
    m_peerKey = command.from();
    m_ownKey = command.to();
    // Only a bare name: the offer must not choose the folder.
    setPath(bareFileName(command.fileName()));
    setTotalSize(command.fileSize());
    m_lanSize = command.fileSize();
    setState(kOfferReceived);
}

void CVZFileReceiver::setSession(IVZMessageDispatch* session, IVZMessageDispatchRegistry* registry)
{
    CVZFileSessionTransmiter::setSession(session, registry);
    registerHandler();
}

std::string CVZFileReceiver::localAddress()
{
    if (!m_localAddress.empty()) {
        return m_localAddress;
    }
    // Not the host name's address: on many systems that is a loopback address,
    // and a sender on another host would connect to itself. The interface that
    // reaches the service is the one the peer can reach as well.
    std::vector<sockaddr_in> references;
    if (const auto* client = dynamic_cast<const CVZMessageDispatchClient*>(m_session)) {
        references.push_back(client->serverAddress());
    }
    sockaddr_in address{};
    if (!tunnelServerHost().empty() && resolveSockAddr(tunnelServerHost().c_str(), 0, &address)) {
        references.push_back(address);
    }
    if (!m_relayHost.empty() && resolveSockAddr(m_relayHost.c_str(), 0, &address)) {
        references.push_back(address);
    }
    m_localAddress = reachableLocalAddress(references);
    return m_localAddress;
}

bool CVZFileReceiver::start(const std::string& path)
{
    if (path.empty()) {
        return false;
    }
    closeFile();
    // Created new, never replacing a file: the first free "name (n).ext".
    SVZFreeFile target = createFreeFileAt(path);
    if (!target.file) {
        return false;
    }
    m_file = target.file.release();
    m_filePath = target.path;
    setPath(target.path);
    setState(kReceiving);
    if (!m_session) {
        return false;
    }

    uint16_t port = g_nextLanPort;
    bool created = false;
    for (int attempt = 0; attempt < kLanPortAttempts; ++attempt) {
        if (m_lanListener->create(port, SOCK_STREAM, CVZBaseTcpClientSocket::kAllEvents)) {
            created = true;
            break;
        }
        ++port;
    }
    const bool listening = created && m_lanListener->listen(5);
    m_lanListener->setOwner(this);
    m_lanPort = port;
    g_nextLanPort = static_cast<uint16_t>(port + 1);

    registerHandler();
    CVZCMDLanTransfer lan;
    address(lan);
    lan.setLanAvailable(listening);
    lan.setHost(localAddress());
    lan.setPort(m_lanPort);
    const std::vector<uint8_t> bytes = lan.encoded();
    if (bytes.empty()) {
        return false;
    }
    sendCommand(bytes);
    m_lanWaitTimer.start(kLanWaitMs);
    m_idleTimer.start(kIdleMs);
    return true;
}

void CVZFileReceiver::onLanWait()
{
    m_lanWaitTimer.stop();
    if (m_lanConnected || state() != kReceiving) {
        return;
    }
    setState(kReceiving);
    if (!registerWithServer(0u, nullptr)) {
        // No tunnel server, or no socket: the relay is the way left.
        m_dataStarted = true;
        setStartTime(nowSeconds());
        reportProgress();
        askForRelay();
    }
}

void CVZFileReceiver::sendAnswer(bool accepted, const std::string& host, uint16_t port)
{
    CVZCMDReceiveFile answer;
    address(answer);
    answer.setAccepted(accepted);
    answer.setHost(host);
    answer.setPort(port);
    sendCommand(answer.encoded());
}

void CVZFileReceiver::askForRelay()
{
    sendAnswer(true);
}

void CVZFileReceiver::onRegistered()
{
    if (state() != kReceiving) {
        return;
    }
    registerHandler();
    sendAnswer(true, registeredHost(), registeredPort());
}

void CVZFileReceiver::onError()
{
    std::printf("CVZFileReceiver::onError: \nLast Error: %d\n\n", getError());
    if (getError() == 0 || previousState() != kRegistering || isOver()) {
        return;
    }
    m_dataStarted = true;
    setStartTime(nowSeconds());
    setState(kReceiving);
    reportProgress();
    askForRelay();
}

void CVZFileReceiver::onConnected()
{
    setStartTime(nowSeconds());
    if (state() == kOfferReceived) {
        setState(kReceiving);
        reportProgress();
    }
}

void CVZFileReceiver::reportProgress()
{
    if (state() == kReceiving) {
        m_idleTimer.start(kIdleMs);
    }
    if (m_events) {
        m_events->onTransmitProgress(&m_peerKey, id(), static_cast<int32_t>(getReceivedSize()), speed());
    }
}

void CVZFileReceiver::dataStarted()
{
    if (!m_dataStarted) {
        m_dataStarted = true;
        setStartTime(nowSeconds());
        setState(kReceiving);
        reportProgress();
    }
}

void CVZFileReceiver::handleMessage(const VZContactKey& source, const uint8_t* bytes, int length)
{
    if (!isPeerFrame(source, bytes, length)) {
        return;
    }
    const CVZUserCommand frame(bytes, length);
    const uint32_t transferId = static_cast<uint32_t>(m_wireTransferId);
    if (frame.hasTag(CVZCMDFileProxy::kTag)) {
        const CVZCMDFileProxy chunk(bytes, length);
        if (chunk.isParsed() && chunk.transferId() == transferId && chunk.offset() >= 0) {
            onProxyChunk(static_cast<uint64_t>(chunk.offset()), chunk.data().data(),
                         static_cast<uint32_t>(chunk.data().size()));
        }
    } else if (frame.hasTag(CVZCMDFileCancel::kTag)) {
        const CVZCMDFileCancel cancel(bytes, length);
        if (cancel.isParsed() && cancel.transferId() == transferId) {
            onCancelledByPeer();
        }
    } else if (frame.hasTag(CVZCMDMatchPeerRequest::kTag)) {
        const CVZCMDMatchPeerRequest request(bytes, length);
        if (request.isParsed() && request.transferId() == transferId) {
            connectRelay(static_cast<int32_t>(request.connectionId()));
        }
    } else if (frame.hasTag(CVZCMDSendOfflineFile::kTag)) {
        const CVZCMDSendOfflineFile offline(bytes, length);
        if (offline.isParsed() && offline.transferId() == transferId && offline.result() == 0 && m_events) {
            m_events->onOfflineFile(&m_peerKey, id());
        }
    }
}

void CVZFileReceiver::onProxyChunk(uint64_t offset, const uint8_t* bytes, uint32_t length)
{
    if (isOver() || !m_file) {
        return;
    }
    dataStarted();
    acceptChunk(offset, bytes, length);
}

bool CVZFileReceiver::onBlock(const std::string& host, uint16_t port, const CVZPackage& request,
                              CVZPackage& reply)
{
    if (isOver() || !m_file) {
        return false;
    }
    return CVZFileReceivePeer::onBlock(host, port, request, reply);
}

void CVZFileReceiver::connectRelay(int32_t senderRelayId)
{
    if (m_relayClient || isOver()) {
        return;
    }
    m_senderRelayId = senderRelayId;
    m_relayClient = std::make_unique<CVZFileReceiverTcpClient>(this);
    // Frames count only from the sender's connection.
    m_relayClient->setExpectedPeer(senderRelayId);
    const int size = kRelayReceiveBuffer;
    if (m_relayHost.empty() || m_relayPort <= 0 || m_relayPort > 65535 ||
        !m_relayClient->create(0, SOCK_STREAM, CVZBaseTcpClientSocket::kAllEvents)) {
        fail();
        return;
    }
    m_relayClient->setSockOpt(SO_RCVBUF, &size, sizeof size);
    m_relayClient->connect(m_relayHost.c_str(), static_cast<unsigned>(m_relayPort));
}

void CVZFileReceiver::sendMatchPeerResponse()
{
    if (!m_relayClient) {
        return;
    }
    CVZCMDMatchPeerResponse response;
    address(response);
    response.setConnectionId(static_cast<uint32_t>(m_relayClient->getConnectionId()));
    sendCommand(response.encoded());
    if (getTotalSize() == 0) {
        // The relay delivers no empty frame: an empty file is complete once paired.
        dataStarted();
        closeRelay();
        onComplete();
    }
}

void CVZFileReceiver::onRelayData(const uint8_t* bytes, int length)
{
    if (isOver() || !m_file || length < 0) {
        return;
    }
    dataStarted();
    // Bytes beyond the announced size are not written.
    const uint64_t room = getTotalSize() - getReceivedSize();
    const uint64_t count = std::min<uint64_t>(room, static_cast<uint64_t>(length));
    if (count > 0 &&
        writeBlock(getReceivedSize(), static_cast<int>(count), bytes) != static_cast<int>(count)) {
        onWriteFailed();
        return;
    }
    setReceivedSize(getReceivedSize() + count);
    onProgress(count);
    if (getReceivedSize() == getTotalSize()) {
        closeRelay();
        onComplete();
    }
}

void CVZFileReceiver::onRelayLost()
{
    if (isOver()) {
        closeRelay();
        return;
    }
    fail();
}

void CVZFileReceiver::closeRelay()
{
    if (m_relayClient) {
        m_relayClient->close();
        // Possibly called from one of the client's own handlers: deleted later.
        m_reaper.retire(std::move(m_relayClient));
    }
}

int CVZFileReceiver::writeBlock(uint64_t offset, int length, const uint8_t* data)
{
    if (!m_file || length < 0) {
        return 0;
    }
    if (std::fseek(m_file, static_cast<long>(offset), SEEK_SET) != 0) {
        return 0;
    }
    if (length > 0 &&
        std::fwrite(data, 1, static_cast<size_t>(length), m_file) != static_cast<size_t>(length)) {
        return 0;
    }
    return length;
}

void CVZFileReceiver::onWriteFailed()
{
    if (isOver()) {
        return;
    }
    discardFile();
    fail();
}

void CVZFileReceiver::discardFile()
{
    m_lanConnection->setFile(nullptr);
    if (m_file) {
        removeCreatedFile(m_file, m_filePath);
        closeFile();
    }
}

void CVZFileReceiver::onProgress(uint64_t)
{
    updateSpeed(getReceivedSize());
    reportProgress();
}

void CVZFileReceiver::onComplete()
{
    if (isOver()) {
        return;
    }
    if (m_file) {
        // Bytes still buffered count only once they are on disk.
        if (std::fflush(m_file) != 0 || std::ferror(m_file)) {
            onWriteFailed();
            return;
        }
        closeFile();
    }
    setState(kReceived);
    m_idleTimer.stop();
    m_lanWaitTimer.stop();
    m_lanListener->close();
    notifyFinished();
}

void CVZFileReceiver::onLanAccepted()
{
    m_lanConnected = true;
    m_lanWaitTimer.stop();
}

void CVZFileReceiver::onLanStarted()
{
    setStartTime(nowSeconds());
    setState(kReceiving);
    reportProgress();
}

void CVZFileReceiver::onLanProgress(uint64_t received)
{
    setReceivedSize(received);
    updateSpeed(received);
    reportProgress();
}

void CVZFileReceiver::onLanFinished()
{
    m_lanDone = true;
    m_lanCloseTimer.start(kLanCloseWaitMs);
}

void CVZFileReceiver::onLanClosed()
{
    if (m_lanDone) {
        onLanComplete();
    } else if (!isOver()) {
        // The sender went away before the whole file was through.
        fail();
    }
}

void CVZFileReceiver::onLanComplete()
{
    m_lanCloseTimer.stop();
    if (isOver()) {
        return;
    }
    m_lanConnection->close();
    onComplete();
}

void CVZFileReceiver::cancel()
{
    setState(kEnded);
    closeRelay();
    if (!m_session) {
        return;
    }
    sendCancel();
    // The sockets and the file close a moment later, without holding up the thread.
    m_closeTimer.start(kCancelCloseMs);
}

void CVZFileReceiver::refuse()
{
    setState(kEnded);
    if (!m_session) {
        return;
    }
    registerHandler();
    sendAnswer(false);
}

void CVZFileReceiver::onCancelledByPeer()
{
    if (isOver()) {
        return;
    }
    setState(kEnded);
    notifyCancelled();
    closeRelay();
    closeAll();
}

void CVZFileReceiver::closeAll()
{
    m_idleTimer.stop();
    m_closeTimer.stop();
    m_lanWaitTimer.stop();
    m_lanCloseTimer.stop();
    m_lanListener->close();
    m_lanConnection->close();
    closeFile();
}
