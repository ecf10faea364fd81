#include "VZMD5.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

inline uint32_t rotl(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

inline uint32_t F(uint32_t x, uint32_t y, uint32_t z)
{
    return (x & y) | (~x & z);
}
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z)
{
    return (x & z) | (y & ~z);
}
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z)
{
    return x ^ y ^ z;
}
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z)
{
    return y ^ (x | ~z);
}

// Sine-derived constants of RFC 1321, in step order.
constexpr uint32_t kT[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

constexpr size_t kFileChunk = 1 << 20;

} // namespace

void CVZMD5::init()
{
    bitCount[0] = bitCount[1] = 0;
    state[0] = 0x67452301;
    state[1] = 0xefcdab89;
    state[2] = 0x98badcfe;
    state[3] = 0x10325476;
}

void CVZMD5::transform(const uint8_t block[64])
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = uint32_t(block[4 * i]) | (uint32_t(block[4 * i + 1]) << 8) |
               (uint32_t(block[4 * i + 2]) << 16) | (uint32_t(block[4 * i + 3]) << 24);

    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int step = 0; step < 64; ++step) {
        const int round = step / 16;
        uint32_t f;
        int k;
        switch (round) {
        case 0:
            f = F(b, c, d);
            k = step;
            break;
        case 1:
            f = G(b, c, d);
            k = (5 * step + 1) % 16;
            break;
        case 2:
            f = H(b, c, d);
            k = (3 * step + 5) % 16;
            break;
        default:
            f = I(b, c, d);
            k = (7 * step) % 16;
            break;
        }
        const uint32_t t = b + rotl(a + f + x[k] + kT[step], kShift[round][step % 4]);
        a = d;
        d = c;
        c = b;
        b = t;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    std::memset(x, 0, sizeof x);
}

void CVZMD5::update(const void* data, size_t length)
{
    const uint8_t* input = static_cast<const uint8_t*>(data);
    size_t index = (bitCount[0] >> 3) & 0x3f;

    const uint64_t bits = (uint64_t(bitCount[1]) << 32 | bitCount[0]) + (uint64_t(length) << 3);
    bitCount[0] = static_cast<uint32_t>(bits);
    bitCount[1] = static_cast<uint32_t>(bits >> 32);

    const size_t partLen = 64 - index;
    size_t i = 0;
    if (length >= partLen) {
        std::memcpy(buffer + index, input, partLen);
        transform(buffer);
        for (i = partLen; i + 63 < length; i += 64)
            transform(input + i);
        index = 0;
    }
    if (length > i)
        std::memcpy(buffer + index, input + i, length - i);
}

void CVZMD5::final(uint8_t digest[16])
{
    uint8_t bits[8];
    for (int i = 0; i < 4; ++i) {
        bits[i] = static_cast<uint8_t>(bitCount[0] >> (8 * i));
        bits[4 + i] = static_cast<uint8_t>(bitCount[1] >> (8 * i));
    }
    static const uint8_t padding[64] = {0x80};
    const size_t index = (bitCount[0] >> 3) & 0x3f;
    const size_t padLen = index < 56 ? 56 - index : 120 - index;
    update(padding, padLen);
    update(bits, 8);

    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            digest[4 * i + j] = static_cast<uint8_t>(state[i] >> (8 * j));

    std::memset(buffer, 0, sizeof buffer);
    std::memset(bitCount, 0, sizeof bitCount);
    std::memset(state, 0, sizeof state);
}

std::string CVZMD5::toHex(const uint8_t digest[16])
{
    static const char digits[] = "0123456789abcdef";
    std::string out(32, '0');
    for (int i = 0; i < 16; ++i) {
        out[2 * i] = digits[digest[i] >> 4];
        out[2 * i + 1] = digits[digest[i] & 0x0f];
    }
    return out;
}

std::string CVZMD5::hex(std::string text)
{
    CVZMD5 md5;
    md5.init();
    md5.update(text.data(), text.size());
    uint8_t digest[16];
    md5.final(digest);
    return toHex(digest);
}

bool CVZMD5::digestFile(const std::string& path, uint8_t digest[16])
{
    // Non-blocking open so that a FIFO cannot hang us; only regular files are
    // digested (a FIFO or device could block or never end).
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;

    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;

    CVZMD5 md5;
    md5.init();
    uint64_t total = 0;
    if (ok) {
        std::string chunk(kFileChunk, '\0');
        for (;;) {
            const ssize_t n = ::read(fd, &chunk[0], chunk.size());
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                ok = false;
                break;
            }
            if (n == 0)
                break;
            md5.update(chunk.data(), static_cast<size_t>(n));
            total += static_cast<uint64_t>(n);
        }
    }
    ::close(fd);

    // A file that was emptied between fstat and read counts as empty.
    if (!ok || total == 0)
        return false;
    md5.final(digest);
    return true;
}

std::string CVZMD5::fileHex(const std::string& path)
{
    uint8_t digest[16];
    if (!digestFile(path, digest))
        return std::string();
    return toHex(digest);
}
