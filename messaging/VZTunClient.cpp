#include "VZTunClient.h"

#include "VZNetHelpers.h"

#include <arpa/inet.h>
#include <cstring>

namespace {

std::string g_serverHost;
uint16_t g_serverPort = 0;
uint64_t g_sequence = 0;

std::string dotted(const sockaddr_in& address)
{
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return text;
}

bool sameAddress(const sockaddr_in& a, const sockaddr_in& b)
{
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// A reply carrying a host text and a 32-bit number.
bool hostAndPort(const CVZPackage& reply, std::string& host, uint16_t& port)
{
    const CVZPackParam* text = reply.paramAt(0);
    const CVZPackParam* number = reply.paramAt(1);
    if (!text || !number || text->type() != CVZPackParam::kTypeString ||
        number->type() != CVZPackParam::kTypeInt || number->length() != 4) {
        return false;
    }
    const int32_t value = number->toInt();
    if (value < 0 || value > 65535) {
        return false;
    }
    host = text->toString();
    port = static_cast<uint16_t>(value);
    return true;
}

} // namespace

CVZTunClient::CVZTunClient() : m_timer(this)
{
}

CVZTunClient::~CVZTunClient()
{
    m_timer.stop();
}

void CVZTunClient::setTunnelServer(const std::string& host, uint16_t port)
{
    g_serverHost = host;
    g_serverPort = port;
}

std::string CVZTunClient::tunnelServerHost()
{
    return g_serverHost;
}

uint16_t CVZTunClient::tunnelServerPort()
{
    return g_serverPort;
}

uint32_t CVZTunClient::nextSequence()
{
    return static_cast<uint32_t>(g_sequence++);
}

int CVZTunClient::getState() const
{
    return m_state;
}

int CVZTunClient::nextState(int)
{
    return -1;
}

void CVZTunClient::setTunState(int state)
{
    m_previousState = m_state;
    m_state = state;
}

void CVZTunClient::onConnected()
{
}
void CVZTunClient::onError()
{
}
void CVZTunClient::onPackageFailed(const CVZPackage&)
{
}
void CVZTunClient::onPackageSent(const CVZPackage&)
{
}
void CVZTunClient::onRegistered()
{
}
bool CVZTunClient::onPeerRequest(const std::string&, uint16_t, const CVZPackage&, CVZPackage&)
{
    return false;
}
void CVZTunClient::onReply(const CVZPackage&, const CVZPackage&)
{
}

void CVZTunClient::startTunTimer(unsigned ms)
{
    m_timerPeriod = ms;
    m_timer.start(ms);
}

void CVZTunClient::stopTunTimer()
{
    m_timerPeriod = 0;
    m_timer.stop();
}

bool CVZTunClient::isServer(const sockaddr_in& address) const
{
    return m_hasServer && sameAddress(address, m_server);
}

void CVZTunClient::allow(const sockaddr_in& address)
{
    m_allowed.insert({address.sin_addr.s_addr, ntohs(address.sin_port)});
}

bool CVZTunClient::acceptsPeer(const sockaddr_in& from)
{
    return isServer(from) || m_allowed.count({from.sin_addr.s_addr, ntohs(from.sin_port)}) != 0;
}

int CVZTunClient::registerWithServer(unsigned localPort, const wchar_t* localHost)
{
    setTunState(kRegistering);
    if (g_serverHost.empty() || g_serverPort == 0) {
        m_error = kErrNoServer;
        setTunState(kFailed);
        return 0;
    }
    sockaddr_in server{};
    if (!resolveSockAddr(g_serverHost.c_str(), g_serverPort, &server)) {
        m_error = kErrSocket;
        setTunState(kFailed);
        return 0;
    }
    if (!create(localPort, localHost)) {
        m_error = kErrSocket;
        setTunState(kFailed);
        return 0;
    }
    const int size = kSocketBufferSize;
    if (!setSockOpt(SO_SNDBUF, &size, sizeof size) || !setSockOpt(SO_RCVBUF, &size, sizeof size)) {
        m_error = kErrSocket;
        setTunState(kFailed);
        return 0;
    }
    m_server = server;
    m_hasServer = true;
    sendToServer(kTBID, {}, g_serverHost, g_serverPort, false);
    return 1;
}

bool CVZTunClient::requestPeer(const std::string& host, uint16_t port, bool giveUp)
{
    if (m_state != kRegistered && m_state != kProbing) {
        m_error = kErrBadState;
        return false;
    }
    setTunState(kConnecting);
    m_giveUp = giveUp;

    sockaddr_in local{};
    int length = sizeof local;
    getSockName(&local, &length);
    const uint16_t localPort = ntohs(local.sin_port);
    std::vector<uint32_t> addresses;
    getLocalIpList(addresses);

    const CVZSockAddrIn registered(m_registeredHost.c_str(), m_registeredPort);
    std::vector<CVZPackParam> candidates;
    int localCount = 0;
    for (uint32_t address : addresses) {
        if (address == htonl(INADDR_LOOPBACK)) {
            continue;
        }
        const CVZSockAddrIn candidate(address, localPort);
        if (candidate == registered) {
            // Not behind NAT: the registered address is the one to use.
            candidates.clear();
            localCount = 0;
            break;
        }
        candidates.push_back(candidate.toPackParam());
        ++localCount;
    }
    candidates.push_back(registered.toPackParam());

    std::vector<CVZPackParam> items;
    items.emplace_back(host);
    items.emplace_back(static_cast<int>(port));
    items.emplace_back(candidates);
    sendToServer(kTCON, items, g_serverHost, g_serverPort, false);
    startTunTimer(kConnectBaseMs + kConnectPerAddressMs * static_cast<unsigned>(localCount));
    return true;
}

void CVZTunClient::probeNextCandidate()
{
    setTunState(kProbing);
    stopTunTimer();
    if (m_candidates.empty()) {
        if (m_giveUp) {
            m_error = kErrNoCandidate;
            setTunState(kFailed);
            onError();
        } else {
            requestPeer(m_peerHost, m_peerPort, false);
        }
        return;
    }
    const sockaddr_in candidate = m_candidates.front();
    m_candidates.pop_front();
    m_peerHost = dotted(candidate);
    m_peerPort = ntohs(candidate.sin_port);
    allow(candidate);
    if (!m_candidates.empty()) {
        startTunTimer(kProbeMs);
        setMaxResendCount(1);
    } else {
        startTunTimer(kLastProbeMs);
        setMaxResendCount(3);
    }
    sendToAddress(kTTST, {}, candidate, false);
}

bool CVZTunClient::sendPackage(CVZPackage& package, const sockaddr_in& to, bool once, bool record)
{
    std::vector<uint8_t> bytes = package.serialize();
    if (bytes.empty()) {
        return false;
    }
    if (once) {
        sendData(bytes.data(), static_cast<int>(bytes.size()), &to, sizeof to, true);
        return true;
    }
    if (record) {
        SPending pending;
        pending.to = to;
        pending.package = std::make_unique<CVZPackage>(std::move(package));
        const uint32_t sequence = pending.package->sequence();
        m_pending[sequence] = std::move(pending);
    }
    sendData(std::move(bytes), &to, sizeof to);
    return true;
}

static CVZPackage buildPackage(uint32_t type, const std::vector<CVZPackParam>& items)
{
    CVZPackage package;
    package.setValid(true);
    package.setType(type);
    package.setSequence(CVZTunClient::nextSequence());
    package.setStatus(0);
    for (const CVZPackParam& item : items) {
        package.addParam(item);
    }
    return package;
}

bool CVZTunClient::sendToServer(uint32_t type, const std::vector<CVZPackParam>& items,
                                const std::string& host, uint16_t port, bool once)
{
    sockaddr_in to{};
    if (!resolveSockAddr(host.c_str(), port, &to)) {
        return false;
    }
    CVZPackage package = buildPackage(type, items);
    return sendPackage(package, to, once, true);
}

bool CVZTunClient::sendToServer(uint32_t type, const std::vector<CVZPackParam>& items, bool once)
{
    return sendToServer(type, items, m_peerHost, m_peerPort, once);
}

bool CVZTunClient::sendToAddress(uint32_t type, const std::vector<CVZPackParam>& items,
                                 const sockaddr_in& address, bool once)
{
    CVZPackage package = buildPackage(type, items);
    return sendPackage(package, address, once, true);
}

bool CVZTunClient::sendToPeer(uint32_t type, const std::vector<CVZPackParam>& items, bool once)
{
    sockaddr_in to{};
    if (!resolveSockAddr(m_peerHost.c_str(), m_peerPort, &to)) {
        return false;
    }
    CVZPackage package = buildPackage(type, items);
    return sendPackage(package, to, once, false);
}

void CVZTunClient::onPackage()
{
    std::vector<uint8_t> data;
    std::string host;
    uint16_t port = 0;
    if (!popPackage(data, host, port)) {
        return;
    }
    CVZPackage package;
    if (package.parse(data.data(), static_cast<int>(data.size())) < 0 || !package.isValid()) {
        return;
    }
    if (package.type() == kRETN) {
        handleReply(package, host, port);
    } else {
        handleRequest(package, host, port);
    }
}

void CVZTunClient::handleReply(const CVZPackage& reply, const std::string& host, uint16_t port)
{
    auto it = m_pending.find(reply.sequence());
    if (it == m_pending.end()) {
        return;
    }
    sockaddr_in from{};
    // A reply counts only from the address its request went to.
    if (!resolveSockAddr(host.c_str(), port, &from) || !sameAddress(from, it->second.to)) {
        return;
    }
    std::unique_ptr<CVZPackage> request = std::move(it->second.package);
    m_pending.erase(it);
    const uint32_t type = request->type();
    if (type == kTBID) {
        std::string publicHost;
        uint16_t publicPort = 0;
        if (m_state != kRegistering) {
            return;
        }
        if (hostAndPort(reply, publicHost, publicPort)) {
            m_registeredHost = publicHost;
            m_registeredPort = publicPort;
            setTunState(kRegistered);
            onRegistered();
        } else {
            m_error = kErrBadReply;
            setTunState(kFailed);
            onError();
        }
    } else if (type == kTCON) {
        std::string peerHost;
        uint16_t peerPort = 0;
        // A path found meanwhile (the peer's probe got through) is kept.
        if (m_state == kConnecting && hostAndPort(reply, peerHost, peerPort)) {
            m_peerHost = peerHost;
            m_peerPort = peerPort;
            probeNextCandidate();
        }
    } else if (type == kTTST) {
        if (m_state != kProbing) {
            return;
        }
        stopTunTimer();
        if (reply.getStatus() != kNOER) {
            m_error = kErrBadReply;
            setTunState(kFailed);
            onError();
            return;
        }
        m_peerHost = host;
        m_peerPort = port;
        setTunState(kConnected);
        setMaxResendCount(kDefaultMaxResendCount);
        onConnected();
        onReply(reply, *request);
    } else {
        onReply(reply, *request);
    }
}

void CVZTunClient::connectTo(const std::string& host, uint16_t port)
{
    m_peerHost = host;
    m_peerPort = port;
    stopTunTimer();
    setTunState(kConnected);
    setMaxResendCount(kDefaultMaxResendCount);
}

void CVZTunClient::handleRequest(const CVZPackage& request, const std::string& host, uint16_t port)
{
    sockaddr_in from{};
    if (!resolveSockAddr(host.c_str(), port, &from)) {
        return;
    }
    CVZPackage reply;
    reply.setValid(true);
    reply.setType(kRETN);
    reply.setSequence(request.sequence());
    bool answer = false;
    if (request.type() == kTCON) {
        // Candidates come from the tunnel server only.
        if (!isServer(from) || (m_state != kRegistered && m_state != kConnecting)) {
            return;
        }
        const CVZPackParam* list = request.paramAt(0);
        if (list && list->type() == CVZPackParam::kTypeList) {
            for (const CVZPackParam& item : list->toList()) {
                const CVZSockAddrIn candidate(item);
                if (candidate.isValid()) {
                    const sockaddr_in address = candidate.toSockAddr();
                    m_candidates.push_back(address);
                    allow(address);
                }
            }
        }
        probeNextCandidate();
        return;
    }
    if (isServer(from)) {
        return; // the server sends nothing else
    }
    if (request.type() == kTTST) {
        reply.setStatus(kNOER);
        connectTo(host, port);
        onConnected();
        answer = true;
    } else {
        // Anything else only from the connected peer.
        if ((m_state != kConnected && m_state != kFailed) || host != m_peerHost || port != m_peerPort) {
            return;
        }
        answer = onPeerRequest(host, port, request, reply);
    }
    if (answer) {
        sendPackage(reply, from, false, false);
    }
}

void CVZTunClient::onSent(std::vector<uint8_t> data)
{
    CVZPackage package;
    if (package.parse(data.data(), static_cast<int>(data.size())) < 0) {
        return;
    }
    onPackageSent(package);
}

void CVZTunClient::onSendFailed(std::vector<uint8_t> data)
{
    CVZPackage package;
    const bool parsed = package.parse(data.data(), static_cast<int>(data.size())) >= 0;
    data.clear();
    if (!parsed) {
        return;
    }
    const uint32_t type = package.type();
    if (m_state == kConnected) {
        m_pending.erase(package.sequence());
        m_error = kErrSocket;
        setTunState(kFailed);
        onError();
        onPackageFailed(package);
        return;
    }
    if (type == kTBID) {
        m_pending.erase(package.sequence());
        if (m_state == kRegistering) {
            m_error = kErrSocket;
            setTunState(kFailed);
            onError();
        }
    } else if (type == kTTST) {
        m_pending.erase(package.sequence());
        if (m_state == kProbing) {
            probeNextCandidate();
        }
    } else {
        m_pending.erase(package.sequence());
        onPackageFailed(package);
    }
}

void CVZTunClient::onTunTimer()
{
    switch (m_state) {
    case kRegistering:
    case kConnecting:
        stopTunTimer();
        m_error = kErrTimeout;
        setTunState(kFailed);
        onError();
        break;
    case kProbing:
        probeNextCandidate();
        break;
    default:
        break;
    }
}
