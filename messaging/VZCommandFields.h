#pragma once

// Field encodings of the user-command bodies: big-endian integers, long text
// (u32 count + bytes), short text (u16 count + bytes) and fixed text 64.
// The reader never moves past the bytes it was given; every length taken from
// the wire is compared with what is left before anything is read or allocated.

#include "VZByteOrder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace vzcmd {

constexpr size_t kShortTextMax = 0xFFFF;
constexpr size_t kFixedTextSize = 64;

// A text longer than a short text can carry, cut to at most 65 535 bytes without
// splitting a UTF-8 sequence, so that the peer never gets a broken character.
inline std::string clampShortText(std::string text)
{
    if (text.size() <= kShortTextMax)
        return text;
    // Step back over continuation bytes to the lead byte of the cut character
    // (at most three of them; text that is not UTF-8 is cut at the limit).
    size_t cut = kShortTextMax;
    for (int i = 0; i < 3 && (static_cast<uint8_t>(text[cut]) & 0xC0) == 0x80; ++i)
        --cut;
    if ((static_cast<uint8_t>(text[cut]) & 0xC0) == 0x80)
        cut = kShortTextMax;
    text.resize(cut);
    return text;
}

// Texts on the wire may carry a NUL; what follows it is not part of the text.
inline std::string textUpToNul(const uint8_t* p, size_t n)
{
    const void* nul = n ? std::memchr(p, 0, n) : nullptr;
    const size_t len = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - p) : n;
    return std::string(reinterpret_cast<const char*>(p), len);
}

inline int longTextSize(const std::string& text)
{
    return static_cast<int>(4 + text.size());
}

inline int shortTextSize(const std::string& text)
{
    return static_cast<int>(2 + std::min(text.size(), kShortTextMax));
}

class CVZFieldReader
{
public:
    CVZFieldReader(const uint8_t* data, int length)
        : m_data(data), m_size(data && length > 0 ? static_cast<size_t>(length) : 0)
    {
    }

    size_t remaining() const { return m_size - m_pos; }
    int used() const { return static_cast<int>(m_pos); }
    const uint8_t* position() const { return m_data + m_pos; }

    bool readU8(uint8_t& v)
    {
        if (remaining() < 1)
            return false;
        v = m_data[m_pos++];
        return true;
    }
    bool readU16(uint16_t& v)
    {
        if (remaining() < 2)
            return false;
        v = getBE16(m_data + m_pos);
        m_pos += 2;
        return true;
    }
    bool readU32(uint32_t& v)
    {
        if (remaining() < 4)
            return false;
        v = getBE32(m_data + m_pos);
        m_pos += 4;
        return true;
    }
    bool readI32(int32_t& v)
    {
        uint32_t u;
        if (!readU32(u))
            return false;
        v = static_cast<int32_t>(u);
        return true;
    }
    bool readU64(uint64_t& v)
    {
        if (remaining() < 8)
            return false;
        v = getBE64(m_data + m_pos);
        m_pos += 8;
        return true;
    }
    // Little-endian word, for the one body exchanged between local processes.
    bool readLE32(uint32_t& v)
    {
        if (remaining() < 4)
            return false;
        const uint8_t* p = m_data + m_pos;
        v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
            (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
        m_pos += 4;
        return true;
    }
    bool readRaw(void* out, size_t n)
    {
        if (n > remaining())
            return false;
        if (n)
            std::memcpy(out, m_data + m_pos, n);
        m_pos += n;
        return true;
    }
    // n bytes read as a text that ends at the first NUL.
    bool readText(size_t n, std::string& v)
    {
        if (n > remaining())
            return false;
        v = textUpToNul(m_data + m_pos, n);
        m_pos += n;
        return true;
    }
    bool readLongText(std::string& v)
    {
        const size_t start = m_pos;
        uint32_t n;
        if (!readU32(n) || !readText(n, v)) {
            m_pos = start;
            return false;
        }
        return true;
    }
    bool readShortText(std::string& v)
    {
        const size_t start = m_pos;
        uint16_t n;
        if (!readU16(n) || !readText(n, v)) {
            m_pos = start;
            return false;
        }
        return true;
    }
    bool readFixedText64(std::string& v) { return readText(kFixedTextSize, v); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Writes into a buffer the caller sized with the matching size functions.
class CVZFieldWriter
{
public:
    explicit CVZFieldWriter(uint8_t* out) : m_out(out) {}

    int written() const { return static_cast<int>(m_pos); }

    void putU8(uint8_t v) { m_out[m_pos++] = v; }
    void putU16(uint16_t v)
    {
        putBE16(m_out + m_pos, v);
        m_pos += 2;
    }
    void putU32(uint32_t v)
    {
        putBE32(m_out + m_pos, v);
        m_pos += 4;
    }
    void putU64(uint64_t v)
    {
        putBE64(m_out + m_pos, v);
        m_pos += 8;
    }
    void putLE32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_out[m_pos++] = static_cast<uint8_t>(v >> (8 * i));
    }
    void putBytes(const void* p, size_t n)
    {
        if (n)
            std::memcpy(m_out + m_pos, p, n);
        m_pos += n;
    }
    void putLongText(const std::string& v)
    {
        putU32(static_cast<uint32_t>(v.size()));
        putBytes(v.data(), v.size());
    }
    // Never writes a count that differs from the bytes that follow it.
    void putShortText(const std::string& v)
    {
        const size_t n = std::min(v.size(), kShortTextMax);
        putU16(static_cast<uint16_t>(n));
        putBytes(v.data(), n);
    }
    // At most 63 text bytes, then zeros up to 64.
    void putFixedText64(const std::string& v)
    {
        const size_t n = std::min(v.size(), kFixedTextSize - 1);
        putBytes(v.data(), n);
        std::memset(m_out + m_pos, 0, kFixedTextSize - n);
        m_pos += kFixedTextSize - n;
    }

private:
    uint8_t* m_out;
    size_t m_pos = 0;
};

} // namespace vzcmd
