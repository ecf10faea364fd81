#include "VZTextUtil.h"

#include "VZMD5.h"
#include "VZRC4.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <utility>

namespace {

inline bool isAsciiLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline bool isAsciiDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

inline char asciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

int hexDigitValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int base64Value(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

namespace {

constexpr size_t kCheckLength = 8;

std::mutex& defaultKeyMutex()
{
    static std::mutex m;
    return m;
}

std::string& defaultKeyStorage()
{
    static std::string key = "258369";
    return key;
}

} // namespace

bool charEqualNoCase(char a, char b)
{
    return asciiUpper(a) == asciiUpper(b);
}

int compareNoCase(const std::string& a, const std::string& b)
{
    if (a.size() > b.size())
        return -1;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!charEqualNoCase(a[i], b[i]))
            return -1;
    }
    return a.size() == b.size() ? 0 : 1;
}

size_t findText(const std::string& haystack, const std::string& needle, bool ignoreCase)
{
    if (!ignoreCase)
        return haystack.find(needle);
    if (needle.size() > haystack.size())
        return std::string::npos;
    const size_t last = haystack.size() - needle.size();
    for (size_t pos = 0; pos <= last; ++pos) {
        size_t k = 0;
        while (k < needle.size() && charEqualNoCase(haystack[pos + k], needle[k]))
            ++k;
        if (k == needle.size())
            return pos;
    }
    return std::string::npos;
}

std::string urlEncode(const std::string& text)
{
    static const char hexDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (isAsciiLetter(c) || isAsciiDigit(c)) {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hexDigits[c >> 4];
            out += hexDigits[c & 0x0f];
        }
    }
    return out;
}

void base64EncodeTo(const void* data, size_t length, std::string& out)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    out.reserve(out.size() + (length + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < length; i += 3) {
        const uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8) | p[i + 2];
        out += kBase64Alphabet[(v >> 18) & 0x3f];
        out += kBase64Alphabet[(v >> 12) & 0x3f];
        out += kBase64Alphabet[(v >> 6) & 0x3f];
        out += kBase64Alphabet[v & 0x3f];
    }
    const size_t rest = length - i;
    if (rest == 1) {
        const uint32_t v = uint32_t(p[i]) << 16;
        out += kBase64Alphabet[(v >> 18) & 0x3f];
        out += kBase64Alphabet[(v >> 12) & 0x3f];
        out += "==";
    } else if (rest == 2) {
        const uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8);
        out += kBase64Alphabet[(v >> 18) & 0x3f];
        out += kBase64Alphabet[(v >> 12) & 0x3f];
        out += kBase64Alphabet[(v >> 6) & 0x3f];
        out += '=';
    }
}

std::string base64Encode(const void* data, size_t length)
{
    std::string out;
    base64EncodeTo(data, length, out);
    return out;
}

void base64DecodeTo(const char* text, size_t length, std::string& out)
{
    out.reserve(out.size() + length / 4 * 3 + 2);
    uint32_t group = 0;
    int count = 0;
    for (size_t i = 0; i < length; ++i) {
        const int v = base64Value(static_cast<unsigned char>(text[i]));
        if (v < 0) // "=" or a foreign character ends the text
            break;
        group = (group << 6) | static_cast<uint32_t>(v);
        if (++count == 4) {
            out += static_cast<char>((group >> 16) & 0xff);
            out += static_cast<char>((group >> 8) & 0xff);
            out += static_cast<char>(group & 0xff);
            group = 0;
            count = 0;
        }
    }
    if (count == 2) {
        out += static_cast<char>((group >> 4) & 0xff);
    } else if (count == 3) {
        out += static_cast<char>((group >> 10) & 0xff);
        out += static_cast<char>((group >> 2) & 0xff);
    }
}

std::string base64Decode(const std::string& text)
{
    std::string out;
    base64DecodeTo(text.data(), text.size(), out);
    return out;
}

namespace {

// The digest of the key, kept for the last key: one peer's messages come in
// runs, and every one would digest its key.
const std::string& workingKeyOf(const std::string& key)
{
    thread_local std::string lastKey;
    thread_local std::string lastWorkingKey;
    if (lastWorkingKey.empty() || key != lastKey) {
        lastWorkingKey = CVZMD5::hex(key);
        lastKey = key;
    }
    return lastWorkingKey;
}

// The first hex digits of the digest of text and working key.
void writeCheck(const void* text, size_t length, const std::string& workingKey, char* out)
{
    static const char digits[] = "0123456789abcdef";
    CVZMD5 md5;
    if (length > 0)
        md5.update(text, length);
    md5.update(workingKey.data(), workingKey.size());
    uint8_t digest[16];
    md5.final(digest);
    for (size_t i = 0; i < kCheckLength / 2; ++i) {
        out[2 * i] = digits[digest[i] >> 4];
        out[2 * i + 1] = digits[digest[i] & 0x0f];
    }
}

} // namespace

void textEncipherTo(const void* text, size_t length, std::string key, std::string& out)
{
    if (key.empty())
        key = textCipherDefaultKey();
    const std::string& workingKey = workingKeyOf(key);
    thread_local std::string data;
    data.resize(kCheckLength + length);
    writeCheck(text, length, workingKey, &data[0]);
    if (length > 0)
        std::memcpy(&data[kCheckLength], text, length);
    // RC4 as the service runs it: the key is the 32 hex characters of the working key.
    CVZRC4(workingKey.data(), workingKey.size()).process(&data[0], data.size());
    out.clear();
    base64EncodeTo(data.data(), data.size(), out);
    while (!out.empty() && out.back() == '=')
        out.pop_back();
}

void textDecipherTo(const void* text, size_t length, std::string key, std::string& out)
{
    if (key.empty())
        key = textCipherDefaultKey();
    const std::string& workingKey = workingKeyOf(key);
    out.clear();
    thread_local std::string data;
    data.clear();
    base64DecodeTo(static_cast<const char*>(text), length, data);
    CVZRC4(workingKey.data(), workingKey.size()).process(&data[0], data.size());
    if (data.size() < kCheckLength)
        return;
    char check[kCheckLength];
    writeCheck(data.data() + kCheckLength, data.size() - kCheckLength, workingKey, check);
    if (std::memcmp(check, data.data(), kCheckLength) != 0)
        return;
    out.assign(data, kCheckLength, std::string::npos);
}

std::string textCipher(std::string text, bool encipher, std::string key)
{
    std::string out;
    if (encipher)
        textEncipherTo(text.data(), text.size(), std::move(key), out);
    else
        textDecipherTo(text.data(), text.size(), std::move(key), out);
    return out;
}

std::string textCipherDefaultKey()
{
    std::lock_guard<std::mutex> lock(defaultKeyMutex());
    return defaultKeyStorage();
}

void setTextCipherDefaultKey(std::string key)
{
    std::lock_guard<std::mutex> lock(defaultKeyMutex());
    defaultKeyStorage() = std::move(key);
}

int decimalValue(const char* text)
{
    if (text == nullptr)
        return 0;
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    long long value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
        value = value * 10 + (*text - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    return static_cast<int>(value);
}
