// The relay client's framing: frames reassembled at every split of the
// stream, partial sends kept and flushed in order, frames of a foreign peer
// read past, hostile heads.

#include "relay_test_util.h"

#include "VZSocketApi.h"

#include <gtest/gtest.h>

#include <memory>

using namespace relaytest;
using vztest::pumpUntil;

namespace {

class RelayFraming : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_EQ(registerAsyncSocketWindowClass(), 0); }

    // A client connected to a fresh fake relay.
    void connect(CRecordingClient& client)
    {
        ASSERT_TRUE(client.connectToRelay("127.0.0.1", relay.port));
        ASSERT_TRUE(relay.accept());
        ASSERT_TRUE(pumpUntil([&] { return !client.connectErrors.empty() || client.isConnected(); }));
    }

    CFakeRelay relay;
};

const std::string kBig(20000, 'B');

Bytes sampleStream()
{
    return hello(77) + frameBytes(1, 5, "abcde", 77) + frameBytes(1, 5, "x", 77) + frameBytes(1, 6, kBig, 77);
}

void expectSample(const CRecordingClient& client)
{
    EXPECT_EQ(client.hellos, 1);
    EXPECT_EQ(client.getConnectionId(), 77);
    ASSERT_EQ(client.frames.size(), 3u);
    EXPECT_EQ(client.frames[0], (SFrame{"abcde", 5, 77}));
    EXPECT_EQ(client.frames[1], (SFrame{"x", 5, 77}));
    EXPECT_EQ(client.frames[2], (SFrame{kBig, 6, 77}));
}

} // namespace

TEST_F(RelayFraming, HelloAndFramesInOneWrite)
{
    CRecordingClient client;
    connect(client);
    EXPECT_EQ(client.getConnectionId(), 0);
    ASSERT_TRUE(relay.write(sampleStream()));
    ASSERT_TRUE(pumpUntil([&] { return client.frames.size() == 3; }));
    expectSample(client);
}

TEST_F(RelayFraming, StreamSplitInTwoAtEveryPoint)
{
    const Bytes stream = sampleStream();
    // Every split inside the heads and small bodies, and a few inside the big body.
    std::vector<size_t> splits;
    for (size_t k = 1; k < 16 + 16 + 5 + 16 + 1 + 16 + 2; ++k)
        splits.push_back(k);
    for (size_t k : {size_t(100), size_t(4096), stream.size() - 1})
        splits.push_back(k);
    for (const size_t k : splits) {
        SCOPED_TRACE(k);
        CFakeRelay fake;
        CRecordingClient client;
        ASSERT_TRUE(client.connectToRelay("127.0.0.1", fake.port));
        ASSERT_TRUE(fake.accept());
        ASSERT_TRUE(fake.write(stream.data(), k));
        ASSERT_TRUE(pumpUntil([&] { return client.bytesRead == k; }));
        ASSERT_TRUE(fake.write(stream.data() + k, stream.size() - k));
        ASSERT_TRUE(pumpUntil([&] { return client.frames.size() == 3; }));
        expectSample(client);
    }
}

TEST_F(RelayFraming, StreamOneByteAtATime)
{
    CRecordingClient client;
    connect(client);
    const Bytes stream =
        hello(9) + frameBytes(1, 3, "hello", 9) + frameBytes(1, 3, "", 9) + frameBytes(1, 3, "!", 9);
    for (size_t i = 0; i < stream.size(); ++i) {
        ASSERT_TRUE(relay.write(stream.data() + i, 1));
        ASSERT_TRUE(pumpUntil([&] { return client.bytesRead == i + 1; }));
    }
    ASSERT_TRUE(pumpUntil([&] { return client.frames.size() == 2; }));
    // The empty frame is read past; the stream stays in step.
    EXPECT_EQ(client.frames[0].body, "hello");
    EXPECT_EQ(client.frames[1].body, "!");
}

TEST_F(RelayFraming, FramesOfAForeignPeerAreReadPastOnceAPeerIsSet)
{
    CRecordingClient client;
    client.setExpectedPeer(5);
    connect(client);
    ASSERT_TRUE(relay.write(hello(77) + frameBytes(1, 6, "foreign", 77) + // another connection
                            frameBytes(1, 5, "not for us", 78) +          // our peer, another target
                            frameBytes(1, 5, "ours", 77)));
    ASSERT_TRUE(pumpUntil([&] { return client.frames.size() == 1 && client.droppedFrames() == 2; }));
    EXPECT_EQ(client.frames[0], (SFrame{"ours", 5, 77}));

    // Without a peer set every data frame is taken.
    client.clearExpectedPeer();
    ASSERT_TRUE(relay.write(frameBytes(1, 6, "anyone", 77)));
    ASSERT_TRUE(pumpUntil([&] { return client.frames.size() == 2; }));
}

TEST_F(RelayFraming, UnknownKindsAreSkippedWithTheirBody)
{
    CRecordingClient client;
    connect(client);
    ASSERT_TRUE(relay.write(hello(1) + frameBytes(7, 2, "odd", 1) + frameBytes(1, 2, "after", 1)));
    ASSERT_TRUE(pumpUntil([&] { return client.frames.size() == 1; }));
    EXPECT_EQ(client.frames[0].body, "after");
}

TEST_F(RelayFraming, ImpossibleLengthsDropTheConnection)
{
    for (const uint32_t length :
         {0x80000000u, 0xFFFFFFFFu, uint32_t(CVZBaseTcpClientSocket::kMaxFrameLength) + 1}) {
        SCOPED_TRACE(length);
        CFakeRelay fake;
        CRecordingClient client;
        ASSERT_TRUE(client.connectToRelay("127.0.0.1", fake.port));
        ASSERT_TRUE(fake.accept());
        Bytes head = hello(1) + frameBytes(1, 2, "", 1);
        putBE32(head.data() + 16 + 8, length);
        ASSERT_TRUE(fake.write(head));
        ASSERT_TRUE(pumpUntil([&] { return !client.closeErrors.empty(); }));
        EXPECT_EQ(client.closeErrors[0], vzplat::WSAECONNABORTED);
        EXPECT_TRUE(client.frames.empty());
        EXPECT_EQ(client.socketHandle(), vzplat::INVALID_SOCKET);
    }
}

TEST_F(RelayFraming, AClientDeletedByItsFrameHandlerReadsNoFurther)
{
    auto* client = new CRecordingClient; // deleted by its own frame handler
    bool deleted = false;
    client->onFrameHook = [&] {
        deleted = true;
        delete client;
    };
    ASSERT_TRUE(client->connectToRelay("127.0.0.1", relay.port));
    ASSERT_TRUE(relay.accept());
    ASSERT_TRUE(relay.write(hello(1) + frameBytes(1, 2, "one", 1) + frameBytes(1, 2, "two", 1)));
    ASSERT_TRUE(pumpUntil([&] { return deleted; }));
    vztest::pumpFor(20);
}

// ------------------------------------------------------------------ sending

namespace {

Bytes expectedFrame(uint32_t connection, uint32_t target, const std::string& body)
{
    return frameBytes(1, connection, body, target);
}

} // namespace

TEST(RelaySending, TenOfSixteenHeadBytesThenTwoFlushes)
{
    CRecordingClient client;
    client.scripted = true;
    client.script = {10, 6, -1, 100};
    const std::string body = "0123456789";
    EXPECT_EQ(client.sendFrame(4, body.data(), 10), 0);
    EXPECT_FALSE(client.canSend());
    // Refused while the frame is pending: nothing goes out.
    EXPECT_EQ(client.sendFrame(4, "zz", 2), 0);
    EXPECT_EQ(client.flushPending(), 0); // the rest of the head, then the body would block
    EXPECT_FALSE(client.canSend());
    EXPECT_EQ(client.flushPending(), 10);
    EXPECT_TRUE(client.canSend());
    // Before the hello the own id is 0.
    EXPECT_EQ(client.transmitted, expectedFrame(0, 4, body));
}

TEST(RelaySending, EverySplitOfHeadAndBodyGivesTheSameBytes)
{
    const std::string body(300, 'q');
    const Bytes expected = expectedFrame(0, 9, body);
    for (int first = 0; first <= static_cast<int>(expected.size()); first += 7) {
        SCOPED_TRACE(first);
        CRecordingClient client;
        client.scripted = true;
        // The first transmission takes `first` bytes at most, every later one 50.
        const int headTaken = std::min(first, 16);
        const int bodyTaken = first > 16 ? first - 16 : 0;
        client.script = {headTaken};
        if (headTaken == 16)
            client.script.push_back(bodyTaken);
        const int sent = client.sendFrame(9, body.data(), static_cast<int>(body.size()));
        EXPECT_EQ(sent, headTaken == 16 ? std::min(bodyTaken, 300) : 0);
        int total = sent;
        for (int round = 0; round < 100 && !client.canSend(); ++round) {
            client.script.push_back(50);
            total += client.flushPending();
        }
        EXPECT_TRUE(client.canSend());
        EXPECT_EQ(total, 300);
        EXPECT_EQ(client.transmitted, expected);
    }
}

TEST(RelaySending, EmptyFrameWithAHalfSentHead)
{
    CRecordingClient client;
    client.scripted = true;
    client.script = {3, 13};
    EXPECT_EQ(client.sendFrame(1, nullptr, 0), 0);
    EXPECT_FALSE(client.canSend());
    EXPECT_EQ(client.flushPending(), 0);
    EXPECT_TRUE(client.canSend());
    EXPECT_EQ(client.transmitted, expectedFrame(0, 1, ""));
}

TEST_F(RelayFraming, FramesCarryTheIdFromTheHello)
{
    CRecordingClient client;
    connect(client);
    ASSERT_TRUE(relay.write(hello(4242)));
    ASSERT_TRUE(pumpUntil([&] { return client.hellos == 1; }));
    EXPECT_EQ(client.sendFrame(17, "data", 4), 4);
    EXPECT_EQ(relay.read(20), expectedFrame(4242, 17, "data"));
}

TEST(RelayHead, ParseAndSerialize)
{
    CVZBaseTcpRequestHead head;
    EXPECT_EQ(head.kind(), 1);
    const Bytes bytes = frameBytes(1, 0xFFFFFFFE, "abc", 8);
    EXPECT_EQ(head.parse(bytes.data(), 15), -1);
    EXPECT_EQ(head.parse(bytes.data(), 16), 16);
    EXPECT_EQ(head.connectionId(), -2);
    EXPECT_EQ(head.length(), 3);
    EXPECT_EQ(head.target(), 8);
    uint8_t out[16];
    EXPECT_EQ(head.serialize(out), 16);
    EXPECT_EQ(Bytes(out, out + 16), Bytes(bytes.begin(), bytes.begin() + 16));
}
