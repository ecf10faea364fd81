#pragma once
// Number and text conversions shared by the configuration objects and the
// settings databases. Stored values come from files the user can edit, so the
// conversions accept any bytes and never overflow.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vzconfig {

// C atoi rules (leading blanks, optional sign, decimal digits up to the first
// other character, 0 when none); out-of-range values saturate instead of
// being undefined. Null counts as "".
int atoiText(const char* text);
inline int atoiText(const std::string& text)
{
    return atoiText(text.c_str());
}

// The same rules, saturated to the signed 32-bit range and widened: what a
// 32-bit strtol gives.
int64_t strtol32(const char* text);

// Decimal text of a value (a leading "-" for negatives).
std::string decimal(long long value);

// UTF-8 text cut to at most maxUnits UTF-16 units without splitting a
// character; bytes that are not UTF-8 become U+FFFD.
std::string limitUtf16Units(const std::string& utf8, int maxUnits);
// UTF-8 text cut to at most maxBytes bytes without splitting a character.
std::string limitUtf8Bytes(const std::string& utf8, size_t maxBytes);

// A single file or folder name made from outside text: path separators and
// NUL become "_", "", "." and ".." get a leading "_", cut to 255 bytes.
std::string safeFileName(const std::string& name);

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config; with "/".
std::string configHome();

} // namespace vzconfig
