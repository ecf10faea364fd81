#include "XmlRpcScan.h"

#include <climits>
#include <cstdint>

namespace XmlRpc {
namespace scan {

namespace {

struct SEscapeTable
{
    bool needed[256] = {};
    constexpr SEscapeTable()
    {
        needed[static_cast<unsigned char>('<')] = true;
        needed[static_cast<unsigned char>('>')] = true;
        needed[static_cast<unsigned char>('&')] = true;
        needed[static_cast<unsigned char>('\'')] = true;
        needed[static_cast<unsigned char>('"')] = true;
    }
};
constexpr SEscapeTable kEscape;

bool needsEscape(unsigned char c)
{
    return kEscape.needed[c];
}

// What the numeric reference of `number` stands for: one byte up to 127,
// otherwise the code point in UTF-8 (U+FFFD for what is no code point).
void appendReference(std::string& out, int number)
{
    if (number <= 127) {
        out.push_back(static_cast<char>(number & 0xff));
        return;
    }
    uint32_t cp = static_cast<uint32_t>(number);
    if (cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
        cp = 0xfffd;
    if (cp < 0x800) {
        out.push_back(static_cast<char>(0xc0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xe0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    } else {
        out.push_back(static_cast<char>(0xf0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    }
}

// The entity written for c, one of the bytes needsEscape marks.
const char* entityOf(unsigned char c, size_t& length)
{
    switch (c) {
    case '<':
        length = 4;
        return "&lt;";
    case '>':
        length = 4;
        return "&gt;";
    case '&':
        length = 5;
        return "&amp;";
    case '\'':
        length = 6;
        return "&apos;";
    default:
        length = 6;
        return "&quot;";
    }
}

bool follows(const char* data, size_t at, size_t length, const char* word, size_t wordLength)
{
    return length - at >= wordLength && std::memcmp(data + at, word, wordLength) == 0;
}

} // namespace

size_t encodedLength(const char* data, size_t length)
{
    size_t total = length;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (needsEscape(c))
            total += c == '<' || c == '>' ? 3 : c == '&' ? 4 : 5;
    }
    return total;
}

void appendEncoded(std::string& out, const char* data, size_t length)
{
    size_t run = 0;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (!needsEscape(c))
            continue;
        out.append(data + run, i - run);
        run = i + 1;
        size_t entityLength = 0;
        const char* entity = entityOf(c, entityLength);
        out.append(entity, entityLength);
    }
    out.append(data + run, length - run);
}

void appendDecoded(std::string& out, const char* data, size_t length)
{
    // The first ';' at or after the current '&': found once and reused while
    // it still lies ahead, so a long text of unterminated "&#" stays linear.
    size_t semicolon = 0;
    bool semicolonKnown = false;
    size_t i = 0;
    while (i < length) {
        const void* amp = std::memchr(data + i, '&', length - i);
        if (!amp) {
            out.append(data + i, length - i);
            return;
        }
        const size_t at = static_cast<const char*>(amp) - data;
        out.append(data + i, at - i);
        i = at + 1;
        if (i >= length) {
            out.push_back('&');
            return;
        }
        if (follows(data, i, length, "lt;", 3)) {
            out.push_back('<');
            i += 3;
        } else if (follows(data, i, length, "gt;", 3)) {
            out.push_back('>');
            i += 3;
        } else if (follows(data, i, length, "amp;", 4)) {
            out.push_back('&');
            i += 4;
        } else if (follows(data, i, length, "apos;", 5)) {
            out.push_back('\'');
            i += 5;
        } else if (follows(data, i, length, "quot;", 5)) {
            out.push_back('"');
            i += 5;
        } else if (data[i] == '#') {
            if (!semicolonKnown || (semicolon < length && semicolon < i)) {
                const void* found = std::memchr(data + i, ';', length - i);
                semicolon = found ? static_cast<size_t>(static_cast<const char*>(found) - data) : length;
                semicolonKnown = true;
            }
            if (semicolon >= length) {
                out.push_back('&');
                continue;
            }
            int number = 0;
            parseLong(data + i + 1, 0, semicolon - (i + 1), number);
            appendReference(out, number);
            i = semicolon + 1;
        } else {
            out.push_back('&');
        }
    }
}

size_t parseLong(const char* data, size_t from, size_t length, int& value)
{
    size_t at = from;
    while (at < length && isSpace(data[at]))
        ++at;
    bool negative = false;
    if (at < length && (data[at] == '+' || data[at] == '-')) {
        negative = data[at] == '-';
        ++at;
    }
    const size_t digits = at;
    long long magnitude = 0;
    while (at < length && isDigit(data[at])) {
        if (magnitude <= static_cast<long long>(INT_MAX) + 1)
            magnitude = magnitude * 10 + (data[at] - '0');
        ++at;
    }
    if (at == digits) {
        value = 0;
        return from;
    }
    if (negative)
        value = magnitude > static_cast<long long>(INT_MAX) + 1 ? INT_MIN : static_cast<int>(-magnitude);
    else
        value = magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
    return at;
}

} // namespace scan

void XmlRpcWriter::putEncoded(const char* data, size_t length)
{
    size_t run = 0;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (!scan::needsEscape(c))
            continue;
        put(data + run, i - run);
        run = i + 1;
        size_t entityLength = 0;
        const char* entity = scan::entityOf(c, entityLength);
        put(entity, entityLength);
    }
    put(data + run, length - run);
}

} // namespace XmlRpc
