#pragma once

// Byte-level helpers shared by the XML-RPC scanner functions and the value
// parser. Internal to the codec.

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
} // namespace XmlRpc
