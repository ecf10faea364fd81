// Relay clients paired through the Python relay: ids from the hellos, frames
// forwarded whole in order, and frames of a third connection ignored once the
// peer is known.

#include "relay_test_util.h"

#include <gtest/gtest.h>

#include <memory>

using namespace relaytest;
using vztest::pumpUntil;

namespace {

class RelayPython : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(registerAsyncSocketWindowClass(), 0);
        relay = new CRelayProcess;
        ASSERT_TRUE(relay->start()) << "the relay did not start";
    }
    static void TearDownTestSuite()
    {
        delete relay;
        relay = nullptr;
    }

    std::unique_ptr<CRecordingClient> greeted()
    {
        auto client = std::make_unique<CRecordingClient>();
        EXPECT_TRUE(client->connectToRelay("127.0.0.1", relay->port));
        EXPECT_TRUE(pumpUntil([&] { return client->hellos == 1; }));
        return client;
    }

    static CRelayProcess* relay; // owned by the suite
};

CRelayProcess* RelayPython::relay = nullptr;

} // namespace

TEST_F(RelayPython, PairedClientsExchangeFramesAndIgnoreAThirdConnection)
{
    auto a = greeted();
    auto b = greeted();
    auto intruder = greeted();
    ASSERT_NE(a->getConnectionId(), 0);
    ASSERT_NE(a->getConnectionId(), b->getConnectionId());
    a->setExpectedPeer(b->getConnectionId());
    b->setExpectedPeer(a->getConnectionId());

    EXPECT_EQ(intruder->sendFrame(a->getConnectionId(), "injected", 8), 8);
    ASSERT_TRUE(pumpUntil([&] { return a->droppedFrames() == 1; }));

    EXPECT_EQ(b->sendFrame(a->getConnectionId(), "to a", 4), 4);
    EXPECT_EQ(a->sendFrame(b->getConnectionId(), "to b", 4), 4);
    ASSERT_TRUE(pumpUntil([&] { return a->frames.size() == 1 && b->frames.size() == 1; }));
    EXPECT_EQ(a->frames[0], (SFrame{"to a", b->getConnectionId(), a->getConnectionId()}));
    EXPECT_EQ(b->frames[0], (SFrame{"to b", a->getConnectionId(), b->getConnectionId()}));
}

TEST_F(RelayPython, ManyChunksArriveWholeAndInOrder)
{
    auto a = greeted();
    auto b = greeted();
    b->setExpectedPeer(a->getConnectionId());
    constexpr int kChunks = 200;
    constexpr int kChunkSize = 15360;
    int sent = 0;
    int round = 0;
    // Send as the file sender paces: flush what is pending before a new frame.
    ASSERT_TRUE(pumpUntil(
        [&] {
            for (int burst = 0; burst < 8 && sent < kChunks; ++burst) {
                if (!a->canSend() && (a->flushPending(), !a->canSend()))
                    break;
                std::string chunk(kChunkSize, static_cast<char>('a' + sent % 26));
                a->sendFrame(b->getConnectionId(), chunk.data(), kChunkSize);
                ++sent;
            }
            if (!a->canSend())
                a->flushPending();
            ++round;
            return b->frames.size() == kChunks;
        },
        10000))
        << "sent " << sent << " received " << b->frames.size() << " after " << round << " rounds";
    for (int i = 0; i < kChunks; ++i) {
        ASSERT_EQ(b->frames[i].body.size(), size_t(kChunkSize));
        ASSERT_EQ(b->frames[i].body[0], static_cast<char>('a' + i % 26)) << i;
    }
}
