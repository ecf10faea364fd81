#include "VZPackage.h"

#include "VZByteOrder.h"
#include "VZKFAsyncSocket.h"

#include <arpa/inet.h>

#include <algorithm>
#include <climits>
#include <cstring>

CVZPackage::CVZPackage() = default;

CVZPackage::~CVZPackage() = default;

void CVZPackage::clearItems()
{
    m_items.clear();
    m_count = 0;
}

void CVZPackage::clearStream()
{
    m_totalLength = -1;
    m_bytesExpected = -1;
    m_writePos = 0;
    m_streamBuffer.clear();
    m_streamBuffer.shrink_to_fit();
}

void CVZPackage::reset()
{
    clearItems();
    m_valid = false;
    m_type = 0;
    m_status = 0;
    m_sequence = 0;
    clearStream();
}

size_t CVZPackage::heldCount() const
{
    return std::min<size_t>(m_count, m_items.size());
}

bool CVZPackage::addParam(const CVZPackParam& param)
{
    if (m_count == UINT16_MAX)
        return false;
    m_items.push_back(param);
    ++m_count;
    return true;
}

bool CVZPackage::addParam(CVZPackParam&& param)
{
    if (m_count == UINT16_MAX)
        return false;
    m_items.push_back(std::move(param));
    ++m_count;
    return true;
}

const CVZPackParam* CVZPackage::paramAt(uint16_t i) const
{
    if (i >= heldCount())
        return nullptr;
    return &m_items[i];
}

int CVZPackage::size() const
{
    int total = kHeaderSize;
    for (size_t i = 0; i < heldCount(); ++i)
        total += m_items[i].size();
    return total;
}

int CVZPackage::serialize(uint8_t* out) const
{
    if (!m_valid)
        return -1;
    const size_t n = heldCount();
    putBE32(out, m_type);
    putBE32(out + 4, m_status);
    putBE32(out + 8, m_sequence);
    putBE16(out + 12, static_cast<uint16_t>(n));
    int written = kHeaderSize;
    for (size_t i = 0; i < n; ++i)
        written += m_items[i].serialize(out + written);
    return written;
}

std::vector<uint8_t> CVZPackage::serialize() const
{
    if (!m_valid)
        return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(size()));
    serialize(bytes.data());
    return bytes;
}

int CVZPackage::parse(const uint8_t* bytes, int length)
{
    reset();
    if (!bytes || length < kHeaderSize)
        return -1;
    m_type = getBE32(bytes);
    m_status = getBE32(bytes + 4);
    m_sequence = getBE32(bytes + 8);
    const uint16_t count = getBE16(bytes + 12);
    const uint8_t* pos = bytes + kHeaderSize;
    const uint8_t* end = bytes + length;
    // Every item takes at least its header, so a count the bytes cannot
    // hold reserves no more than they could.
    m_items.reserve(
        std::min<size_t>(count, static_cast<size_t>(length - kHeaderSize) / CVZPackParam::kHeaderSize));
    for (uint16_t i = 0; i < count; ++i) {
        CVZPackParam& item = m_items.emplace_back();
        const int used = item.parse(pos, end);
        if (used < 0) {
            reset();
            return -1;
        }
        pos += used;
    }
    m_count = count;
    m_valid = true;
    return static_cast<int>(pos - bytes);
}

bool CVZPackage::writeTo(CVZKFAsyncSocket& socket) const
{
    if (!m_valid)
        return false;
    const std::vector<uint8_t> body = serialize();
    uint8_t prefix[kPrefixSize];
    putBE32(prefix, static_cast<uint32_t>(body.size()));
    const int n = static_cast<int>(body.size());
    return socket.send(prefix, kPrefixSize) == kPrefixSize && socket.send(body.data(), n) == n;
}

bool CVZPackage::sendTo(vzplat::SOCKET socket) const
{
    if (!m_valid)
        return false;
    const std::vector<uint8_t> body = serialize();
    uint8_t prefix[kPrefixSize];
    putBE32(prefix, static_cast<uint32_t>(body.size()));
    return vzplat::sendAllRaw(socket, prefix, kPrefixSize) &&
           vzplat::sendAllRaw(socket, body.data(), body.size());
}

int CVZPackage::receiveFrom(vzplat::SOCKET socket)
{
    return receiveWith([socket](void* buffer, int n) { return vzplat::recvRaw(socket, buffer, n, 0); });
}

int CVZPackage::receiveFrom(CVZKFAsyncSocket& socket)
{
    return receiveWith([&socket](void* buffer, int n) { return socket.receive(buffer, n, 0); });
}

int CVZPackage::receiveWith(const std::function<int(void*, int)>& receive)
{
    if (m_bytesExpected < 0) {
        // A new package: collect the prefix first.
        m_streamBuffer.assign(kPrefixSize, 0);
        m_totalLength = -1;
        m_bytesExpected = kPrefixSize;
        m_writePos = 0;
    }
    int total = 0;
    while (m_bytesExpected > 0) {
        int want = m_bytesExpected;
        if (m_totalLength >= 0) {
            // The body grows with the bytes that arrive, never by more than one
            // read ahead of them: an announced length costs nothing by itself.
            want = std::min(want, kStreamReadSize);
            m_streamBuffer.resize(static_cast<size_t>(m_writePos) + static_cast<size_t>(want));
        }
        const int got = receive(m_streamBuffer.data() + m_writePos, want);
        if (got == 0) {
            clearStream();
            return -1;
        }
        if (got < 0) {
            if (vzplat::WSAGetLastError() == vzplat::WSAEWOULDBLOCK) {
                if (m_totalLength >= 0)
                    m_streamBuffer.resize(static_cast<size_t>(m_writePos));
                return total;
            }
            clearStream();
            return -1;
        }
        if (got > want) {
            clearStream();
            return -1;
        }
        total += got;
        m_writePos += got;
        m_bytesExpected -= got;
        if (m_totalLength >= 0)
            m_streamBuffer.resize(static_cast<size_t>(m_writePos));
        if (m_bytesExpected == 0 && m_totalLength < 0) {
            const uint32_t announced = getBE32(m_streamBuffer.data());
            if (announced < static_cast<uint32_t>(kHeaderSize) ||
                announced > static_cast<uint32_t>(kMaxStreamLength)) {
                clearStream();
                return -1;
            }
            m_totalLength = static_cast<int>(announced);
            m_bytesExpected = m_totalLength;
            m_writePos = 0;
            m_streamBuffer.clear();
        }
    }
    // Body complete.
    std::vector<uint8_t> body;
    body.swap(m_streamBuffer);
    const int length = m_totalLength;
    const int used = parse(body.data(), length); // parse also clears the stream state
    return used < 0 ? -1 : total;
}

// ---------------------------------------------------------------------------

CVZSockAddrIn::CVZSockAddrIn(const char* dotted, uint16_t port)
    : m_address(vzplat::inetAddr(dotted)), m_port(port)
{
}

CVZSockAddrIn::CVZSockAddrIn(uint32_t address, uint16_t port) : m_address(address), m_port(port)
{
}

CVZSockAddrIn::CVZSockAddrIn(const CVZPackParam& param)
{
    if (param.type() != CVZPackParam::kTypeSockAddr || !param.value())
        return;
    m_valid = parse(param.value(), param.length()) == kPackedSize;
}

// The wire carries the octets of the network-order address reversed: the
// in-memory value written once more as big-endian by the little-endian peers.
int CVZSockAddrIn::parse(const uint8_t* bytes, int length)
{
    if (!bytes || length < 4)
        return -1;
    const uint8_t octets[4] = {bytes[3], bytes[2], bytes[1], bytes[0]};
    std::memcpy(&m_address, octets, 4);
    if (length < kPackedSize)
        return -1;
    m_port = getBE16(bytes + 4);
    return kPackedSize;
}

int CVZSockAddrIn::serialize(uint8_t* out) const
{
    uint8_t octets[4];
    std::memcpy(octets, &m_address, 4);
    out[0] = octets[3];
    out[1] = octets[2];
    out[2] = octets[1];
    out[3] = octets[0];
    putBE16(out + 4, m_port);
    return kPackedSize;
}

CVZPackParam CVZSockAddrIn::toPackParam() const
{
    uint8_t bytes[kPackedSize];
    serialize(bytes);
    CVZPackParam param;
    param.setValue(bytes, kPackedSize);
    param.setType(CVZPackParam::kTypeSockAddr);
    return param;
}

void CVZSockAddrIn::toSockAddr(sockaddr_in& out) const
{
    std::memset(&out, 0, sizeof out);
    out.sin_family = AF_INET;
    out.sin_port = htons(m_port);
    out.sin_addr.s_addr = m_address;
}

sockaddr_in CVZSockAddrIn::toSockAddr() const
{
    sockaddr_in out;
    toSockAddr(out);
    return out;
}
