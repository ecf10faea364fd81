#pragma once
// A message body as it travels in a type-24 item, and one stored message as
// the server lists it after sign-in (type-27 item).

#include "VZContact.h"
#include "VZPackParam.h"

#include <cstdint>
#include <vector>

class CVZMessage
{
public:
    CVZMessage() = default;
    CVZMessage(const uint8_t* bytes, int length);
    CVZMessage(const CVZMessage& other) = default;
    // Only a type-24 item fills the message; any other leaves it empty.
    explicit CVZMessage(const CVZPackParam& param);
    CVZMessage& operator=(const CVZMessage& other) = default;
    virtual ~CVZMessage() = default;

    CVZPackParam toPackParam() const;
    int length() const { return static_cast<int>(m_bytes.size()); }
    // Null when empty.
    const uint8_t* bytes() const { return m_bytes.empty() ? nullptr : m_bytes.data(); }
    bool isValid() const { return m_valid; }
    // Copies the bytes to out (room for length() bytes); returns the count.
    int copyTo(uint8_t* out) const;
    void setBytes(const uint8_t* bytes, int length);

private:
    std::vector<uint8_t> m_bytes;
    bool m_valid = false;
};

class CVZMessageInfo
{
public:
    static constexpr int kFixedSize = 18;

    CVZMessageInfo() = default;
    CVZMessageInfo(const CVZMessageInfo& other) = default;
    CVZMessageInfo(const CVZContact::SVZContactKey& key, uint32_t number, bool first, bool second,
                   const uint8_t* bytes, int length);
    // Valid when the record can be read.
    CVZMessageInfo(const uint8_t* bytes, int length);
    // Valid only for a type-27 item whose record can be read.
    explicit CVZMessageInfo(const CVZPackParam& param);
    CVZMessageInfo& operator=(const CVZMessageInfo& other) = default;
    virtual ~CVZMessageInfo() = default;

    // Reads id, kind, number, two flags, length n and n bytes (big-endian);
    // returns 18 + n, or -1 as soon as the next field is not all there.
    int parse(const uint8_t* bytes, int available);
    // Writes size() bytes; the flags as 0 or 1.
    int serialize(uint8_t* out) const;
    CVZPackParam toPackParam() const;

    const CVZContact::SVZContactKey& contactKey() const { return m_key; }
    uint32_t number() const { return m_number; }
    int length() const { return static_cast<int>(m_bytes.size()); }
    bool firstFlag() const { return m_first; }
    bool secondFlag() const { return m_second; }
    const uint8_t* bytes() const { return m_bytes.empty() ? nullptr : m_bytes.data(); }
    bool isValid() const { return m_valid; }
    int size() const { return length() + kFixedSize; }

private:
    CVZContact::SVZContactKey m_key;
    uint32_t m_number = 0;
    bool m_first = false;
    bool m_second = false;
    std::vector<uint8_t> m_bytes;
    bool m_valid = false;
};
