#include "VZUdpPackage.h"

#include "VZByteOrder.h"
#include "VZNetHelpers.h"
#include "VZReUdpSocket.h"

#include <algorithm>
#include <cstring>
#include <tuple>

bool SVZUdpPackageKey::operator<(const SVZUdpPackageKey& other) const
{
    return std::tie(packageId, host, port) < std::tie(other.packageId, other.host, other.port);
}

bool SVZUdpPackageKey::operator==(const SVZUdpPackageKey& other) const
{
    return packageId == other.packageId && host == other.host && port == other.port;
}

bool SVZUdpBlockKey::operator<(const SVZUdpBlockKey& other) const
{
    return std::tie(packageId, index) < std::tie(other.packageId, other.index);
}

// ---------------------------------------------------------------- CVZUdpBlock

CVZUdpBlock::CVZUdpBlock() = default;

CVZUdpBlock::CVZUdpBlock(uint64_t packageId, int16_t index, int kind, const uint8_t* payload, int length,
                         int16_t blockCount, bool needAck)
    : m_needAck(needAck), m_blockCount(blockCount), m_packageId(packageId), m_index(index), m_kind(kind)
{
    const int n = payload ? std::clamp(length, 0, kMaxPayload) : 0;
    m_payload.assign(payload, payload + n);
    m_payloadLength = static_cast<int16_t>(n);
}

void CVZUdpBlock::setPayloadLength(int16_t length)
{
    m_payloadLength = length;
    m_payload.resize(static_cast<size_t>(std::clamp<int>(length, 0, kMaxPayload)));
}

CVZUdpBlock::CVZUdpBlock(const CVZUdpBlock& other)
    : m_needAck(other.m_needAck), m_blockCount(other.m_blockCount), m_payloadLength(other.m_payloadLength),
      m_payload(other.m_payload), m_sendCount(other.m_sendCount), m_packageId(other.m_packageId),
      m_index(other.m_index), m_state(other.m_state), m_kind(other.m_kind),
      m_lastSendTime(other.m_lastSendTime)
{
}

int CVZUdpBlock::send(CVZReUdpSocket& socket, const sockaddr_in* address, int addressLength)
{
    markSent();
    return transmit(socket, address, addressLength);
}

void CVZUdpBlock::markSent()
{
    m_state = StateSent;
    m_lastSendTime = millisecondsOfHour();
    ++m_sendCount;
}

int CVZUdpBlock::sendWithoutCounting(CVZReUdpSocket& socket, const sockaddr_in* address, int addressLength)
{
    return transmit(socket, address, addressLength);
}

int CVZUdpBlock::transmit(CVZReUdpSocket& socket, const sockaddr_in* address, int addressLength)
{
    uint8_t bytes[kMaxDatagram];
    const int size = datagramSize();
    writeHeader(bytes);
    if (socket.isProxyMode()) {
        socket.proxySendTo(bytes, size, address, addressLength);
        return size;
    }
    const int result = socket.transmitDatagram(bytes, size, address, addressLength);
    if (result < 0 && vzplat::WSAGetLastError() == vzplat::WSAEWOULDBLOCK) {
        socket.queueWouldBlock(bytes, size, address, addressLength);
    }
    return result;
}

void CVZUdpBlock::writeHeader(uint8_t* out) const
{
    std::memset(out, 0, kHeaderSize);
    out[0] = 'V';
    out[1] = 'Z';
    putBE64(out + 2, m_packageId);
    putBE16(out + 10, static_cast<uint16_t>(m_index));
    out[12] = static_cast<uint8_t>(m_kind);
    out[13] = m_needAck ? 1 : 0;
    putBE16(out + 14, static_cast<uint16_t>(m_blockCount));
    putBE16(out + 16, static_cast<uint16_t>(m_payloadLength));
    if (m_payloadLength > 0) {
        std::memcpy(out + kHeaderSize, m_payload.data(), static_cast<size_t>(m_payloadLength));
    }
}

std::vector<uint8_t> CVZUdpBlock::serialize() const
{
    std::vector<uint8_t> out(static_cast<size_t>(datagramSize()));
    writeHeader(out.data());
    return out;
}

void CVZUdpBlock::parseHeader()
{
    const uint8_t* h = m_rawHeader.data();
    m_packageId = getBE64(h + 2);
    m_index = static_cast<int16_t>(getBE16(h + 10));
    m_kind = h[12];
    m_needAck = h[13] == 1;
    m_blockCount = static_cast<int16_t>(getBE16(h + 14));
    setPayloadLength(static_cast<int16_t>(getBE16(h + 16)));
}

bool CVZUdpBlock::receiveFrom(CVZKFAsyncSocket& socket, sockaddr_in* address, int* addressLength)
{
    m_state = StateReceiving;
    uint8_t bytes[kMaxDatagram];
    const int n = socket.receiveFrom(bytes, sizeof bytes, address, addressLength);
    if (n < 0) {
        m_state = StateDamaged;
        return false;
    }
    return parse(bytes, n) >= 0;
}

// The length field is checked against the bytes present before anything is
// copied; a datagram is never trusted.
int CVZUdpBlock::parse(const uint8_t* bytes, int length)
{
    if (!bytes || length < kHeaderSize || length > kMaxDatagram) {
        m_state = StateDamaged;
        return -1;
    }
    std::memcpy(m_rawHeader.data(), bytes, kHeaderSize);
    parseHeader();
    const int payloadLength = getBE16(m_rawHeader.data() + 16);
    if (payloadLength > kMaxPayload || length != kHeaderSize + payloadLength) {
        setPayloadLength(0);
        m_state = StateDamaged;
        return -1;
    }
    m_payload.assign(bytes + kHeaderSize, bytes + kHeaderSize + payloadLength);
    m_state = StateIntact;
    return length;
}

// -------------------------------------------------------------- CVZUdpPackage

CVZUdpPackage::CVZUdpPackage(uint64_t packageId, const std::string& host, uint16_t port,
                             std::vector<uint8_t> data, bool needAck)
    : m_key{packageId, host, port}, m_data(std::move(data))
{
    split(needAck);
}

CVZUdpPackage::CVZUdpPackage() : m_lastActivity(millisecondsOfHour())
{
}

CVZUdpPackage::~CVZUdpPackage() = default;

void CVZUdpPackage::split(bool needAck)
{
    m_blocks.clear();
    m_blockCount = 0;
    if (static_cast<int64_t>(m_data.size()) > kMaxLength) {
        // The count would not fit its 16-bit field.
        m_refused = true;
        m_length = 0;
        return;
    }
    m_length = static_cast<int>(m_data.size());
    const int count = (m_length + CVZUdpBlock::kMaxPayload - 1) / CVZUdpBlock::kMaxPayload;
    m_blockCount = static_cast<int16_t>(count);
    for (int i = 0; i < count; ++i) {
        const int offset = i * CVZUdpBlock::kMaxPayload;
        const int n = std::min(CVZUdpBlock::kMaxPayload, m_length - offset);
        m_blocks.emplace_hint(m_blocks.end(), static_cast<int16_t>(i),
                              std::make_unique<CVZUdpBlock>(m_key.packageId, static_cast<int16_t>(i),
                                                            CVZUdpBlock::KindData, m_data.data() + offset, n,
                                                            m_blockCount, needAck));
    }
}

void CVZUdpPackage::setBlockCount(int n)
{
    m_blockCount = static_cast<int16_t>(std::clamp(n, 0, CVZUdpBlock::kMaxBlockCount));
    m_blocks.clear();
}

bool CVZUdpPackage::addBlock(std::unique_ptr<CVZUdpBlock> block)
{
    if (!block || block->index() < 0 || block->index() >= m_blockCount) {
        return false;
    }
    const int16_t index = block->index();
    m_blocks[index] = std::move(block);
    m_lastActivity = millisecondsOfHour();
    return true;
}

bool CVZUdpPackage::isComplete() const
{
    return m_blockCount <= 0 || static_cast<int>(m_blocks.size()) == m_blockCount;
}

void CVZUdpPackage::computeLength()
{
    int total = 0;
    for (const auto& entry : m_blocks) {
        total += entry.second->payloadLength();
    }
    m_length = total;
}

CVZUdpBlock* CVZUdpPackage::nextUnsentBlock()
{
    for (const auto& entry : m_blocks) {
        if (entry.second->state() == CVZUdpBlock::StateNew) {
            return entry.second.get();
        }
    }
    return nullptr;
}

void CVZUdpPackage::collectResendBlocks(int period, std::vector<CVZUdpBlock*>& out)
{
    const int now = millisecondsOfHour();
    for (const auto& entry : m_blocks) {
        CVZUdpBlock& block = *entry.second;
        if (block.state() == CVZUdpBlock::StateSent && hourAge(now, block.lastSendTime()) > period) {
            out.push_back(&block);
        }
    }
}

bool CVZUdpPackage::markAcked(const CVZUdpBlock& ack)
{
    if (ack.kind() != CVZUdpBlock::KindAck || ack.packageId() != m_key.packageId) {
        return false;
    }
    auto it = m_blocks.find(ack.index());
    if (it == m_blocks.end()) {
        return false;
    }
    it->second->setState(CVZUdpBlock::StateIntact);
    return true;
}

bool CVZUdpPackage::allAcked() const
{
    return std::all_of(m_blocks.begin(), m_blocks.end(),
                       [](const auto& entry) { return entry.second->state() == CVZUdpBlock::StateIntact; });
}

int CVZUdpPackage::assemble(uint8_t* buffer, int capacity) const
{
    if (!buffer || capacity <= 0) {
        return 0;
    }
    int copied = 0;
    for (const auto& entry : m_blocks) {
        const CVZUdpBlock& block = *entry.second;
        const int64_t offset = int64_t(block.index()) * CVZUdpBlock::kMaxPayload;
        const int n = block.payloadLength();
        if (offset + n <= capacity) {
            std::memcpy(buffer + offset, block.payload(), static_cast<size_t>(n));
            copied += n;
        }
    }
    return copied;
}
