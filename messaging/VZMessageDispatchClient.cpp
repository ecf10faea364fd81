#include "VZMessageDispatchClient.h"

#include "VZMD5.h"
#include "VZMessageWindow.h"
#include "VZNetHelpers.h"
#include "VZTextUtil.h"
#include "VZUdpProxyClient.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

// Every item is looked at only after its presence, type and length are known.
const CVZPackParam* itemOf(const CVZPackage& package, uint16_t index, uint32_t type)
{
    const CVZPackParam* item = package.paramAt(index);
    return item && item->type() == type ? item : nullptr;
}

bool readKey(const CVZPackParam* item, VZContactKey& out)
{
    if (!item || item->type() != CVZPackParam::kTypeContactKey || !item->value() ||
        item->length() < VZContactKey::packedSize()) {
        return false;
    }
    VZContactKey key;
    key.fromBytes(item->value(), item->length());
    out = key;
    return true;
}

bool readInt(const CVZPackParam* item, int32_t& out)
{
    if (!item || item->type() != CVZPackParam::kTypeInt || !item->value() || item->length() < 4) {
        return false;
    }
    out = item->toInt();
    return true;
}

bool readInt64(const CVZPackParam* item, int64_t& out)
{
    if (!item || item->type() != CVZPackParam::kTypeInt64 || !item->value() || item->length() < 8) {
        return false;
    }
    out = item->toInt64();
    return true;
}

bool readBool(const CVZPackParam* item, bool& out)
{
    if (!item || item->type() != CVZPackParam::kTypeBool) {
        return false;
    }
    out = item->isTrue();
    return true;
}

bool readText(const CVZPackParam* item, std::string& out)
{
    if (!item || item->type() != CVZPackParam::kTypeString) {
        return false;
    }
    out = item->toString();
    return true;
}

// The list's elements from the front for as long as they are contact keys.
std::vector<VZContactKey> leadingKeys(const CVZPackParam& list)
{
    std::vector<VZContactKey> keys;
    for (const CVZPackParam& element : list.toList()) {
        VZContactKey key;
        if (!readKey(&element, key)) {
            break;
        }
        keys.push_back(key);
    }
    return keys;
}

std::vector<int32_t> leadingInts(const CVZPackParam& list)
{
    std::vector<int32_t> numbers;
    for (const CVZPackParam& element : list.toList()) {
        int32_t number = 0;
        if (!readInt(&element, number)) {
            break;
        }
        numbers.push_back(number);
    }
    return numbers;
}

CVZPackParam keyList(std::vector<VZContactKey>::const_iterator begin,
                     std::vector<VZContactKey>::const_iterator end)
{
    std::vector<CVZPackParam> items;
    for (auto it = begin; it != end; ++it) {
        items.push_back(it->toPackParam());
    }
    return CVZPackParam(items);
}

const uint8_t* bytesOf(const std::string& text)
{
    return reinterpret_cast<const uint8_t*>(text.data());
}

std::string plainOf(const uint8_t* bytes, int length)
{
    return bytes && length > 0
               ? std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length))
               : std::string();
}

} // namespace

void CVZMessageDispatchClientTimer::onTimer()
{
    if (m_owner) {
        m_owner->onTimer(*this);
    }
}

CVZMessageDispatchClient::CVZMessageDispatchClient() = default;

CVZMessageDispatchClient::~CVZMessageDispatchClient()
{
    m_timer.reset();
}

uint64_t CVZMessageDispatchClient::nextSerial()
{
    static uint64_t counter = 0;
    return ++counter;
}

int64_t CVZMessageDispatchClient::messageIdOf(uint64_t serial, int32_t seconds)
{
    char text[48];
    std::snprintf(text, sizeof text, "%lld%ld", static_cast<long long>(serial), static_cast<long>(seconds));
    return std::strtoll(text, nullptr, 10);
}

int CVZMessageDispatchClient::nowSeconds()
{
    return static_cast<int>(vzplat::utcMilliseconds() / 1000);
}

bool CVZMessageDispatchClient::sizeSocketBuffers()
{
    const int size = kSocketBufferSize;
    return setSockOpt(SO_SNDBUF, &size, sizeof size) && setSockOpt(SO_RCVBUF, &size, sizeof size);
}

bool CVZMessageDispatchClient::createSocket()
{
    return CVZReUdpSocket::create(0, nullptr) && sizeSocketBuffers();
}

// The one place the server's (and the relay's) name is looked up: at
// initialise, at sign-in and when the relay path starts.
void CVZMessageDispatchClient::resolveServer()
{
    sockaddr_in address{};
    if (!resolveSockAddr(m_serverHost.c_str(), m_serverPort, &address)) {
        std::memset(&address, 0, sizeof address);
    }
    m_serverAddress = address;
    sockaddr_in relay{};
    if (!m_relayMode || !resolveSockAddr(m_relayHost.c_str(), m_relayPort, &relay)) {
        std::memset(&relay, 0, sizeof relay);
    }
    m_relayAddress = relay;
}

// A service may answer or push from another socket than the one it listens
// on, so the port plays no part; a datagram from any other host is dropped.
// Through the relay, what the relay reports as its own address counts too.
bool CVZMessageDispatchClient::isServerHost(uint32_t address) const
{
    if (address == 0) {
        return false;
    }
    return address == m_serverAddress.sin_addr.s_addr ||
           (m_relayMode && address == m_relayAddress.sin_addr.s_addr);
}

bool CVZMessageDispatchClient::acceptsPeer(const sockaddr_in& from)
{
    return isServerHost(from.sin_addr.s_addr);
}

bool CVZMessageDispatchClient::isServerEndpoint(const std::string& host) const
{
    in_addr address{};
    return ::inet_pton(AF_INET, host.c_str(), &address) == 1 && isServerHost(address.s_addr);
}

bool CVZMessageDispatchClient::initialize(const std::string& host, uint16_t port)
{
    m_serverHost = host;
    m_serverPort = port;
    if (!createSocket()) {
        return false;
    }
    resolveServer();
    m_timer = std::make_unique<CVZMessageDispatchClientTimer>(this);
    m_timer->start(kTimerPeriodMs);
    return true;
}

// ---------------------------------------------------------------- requests

bool CVZMessageDispatchClient::sendPackage(uint32_t type, std::vector<CVZPackParam> items)
{
    sendRequest(type, std::move(items), nullptr);
    return true;
}

const std::string* CVZMessageDispatchClient::keptPlain(const SVZPendingRequest& pending) const
{
    return pending.hasPlain && pending.cipherId == m_self.id ? &pending.plain : nullptr;
}

uint32_t CVZMessageDispatchClient::sendRequest(uint32_t type, std::vector<CVZPackParam> items,
                                               std::string* plain)
{
    auto package = std::make_unique<CVZPackage>();
    package->setValid(true);
    package->setType(type);
    package->setStatus(0);
    const auto sequence = static_cast<uint32_t>(nextSerial());
    package->setSequence(sequence);
    package->reserveParams(items.size());
    for (CVZPackParam& item : items) {
        package->addParam(std::move(item));
    }
    std::vector<uint8_t> bytes = package->serialize();
    SVZPendingRequest& pending = m_pending[sequence];
    pending.package = std::move(package);
    pending.sentAt = nowSeconds();
    pending.hasPlain = plain != nullptr;
    pending.cipherId = m_self.id;
    pending.plain = plain ? std::move(*plain) : std::string();
    if (type == kSignIn) {
        m_resendableSignIn = sequence;
    }
    sendData(std::move(bytes), &m_serverAddress, sizeof m_serverAddress, false);
    return sequence;
}

void CVZMessageDispatchClient::signIn()
{
    const int now = nowSeconds();
    if (m_signInPending && now - m_lastSignInTime < kSignInGapSeconds) {
        fireSignIn(3, 0);
        return;
    }
    if (++m_signInAttempts >= kSocketRenewalAttempts) {
        m_signInAttempts = 0;
        CVZReUdpSocket::close();
        if (!createSocket()) {
            fireSignIn(3, 0);
            return;
        }
    }
    resolveServer();
    m_signInPending = true;
    m_lastSignInTime = now;
    m_lastGoodReplyTime = now;
    m_session = 0;
    sendPackage(kSignIn, {m_self.toPackParam(), CVZPackParam(m_signInText), CVZPackParam(m_signInValue)});
}

void CVZMessageDispatchClient::signOut()
{
    m_signedOut = true;
    // Sent again by the tick, or accepted late, the sign-in would put the
    // clerk on line at the server after the clerk left.
    if (m_resendableSignIn) {
        m_givenUpSignIns.insert(*m_resendableSignIn);
        m_resendableSignIn.reset();
    }
    sendPackage(kSignOut, {m_self.toPackParam(), CVZPackParam(m_session)});
}

void CVZMessageDispatchClient::pulse()
{
    const int now = nowSeconds();
    if (m_lastGoodReplyTime > 0 && now - m_lastGoodReplyTime >= m_pulseTimeout) {
        firePulse(6, 0);
        return;
    }
    if (m_session != 0) {
        sendPackage(kPulse, {m_self.toPackParam(), CVZPackParam(m_session)});
    }
}

void CVZMessageDispatchClient::checkOutOfflineMessage()
{
    sendPackage(kOfflineMessages, {m_self.toPackParam(), CVZPackParam(m_session)});
}

CVZPackParam CVZMessageDispatchClient::cipherBody(const uint8_t* bytes, int length)
{
    textEncipherTo(bytes, bytes && length > 0 ? static_cast<size_t>(length) : 0, std::to_string(m_self.id),
                   m_cipherBuffer);
    CVZPackParam body;
    body.setValue(m_cipherBuffer.data(), static_cast<int>(m_cipherBuffer.size()));
    body.setType(CVZPackParam::kTypeMessageBody);
    return body;
}

std::string CVZMessageDispatchClient::decipherText(const CVZPackParam& body, int32_t senderId) const
{
    std::string plain;
    const bool present = body.value() && body.length() > 0;
    textDecipherTo(body.value(), present ? static_cast<size_t>(body.length()) : 0, std::to_string(senderId),
                   plain);
    return plain;
}

bool CVZMessageDispatchClient::sendMessage(const VZContactKey&, const VZContactKey& receiver, int,
                                           bool resend, int, const uint8_t* bytes, int length)
{
    // Signed out nothing goes: the caller hears of it instead of losing the
    // command silently.
    if (m_session == 0) {
        return false;
    }
    const int64_t messageId = messageIdOf(nextSerial(), static_cast<int32_t>(nowSeconds()));
    // Built in place: a list in braces would copy every item once more.
    std::vector<CVZPackParam> items;
    items.reserve(7);
    items.push_back(m_self.toPackParam());
    items.emplace_back(m_session);
    items.push_back(receiver.toPackParam());
    items.emplace_back(false);
    items.emplace_back(resend);
    items.push_back(cipherBody(bytes, length));
    items.emplace_back(messageId);
    std::string plain = plainOf(bytes, length);
    sendRequest(kMessage, std::move(items), &plain);
    return true;
}

bool CVZMessageDispatchClient::sendMessageTo(const VZContactKey& receiver, int, bool resend,
                                             const uint8_t* bytes, int length)
{
    return sendMessage(receiver, receiver, 0, resend, 0, bytes, length);
}

bool CVZMessageDispatchClient::sendMessageReceipt(const VZContactKey& sender, int64_t messageId)
{
    return sendPackage(kReceipt, {m_self.toPackParam(), CVZPackParam(m_session), sender.toPackParam(),
                                  CVZPackParam(messageId)});
}

bool CVZMessageDispatchClient::sendGroupMessage(const std::vector<VZContactKey>& receivers, bool resend,
                                                const uint8_t* bytes, int length)
{
    if (m_session == 0) {
        return true;
    }
    if (receivers.empty()) {
        return false;
    }
    const CVZPackParam bodyItem = cipherBody(bytes, length);
    size_t batch = kGroupFirstBatch;
    for (size_t start = 0; start < receivers.size(); start += batch, batch = kGroupBatch) {
        const size_t end = std::min(receivers.size(), start + batch);
        const int64_t messageId = messageIdOf(nextSerial(), static_cast<int32_t>(nowSeconds()));
        std::string plain = plainOf(bytes, length);
        sendRequest(kGroupMessage,
                    {m_self.toPackParam(), CVZPackParam(m_session),
                     keyList(receivers.begin() + start, receivers.begin() + end), CVZPackParam(false),
                     CVZPackParam(resend), bodyItem, CVZPackParam(messageId)},
                    &plain);
    }
    return true;
}

bool CVZMessageDispatchClient::sendKeyList(const std::vector<VZContactKey>& keys)
{
    if (keys.empty()) {
        return false;
    }
    size_t batch = kKeyListFirstBatch;
    for (size_t start = 0; start < keys.size(); start += batch, batch = kKeyListBatch) {
        const size_t end = std::min(keys.size(), start + batch);
        sendPackage(kKeyList, {m_self.toPackParam(), CVZPackParam(m_session),
                               keyList(keys.begin() + start, keys.begin() + end)});
    }
    return true;
}

bool CVZMessageDispatchClient::sendKeyList2(const std::vector<VZContactKey>& keys)
{
    if (keys.empty()) {
        return false;
    }
    return sendPackage(kKeyList2,
                       {m_self.toPackParam(), CVZPackParam(m_session), keyList(keys.begin(), keys.end())});
}

bool CVZMessageDispatchClient::sendNumber(int number)
{
    return sendPackage(kNumber, {m_self.toPackParam(), CVZPackParam(m_session), CVZPackParam(number)});
}

bool CVZMessageDispatchClient::sendKeyValueRequest(int number, const std::vector<VZContactKey>& keys,
                                                   const std::string& text1, const std::string& text2,
                                                   const VZContactKey& key)
{
    if (keys.empty()) {
        return false;
    }
    return sendPackage(kKeyValue, {m_self.toPackParam(), CVZPackParam(m_session), CVZPackParam(number),
                                   keyList(keys.begin(), keys.end()), CVZPackParam(text1),
                                   CVZPackParam(text2), key.toPackParam()});
}

void CVZMessageDispatchClient::resendFailedMessages()
{
    // Without a live session a resend would only earn a refusal: the
    // messages wait for the next sign-in.
    if (!canResend()) {
        return;
    }
    auto stored = std::move(m_failedMessages);
    m_failedMessages.clear();
    for (auto& entry : stored) {
        const CVZPackage& package = *entry.second;
        if (package.type() != kMessage && package.type() != kGroupMessage) {
            continue;
        }
        bool resend = false;
        if (!readBool(package.paramAt(4), resend) || !resend) {
            continue;
        }
        std::vector<CVZPackParam> items;
        for (uint16_t i = 0; i < 7; ++i) {
            const CVZPackParam* item = package.paramAt(i);
            if (!item) {
                break;
            }
            items.push_back(i == 1 ? CVZPackParam(m_session) : *item);
        }
        if (items.size() == 7) {
            int64_t messageId = 0;
            if (readInt64(package.paramAt(6), messageId)) {
                ++m_messageSends[messageId];
            }
            sendPackage(package.type(), std::move(items));
        }
    }
}

bool CVZMessageDispatchClient::canResend() const
{
    return m_session != 0 && !m_signInPending && !m_signedOut;
}

bool CVZMessageDispatchClient::keepForResend(std::unique_ptr<CVZPackage>& package)
{
    int64_t messageId = 0;
    readInt64(package->paramAt(6), messageId);
    auto sends = m_messageSends.find(messageId);
    if (sends != m_messageSends.end() && sends->second >= kMaxMessageResends) {
        m_messageSends.erase(sends);
        return false;
    }
    m_messageSends.emplace(messageId, 0);
    const uint32_t sequence = package->sequence();
    m_failedMessages[sequence] = std::move(package);
    return true;
}

void CVZMessageDispatchClient::reportMessageResult(int code, const CVZPackage& request,
                                                   const std::string* plain)
{
    int64_t messageId = 0;
    if (readInt64(request.paramAt(6), messageId)) {
        m_messageSends.erase(messageId);
    }
    if (request.type() == kMessage) {
        replyToMessage(code, request, plain);
    } else if (request.type() == kGroupMessage) {
        replyToGroupMessage(code, request, plain);
    }
}

std::vector<CVZMessageDispatchClient::SVZWaitingMessage> CVZMessageDispatchClient::takeWaitingMessages()
{
    std::vector<SVZWaitingMessage> waiting;
    for (const auto& entry : m_failedMessages) {
        const CVZPackage& package = *entry.second;
        VZContactKey receiver;
        const CVZPackParam* body = itemOf(package, 5, CVZPackParam::kTypeMessageBody);
        if (package.type() == kMessage && readKey(package.paramAt(2), receiver) && body) {
            waiting.push_back({receiver, decipherText(*body, m_self.id)});
        }
    }
    m_failedMessages.clear();
    m_messageSends.clear();
    return waiting;
}

void CVZMessageDispatchClient::keepMessagesFor(IVZMessageDispatchClientHandler* handler)
{
    if (handler) {
        m_keepMessagesFor.insert(handler);
    }
}

void CVZMessageDispatchClient::keepFailuresFor(IVZMessageDispatchClientHandler* handler)
{
    if (handler) {
        m_keepFailuresFor.insert(handler);
    }
}

void CVZMessageDispatchClient::keep(const std::set<IVZMessageDispatchClientHandler*>& keepFor, bool isResult,
                                    int code, const VZContactKey& key, bool receiptWanted, bool flag,
                                    const uint8_t* bytes, int length)
{
    for (IVZMessageDispatchClientHandler* handler : keepFor) {
        if (hasHandler(handler)) {
            continue;
        }
        std::string plain;
        if (bytes && length > 0) {
            plain.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
        }
        m_kept.push_back({handler, isResult, code, key, receiptWanted, flag, std::move(plain)});
    }
}

void CVZMessageDispatchClient::releaseKeptEvents(IVZMessageDispatchClientHandler* also)
{
    if (m_kept.empty()) {
        return;
    }
    std::vector<SVZKeptEvent> kept = std::move(m_kept);
    m_kept.clear();
    for (SVZKeptEvent& event : kept) {
        // A handler added while a fire runs is registered only at its end.
        if (event.handler != also && (!hasHandler(event.handler) || firingDepth() > 0)) {
            m_kept.push_back(std::move(event));
            continue;
        }
        const uint8_t* bytes = bytesOf(event.plain);
        const int length = static_cast<int>(event.plain.size());
        if (event.isResult) {
            event.handler->onMessageResult(event.code, event.key, event.receiptWanted, event.flag, bytes,
                                           length);
        } else {
            event.handler->onMessage(event.key, event.receiptWanted, event.code, event.flag, bytes, length);
        }
    }
}

bool CVZMessageDispatchClient::firstBodyOf(int32_t senderId, const uint8_t* bytes, int length)
{
    CVZMD5 md5;
    md5.update(bytes, bytes && length > 0 ? static_cast<size_t>(length) : 0);
    std::array<uint8_t, 16> digest;
    md5.final(digest.data());
    return m_receivedBodies.insert({senderId, digest}, nowSeconds());
}

// ---------------------------------------------------------------- time

void CVZMessageDispatchClient::onTimer(CVZMessageDispatchClientTimer&)
{
    resendFailedMessages();
    const int now = nowSeconds();
    // A quiet hour still lets go of the lines before it.
    m_receivedMessageIds.prune(now);
    m_receivedBodies.prune(now);
    std::vector<uint64_t> expired;
    for (const auto& entry : m_pending) {
        if (now - entry.second.sentAt > kRequestTimeoutSeconds) {
            expired.push_back(entry.first);
        }
    }
    for (uint64_t sequence : expired) {
        // A sign-in sent again below may have changed the table.
        auto it = m_pending.find(sequence);
        if (it == m_pending.end()) {
            continue;
        }
        SVZPendingRequest pending = std::move(it->second);
        std::unique_ptr<CVZPackage>& request = pending.package;
        m_pending.erase(it);
        m_givenUpSignIns.erase(sequence);
        m_quietSignOuts.erase(sequence);
        // A superseded sign-in is just dropped: sending it again would clear
        // the session a newer sign-in obtained, or race the newer one.
        if (request->type() == kSignIn && m_resendableSignIn == sequence) {
            signIn();
        } else if (request->type() == kMessage || request->type() == kGroupMessage) {
            // Unanswered is not delivered: resent (the receiver drops a copy
            // by its id) or reported, never forgotten.
            bool resend = false;
            readBool(request->paramAt(4), resend);
            if (!resend || !keepForResend(request)) {
                reportMessageResult(kSendFailedCode, *request, keptPlain(pending));
            }
        }
    }
}

// ---------------------------------------------------------------- socket events

void CVZMessageDispatchClient::onPackage()
{
    std::vector<uint8_t> data;
    std::string host;
    uint16_t port = 0;
    if (!popPackage(data, host, port)) {
        return;
    }
    processPackage(data.data(), static_cast<int>(data.size()), host, port);
}

void CVZMessageDispatchClient::onSent(std::vector<uint8_t>)
{
    // The buffer is released with the argument.
}

void CVZMessageDispatchClient::onSendFailed(std::vector<uint8_t> data)
{
    auto package = std::make_unique<CVZPackage>();
    if (package->parse(data.data(), static_cast<int>(data.size())) < 0) {
        return;
    }
    const uint32_t sequence = package->sequence();
    auto it = m_pending.find(sequence);
    const bool awaitingReply = it != m_pending.end();
    if (awaitingReply) {
        m_pending.erase(it);
    }
    // A request whose reply already came was delivered, however its
    // acknowledgements fared: no failure is reported and nothing is resent.
    if (!awaitingReply) {
        return;
    }
    switch (package->type()) {
    case kSignIn:
        fireSignIn(kSendFailedCode, 0);
        break;
    case kPulse:
        firePulse(kSendFailedCode, 0);
        break;
    case kMessage:
    case kGroupMessage: {
        // Kept for the next tick only when it asks to be resent; otherwise its
        // sender hears now, once, that it was lost (a send failure, code 3).
        bool resend = false;
        readBool(package->paramAt(4), resend);
        if (!resend || !keepForResend(package)) {
            reportMessageResult(kSendFailedCode, *package);
        }
        break;
    }
    default:
        break;
    }
}

void CVZMessageDispatchClient::proxySend(const uint8_t* bytes, int length)
{
    if (m_relayClient) {
        m_relayClient->sendDatagram(bytes, length);
    }
}

// Requests go to the server as configured; an acknowledgement of a package
// that came from another port (or the relay's address) goes back there.
void CVZMessageDispatchClient::proxySendTo(const uint8_t* bytes, int length, const sockaddr_in* address,
                                           int addressLength)
{
    if (!m_relayClient) {
        return;
    }
    if (!address || addressLength < static_cast<int>(sizeof(sockaddr_in)) || address->sin_port == 0 ||
        !isServerHost(address->sin_addr.s_addr) ||
        (address->sin_addr.s_addr == m_serverAddress.sin_addr.s_addr &&
         address->sin_port == m_serverAddress.sin_port)) {
        m_relayClient->sendDatagram(bytes, length);
        return;
    }
    char host[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address->sin_addr, host, sizeof host);
    m_relayClient->sendDatagramTo(host, ntohs(address->sin_port), bytes, length);
}

void CVZMessageDispatchClient::startProxy()
{
    if (m_relayMode) {
        return;
    }
    m_relayMode = true;
    resolveServer();
    m_relayClient = std::make_unique<CVZMessageDispatchProxyClient>(this);
    m_relayClient->setReUdpSocket(this);
    m_relayClient->setTargetHost(m_serverHost);
    m_relayClient->setTargetPort(m_serverPort);
    const int sendBuffer = CVZUdpProxyClient::kSendBufferSize;
    if (!m_relayClient->create(0, SOCK_STREAM, CVZBaseTcpClientSocket::kAllEvents) ||
        !m_relayClient->setSockOpt(SO_SNDBUF, &sendBuffer, sizeof sendBuffer)) {
        fireSignIn(CVZMessageDispatchProxyClient::kConnectFailedCode, 0);
        return;
    }
    // A connection that fails at once brings no connect event: report it here.
    if (!m_relayClient->connect(m_relayHost.c_str(), m_relayPort) &&
        vzplat::WSAGetLastError() != vzplat::WSAEWOULDBLOCK) {
        fireSignIn(CVZMessageDispatchProxyClient::kConnectFailedCode, 0);
    }
}

void CVZMessageDispatchClient::processPackage(const uint8_t* bytes, int length, const std::string& host,
                                              uint16_t)
{
    if (!isServerEndpoint(host)) {
        return;
    }
    // What was kept for a handler goes to it before anything newer.
    releaseKeptEvents();
    CVZPackage package;
    if (package.parse(bytes, length) < 0 || !package.isValid()) {
        return;
    }
    switch (package.type()) {
    case kMessage:
        handleMessage(package);
        break;
    case kReply:
        handleReply(package);
        break;
    case kReSign:
        handleReSign(package);
        break;
    case kContactNotify:
        handleContactNotify(package);
        break;
    case kStoredMessages:
        handleStoredMessages(package);
        break;
    default:
        break; // receipts (6) included: this client asks for none
    }
}

void CVZMessageDispatchClient::handleMessage(const CVZPackage& package)
{
    VZContactKey sender;
    VZContactKey receiver;
    bool receiptWanted = false;
    bool flag = false;
    int32_t number = 0;
    int64_t messageId = 0;
    const CVZPackParam* body = itemOf(package, 4, CVZPackParam::kTypeMessageBody);
    if (!readKey(package.paramAt(0), sender) || !readBool(package.paramAt(1), receiptWanted) ||
        !readInt(package.paramAt(2), number) || !readBool(package.paramAt(3), flag) || !body ||
        !readKey(package.paramAt(5), receiver) || !readInt64(package.paramAt(6), messageId)) {
        return;
    }
    if (receiver != m_self) {
        return;
    }
    if (messageId > kUniqueMessageIdFloor &&
        !m_receivedMessageIds.insert({sender.id, messageId}, nowSeconds())) {
        return;
    }
    firstBodyOf(sender.id, body->value(), body->length());
    if (receiptWanted) {
        sendMessageReceipt(sender, messageId);
    }
    if (body->value() && body->length() > 0) {
        fireMessage(sender, receiptWanted, number, flag, body->value(), body->length());
    }
}

void CVZMessageDispatchClient::handleReply(const CVZPackage& reply)
{
    auto it = m_pending.find(reply.sequence());
    if (it == m_pending.end()) {
        return;
    }
    SVZPendingRequest pending = std::move(it->second);
    std::unique_ptr<CVZPackage>& request = pending.package;
    m_pending.erase(it);
    const auto status = static_cast<int>(reply.getStatus());
    if (request->type() == kMessage || request->type() == kGroupMessage) {
        // A session the server no longer knows refused it: it waits for the
        // next session rather than being lost with this one.
        bool resend = false;
        readBool(request->paramAt(4), resend);
        if (status == kInvalidSessionCode && resend && keepForResend(request)) {
            return;
        }
        reportMessageResult(status, *request, keptPlain(pending));
        return;
    }
    switch (request->type()) {
    case kSignIn: {
        int64_t session = 0;
        if (m_givenUpSignIns.erase(reply.sequence()) > 0) {
            // Accepted after the clerk signed out: that session ends now.
            if (status == 0 && readInt64(reply.paramAt(0), session) && session != 0) {
                m_quietSignOuts.insert(
                    sendRequest(kSignOut, {m_self.toPackParam(), CVZPackParam(session)}, nullptr));
            }
            break;
        }
        if (readInt64(reply.paramAt(0), session)) {
            m_session = session;
            if (status == 0) {
                // Signed in: no earlier sign-in may be sent again and undo it.
                m_resendableSignIn.reset();
                m_signedOut = false;
            }
            fireSignIn(status, session);
            if (status == 0) {
                // What waited through the outage goes out with the new session
                // now, not up to 30 s later.
                releaseKeptEvents();
                resendFailedMessages();
            }
        } else {
            fireSignIn(1, 0);
        }
        break;
    }
    case kSignOut:
        if (m_quietSignOuts.erase(reply.sequence()) == 0)
            fireSignOut(status);
        break;
    case kOfflineMessages:
        fireCheckOutOfflineMessageResult(status);
        break;
    case kPulse: {
        int32_t number = 0;
        if (!readInt(reply.paramAt(0), number)) {
            break;
        }
        if (status == 0) {
            m_lastGoodReplyTime = nowSeconds();
        }
        firePulse(status, number);
        break;
    }
    case kKeyList:
    case kKeyList2:
        if (const CVZPackParam* list = itemOf(*request, 2, CVZPackParam::kTypeList)) {
            if (request->type() == kKeyList) {
                fireKeyListResult(status, leadingKeys(*list));
            } else {
                fireKeyListResult2(status, leadingKeys(*list));
            }
        }
        break;
    case kNumber: {
        int32_t number = 0;
        if (readInt(request->paramAt(2), number)) {
            fireIntResult(status, number);
        }
        break;
    }
    case kKeyValue:
        replyToKeyValue(status, *request, reply);
        break;
    default:
        break;
    }
}

void CVZMessageDispatchClient::replyToMessage(int status, const CVZPackage& request, const std::string* plain)
{
    VZContactKey receiver;
    bool receiptWanted = false;
    bool resend = false;
    int64_t messageId = 0;
    const CVZPackParam* body = itemOf(request, 5, CVZPackParam::kTypeMessageBody);
    if (!readKey(request.paramAt(2), receiver) || !readBool(request.paramAt(3), receiptWanted) ||
        !readBool(request.paramAt(4), resend) || !body || !readInt64(request.paramAt(6), messageId) ||
        body->length() <= 0) {
        return;
    }
    const std::string text = plain ? std::string() : decipherText(*body, m_self.id);
    const std::string& bytes = plain ? *plain : text;
    fireMessageResult(status, receiver, receiptWanted, resend, bytesOf(bytes),
                      static_cast<int>(bytes.size()));
}

void CVZMessageDispatchClient::replyToGroupMessage(int status, const CVZPackage& request,
                                                   const std::string* plain)
{
    bool receiptWanted = false;
    bool resend = false;
    const CVZPackParam* list = itemOf(request, 2, CVZPackParam::kTypeList);
    const CVZPackParam* body = itemOf(request, 5, CVZPackParam::kTypeMessageBody);
    if (!list || !readBool(request.paramAt(3), receiptWanted) || !readBool(request.paramAt(4), resend) ||
        !body || body->length() <= 0) {
        return;
    }
    const std::string text = plain ? std::string() : decipherText(*body, m_self.id);
    const std::string& bytes = plain ? *plain : text;
    fireGroupMessageResult(status, leadingKeys(*list), receiptWanted, resend, bytesOf(bytes),
                           static_cast<int>(bytes.size()));
}

void CVZMessageDispatchClient::replyToKeyValue(int status, const CVZPackage& request, const CVZPackage& reply)
{
    int32_t number = 0;
    std::string text1;
    std::string text2;
    VZContactKey key;
    const CVZPackParam* keys = itemOf(reply, 0, CVZPackParam::kTypeList);
    const CVZPackParam* values = itemOf(reply, 1, CVZPackParam::kTypeList);
    if (!readInt(request.paramAt(2), number) || !readText(request.paramAt(4), text1) ||
        !readText(request.paramAt(5), text2) || !readKey(request.paramAt(6), key) || !keys || !values) {
        return;
    }
    const std::vector<VZContactKey> replyKeys = leadingKeys(*keys);
    const std::vector<int32_t> replyValues = leadingInts(*values);
    std::map<VZContactKey, int> pairs;
    for (size_t i = 0; i < replyKeys.size() && i < replyValues.size(); ++i) {
        pairs[replyKeys[i]] = replyValues[i];
    }
    fireKeyValueListResult(status, number, pairs, text1, text2, key);
}

void CVZMessageDispatchClient::handleReSign(const CVZPackage& package)
{
    std::string host;
    int64_t session = 0;
    if (readText(package.paramAt(0), host) && readInt64(package.paramAt(1), session) &&
        session == m_session) {
        fireReSign(host);
    }
}

void CVZMessageDispatchClient::handleContactNotify(const CVZPackage& package)
{
    VZContactKey key;
    if (readKey(package.paramAt(0), key)) {
        fireContactNotify(key);
    }
}

void CVZMessageDispatchClient::handleStoredMessages(const CVZPackage& package)
{
    const CVZPackParam* list = itemOf(package, 0, CVZPackParam::kTypeList);
    if (!list) {
        return;
    }
    std::vector<CVZMessageInfo> messages;
    for (const CVZPackParam& element : list->toList()) {
        if (element.type() != CVZPackParam::kTypeMessageInfo) {
            break;
        }
        messages.emplace_back(element);
    }
    std::cout << "vMessageInfoArray size:" << messages.size() << std::endl;
    fireOfflineMessages(messages);
    // Each record is a message the server kept while this clerk was away: it
    // takes the path of a live one, unless that one already came.
    struct SStoredDelivery
    {
        bool& flag;
        ~SStoredDelivery() { flag = false; }
    } delivering{m_deliveringStored};
    m_deliveringStored = true;
    for (const CVZMessageInfo& message : messages) {
        if (!message.isValid() || message.length() <= 0 ||
            !firstBodyOf(message.contactKey().id, message.bytes(), message.length())) {
            continue;
        }
        fireMessage(message.contactKey(), message.firstFlag(), static_cast<int>(message.number()),
                    message.secondFlag(), message.bytes(), message.length());
    }
}

// ---------------------------------------------------------------- events

// The reported sign-in has ended before anyone hears of it, so that a handler
// may sign in again at once.
void CVZMessageDispatchClient::fireSignIn(int code, int64_t session)
{
    m_signInPending = false;
    fire([&](IVZMessageDispatchClientHandler& h) { h.OnSignIn(code, session); });
}

void CVZMessageDispatchClient::fireSignOut(int code)
{
    fire([&](IVZMessageDispatchClientHandler& h) { h.onSignOut(code); });
}

void CVZMessageDispatchClient::fireMessage(const VZContactKey& sender, bool receiptWanted, int value,
                                           bool flag, const uint8_t* bytes, int length)
{
    std::string plain;
    textDecipherTo(bytes, bytes && length > 0 ? static_cast<size_t>(length) : 0, std::to_string(sender.id),
                   plain);
    fire([&](IVZMessageDispatchClientHandler& h) {
        h.onMessage(sender, receiptWanted, value, flag, bytesOf(plain), static_cast<int>(plain.size()));
    });
    keep(m_keepMessagesFor, false, value, sender, receiptWanted, flag, bytesOf(plain),
         static_cast<int>(plain.size()));
}

void CVZMessageDispatchClient::fireReSign(std::string host)
{
    fire([&](IVZMessageDispatchClientHandler& h) { h.onReSign(host); });
}

void CVZMessageDispatchClient::fireKeyValueListResult(int code, int value,
                                                      const std::map<VZContactKey, int>& values,
                                                      std::string text1, std::string text2,
                                                      const VZContactKey& key)
{
    fire([&](IVZMessageDispatchClientHandler& h) {
        h.onKeyValueListResult(code, value, values, text1, text2, key);
    });
}

void CVZMessageDispatchClient::fireIntResult(int code, int value)
{
    fire([&](IVZMessageDispatchClientHandler& h) { h.onIntResult(code, value); });
}

void CVZMessageDispatchClient::firePulse(int code, int value)
{
    fire([&](IVZMessageDispatchClientHandler& h) { h.onPulse(code, value); });
}

void CVZMessageDispatchClient::fireOfflineMessages(const std::vector<CVZMessageInfo>& messages)
{
    fire([&](IVZMessageDispatchClientHandler& h) { h.onOfflineMessages(messages); });
}

void CVZMessageDispatchClient::fireKeyListResult(int code, const std::vector<VZContactKey>& keys)
{
    fire([&](IVZMessageDispatchClientHandler& h) { h.onKeyListResult(code, keys); });
}

void CVZMessageDispatchClient::fireKeyListResult2(int code, const std::vector<VZContactKey>& keys)
{
    fire([&](IVZMessageDispatchClientHandler& h) { h.onKeyListResult2(code, keys); });
}

void CVZMessageDispatchClient::fireCheckOutOfflineMessageResult(int code)
{
    fire([&](IVZMessageDispatchClientHandler& h) { h.onCheckOutOfflineMessageResult(code); });
}

void CVZMessageDispatchClient::fireContactNotify(const VZContactKey& key)
{
    fire([&](IVZMessageDispatchClientHandler& h) { h.onContactNotify(key); });
}

void CVZMessageDispatchClient::fireGroupMessageResult(int code, const std::vector<VZContactKey>& receivers,
                                                      bool receiptWanted, bool resend, const uint8_t* bytes,
                                                      int length)
{
    fire([&](IVZMessageDispatchClientHandler& h) {
        h.onGroupMessageResult(code, receivers, receiptWanted, resend, bytes, length);
    });
}

void CVZMessageDispatchClient::fireMessageResult(int code, const VZContactKey& receiver, bool receiptWanted,
                                                 bool resend, const uint8_t* bytes, int length)
{
    fire([&](IVZMessageDispatchClientHandler& h) {
        h.onMessageResult(code, receiver, receiptWanted, resend, bytes, length);
    });
    if (code != 0) {
        keep(m_keepFailuresFor, true, code, receiver, receiptWanted, resend, bytes, length);
    }
}

// ---------------------------------------------------------------- introspection

std::vector<uint32_t> CVZMessageDispatchClient::pendingSequences() const
{
    std::vector<uint32_t> sequences;
    for (const auto& entry : m_pending) {
        sequences.push_back(static_cast<uint32_t>(entry.first));
    }
    return sequences;
}

std::vector<int64_t> CVZMessageDispatchClient::failedMessageIds() const
{
    std::vector<int64_t> ids;
    for (const auto& entry : m_failedMessages) {
        int64_t id = 0;
        if (readInt64(entry.second->paramAt(6), id)) {
            ids.push_back(id);
        }
    }
    return ids;
}
