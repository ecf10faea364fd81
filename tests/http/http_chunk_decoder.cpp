// The chunked-body decoder, fed the same stream cut at every possible place,
// and the status-line reading of the response.
#include "VZChunkDecoder.h"
#include "VZHttpResponse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Data with CR, LF, NUL and text that looks like chunk framing.
std::string awkwardData(std::size_t size)
{
    static const std::string seed("0\r\n\r\n1a;x\r\n\n\r\0zz", 15);
    std::string out;
    for (std::size_t i = 0; i < size; ++i)
        out += i % 3 == 0 ? seed[i % seed.size()] : char((i * 31 + 7) & 0xFF);
    return out;
}

std::string encode(const std::string& body, const std::vector<std::size_t>& chunkSizes,
                   const std::string& extension = "", const std::string& trailer = "")
{
    std::string out;
    std::size_t pos = 0;
    for (std::size_t i = 0; pos < body.size(); ++i) {
        const std::size_t n = std::min(chunkSizes[i % chunkSizes.size()], body.size() - pos);
        char size[32];
        std::snprintf(size, sizeof size, "%zx", n);
        out += size + extension + "\r\n" + body.substr(pos, n) + "\r\n";
        pos += n;
    }
    return out + "0" + extension + "\r\n" + trailer + "\r\n";
}

std::string decodeWhole(const std::string& stream)
{
    CVZChunkDecoder decoder;
    std::string out;
    decoder.feed(stream, out);
    return out;
}

std::string decodeCut(const std::string& stream, const std::vector<std::size_t>& cuts)
{
    CVZChunkDecoder decoder;
    std::string out;
    std::size_t last = 0;
    for (std::size_t cut : cuts) {
        decoder.feed(stream.substr(last, cut - last), out);
        last = cut;
    }
    decoder.feed(stream.substr(last), out);
    return out;
}

struct StreamCase
{
    const char* name;
    std::string body;
    std::string stream;
};

std::vector<StreamCase> streams()
{
    const std::string body = awkwardData(61);
    return {
        {"plain", body, encode(body, {16})},
        {"uneven chunks", body, encode(body, {1, 26, 3, 7})},
        {"extension", body, encode(body, {26}, ";name=x")},
        {"trailer lines that look like sizes", body, encode(body, {9}, "", "abc: 12\r\nX-Trailer: 1a\r\n")},
        {"upper-case hex", std::string(300, 'q'), "12C\r\n" + std::string(300, 'q') + "\r\n0\r\n\r\n"},
        {"empty body", "", "0\r\n\r\n"},
    };
}

TEST(ChunkDecoder, SameBytesAtEverySingleAndDoubleCut)
{
    for (const StreamCase& c : streams()) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(decodeWhole(c.stream), c.body);
        for (std::size_t a = 0; a <= c.stream.size(); ++a) {
            ASSERT_EQ(decodeCut(c.stream, {a}), c.body) << "cut at " << a;
            for (std::size_t b = a; b <= c.stream.size(); b += 3)
                ASSERT_EQ(decodeCut(c.stream, {a, b}), c.body) << "cuts at " << a << ", " << b;
        }
    }
}

TEST(ChunkDecoder, ByteByByte)
{
    for (const StreamCase& c : streams()) {
        SCOPED_TRACE(c.name);
        CVZChunkDecoder decoder;
        std::string out;
        for (char ch : c.stream)
            decoder.feed(&ch, 1, out);
        EXPECT_EQ(out, c.body);
        EXPECT_TRUE(decoder.finished());
    }
}

TEST(ChunkDecoder, SizeLineReading)
{
    struct Case
    {
        const char* stream;
        const char* body;
    } cases[] = {
        {"1a;name=x\r\nabcdefghijklmnopqrstuvwxyz\r\n0\r\n\r\n", "abcdefghijklmnopqrstuvwxyz"},
        {"  3\r\nabc\r\n0\r\n\r\n", "abc"},         // leading blanks skipped
        {"3\nabc\n2\nde\n0\n\n", "abcde"},          // bare LF line ends
        {"0x3\r\nabc\r\n0\r\n\r\n", "abc"},         // strtol accepts the 0x prefix
        {"3\r\nabc\r\nzz\r\nmore\r\n", "abc"},      // no number: the body ends
        {"2\r\nab\r\n0\r\n\r\n3\r\nxyz\r\n", "ab"}, // nothing after the last chunk
        {"3\r\nabc", "abc"},                        // cut short: what arrived
        {"5\r\nab", "ab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeWhole(c.stream), c.body) << c.stream;
}

TEST(ChunkDecoder, EndsAfterTerminatorWhateverFollows)
{
    CVZChunkDecoder decoder;
    std::string out;
    decoder.feed(std::string("2\r\nok\r\n0\r\n"), out);
    EXPECT_TRUE(decoder.finished());
    decoder.feed(std::string("ab: 1\r\n\r\n5\r\nhello\r\n"), out);
    EXPECT_EQ(out, "ok");
}

TEST(ChunkDecoder, OverlongSizeLineEndsTheBody)
{
    CVZChunkDecoder decoder;
    std::string out;
    const std::string junk(10000, ' ');
    decoder.feed(junk, out);
    decoder.feed(std::string("3\r\nabc\r\n"), out);
    EXPECT_EQ(out, "");
    EXPECT_TRUE(decoder.finished());
}

TEST(ChunkDecoder, HugeSizeTakesWhatArrives)
{
    EXPECT_EQ(decodeWhole("ffffffffffffffffffffff\r\nabc"), "abc");
}

TEST(HttpResponse, StatusCodeOfHeaderText)
{
    struct Case
    {
        const char* headers;
        int status;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n", 200},
        {"HTTP/1.0 404 Not Found\r\n\r\n", 404},
        {"HTTP/2 500\r\n\r\n", 500},
        {"HTTP/1.1   302 Found\r\n", 302},
        {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n\r\n", 100}, // only the first status line
        {"", 0},
        {"garbage", 0},
        {"HTTP/1.1", 0},
        {"HTTP/1.1 abc", 0},
        {"HTTP/1.1 99999999999999999999", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(httpStatusCode(c.headers), c.status) << c.headers;
}

TEST(HttpResponse, CopiesWithTerminatingNul)
{
    const CVZHttpResponse response("HTTP/1.1 200 OK\r\n\r\n", std::string("a\0b", 3));
    EXPECT_EQ(response.statusCode(), 200);
    ASSERT_EQ(response.bodyLength(), 3);
    std::vector<char> body(response.bodyLength() + 1, 'x');
    EXPECT_EQ(response.copyBody(body.data()), 3);
    EXPECT_EQ(std::string(body.data(), 4), std::string("a\0b\0", 4));
    std::vector<char> headers(response.headerLength() + 1, 'x');
    EXPECT_EQ(response.copyHeaders(headers.data()), response.headerLength());
    EXPECT_STREQ(headers.data(), "HTTP/1.1 200 OK\r\n\r\n");
    EXPECT_EQ(CVZHttpResponse().statusCode(), 0);
}

} // namespace
