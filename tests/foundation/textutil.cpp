// Text helpers: case-insensitive compare and search, form encoding, base64
// and the keyed text cipher.
#include "VZMD5.h"
#include "VZTextUtil.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <random>

namespace {

std::string bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

// Restores the process-wide default key after a test changes it.
class DefaultKeyGuard
{
public:
    DefaultKeyGuard() : m_saved(textCipherDefaultKey()) {}
    ~DefaultKeyGuard() { setTextCipherDefaultKey(m_saved); }

private:
    std::string m_saved;
};

} // namespace

TEST(TextCompare, CompareNoCase)
{
    const struct
    {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"onlineClerk", "ONLINECLERK", 0},
        {"abc", "abcd", 1},
        {"abcd", "abc", -1},
        {"", "", 0},
        {"", "x", 1},
        {"HTTPS", "https", 0},
        {"http", "https", 1},
        {"abd", "abc", -1},
        {"a[", "A{", -1}, // only letters fold: "[" and "{" stay different
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, compareNoCase(c.a, c.b)) << c.a << " vs " << c.b;

    // Bytes above 0x7F are not letters: no folding between them.
    EXPECT_EQ(-1, compareNoCase(bytes({0xC3, 0xA9}), bytes({0xC3, 0x89})));
    EXPECT_TRUE(charEqualNoCase('q', 'Q'));
    EXPECT_FALSE(charEqualNoCase('@', '`'));
}

TEST(TextCompare, FindText)
{
    const size_t npos = std::string::npos;
    const struct
    {
        const char* haystack;
        const char* needle;
        bool ignoreCase;
        size_t expected;
    } cases[] = {
        {"", "", true, 0},
        {"abc", "", false, 0},
        {"Hello World", "world", true, 6},
        {"Hello World", "world", false, npos},
        {"Hello World", "World", false, 6},
        {"aaab", "AAB", true, 1},
        {"ab", "abc", true, npos},
        {"mail.example.com", "EXAMPLE", true, 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, findText(c.haystack, c.needle, c.ignoreCase))
            << c.haystack << " / " << c.needle;
}

TEST(TextEncoding, UrlEncode)
{
    const struct
    {
        std::string in;
        const char* out;
    } cases[] = {
        {"a b&c", "a+b%26c"}, {bytes({0xC3, 0xA9}), "%C3%A9"},   {"-", "%2D"}, {"_.~", "%5F%2E%7E"},
        {"AZaz09", "AZaz09"}, {std::string("x\0y", 3), "x%00y"}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.out, urlEncode(c.in));
}

TEST(TextEncoding, Base64Encode)
{
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {{"", ""},
                 {"f", "Zg=="},
                 {"fo", "Zm8="},
                 {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="},
                 {"fooba", "Zm9vYmE="},
                 {"foobar", "Zm9vYmFy"}};
    for (const auto& c : cases)
        EXPECT_EQ(c.out, base64Encode(c.in, std::strlen(c.in)));
    EXPECT_EQ("+/8=", base64Encode(bytes({0xFB, 0xFF})));
}

TEST(TextEncoding, Base64Decode)
{
    const struct
    {
        const char* in;
        std::string out;
    } cases[] = {
        {"Zm9vYmFy", "foobar"},
        {"Zm9vYmE=", "fooba"},
        {"Zm9vYmE", "fooba"}, // padding is optional
        {"Zm9vYg==", "foob"},
        {"Zm9vYg", "foob"},
        {"Zm9vY", "foo"},      // a single left-over character gives nothing
        {"Zm9v\nYmFy", "foo"}, // a line break ends the text
        {"Zg==Zm9v", "f"},     // so does the first "="
        {"*Zm9v", ""},
        {"", ""},
        {"+/8", bytes({0xFB, 0xFF})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.out, base64Decode(c.in)) << c.in;
}

TEST(TextEncoding, Base64RoundTripsRandomBytes)
{
    std::mt19937 rng(1);
    for (int n = 0; n < 300; ++n) {
        std::string data(static_cast<size_t>(n), '\0');
        for (char& c : data)
            c = static_cast<char>(rng());
        const std::string encoded = base64Encode(data);
        ASSERT_EQ(QByteArray(data.data(), n).toBase64().toStdString(), encoded);
        ASSERT_EQ(data, base64Decode(encoded));
    }
}

// The cipher steps written out independently of the code under test:
// K = md5hex(key); check = md5hex(text + K)[0..8]; RC4 keyed with the 32
// characters of K over check + text; base64 with the padding removed.
namespace reference {

std::string md5hex(const std::string& s)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(s.data(), s.size(), out, &len, EVP_md5(), nullptr);
    return QByteArray(reinterpret_cast<const char*>(out), static_cast<int>(len)).toHex().toStdString();
}

std::string rc4(std::string data, const std::string& key)
{
    int s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = i;
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + static_cast<unsigned char>(key[static_cast<size_t>(i) % key.size()])) % 256;
        std::swap(s[i], s[j]);
    }
    int i = 0, j = 0;
    for (char& b : data) {
        i = (i + 1) % 256;
        j = (j + s[i]) % 256;
        std::swap(s[i], s[j]);
        b = static_cast<char>(static_cast<unsigned char>(b) ^ s[(s[i] + s[j]) % 256]);
    }
    return data;
}

std::string encipher(const std::string& text, const std::string& key)
{
    const std::string k = md5hex(key);
    const std::string plain = md5hex(text + k).substr(0, 8) + text;
    const std::string raw = rc4(plain, k);
    return QByteArray(raw.data(), static_cast<int>(raw.size()))
        .toBase64(QByteArray::OmitTrailingEquals)
        .toStdString();
}

} // namespace reference

TEST(TextCipher, KnownAnswers)
{
    // Worked out once from the steps above, outside this code base.
    EXPECT_EQ("H57FFbueY8lFN2TH8gV3WwB+3bU", textCipher("Hello, clerk", true, "12345"));
    EXPECT_EQ("SyODTXIdoCN/b+pznek", textCipher(bytes({0xE4, 0xBD, 0xA0, 0xE5, 0xA5, 0xBD}), true, "7"));
    EXPECT_EQ("Hello, clerk", textCipher("H57FFbueY8lFN2TH8gV3WwB+3bU", false, "12345"));

    std::mt19937 rng(42);
    for (int n = 0; n < 100; ++n) {
        std::string text(rng() % 200, '\0');
        for (char& c : text)
            c = static_cast<char>(rng());
        const std::string key = std::to_string(rng());
        ASSERT_EQ(reference::encipher(text, key), textCipher(text, true, key));
    }
}

TEST(TextCipher, EmptyKeyMeansTheDefaultKeySetting)
{
    DefaultKeyGuard guard;
    EXPECT_EQ("258369", textCipherDefaultKey());
    EXPECT_EQ("nTZg9m8jrdU", textCipher("", true, ""));
    EXPECT_EQ(textCipher("abc", true, "258369"), textCipher("abc", true, ""));

    setTextCipherDefaultKey("111111");
    EXPECT_EQ(textCipher("abc", true, "111111"), textCipher("abc", true, ""));
    EXPECT_EQ("abc", textCipher(textCipher("abc", true, "111111"), false, ""));
}

TEST(TextCipher, RoundTripsAndRejectsOtherKeys)
{
    std::mt19937 rng(3);
    for (int n = 0; n < 200; ++n) {
        std::string text(rng() % 300, '\0');
        for (char& c : text)
            c = static_cast<char>(rng());
        const std::string key = std::to_string(rng() % 100000);
        const std::string sealed = textCipher(text, true, key);
        ASSERT_EQ(std::string::npos, sealed.find('=')) << "padding left in the output";
        ASSERT_EQ((4 * (8 + text.size()) + 2) / 3, sealed.size()) << "unpadded base64 of check + text";
        ASSERT_EQ(text, textCipher(sealed, false, key));
        // The check makes a wrong key fail (2^-32 chance of a false pass).
        ASSERT_EQ("", textCipher(sealed, false, key + "0"));
    }
    EXPECT_EQ(11u, textCipher("", true, "anything").size());
}

// The kept-buffer forms write what the string form returns, whatever the
// buffer held before: a longer earlier text, or a good one before a failure.
TEST(TextCipher, KeptBufferIsReplacedNotAppendedTo)
{
    std::string sealed(500, '#');
    std::string plain(500, '#');
    std::mt19937 rng(5);
    for (int n = 0; n < 50; ++n) {
        std::string text(rng() % 120, '\0');
        for (char& c : text)
            c = static_cast<char>(rng());
        const std::string key = std::to_string(rng() % 1000);
        textEncipherTo(text.data(), text.size(), key, sealed);
        ASSERT_EQ(textCipher(text, true, key), sealed);
        textDecipherTo(sealed.data(), sealed.size(), key, plain);
        ASSERT_EQ(text, plain);
        textDecipherTo(sealed.data(), sealed.size(), key + "1", plain);
        ASSERT_EQ("", plain) << "a failed check leaves nothing of the earlier text";
    }
    textEncipherTo(nullptr, 0, "5", sealed);
    EXPECT_EQ(textCipher("", true, "5"), sealed);
    textDecipherTo(nullptr, 0, "5", plain);
    EXPECT_EQ("", plain);
}

TEST(TextCipher, GarbageAndDamageGiveTheEmptyText)
{
    const std::string sealed = textCipher("a message for the visitor", true, "99");
    std::string flipped = sealed;
    flipped[12] = flipped[12] == 'A' ? 'B' : 'A';

    const std::string inputs[] = {
        "",
        "A",
        "AAAA",               // 3 bytes: shorter than the check
        sealed.substr(0, 10), // truncated inside the check
        sealed.substr(0, sealed.size() - 4),
        flipped,
        "!!!!not base64!!!!",
        "====",
        bytes({0xFF, 0xFE, 0x00, 0x80}),
    };
    for (const std::string& in : inputs)
        EXPECT_EQ("", textCipher(in, false, "99")) << in;

    // Random bytes never crash and (but for a one-in-2^32 check) decode to "".
    std::mt19937 rng(9);
    for (int n = 0; n < 500; ++n) {
        std::string junk(rng() % 64, '\0');
        for (char& c : junk)
            c = static_cast<char>(rng());
        ASSERT_EQ("", textCipher(junk, false, "99"));
    }
}
