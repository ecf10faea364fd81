#pragma once
// MD5 digest (RFC 1321) with string and file conveniences.

#include <cstddef>
#include <cstdint>
#include <string>

struct CVZMD5
{
    uint8_t buffer[64] = {};   // bytes of the current, incomplete block
    uint32_t bitCount[2] = {}; // bits added so far, modulo 2^64, low word first
    uint32_t state[4] = {};    // chaining words A, B, C, D

    CVZMD5() { init(); }

    void init();
    void update(const void* data, size_t length);
    // Pads, writes the 16-byte digest and zeroes the whole context.
    void final(uint8_t digest[16]);

    // 32 lower-case hex digits of the digest of all bytes of the text.
    static std::string hex(std::string text);
    // Digest of a whole regular file (UTF-8 path), read in chunks. A missing,
    // unreadable or empty file gives false and leaves the output untouched.
    static bool digestFile(const std::string& path, uint8_t digest[16]);
    // Hex digest of the file, or "" when digestFile fails, so that a failed
    // digest can never equal an announced one.
    static std::string fileHex(const std::string& path);

    static std::string toHex(const uint8_t digest[16]);

private:
    void transform(const uint8_t block[64]);
};
