#pragma once

// The frame of every tagged command that clerks, visitors and file peers send
// each other: receiver key, sender key, sequence, 8-byte tag and time, then the
// body of the tag, an optional extension and the "VZ" + version trailer.
//
//   0  u32 receiver id   4  i8 receiver kind   5  u32 sender id   9  i8 sender kind
//  10  u32 sequence     14  tag[8]            22  u32 time       26  body ...
//  ... "VZ" u32 extension version (0 without extension)
//
// All numbers are big-endian.

#include "VZContact.h"
#include "VZPackParam.h"

#include <cstdint>
#include <vector>

class CVZUserCommand
{
public:
    using SVZContactKey = CVZContact::SVZContactKey;

    static constexpr int kHeaderSize = 26;
    static constexpr int kTrailerSize = 6;
    static constexpr int kTagSize = 8;

    // Building constructors: each draws the next sequence of the process.
    CVZUserCommand();
    explicit CVZUserCommand(const char* tag);
    CVZUserCommand(const char* tag, const SVZContactKey& receiver, const SVZContactKey& sender);
    // Keeps the sequence of the command copied.
    CVZUserCommand(const CVZUserCommand& other);
    // Parses the frame; isParsed() tells whether it could be read.
    CVZUserCommand(const void* data, int length);
    // Parses the value of a type-15 item; any other type stays unparsed.
    explicit CVZUserCommand(const CVZPackParam& param);

    CVZUserCommand& operator=(const CVZUserCommand& other) = default;

    // Returns the bytes used, or -1 when the header or the body is cut short.
    virtual int decode(const uint8_t* data, int length);
    // Writes encodedSize() bytes at out and returns that count.
    virtual int encode(uint8_t* out) const;
    virtual int bodySize() const;
    virtual int decodeBody(const uint8_t* data, int length);
    virtual int encodeBody(uint8_t* out) const;
    virtual int extensionSize() const;
    virtual int32_t extensionVersion() const;
    virtual int decodeExtension(const uint8_t* data, int length, int32_t version);
    virtual int encodeExtension(uint8_t* out) const;

    virtual ~CVZUserCommand();

    bool isParsed() const { return m_parsed; }

    void setFrom(const SVZContactKey& key) { m_sender = key; }
    void setTo(const SVZContactKey& key) { m_receiver = key; }
    // Seconds since 1970; the frame keeps the low 32 bits.
    void setTime(int64_t seconds) { m_time = static_cast<uint32_t>(static_cast<uint64_t>(seconds)); }
    void setSequence(uint32_t sequence) { m_sequence = sequence; }

    const SVZContactKey& from() const { return m_sender; }
    const SVZContactKey& to() const { return m_receiver; }
    uint32_t sequence() const { return m_sequence; }
    // Up to 8 characters; NUL-terminated.
    const char* tag() const { return m_tag; }
    // Compares over the 8 tag bytes, the given tag NUL-padded.
    bool hasTag(const char* tag) const;
    uint32_t time() const { return m_time; }

    int headerSize() const { return kHeaderSize; }
    int encodedSize() const { return bodySize() + extensionSize() + kHeaderSize + kTrailerSize; }
    std::vector<uint8_t> encoded() const;
    CVZPackParam toPackParam() const;

protected:
    // The parse rule of a tagged command, run from the subclass's parse
    // constructor once the frame was read: the tag must match, the body must be
    // readable, and an extension is read only when bytes lie between the body
    // and a "VZ" trailer.
    void parseTagged(const void* data, int length, const char* expectedTag);

private:
    void setTag(const char* tag);
    void parse(const uint8_t* data, int length);

    bool m_parsed = false;
    SVZContactKey m_sender;
    SVZContactKey m_receiver;
    uint32_t m_sequence = 0;
    char m_tag[kTagSize + 1] = {};
    uint32_t m_time = 0;
};

// The body of two u32 values shared by several commands (assistant membership
// notices, relay pairing).
class CVZValuePairCommand : public CVZUserCommand
{
public:
    int bodySize() const override { return 8; }
    int decodeBody(const uint8_t* data, int length) override;
    int encodeBody(uint8_t* out) const override;

    uint32_t firstValue() const { return m_first; }
    void setFirstValue(uint32_t value) { m_first = value; }
    uint32_t secondValue() const { return m_second; }
    void setSecondValue(uint32_t value) { m_second = value; }

protected:
    explicit CVZValuePairCommand(const char* tag) : CVZUserCommand(tag) {}
    CVZValuePairCommand(const void* data, int length) : CVZUserCommand(data, length) {}

private:
    uint32_t m_first = 0;
    uint32_t m_second = 0;
};
