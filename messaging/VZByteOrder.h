#pragma once

// Conversions between host order and the big-endian order of every wire format.
// The pointer forms read through memcpy, so unaligned wire buffers are fine.

#include <cstdint>
#include <cstring>

inline void putBE16(uint8_t* out, uint16_t v)
{
    out[0] = static_cast<uint8_t>(v >> 8);
    out[1] = static_cast<uint8_t>(v);
}

inline void putBE32(uint8_t* out, uint32_t v)
{
    out[0] = static_cast<uint8_t>(v >> 24);
    out[1] = static_cast<uint8_t>(v >> 16);
    out[2] = static_cast<uint8_t>(v >> 8);
    out[3] = static_cast<uint8_t>(v);
}

// High half first, as the 64-bit wire values have always been written.
inline void putBE64(uint8_t* out, uint64_t v)
{
    putBE32(out, static_cast<uint32_t>(v >> 32));
    putBE32(out + 4, static_cast<uint32_t>(v));
}

inline uint16_t getBE16(const uint8_t* p)
{
    return static_cast<uint16_t>((static_cast<uint16_t>(p[0]) << 8) | p[1]);
}

inline uint32_t getBE32(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

inline uint64_t getBE64(const uint8_t* p)
{
    return (static_cast<uint64_t>(getBE32(p)) << 32) | getBE32(p + 4);
}

// The value read from p, returned so that storing it gives big-endian bytes
// (and back: hton and ntoh are the same swap).
inline uint16_t hton16(const void* p)
{
    uint16_t host;
    std::memcpy(&host, p, sizeof host);
    uint8_t be[2];
    putBE16(be, host);
    uint16_t out;
    std::memcpy(&out, be, sizeof out);
    return out;
}

inline uint32_t hton32(const void* p)
{
    uint32_t host;
    std::memcpy(&host, p, sizeof host);
    uint8_t be[4];
    putBE32(be, host);
    uint32_t out;
    std::memcpy(&out, be, sizeof out);
    return out;
}

inline uint64_t hton64(const void* p)
{
    uint64_t host;
    std::memcpy(&host, p, sizeof host);
    uint8_t be[8];
    putBE64(be, host);
    uint64_t out;
    std::memcpy(&out, be, sizeof out);
    return out;
}

inline uint16_t ntoh16(const void* p)
{
    return getBE16(static_cast<const uint8_t*>(p));
}

inline uint32_t ntoh32(const void* p)
{
    return getBE32(static_cast<const uint8_t*>(p));
}

inline uint64_t ntoh64(const void* p)
{
    return getBE64(static_cast<const uint8_t*>(p));
}
