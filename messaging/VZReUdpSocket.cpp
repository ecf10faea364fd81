#include "VZReUdpSocket.h"

#include "VZNetHelpers.h"

#include <arpa/inet.h>

#include <tuple>

namespace {

uint32_t numericHost(const std::string& dotted)
{
    in_addr address{};
    inet_pton(AF_INET, dotted.c_str(), &address);
    return address.s_addr;
}

int64_t minuteNow()
{
    return vzplat::utcMilliseconds() / 60000;
}

} // namespace

void CVZReUdpTimer::onTimer()
{
    // The owner may delete this timer from inside; nothing of it is touched after.
    if (m_owner) {
        m_owner->onTimer();
    }
}

size_t CVZReUdpSocket::CVZSeenBlocks::slotOf(const SVZSeenBlock& block) const
{
    uint64_t h = block.packageId * 0x9E3779B97F4A7C15ULL;
    h ^= ((uint64_t(block.address) << 32) | (uint64_t(block.port) << 16) | uint16_t(block.index)) *
         0xC2B2AE3D27D4EB4FULL;
    h ^= h >> 29;
    return static_cast<size_t>(h) & (m_slots.size() - 1);
}

bool CVZReUdpSocket::CVZSeenBlocks::contains(const SVZSeenBlock& block) const
{
    if (m_count == 0) {
        return false;
    }
    const size_t mask = m_slots.size() - 1;
    for (size_t i = slotOf(block);; i = (i + 1) & mask) {
        const SVZSeenBlock& slot = m_slots[i];
        if (slot.index < 0) {
            return false;
        }
        if (slot == block) {
            return true;
        }
    }
}

bool CVZReUdpSocket::CVZSeenBlocks::insert(const SVZSeenBlock& block)
{
    if ((m_count + 1) * 2 > m_slots.size()) {
        rehash(m_slots.empty() ? 64 : m_slots.size() * 2);
    }
    const size_t mask = m_slots.size() - 1;
    for (size_t i = slotOf(block);; i = (i + 1) & mask) {
        SVZSeenBlock& slot = m_slots[i];
        if (slot.index < 0) {
            slot = block;
            ++m_count;
            return true;
        }
        if (slot == block) {
            return false;
        }
    }
}

void CVZReUdpSocket::CVZSeenBlocks::rehash(size_t capacity)
{
    std::vector<SVZSeenBlock> old = std::move(m_slots);
    m_slots.assign(capacity, SVZSeenBlock{0, 0, 0, -1});
    const size_t mask = capacity - 1;
    for (const SVZSeenBlock& block : old) {
        if (block.index < 0) {
            continue;
        }
        size_t i = slotOf(block);
        while (m_slots[i].index >= 0) {
            i = (i + 1) & mask;
        }
        m_slots[i] = block;
    }
}

void CVZReUdpSocket::CVZSeenBlocks::clear()
{
    // Sized for what the generation held, as the next minute is likely alike;
    // a quiet minute gives the memory of a busy one back.
    size_t capacity = 64;
    while (capacity < m_count * 2) {
        capacity *= 2;
    }
    m_count = 0;
    if (m_slots.empty()) {
        return;
    }
    if (capacity < m_slots.size()) {
        std::vector<SVZSeenBlock>().swap(m_slots);
    }
    m_slots.assign(capacity, SVZSeenBlock{0, 0, 0, -1});
}

bool CVZReUdpSocket::SVZDroppedPackage::operator<(const SVZDroppedPackage& other) const
{
    return std::tie(packageId, address, port) < std::tie(other.packageId, other.address, other.port);
}

CVZReUdpSocket::CVZReUdpSocket() : m_alive(std::make_shared<bool>(true))
{
}

const std::string& CVZReUdpSocket::hostText(const sockaddr_in& address)
{
    if (m_hostText.empty() || address.sin_addr.s_addr != m_hostTextAddress) {
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
        m_hostText = text;
        m_hostTextAddress = address.sin_addr.s_addr;
    }
    return m_hostText;
}

// Packages still in flight are released without an event.
CVZReUdpSocket::~CVZReUdpSocket()
{
    *m_alive = false;
    m_timer.reset();
    if (m_sliceWindow != 0) {
        vzplat::destroyWindow(m_sliceWindow);
    }
    CVZKFAsyncSocket::close();
}

void CVZReUdpSocket::close()
{
    m_timer.reset();
    m_walking = false;
    ++m_socketEpoch;
    CVZKFAsyncSocket::close();
}

bool CVZReUdpSocket::create(unsigned port, const wchar_t* host)
{
    // A failed create leaves a running timer as it was (the base cleans up
    // through close, which would stop it).
    std::unique_ptr<CVZReUdpTimer> previous = std::move(m_timer);
    if (!CVZKFAsyncSocket::create(port, SOCK_DGRAM, vzplat::FD_READ | vzplat::FD_WRITE, host)) {
        m_timer = std::move(previous);
        return false;
    }
    previous.reset();
    ++m_socketEpoch;
    m_walking = false;
    m_timer = std::make_unique<CVZReUdpTimer>(this);
    m_timer->start(kTickMs);
    return true;
}

int CVZReUdpSocket::sendData(std::vector<uint8_t> data, const sockaddr_in* address, int addressLength,
                             bool unreliable)
{
    sockaddr_in to{};
    if (address && addressLength >= static_cast<int>(sizeof to)) {
        to = *address;
    }
    const uint64_t id = ++m_lastPackageId;
    auto package =
        std::make_unique<CVZUdpPackage>(id, hostText(to), ntohs(to.sin_port), std::move(data), !unreliable);
    if (package->isRefused() || package->blockCount() == 0) {
        // Nothing can go out; a reliable one is reported failed by the next tick.
        if (!unreliable) {
            m_outgoing.emplace(package->key(), std::move(package));
        }
        return 0;
    }
    CVZUdpPackage* sending = package.get();
    if (!unreliable) {
        m_outgoing.emplace(package->key(), std::move(package));
    }
    int sum = 0;
    for (const auto& entry : sending->blocks()) {
        sum += entry.second->send(*this, &to, sizeof to);
    }
    return sum;
}

int CVZReUdpSocket::sendData(const uint8_t* data, int length, const sockaddr_in* address, int addressLength,
                             bool unreliable)
{
    std::vector<uint8_t> bytes;
    if (data && length > 0) {
        bytes.assign(data, data + length);
    }
    return sendData(std::move(bytes), address, addressLength, unreliable);
}

int CVZReUdpSocket::nextPackageLength() const
{
    return m_completed.empty() ? -1 : m_completed.front()->length();
}

int CVZReUdpSocket::popPackage(uint8_t* buffer, int capacity, std::string& host, uint16_t& port)
{
    if (m_completed.empty()) {
        return 0;
    }
    std::unique_ptr<CVZUdpPackage> package = std::move(m_completed.front());
    m_completed.pop_front();
    host = package->key().host;
    port = package->key().port;
    return package->assemble(buffer, capacity);
}

bool CVZReUdpSocket::popPackage(std::vector<uint8_t>& data, std::string& host, uint16_t& port)
{
    if (m_completed.empty()) {
        return false;
    }
    std::unique_ptr<CVZUdpPackage> package = std::move(m_completed.front());
    m_completed.pop_front();
    host = package->key().host;
    port = package->key().port;
    data.assign(static_cast<size_t>(package->length()), 0);
    package->assemble(data.data(), package->length());
    return true;
}

void CVZReUdpSocket::onReceive(int)
{
    auto block = std::make_unique<CVZUdpBlock>();
    sockaddr_in from{};
    int fromLength = sizeof from;
    const bool intact = block->receiveFrom(*this, &from, &fromLength);
    if (!intact) {
        // A failed read or a damaged datagram is neither processed nor relayed.
        return;
    }
    if (isProxyMode()) {
        const std::vector<uint8_t> bytes = block->serialize();
        block.reset();
        onRawDatagram(&from, fromLength, bytes.data(), static_cast<int>(bytes.size()));
        return;
    }
    if (!acceptsPeer(from)) {
        return;
    }
    processBlock(std::move(block), from, fromLength);
}

void CVZReUdpSocket::receiveProxyDatagram(const uint8_t* bytes, int length, const char* host, unsigned port)
{
    auto block = std::make_unique<CVZUdpBlock>();
    if (block->parse(bytes, length) < 0) {
        return;
    }
    sockaddr_in from{};
    if (!host || !resolveSockAddr(host, port, &from) || !acceptsPeer(from)) {
        return;
    }
    processBlock(std::move(block), from, sizeof from);
}

// Nothing of this object is touched after onPackage or onAck: their handlers
// may delete it.
void CVZReUdpSocket::processBlock(std::unique_ptr<CVZUdpBlock> block, const sockaddr_in& from, int fromLength)
{
    const uint32_t address = from.sin_addr.s_addr;
    const uint16_t port = ntohs(from.sin_port);
    const SVZUdpPackageKey key{block->packageId(), hostText(from), port};
    const int kind = block->kind();

    if (kind == CVZUdpBlock::KindData) {
        const int count = block->blockCount();
        const int index = block->index();
        // Counts, indexes and lengths a sender of this protocol never produces:
        // such a block is damaged and gets no acknowledgement.
        if (count < 1 || index < 0 || index >= count ||
            (index < count - 1 && block->payloadLength() != CVZUdpBlock::kMaxPayload)) {
            return;
        }
        rotateReceivedWindow();
        // A package dropped while incomplete is not acknowledged any more, so
        // that its sender gives it up instead of taking it for delivered.
        const SVZDroppedPackage dropped{block->packageId(), address, port};
        if (m_droppedPackages[0].count(dropped) || m_droppedPackages[1].count(dropped)) {
            return;
        }
        auto it = m_incoming.find(key);
        if (it != m_incoming.end() && it->second->blockCount() != count) {
            return;
        }
    }

    if (block->needAck()) {
        // The block's header with kind, flag and length of an acknowledgement;
        // its payload is not copied only to be dropped.
        CVZUdpBlock ack(block->packageId(), block->index(), CVZUdpBlock::KindAck, nullptr, 0,
                        block->blockCount(), false);
        sendBlock(ack, &from, fromLength);
    }

    if (kind == CVZUdpBlock::KindData) {
        const SVZSeenBlock seen{block->packageId(), address, port, block->index()};
        if (m_receivedBlocks[1 - m_generation].contains(seen) ||
            !m_receivedBlocks[m_generation].insert(seen)) {
            return;
        }

        auto it = m_incoming.find(key);
        std::unique_ptr<CVZUdpPackage> complete;
        if (it != m_incoming.end()) {
            it->second->addBlock(std::move(block));
            if (it->second->isComplete()) {
                complete = std::move(it->second);
                m_incoming.erase(it);
            }
        } else {
            auto package = std::make_unique<CVZUdpPackage>();
            package->setKey(key);
            package->setBlockCount(block->blockCount());
            package->addBlock(std::move(block));
            if (package->isComplete()) {
                complete = std::move(package);
            } else {
                m_incoming.emplace(key, std::move(package));
            }
        }
        if (complete) {
            complete->computeLength();
            m_completed.push_back(std::move(complete));
            onPackage();
        }
    } else if (kind == CVZUdpBlock::KindAck) {
        onAck(key, *block);
    }
}

void CVZReUdpSocket::onAck(const SVZUdpPackageKey& key, const CVZUdpBlock& ack)
{
    auto it = m_outgoing.find(key);
    if (it == m_outgoing.end() || !it->second->markAcked(ack) || !it->second->allAcked()) {
        return;
    }
    // Out of the table before the event, so no later acknowledgement can report it again.
    std::unique_ptr<CVZUdpPackage> package = std::move(it->second);
    m_outgoing.erase(it);
    onSent(package->takeData());
}

int CVZReUdpSocket::sendBlock(CVZUdpBlock& block, const sockaddr_in* address, int addressLength)
{
    return block.send(*this, address, addressLength);
}

void CVZReUdpSocket::onTimer()
{
    const std::shared_ptr<bool> alive = m_alive;
    const unsigned epoch = m_socketEpoch;
    const bool resumed = m_walking;
    m_walking = false;

    std::vector<CVZUdpBlock*> due;
    int resent = 0;
    int looked = 0;
    auto it = resumed ? m_outgoing.lower_bound(m_walkFrom) : m_outgoing.begin();
    while (it != m_outgoing.end()) {
        if (m_timer && (resent >= kResendsPerSlice || looked >= kPackagesPerSlice)) {
            // The rest in a turn of its own; acknowledgements that come
            // meanwhile take their packages out of the walk. (A tick called
            // without the socket's timer walks them all.)
            m_walking = true;
            m_walkFrom = it->first;
            postNextSlice();
            return;
        }
        ++looked;
        CVZUdpPackage& package = *it->second;
        bool giveUp = package.isRefused() || package.blockCount() == 0;
        if (!giveUp) {
            due.clear();
            package.collectResendBlocks(kResendPeriodMs, due);
            // The address only for a package that resends now: most of those in
            // flight wait for their acknowledgement at a tick.
            sockaddr_in to{};
            if (!due.empty())
                resolveSockAddr(package.key().host.c_str(), package.key().port, &to);
            for (CVZUdpBlock* block : due) {
                if (block->sendCount() >= m_maxResendCount) {
                    giveUp = true;
                    break;
                }
                block->send(*this, &to, sizeof to);
                ++resent;
            }
        }
        if (!giveUp) {
            ++it;
            continue;
        }
        const SVZUdpPackageKey key = it->first;
        std::unique_ptr<CVZUdpPackage> failed = std::move(it->second);
        m_outgoing.erase(it);
        onSendFailed(failed->takeData());
        if (!*alive || epoch != m_socketEpoch) {
            // Deleted, closed or re-created by the handler: this tick is over.
            return;
        }
        it = m_outgoing.upper_bound(key);
    }
    dropStalledIncoming();
    rotateReceivedWindow();
}

void CVZReUdpSocket::postNextSlice()
{
    constexpr vzplat::UINT kNextSlice = vzplat::WM_USER + 1;
    if (m_sliceWindow == 0) {
        m_sliceWindow = vzplat::createWindow(
            [this](vzplat::HWND, vzplat::UINT message, vzplat::WPARAM, vzplat::LPARAM) {
                // A walk that a close ended, or that a tick finished, is not
                // walked again.
                if (message == kNextSlice && m_walking && m_timer) {
                    onTimer();
                }
                return vzplat::LRESULT(0);
            },
            "vzreudpslice");
    }
    // Without a message loop the next tick goes on with the walk.
    if (m_sliceWindow != 0) {
        vzplat::postMessage(m_sliceWindow, kNextSlice, 0, 0);
    }
}

void CVZReUdpSocket::dropStalledIncoming()
{
    const int now = millisecondsOfHour();
    for (auto it = m_incoming.begin(); it != m_incoming.end();) {
        if (hourAge(now, it->second->lastActivity()) > kIncompleteTimeoutMs) {
            const SVZUdpPackageKey& key = it->first;
            m_droppedPackages[m_generation].insert({key.packageId, numericHost(key.host), key.port});
            it = m_incoming.erase(it);
        } else {
            ++it;
        }
    }
}

// Generation = minute since 1970 modulo 2. The minute itself is remembered, so
// that after a pause of two minutes or more both sets start empty.
void CVZReUdpSocket::rotateReceivedWindow()
{
    const int64_t minute = minuteNow();
    if (minute == m_minute) {
        return;
    }
    const int generation = static_cast<int>(minute % 2);
    if (minute != m_minute + 1) {
        m_receivedBlocks[1 - generation].clear();
        m_droppedPackages[1 - generation].clear();
    }
    m_receivedBlocks[generation].clear();
    m_droppedPackages[generation].clear();
    m_generation = generation;
    m_minute = minute;
}

void CVZReUdpSocket::onSend(int error)
{
    if (error != 0) {
        return;
    }
    while (!m_wouldBlock.empty()) {
        SVZPendingDatagram& pending = m_wouldBlock.front();
        if (pending.hasAddress) {
            const int result = transmitDatagram(pending.bytes.data(), static_cast<int>(pending.bytes.size()),
                                                &pending.address, pending.addressLength);
            if (result < 0 && vzplat::WSAGetLastError() == vzplat::WSAEWOULDBLOCK) {
                // Still full: the rest waits for the next write event.
                return;
            }
        }
        m_wouldBlock.pop_front();
    }
}

void CVZReUdpSocket::queueWouldBlock(const uint8_t* bytes, int length, const sockaddr_in* address,
                                     int addressLength)
{
    SVZPendingDatagram pending;
    pending.bytes.assign(bytes, bytes + length);
    if (address && addressLength > 0 && addressLength <= static_cast<int>(sizeof pending.address)) {
        pending.hasAddress = true;
        pending.address = *address;
        pending.addressLength = addressLength;
    }
    m_wouldBlock.push_back(std::move(pending));
}

int CVZReUdpSocket::transmitDatagram(const uint8_t* bytes, int length, const sockaddr_in* address,
                                     int addressLength)
{
    return sendTo(bytes, length, address, addressLength);
}

bool CVZReUdpSocket::acceptsPeer(const sockaddr_in&)
{
    return true;
}

void CVZReUdpSocket::onPackage()
{
}

void CVZReUdpSocket::onSent(std::vector<uint8_t>)
{
}

void CVZReUdpSocket::onSendFailed(std::vector<uint8_t>)
{
}

bool CVZReUdpSocket::isProxyMode()
{
    return false;
}

void CVZReUdpSocket::onRawDatagram(const sockaddr_in*, int, const uint8_t*, int)
{
}

void CVZReUdpSocket::proxySend(const uint8_t*, int)
{
}

void CVZReUdpSocket::proxySendTo(const uint8_t* bytes, int length, const sockaddr_in*, int)
{
    proxySend(bytes, length);
}

size_t CVZReUdpSocket::receivedBlockMemory() const
{
    return m_receivedBlocks[0].memory() + m_receivedBlocks[1].memory();
}
