// MD5: the RFC 1321 suite, a cross-check against OpenSSL, and whole files.
#include "VZMD5.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string opensslHex(const std::string& data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EXPECT_EQ(1, EVP_Digest(data.data(), data.size(), out, &len, EVP_md5(), nullptr));
    return CVZMD5::toHex(out);
}

std::string randomBytes(std::mt19937& rng, size_t n)
{
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(rng() & 0xff);
    return s;
}

bool writeFile(const std::string& path, const std::string& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace

TEST(MD5, Rfc1321Suite)
{
    const struct
    {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.digest, CVZMD5::hex(c.text)) << '"' << c.text << '"';
}

TEST(MD5, EmbeddedNulIsDigestedOverTheFullLength)
{
    const std::string withNul("ab\0cd", 5);
    EXPECT_EQ(opensslHex(withNul), CVZMD5::hex(withNul));
    EXPECT_NE(CVZMD5::hex("ab"), CVZMD5::hex(withNul));
}

TEST(MD5, MatchesOpenSslOnRandomInputsFedInRandomPieces)
{
    std::mt19937 rng(20140305);
    // Lengths around the block and padding boundaries, then random ones.
    std::vector<size_t> lengths = {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 1000, 65536};
    for (int i = 0; i < 200; ++i)
        lengths.push_back(rng() % 5000);
    for (size_t n : lengths) {
        const std::string data = randomBytes(rng, n);
        CVZMD5 md5;
        md5.init();
        size_t pos = 0;
        while (pos < n) {
            const size_t piece = std::min<size_t>(n - pos, rng() % 150);
            md5.update(data.data() + pos, piece);
            pos += piece;
        }
        uint8_t digest[16];
        md5.final(digest);
        ASSERT_EQ(opensslHex(data), CVZMD5::toHex(digest)) << "length " << n;
        ASSERT_EQ(opensslHex(data), CVZMD5::hex(data)) << "length " << n;
    }
}

TEST(MD5, FinalZeroesTheContextAndItCanBeReused)
{
    CVZMD5 md5;
    md5.init();
    md5.update("abc", 3);
    uint8_t digest[16];
    md5.final(digest);
    const CVZMD5 zero = [] {
        CVZMD5 z;
        std::memset(z.buffer, 0, sizeof z.buffer);
        std::memset(z.bitCount, 0, sizeof z.bitCount);
        std::memset(z.state, 0, sizeof z.state);
        return z;
    }();
    EXPECT_EQ(0, std::memcmp(md5.buffer, zero.buffer, sizeof md5.buffer));
    EXPECT_EQ(0, std::memcmp(md5.bitCount, zero.bitCount, sizeof md5.bitCount));
    EXPECT_EQ(0, std::memcmp(md5.state, zero.state, sizeof md5.state));

    md5.init();
    md5.update("a", 1);
    md5.final(digest);
    EXPECT_EQ("0cc175b9c0f1b6a831c399e269772661", CVZMD5::toHex(digest));
}

// The bit count is 64 bits wide in two words: the low word carries into the
// high one (inputs above 512 MiB).
TEST(MD5, BitCountCarriesIntoTheHighWord)
{
    CVZMD5 md5;
    md5.init();
    md5.bitCount[0] = 0xFFFFFFC0u; // a whole number of blocks, 1 block short of 2^32 bits
    md5.update(std::string(72, 'x').data(), 72);
    EXPECT_EQ(1u, md5.bitCount[1]);
    EXPECT_EQ(0x200u, md5.bitCount[0]); // 0xFFFFFFC0 + 72 * 8 = 0x1_0000_0200
}

class MD5File : public ::testing::Test
{
protected:
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
    QTemporaryDir dir;
};

TEST_F(MD5File, DigestOfAFileReadInManyChunks)
{
    std::mt19937 rng(7);
    const std::string data = randomBytes(rng, 3 * 1024 * 1024 + 17);
    ASSERT_TRUE(writeFile(path("big.bin"), data));
    uint8_t digest[16];
    ASSERT_TRUE(CVZMD5::digestFile(path("big.bin"), digest));
    EXPECT_EQ(opensslHex(data), CVZMD5::toHex(digest));
    EXPECT_EQ(opensslHex(data), CVZMD5::fileHex(path("big.bin")));

    ASSERT_TRUE(writeFile(path("one.bin"), "x"));
    EXPECT_EQ(CVZMD5::hex("x"), CVZMD5::fileHex(path("one.bin")));
}

TEST_F(MD5File, UnusableFilesGiveFalseAndLeaveTheOutputAlone)
{
    ASSERT_TRUE(writeFile(path("empty.bin"), ""));
    ASSERT_EQ(0, ::mkfifo(path("fifo").c_str(), 0600));
    const std::string unusable[] = {path("empty.bin"), path("missing.bin"), dir.path().toStdString(),
                                    path("fifo"), ""};
    for (const std::string& p : unusable) {
        uint8_t digest[16];
        std::memset(digest, 0xAB, sizeof digest);
        EXPECT_FALSE(CVZMD5::digestFile(p, digest)) << p;
        for (uint8_t b : digest)
            ASSERT_EQ(0xAB, b) << p;
        // A failed digest can never equal an announced one.
        EXPECT_EQ("", CVZMD5::fileHex(p)) << p;
    }
}

TEST_F(MD5File, UnreadableFileGivesFalse)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads files whatever their mode";
    ASSERT_TRUE(writeFile(path("secret.bin"), "data"));
    ASSERT_EQ(0, ::chmod(path("secret.bin").c_str(), 0));
    EXPECT_EQ("", CVZMD5::fileHex(path("secret.bin")));
}

// A sparse file whose size does not fit in 32 bits: all of it is digested,
// not just the low 32 bits of its size.
// About 80 s in the sanitizer build, so it runs only when asked for
// (KWZKF_SLOW_TESTS=1).
TEST_F(MD5File, FileLargerThanFourGiB)
{
    if (qgetenv("KWZKF_SLOW_TESTS") != "1")
        GTEST_SKIP() << "set KWZKF_SLOW_TESTS=1 to digest a 4 GiB file";
    const std::string p = path("sparse.bin");
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const off_t size = (off_t(1) << 32) + 10;
    const bool sized = ::ftruncate(fd, size) == 0;
    struct stat st;
    const bool sparse = sized && ::fstat(fd, &st) == 0 && st.st_blocks * 512 < 1024 * 1024;
    ::close(fd);
    if (!sparse)
        GTEST_SKIP() << "no cheap sparse files here";
    // Digest of 4 GiB + 10 zero bytes (computed once with md5sum).
    EXPECT_EQ("e68d57132d090de31c1a87a5b9573b01", CVZMD5::fileHex(p));
}
