#include "VZConfigText.h"

#include <QString>
#include <climits>
#include <cstdlib>

namespace vzconfig {

namespace {

// Parses like atoi/strtol but saturates at the given bounds.
long long parseSaturated(const char* text, long long lowest, long long highest)
{
    if (text == nullptr)
        return 0;
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = (*p == '-');
        ++p;
    }
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        const int digit = *p - '0';
        if (!negative) {
            if (value > (highest - digit) / 10)
                return highest;
            value = value * 10 + digit;
        } else {
            if (value < (lowest + digit) / 10)
                return lowest;
            value = value * 10 - digit;
        }
    }
    return value;
}

} // namespace

int atoiText(const char* text)
{
    return static_cast<int>(parseSaturated(text, INT_MIN, INT_MAX));
}

int64_t strtol32(const char* text)
{
    return parseSaturated(text, INT32_MIN, INT32_MAX);
}

std::string decimal(long long value)
{
    return std::to_string(value);
}

std::string limitUtf16Units(const std::string& utf8, int maxUnits)
{
    QString text = QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size()));
    if (maxUnits < 0)
        maxUnits = 0;
    if (text.size() > maxUnits) {
        int cut = maxUnits;
        if (cut > 0 && text.at(cut - 1).isHighSurrogate())
            --cut;
        text.truncate(cut);
    }
    return text.toUtf8().toStdString();
}

std::string limitUtf8Bytes(const std::string& utf8, size_t maxBytes)
{
    if (utf8.size() <= maxBytes)
        return utf8;
    size_t cut = maxBytes;
    // Step back over continuation bytes to the start of the cut character.
    while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80)
        --cut;
    return utf8.substr(0, cut);
}

std::string safeFileName(const std::string& name)
{
    std::string result = name;
    for (char& c : result) {
        if (c == '/' || c == '\\' || c == '\0')
            c = '_';
    }
    if (result.empty() || result == "." || result == "..")
        result = "_" + result;
    return limitUtf8Bytes(result, 255);
}

std::string configHome()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        std::string folder = xdg;
        if (folder.back() != '/')
            folder += '/';
        return folder;
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        return std::string();
    std::string folder = home;
    if (folder.back() != '/')
        folder += '/';
    return folder + ".config/";
}

} // namespace vzconfig
