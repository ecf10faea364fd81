#pragma once

// Byte-level helpers shared by the XML-RPC scanner functions, the value
// parser and the writers of values and calls. Internal to the codec.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

namespace XmlRpc {
namespace scan {

// White space as the C locale has it, whatever locale the process runs in.
inline bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

inline size_t skipSpace(const std::string& text, size_t at)
{
    while (at < text.size() && isSpace(text[at]))
        ++at;
    return at;
}

// "</x>" for "<x>".
inline std::string endTagOf(const char* tag)
{
    std::string end("</");
    end.append(tag[0] == '<' ? tag + 1 : tag);
    return end;
}

// The text as XML holds it: the five markup characters as entities, and
// each character XML cannot hold (a forbidden control character, U+FFFE,
// U+FFFF, a byte that is not UTF-8) as U+FFFD.
void appendEncoded(std::string& out, const char* data, size_t length);
// The number of bytes appendEncoded appends for data[0, length).
size_t encodedLength(const char* data, size_t length);
// The length of the longest prefix of data[0, length) that is written as it is.
size_t plainPrefix(const char* data, size_t length);
// At data[0] (length > 0), a byte plainPrefix stopped at: what is written in
// its place (*text, *textLength); returns the bytes it stands for.
size_t replacedAt(const char* data, size_t length, const char** text, size_t* textLength);
// Decodes data[0, length) onto out (named entities and decimal references).
void appendDecoded(std::string& out, const char* data, size_t length);

// strtol/atoi on 32-bit longs: leading white space, a sign, decimal digits,
// saturating at the int range. Returns the position after the digits, or
// `from` when there are none.
size_t parseLong(const char* data, size_t from, size_t length, int& value);

} // namespace scan

// Appends text to a string through a cursor into room reserved beforehand, so
// that each piece costs a bounds check and a copy rather than a string append.
// The room is a guess the caller makes; room that turns out short grows
// geometrically. Large room is backed by huge pages where the system allows
// (see prepareRoom in the .cpp). The string holds what was written once the
// writer goes. Not for sharing between threads.
class XmlRpcWriter
{
public:
    // Reserves room for `expected` more bytes at the end of out.
    XmlRpcWriter(std::string& out, size_t expected);
    ~XmlRpcWriter() { m_out.resize(static_cast<size_t>(m_cursor - m_begin)); }
    XmlRpcWriter(const XmlRpcWriter&) = delete;
    XmlRpcWriter& operator=(const XmlRpcWriter&) = delete;

    void put(const char* text, size_t length)
    {
        std::memcpy(room(length), text, length);
        m_cursor += length;
    }
    // A literal, its length known at compile time.
    template <size_t N> void put(const char (&text)[N]) { put(text, N - 1); }
    // As appendEncoded writes it.
    void putEncoded(const char* data, size_t length);

    // At least length bytes to write at the cursor; advance() then moves the
    // cursor past what was written there.
    char* room(size_t length)
    {
        if (static_cast<size_t>(m_end - m_cursor) < length)
            grow(length);
        return m_cursor;
    }
    void advance(size_t length) { m_cursor += length; }

private:
    void grow(size_t length);

    std::string& m_out;
    // Into m_out's characters; renewed whenever m_out is resized.
    char* m_begin;
    char* m_cursor;
    char* m_end;
};

} // namespace XmlRpc
