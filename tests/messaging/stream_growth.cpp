// The two stream readers of outside bytes (the package stream form and the
// relay's frames) hold memory for what has arrived, not for what a header
// announces: a header announcing the largest length and then nothing costs
// next to nothing, and a large body that arrives in pieces still assembles.
#include "VZBaseTcpClientSocket.h"
#include "VZByteOrder.h"
#include "VZPackage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Far below the largest announced lengths (16 MiB, 4 MiB).
constexpr size_t kSmallAllocation = 256 * 1024;

// Hands out the queued pieces one per call; "would block" when none is
// queued, a close when the writer has closed.
class CPieces
{
public:
    void add(const Bytes& bytes, size_t from, size_t to)
    {
        m_pieces.emplace_back(bytes.begin() + long(from), bytes.begin() + long(to));
    }
    void close() { m_closed = true; }
    bool empty() const { return m_pieces.empty(); }

    int read(void* buffer, int want)
    {
        if (m_pieces.empty()) {
            if (m_closed)
                return 0;
            vzplat::WSASetLastError(vzplat::WSAEWOULDBLOCK);
            return -1;
        }
        Bytes& front = m_pieces.front();
        const size_t n = std::min(front.size(), size_t(want));
        std::memcpy(buffer, front.data(), n);
        front.erase(front.begin(), front.begin() + long(n));
        if (front.empty())
            m_pieces.pop_front();
        return static_cast<int>(n);
    }

private:
    std::deque<Bytes> m_pieces;
    bool m_closed = false;
};

// Piece sizes that cut the stream everywhere: small, odd, and larger than
// one read of the readers.
std::vector<size_t> pieceSizes()
{
    return {1, 3, 16, 1000, 65535, 65537, 200000, 7, 1 << 20};
}

class CRelayFeed : public CVZBaseTcpClientSocket
{
public:
    void onFrame(const char* body, int length) override { frames.emplace_back(body, size_t(length)); }
    void onClose(int) override { closed = true; }

    CPieces input;
    std::vector<std::string> frames;
    bool closed = false;

protected:
    int receiveSome(char* buffer, int size) override { return input.read(buffer, size); }
    int transmit(const char*, int length) override { return length; }
};

Bytes relayHead(uint32_t kind, uint32_t sender, uint32_t length, uint32_t target)
{
    Bytes head(16);
    putBE32(head.data(), kind);
    putBE32(head.data() + 4, sender);
    putBE32(head.data() + 8, length);
    putBE32(head.data() + 12, target);
    return head;
}

} // namespace

TEST(StreamGrowth, APackagePrefixAnnouncingTheLargestLengthAllocatesNothingAhead)
{
    Bytes stream(4 + 100, 0x41);
    putBE32(stream.data(), CVZPackage::kMaxStreamLength);
    CPieces input;
    input.add(stream, 0, stream.size());
    CVZPackage package;
    const auto read = [&](void* buffer, int want) { return input.read(buffer, want); };
    EXPECT_EQ(package.receiveWith(read), 104);
    EXPECT_TRUE(package.isReceiving());
    EXPECT_LT(package.streamCapacity(), kSmallAllocation);
    input.close();
    EXPECT_EQ(package.receiveWith(read), -1);
    EXPECT_FALSE(package.isReceiving());
    EXPECT_EQ(package.streamCapacity(), 0u);
}

TEST(StreamGrowth, ALargePackageArrivingInPiecesAssemblesAndGrowsWithWhatArrived)
{
    std::string big(3 * 1024 * 1024 + 5, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char(i * 131 % 251);
    CVZPackage sent;
    sent.setValid(true);
    sent.setType(3);
    sent.setSequence(99);
    sent.addParam(CVZPackParam(big));
    sent.addParam(CVZPackParam(7));
    const Bytes body = sent.serialize();
    Bytes stream(4);
    putBE32(stream.data(), uint32_t(body.size()));
    stream.insert(stream.end(), body.begin(), body.end());

    CPieces input;
    CVZPackage received;
    const auto read = [&](void* buffer, int want) { return input.read(buffer, want); };
    size_t offset = 0;
    const std::vector<size_t> sizes = pieceSizes();
    for (size_t k = 0; offset < stream.size(); ++k) {
        const size_t end = std::min(stream.size(), offset + sizes[k % sizes.size()]);
        input.add(stream, offset, end);
        ASSERT_EQ(received.receiveWith(read), int(end - offset));
        offset = end;
        if (offset < stream.size()) {
            ASSERT_TRUE(received.isReceiving());
            // Room for what arrived, grown geometrically, plus one read.
            EXPECT_LE(received.streamCapacity(), 2 * offset + 2 * CVZPackage::kStreamReadSize) << offset;
        }
    }
    ASSERT_TRUE(received.isValid());
    EXPECT_FALSE(received.isReceiving());
    EXPECT_TRUE(received.serialize() == body); // no dump of megabytes on failure
    const CVZPackParam* item = received.paramAt(0);
    ASSERT_NE(item, nullptr);
    ASSERT_GE(size_t(item->length()), big.size()); // a text item keeps its NUL
    EXPECT_EQ(std::memcmp(item->value(), big.data(), big.size()), 0);
}

TEST(StreamGrowth, ARelayHeadAnnouncingTheLargestFrameAllocatesNothingAhead)
{
    CRelayFeed client;
    const Bytes head = relayHead(1, 5, CVZBaseTcpClientSocket::kMaxFrameLength, 0);
    const Bytes some(100, 0x42);
    client.input.add(head, 0, head.size());
    client.input.add(some, 0, some.size());
    client.onReceive(0);
    EXPECT_LT(client.bodyCapacity(), kSmallAllocation);
    EXPECT_TRUE(client.frames.empty());
    // A head beyond the limit is still refused outright.
    CRelayFeed hostile;
    const Bytes tooLong = relayHead(1, 5, CVZBaseTcpClientSocket::kMaxFrameLength + 1, 0);
    hostile.input.add(tooLong, 0, tooLong.size());
    hostile.onReceive(0);
    EXPECT_TRUE(hostile.closed);
    EXPECT_EQ(hostile.bodyCapacity(), 0u);
}

TEST(StreamGrowth, ALargeRelayFrameArrivingInPiecesAssemblesAndGrowsWithWhatArrived)
{
    std::string big(CVZBaseTcpClientSocket::kMaxFrameLength - 3, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char(i * 17 % 253);
    Bytes stream = relayHead(0, 9, 0, 0); // the hello
    const Bytes head = relayHead(1, 4, uint32_t(big.size()), 9);
    stream.insert(stream.end(), head.begin(), head.end());
    stream.insert(stream.end(), big.begin(), big.end());
    const Bytes small = relayHead(1, 4, 2, 9);
    stream.insert(stream.end(), small.begin(), small.end());
    stream.push_back('o');
    stream.push_back('k');

    CRelayFeed client;
    size_t offset = 0;
    const std::vector<size_t> sizes = pieceSizes();
    for (size_t k = 0; offset < stream.size(); ++k) {
        const size_t end = std::min(stream.size(), offset + sizes[k % sizes.size()]);
        client.input.add(stream, offset, end);
        // One read event takes at most a bounded number of reads: call until
        // the piece is used up.
        for (int event = 0; event < 1000 && client.frames.size() < 2; ++event) {
            client.onReceive(0);
            ASSERT_LE(client.bodyCapacity(), 2 * end + 2 * CVZBaseTcpClientSocket::kBodyReadSize);
            if (client.input.empty())
                break;
        }
        offset = end;
    }
    EXPECT_FALSE(client.closed);
    EXPECT_EQ(client.getConnectionId(), 9);
    ASSERT_EQ(client.frames.size(), 2u);
    EXPECT_TRUE(client.frames[0] == big);
    EXPECT_EQ(client.frames[1], "ok");
}
