#pragma once

// Hand-built command frames for the command tests, independent of the encoder.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vzcmdtest {

using Bytes = std::vector<uint8_t>;

// "00 0a ff" -> {0x00, 0x0a, 0xff}; spaces are ignored.
inline Bytes hex(const std::string& text)
{
    Bytes out;
    std::string digits;
    for (char c : text)
        if (c != ' ' && c != '\n')
            digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::string toHex(const Bytes& bytes)
{
    std::string out;
    char buf[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02x" : "%02x", bytes[i]);
        out += buf;
    }
    return out;
}

class CFrame
{
public:
    CFrame& u8(uint8_t v)
    {
        m_bytes.push_back(v);
        return *this;
    }
    CFrame& u16(uint16_t v) { return u8(static_cast<uint8_t>(v >> 8)).u8(static_cast<uint8_t>(v)); }
    CFrame& u32(uint32_t v) { return u16(static_cast<uint16_t>(v >> 16)).u16(static_cast<uint16_t>(v)); }
    CFrame& le32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            u8(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    CFrame& raw(const std::string& s)
    {
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
        return *this;
    }
    CFrame& raw(const Bytes& b)
    {
        m_bytes.insert(m_bytes.end(), b.begin(), b.end());
        return *this;
    }
    CFrame& longText(const std::string& s) { return u32(static_cast<uint32_t>(s.size())).raw(s); }
    CFrame& shortText(const std::string& s) { return u16(static_cast<uint16_t>(s.size())).raw(s); }
    CFrame& trailer(uint32_t version) { return raw("VZ").u32(version); }

    const Bytes& bytes() const { return m_bytes; }
    const uint8_t* data() const { return m_bytes.data(); }
    int size() const { return static_cast<int>(m_bytes.size()); }

private:
    Bytes m_bytes;
};

// Receiver (0, 7), sender (1, 9), sequence 0x11223344, time 0x55667788.
inline CFrame header(const std::string& tag)
{
    CFrame f;
    f.u32(7).u8(0).u32(9).u8(1).u32(0x11223344);
    std::string padded = tag;
    padded.resize(8, '\0');
    f.raw(padded).u32(0x55667788);
    return f;
}

} // namespace vzcmdtest
