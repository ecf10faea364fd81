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

void appendEncoded(std::string& out, const char* data, size_t length);
// The number of bytes appendEncoded appends for data[0, length).
size_t encodedLength(const char* data, size_t length);
// Decodes data[0, length) onto out (named entities and decimal references).
void appendDecoded(std::string& out, const char* data, size_t length);

// strtol/atoi on 32-bit longs: leading white space, a sign, decimal digits,
// saturating at the int range. Returns the position after the digits, or
// `from` when there are none.
size_t parseLong(const char* data, size_t from, size_t length, int& value);

} // namespace scan

// Appends text to a string through a cursor into room sized beforehand, so
// that each piece costs a bounds check and a copy rather than a string append.
// Room that turns out short grows by doubling; what is left over is cut off
// when the writer goes. Not for sharing between threads.
class XmlRpcWriter
{
public:
    // Makes room for `expected` more bytes at the end of out.
    XmlRpcWriter(std::string& out, size_t expected) : m_out(out), m_at(out.size())
    {
        m_out.resize(m_at + expected);
    }
    ~XmlRpcWriter() { m_out.resize(m_at); }
    XmlRpcWriter(const XmlRpcWriter&) = delete;
    XmlRpcWriter& operator=(const XmlRpcWriter&) = delete;

    void put(const char* text, size_t length)
    {
        if (m_out.size() - m_at < length)
            grow(length);
        std::memcpy(&m_out[m_at], text, length);
        m_at += length;
    }
    // A literal, its length known at compile time.
    template <size_t N> void put(const char (&text)[N]) { put(text, N - 1); }
    // With the five XML escapes.
    void putEncoded(const char* data, size_t length);

private:
    void grow(size_t length) { m_out.resize(m_at + std::max(length, m_out.size())); }

    std::string& m_out;
    size_t m_at;
};

} // namespace XmlRpc
