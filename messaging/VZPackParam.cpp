#include "VZPackParam.h"

#include "VZByteOrder.h"
#include "VZKFAsyncSocket.h"

#include <climits>
#include <cstring>

void CVZPackParam::CVZValueBytes::clear()
{
    m_heap.reset();
    m_size = 0;
}

void CVZPackParam::CVZValueBytes::resize(size_t n)
{
    clear();
    if (n > kInline) {
        m_heap = std::make_unique<uint8_t[]>(n); // zeroed
    } else {
        std::memset(m_inline, 0, sizeof m_inline);
    }
    m_size = n;
}

void CVZPackParam::CVZValueBytes::assign(const uint8_t* first, const uint8_t* last)
{
    const auto n = static_cast<size_t>(last - first);
    if (n > kInline) {
        std::unique_ptr<uint8_t[]> heap(new uint8_t[n]); // every byte written below
        std::memcpy(heap.get(), first, n);
        m_heap = std::move(heap);
    } else {
        m_heap.reset();
        if (n > 0)
            std::memmove(m_inline, first, n);
    }
    m_size = n;
}

void CVZPackParam::CVZValueBytes::take(CVZValueBytes& other) noexcept
{
    m_heap = std::move(other.m_heap);
    m_size = other.m_size;
    if (!m_heap && m_size > 0)
        std::memcpy(m_inline, other.m_inline, m_size);
    other.m_size = 0;
}

CVZPackParam::CVZPackParam(CVZPackParam&& other) noexcept
    : m_type(other.m_type), m_length(other.m_length), m_value(std::move(other.m_value))
{
    other.m_type = kTypeNone;
    other.m_length = 0;
    other.m_value.clear();
}

CVZPackParam& CVZPackParam::operator=(CVZPackParam&& other) noexcept
{
    if (this != &other) {
        m_type = other.m_type;
        m_length = other.m_length;
        m_value = std::move(other.m_value);
        other.m_type = kTypeNone;
        other.m_length = 0;
        other.m_value.clear();
    }
    return *this;
}

CVZPackParam::CVZPackParam(int value) : m_type(kTypeInt), m_length(4)
{
    m_value.resize(4);
    putBE32(m_value.data(), static_cast<uint32_t>(value));
}

CVZPackParam::CVZPackParam(int64_t value) : m_type(kTypeInt64), m_length(8)
{
    m_value.resize(8);
    putBE64(m_value.data(), static_cast<uint64_t>(value));
}

CVZPackParam::CVZPackParam(const std::string& text) : m_type(kTypeString)
{
    // Text beyond what a 32-bit length can announce cannot travel.
    if (text.size() >= static_cast<size_t>(INT_MAX - kHeaderSize))
        return;
    m_value.resize(text.size() + 1);
    if (!text.empty())
        std::memcpy(m_value.data(), text.data(), text.size());
    m_length = static_cast<int32_t>(m_value.size());
}

CVZPackParam::CVZPackParam(const char* text) : CVZPackParam(std::string(text ? text : ""))
{
}

CVZPackParam::CVZPackParam(bool value) : CVZPackParam(boolean(value ? 1 : 0))
{
}

CVZPackParam CVZPackParam::boolean(int word)
{
    CVZPackParam param;
    const uint8_t byte = (word & 0xFF) == 1 ? 1 : 0;
    param.setValue(&byte, 1);
    param.setType(kTypeBool);
    return param;
}

CVZPackParam::CVZPackParam(const std::vector<CVZPackParam>& items) : m_type(kTypeList)
{
    size_t total = 0;
    for (const CVZPackParam& item : items)
        total += static_cast<size_t>(item.size());
    if (total == 0 || total > static_cast<size_t>(INT_MAX - kHeaderSize))
        return;
    m_value.resize(total);
    uint8_t* out = m_value.data();
    for (const CVZPackParam& item : items)
        out += item.serialize(out);
    m_length = static_cast<int32_t>(total);
}

void CVZPackParam::setValue(const void* bytes, int n)
{
    m_length = n;
    if (n > 0 && bytes) {
        const auto* p = static_cast<const uint8_t*>(bytes);
        m_value.assign(p, p + n);
    } else {
        m_value.clear();
        if (n > 0)
            m_length = 0;
    }
}

int CVZPackParam::size() const
{
    return kHeaderSize + valueLength();
}

bool CVZPackParam::isTrue() const
{
    return m_type == kTypeBool && !m_value.empty() && m_value[0] == 1;
}

int32_t CVZPackParam::toInt() const
{
    if (m_type != kTypeInt || m_value.size() < 4)
        return -1;
    return static_cast<int32_t>(getBE32(m_value.data()));
}

int64_t CVZPackParam::toInt64() const
{
    if (m_type != kTypeInt64 || m_value.size() < 8)
        return -1;
    return static_cast<int64_t>(getBE64(m_value.data()));
}

std::string CVZPackParam::toString() const
{
    if (m_type != kTypeString || m_value.empty())
        return std::string();
    const auto* begin = reinterpret_cast<const char*>(m_value.data());
    const void* nul = std::memchr(begin, 0, m_value.size());
    const size_t n = nul ? static_cast<size_t>(static_cast<const char*>(nul) - begin) : m_value.size();
    return std::string(begin, n);
}

void CVZPackParam::writeHeader(uint8_t* out) const
{
    putBE32(out, m_type);
    putBE32(out + 4, static_cast<uint32_t>(m_length));
}

int CVZPackParam::serialize(uint8_t* out) const
{
    writeHeader(out);
    if (!m_value.empty())
        std::memcpy(out + kHeaderSize, m_value.data(), m_value.size());
    return size();
}

int CVZPackParam::parse(const uint8_t* begin, const uint8_t* end)
{
    if (!begin || !end || end < begin)
        return -1;
    // Counts, not pointers: begin + 8 + length may lie far outside the buffer.
    const size_t available = static_cast<size_t>(end - begin);
    if (available < 4)
        return -1;
    const uint32_t type = getBE32(begin);
    if (available < static_cast<size_t>(kHeaderSize))
        return -1;
    const auto length = static_cast<int32_t>(getBE32(begin + 4));
    if (length > 0) {
        if (static_cast<size_t>(length) > available - kHeaderSize || length > INT_MAX - kHeaderSize)
            return -1;
        m_value.assign(begin + kHeaderSize, begin + kHeaderSize + length);
    } else {
        m_value.clear();
    }
    m_type = type;
    m_length = length;
    return size();
}

std::vector<CVZPackParam> CVZPackParam::toList() const
{
    std::vector<CVZPackParam> items;
    const uint8_t* pos = m_value.data();
    const uint8_t* end = pos + m_value.size();
    while (pos < end) {
        CVZPackParam item;
        const int used = item.parse(pos, end);
        if (used < 0)
            break;
        items.push_back(std::move(item));
        pos += used;
    }
    return items;
}

bool CVZPackParam::writeTo(CVZKFAsyncSocket& socket) const
{
    uint8_t header[kHeaderSize];
    writeHeader(header);
    if (socket.send(header, 4) != 4 || socket.send(header + 4, 4) != 4)
        return false;
    if (m_value.empty())
        return true;
    const int n = static_cast<int>(m_value.size());
    return socket.send(m_value.data(), n) == n;
}

bool CVZPackParam::sendTo(vzplat::SOCKET socket) const
{
    uint8_t header[kHeaderSize];
    writeHeader(header);
    return vzplat::sendAllRaw(socket, header, 4) && vzplat::sendAllRaw(socket, header + 4, 4) &&
           vzplat::sendAllRaw(socket, m_value.data(), m_value.size());
}
