#pragma once

// One type-length-value item of the message-channel packages: 4-byte type,
// 4-byte length (both big-endian) and the value bytes.

#include "VZSocketApi.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CVZKFAsyncSocket;

class CVZPackParam
{
public:
    enum EVZParamType : uint32_t
    {
        kTypeNone = 0,
        kTypeInt = 1,
        kTypeString = 2,
        kTypeBool = 3,
        kTypeList = 4,
        kTypeInt64 = 11,
        kTypeFileBlock = 14,
        kTypeUserCommand = 15,
        kTypeSockAddr = 18,
        kTypeMessageBody = 24,
        kTypeContactKey = 25,
        kTypeMessageInfo = 27,
    };

    static constexpr int kHeaderSize = 8;

    CVZPackParam() = default;
    CVZPackParam(const CVZPackParam& other) = default;
    CVZPackParam(CVZPackParam&& other) noexcept;
    explicit CVZPackParam(int value);
    explicit CVZPackParam(int64_t value);
    explicit CVZPackParam(const std::string& text);
    explicit CVZPackParam(const char* text);
    explicit CVZPackParam(bool value);
    // Keeps other pointers from silently becoming a boolean item.
    CVZPackParam(const void*) = delete;
    explicit CVZPackParam(const std::vector<CVZPackParam>& items);
    virtual ~CVZPackParam() = default;

    // The boolean item built from an integer word: only a low byte of 1 is true.
    static CVZPackParam boolean(int word);

    CVZPackParam& operator=(const CVZPackParam& other) = default;
    CVZPackParam& operator=(CVZPackParam&& other) noexcept;

    uint32_t type() const { return m_type; }
    int32_t length() const { return m_length; }
    // Null when the item has no value.
    const uint8_t* value() const { return m_value.empty() ? nullptr : m_value.data(); }

    void setType(uint32_t type) { m_type = type; }
    // Replaces the value with n bytes; n of 0 or less leaves no value.
    void setValue(const void* bytes, int n);

    // Serialised size. A negative length from the wire counts as no value.
    virtual int size() const;
    virtual bool isTrue() const;
    virtual int32_t toInt() const;
    virtual int64_t toInt64() const;
    virtual std::string toString() const;
    // Three writes (type, length, value); false when a write fails or stops short.
    virtual bool writeTo(CVZKFAsyncSocket& socket) const;
    virtual bool sendTo(vzplat::SOCKET socket) const;
    // Reads one item from [begin, end); returns the bytes used or -1.
    virtual int parse(const uint8_t* begin, const uint8_t* end);
    // Writes size() bytes at out; returns the count written.
    virtual int serialize(uint8_t* out) const;

    // The items held in the value of a list item; a cut-short tail is dropped.
    std::vector<CVZPackParam> toList() const;

private:
    // The value's bytes; up to kInline of them in place. Most items are a
    // flag, a number or a contact key, and a message's seven items would
    // otherwise be seven allocations each time it is built, parsed or freed.
    class CVZValueBytes
    {
    public:
        static constexpr size_t kInline = 16;

        CVZValueBytes() = default;
        CVZValueBytes(const CVZValueBytes& other) { assign(other.data(), other.data() + other.m_size); }
        CVZValueBytes(CVZValueBytes&& other) noexcept { take(other); }
        CVZValueBytes& operator=(const CVZValueBytes& other)
        {
            if (this != &other)
                assign(other.data(), other.data() + other.m_size);
            return *this;
        }
        CVZValueBytes& operator=(CVZValueBytes&& other) noexcept
        {
            if (this != &other)
                take(other);
            return *this;
        }
        ~CVZValueBytes() = default;

        const uint8_t* data() const { return m_heap ? m_heap.get() : m_inline; }
        uint8_t* data() { return m_heap ? m_heap.get() : m_inline; }
        size_t size() const { return m_size; }
        bool empty() const { return m_size == 0; }
        uint8_t operator[](size_t i) const { return data()[i]; }
        void clear();
        // n bytes, all zero.
        void resize(size_t n);
        void assign(const uint8_t* first, const uint8_t* last);

    private:
        void take(CVZValueBytes& other) noexcept;

        size_t m_size = 0;
        std::unique_ptr<uint8_t[]> m_heap; // when more than kInline bytes
        uint8_t m_inline[kInline] = {};
    };

    int valueLength() const { return m_length > 0 ? m_length : 0; }
    void writeHeader(uint8_t* out) const;

    uint32_t m_type = kTypeNone;
    int32_t m_length = 0;
    CVZValueBytes m_value; // exactly m_length bytes when m_length > 0, else empty
};
