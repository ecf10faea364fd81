#pragma once
// Byte-string helpers: case-insensitive compare and search, form encoding,
// base64 and the keyed text cipher shared with the service.
//
// Letter classes are ASCII only; bytes 0x80-0xFF are neither letters nor digits.

#include <cstddef>
#include <string>

// Letters compared in upper case, every other byte as it is.
bool charEqualNoCase(char a, char b);
// 0 when equal ignoring case, 1 when a is a proper prefix of b, else -1.
int compareNoCase(const std::string& a, const std::string& b);
// Position of the first occurrence of needle, std::string::npos when absent.
size_t findText(const std::string& haystack, const std::string& needle, bool ignoreCase);

// Decimal number as atoi reads it (leading white space, optional sign,
// leading digits; 0 when there are none), clamped to the int range.
int decimalValue(const char* text);

// Form encoding: letters and digits kept, blank to "+", all else "%XX".
std::string urlEncode(const std::string& text);

std::string base64Encode(const void* data, size_t length);
// Appends the encoding to out.
void base64EncodeTo(const void* data, size_t length, std::string& out);
inline std::string base64Encode(const std::string& bytes)
{
    return base64Encode(bytes.data(), bytes.size());
}
// Stops at the first "=" or character outside the alphabet; padding optional.
std::string base64Decode(const std::string& text);
// Appends the decoded bytes of length characters to out.
void base64DecodeTo(const char* text, size_t length, std::string& out);
// Six-bit value of a base64 character, -1 outside the alphabet.
int base64Value(unsigned char c);
// Value of a hexadecimal digit of either case, -1 for any other character.
int hexDigitValue(unsigned char c);

// Keyed text cipher (MD5 check + RC4 + base64 without padding). An empty key
// means the default key. Deciphering a wrong, damaged or foreign text gives "".
std::string textCipher(std::string text, bool encipher, std::string key);
// The same over bytes at hand, into out (replaced; its capacity is kept, so
// a buffer kept by the caller costs no allocation per text).
void textEncipherTo(const void* text, size_t length, std::string key, std::string& out);
void textDecipherTo(const void* text, size_t length, std::string key, std::string& out);

// The default key is a setting ("258369" until the configuration sets it);
// it is never logged.
std::string textCipherDefaultKey();
void setTextCipherDefaultKey(std::string key);
