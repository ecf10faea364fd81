// The reliable-UDP socket over loopback: delivery of small and multi-block
// packages, acknowledgement and resend schedule on virtual time, give-up,
// the duplicate filter and its turnover, stalled packages, the would-block
// queue, datagrams that no sender of the protocol produces, and handlers that
// send, close or delete the socket from inside.
#include "reudp_test_util.h"

#include "VZNetHelpers.h"

#include <memory>

using namespace reudptest;
using vztest::pumpUntil;

namespace {

constexpr int64_t kMinute = 60000;

class ReUdpSocket : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_EQ(registerAsyncSocketWindowClass(), 0); }

    // Virtual time starts 10 s into a minute, so that turnover tests know where they stand.
    vzplat::ManualTimerClock clock{int64_t(28000000) * kMinute + 10000};

    static std::unique_ptr<RecordingSocket> open()
    {
        auto s = std::make_unique<RecordingSocket>();
        EXPECT_TRUE(s->create(0, L"127.0.0.1"));
        return s;
    }

    // Lets real socket events run between ticks of virtual time until done().
    template <typename Pred> bool pumpWithTicks(Pred done, int realTimeoutMs = 5000)
    {
        for (int waited = 0; waited < realTimeoutMs; waited += 10) {
            settle(10);
            if (done()) {
                return true;
            }
            clock.advance(CVZReUdpSocket::kTickMs);
        }
        return false;
    }

    // Moves virtual time in ticks, letting socket events run after each.
    void run(int64_t ms, int step = CVZReUdpSocket::kTickMs)
    {
        for (int64_t t = 0; t < ms; t += step) {
            clock.advance(step);
            settle(2);
        }
    }
};

sockaddr_in to(CVZKFAsyncSocket& s)
{
    return loopback(portOf(s));
}

} // namespace

TEST_F(ReUdpSocket, SmallAndMultiBlockPackagesArriveWholeAndAreAcknowledgedOnce)
{
    auto a = open();
    auto b = open();
    const sockaddr_in toB = to(*b);
    const std::vector<size_t> sizes = {1, 1023, 1024, 1025, 20000, 65536};
    std::vector<const uint8_t*> pointers;
    for (size_t i = 0; i < sizes.size(); ++i) {
        Bytes data = pattern(sizes[i], uint8_t(i));
        pointers.push_back(data.data());
        a->sendData(std::move(data), &toB, sizeof toB);
    }
    EXPECT_EQ(a->outgoingCount(), sizes.size());
    // Ticks resend what the kernel may have dropped of the burst.
    ASSERT_TRUE(pumpWithTicks([&] { return a->sent.size() == sizes.size(); }));
    settle();
    ASSERT_EQ(b->packages.size(), sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        EXPECT_EQ(b->packages[i].data, pattern(sizes[i], uint8_t(i))) << sizes[i];
        EXPECT_EQ(b->packages[i].host, "127.0.0.1");
        EXPECT_EQ(b->packages[i].port, portOf(*a));
        EXPECT_EQ(a->sent[i], pattern(sizes[i], uint8_t(i)));
        EXPECT_EQ(a->sentPointers[i], pointers[i]); // the caller's buffer comes back
    }
    EXPECT_TRUE(a->failed.empty());
    EXPECT_EQ(a->outgoingCount(), 0u);
    EXPECT_EQ(b->incomingCount(), 0u);
    run(3000);
    EXPECT_EQ(a->sent.size(), sizes.size());
    EXPECT_EQ(b->packages.size(), sizes.size());
}

TEST_F(ReUdpSocket, OneBlockPackageIsDeliveredAtOnceAndMultiBlockWaitsInTheIncomingTable)
{
    RawPeer peer;
    auto b = open();
    peer.sendTo(datagram(1, 0, 1, 1, 1, pattern(10)), portOf(*b));
    ASSERT_TRUE(pumpUntil([&] { return b->packages.size() == 1; }));
    EXPECT_EQ(b->incomingCount(), 0u);
    peer.sendTo(datagram(2, 1, 1, 1, 2, pattern(10)), portOf(*b));
    EXPECT_TRUE(pumpUntil([&] { return b->incomingCount() == 1; }));
    EXPECT_EQ(b->packages.size(), 1u);
}

TEST_F(ReUdpSocket, ResendsEvery400msAndGivesUpAtTheFifthDueTimeExactlyOnce)
{
    RawPeer peer; // reads but never acknowledges
    auto a = open();
    Bytes data = pattern(1500);
    const uint8_t* pointer = data.data();
    const sockaddr_in dest = peer.address();
    a->sendData(std::move(data), &dest, sizeof dest);
    settle();
    std::vector<int> transmissionsAt; // virtual ms of each transmission of block 0
    auto collect = [&](int now) {
        for (const Bytes& d : peer.take()) {
            const Header h = headerOf(d);
            EXPECT_EQ(h.kind, 1);
            EXPECT_EQ(h.needAck, 1);
            EXPECT_EQ(h.count, 2);
            if (h.index == 0) {
                transmissionsAt.push_back(now);
            }
        }
    };
    collect(0);
    int failedAt = -1;
    for (int now = 100; now <= 4000; now += 100) {
        clock.advance(100);
        settle(3);
        collect(now);
        if (failedAt < 0 && !a->failed.empty()) {
            failedAt = now;
        }
    }
    EXPECT_EQ(transmissionsAt, (std::vector<int>{0, 500, 1000, 1500, 2000}));
    EXPECT_EQ(failedAt, 2500);
    ASSERT_EQ(a->failed.size(), 1u);
    EXPECT_EQ(a->failedPointers[0], pointer);
    EXPECT_EQ(a->failed[0], pattern(1500));
    EXPECT_TRUE(a->sent.empty());
    EXPECT_EQ(a->outgoingCount(), 0u);
}

// Thousands of packages waiting for a slow peer: a tick resends its slice and
// the rest follow in the next turns, oldest package first, so that no turn of
// the GUI thread takes them all; each package still gets every transmission
// and exactly one give-up.
TEST_F(ReUdpSocket, ATickWithMoreDueThanOneTurnGoesOnInSlicesAndLosesNothing)
{
    constexpr int kSlice = CVZReUdpSocket::kResendsPerSlice;
    constexpr int kPackages = 2 * kSlice + 10;
    RawPeer peer; // never acknowledges
    auto a = open();
    const sockaddr_in dest = peer.address();
    for (int i = 0; i < kPackages; ++i) {
        a->sendData(pattern(10, uint8_t(i)), &dest, sizeof dest);
    }
    ASSERT_EQ(a->transmitted.size(), size_t(kPackages));
    clock.advance(500); // the first resends fall due at the tick of 500 ms
    EXPECT_EQ(a->transmitted.size(), size_t(kPackages + kSlice));
    ASSERT_TRUE(pumpUntil([&] { return a->transmitted.size() >= size_t(2 * kPackages); }));
    settle();
    ASSERT_EQ(a->transmitted.size(), size_t(2 * kPackages));
    for (int i = 0; i < kPackages; ++i) {
        EXPECT_EQ(headerOf(a->transmitted[size_t(kPackages + i)]).id, headerOf(a->transmitted[size_t(i)]).id)
            << "resent out of order at " << i;
    }
    run(5000);
    EXPECT_EQ(a->transmitted.size(), size_t(kPackages * (1 + CVZReUdpSocket::kDefaultMaxResendCount)));
    ASSERT_EQ(a->failed.size(), size_t(kPackages));
    for (int i = 0; i < kPackages; ++i) {
        EXPECT_EQ(a->failed[size_t(i)], pattern(10, uint8_t(i)));
    }
    EXPECT_EQ(a->outgoingCount(), 0u);
}

TEST_F(ReUdpSocket, MaximumResendCountSetsTheNumberOfTransmissions)
{
    for (int maximum : {0, 1, 3}) {
        RawPeer peer;
        auto a = open();
        a->setMaxResendCount(maximum);
        const sockaddr_in dest = peer.address();
        a->sendData(pattern(10), &dest, sizeof dest);
        settle();
        size_t transmissions = peer.take().size();
        run(4000);
        transmissions += peer.take().size();
        EXPECT_EQ(transmissions, size_t(maximum + 1)) << maximum;
        EXPECT_EQ(a->failed.size(), 1u) << maximum;
    }
}

TEST_F(ReUdpSocket, AcknowledgementCountsOnlyFromTheAddressThePackageWentTo)
{
    RawPeer peer;
    RawPeer stranger;
    auto a = open();
    const sockaddr_in dest = peer.address();
    a->sendData(pattern(2000), &dest, sizeof dest);
    settle();
    const std::vector<Bytes> blocks = peer.take();
    ASSERT_EQ(blocks.size(), 2u);
    const Header h = headerOf(blocks[0]);
    stranger.sendTo(datagram(h.id, 0, 2, 0, 2, {}), portOf(*a));
    stranger.sendTo(datagram(h.id, 1, 2, 0, 2, {}), portOf(*a));
    settle();
    EXPECT_TRUE(a->sent.empty());

    ASSERT_TRUE(pumpUntil([&] { return a->acksSeen == 2; }));
    peer.sendTo(datagram(h.id, 0, 2, 0, 2, {}), portOf(*a));
    peer.sendTo(datagram(h.id, 5, 2, 0, 2, {}), portOf(*a)); // no such block
    ASSERT_TRUE(pumpUntil([&] { return a->acksSeen == 4; }));
    EXPECT_TRUE(a->sent.empty());
    run(600); // block 1 is resent, block 0 is not
    std::vector<Bytes> resent = peer.take();
    ASSERT_EQ(resent.size(), 1u);
    EXPECT_EQ(headerOf(resent[0]).index, 1);

    peer.sendTo(datagram(h.id, 1, 2, 0, 2, {}), portOf(*a));
    peer.sendTo(datagram(h.id, 1, 2, 0, 2, {}), portOf(*a)); // a repeated acknowledgement
    ASSERT_TRUE(pumpUntil([&] { return a->acksSeen == 6; }));
    ASSERT_EQ(a->sent.size(), 1u);
    run(3000);
    EXPECT_EQ(a->sent.size(), 1u);
    EXPECT_TRUE(a->failed.empty());
    EXPECT_TRUE(peer.take().empty());
}

TEST_F(ReUdpSocket, EmptyAndOversizedStringsTransmitNothingAndFailAtTheNextTick)
{
    RawPeer peer;
    auto a = open();
    const sockaddr_in dest = peer.address();
    EXPECT_EQ(a->sendData(Bytes(), &dest, sizeof dest), 0);
    Bytes huge(size_t(CVZUdpPackage::kMaxLength) + 1, 1);
    const uint8_t* hugePointer = huge.data();
    EXPECT_EQ(a->sendData(std::move(huge), &dest, sizeof dest), 0);
    EXPECT_EQ(a->sendData(Bytes(), &dest, sizeof dest, true), 0); // unreliable: forgotten at once
    EXPECT_EQ(a->outgoingCount(), 2u);
    settle();
    EXPECT_TRUE(a->failed.empty()); // never from within sendData
    clock.advance(100);
    ASSERT_EQ(a->failed.size(), 2u);
    EXPECT_TRUE(a->failed[0].empty());
    EXPECT_EQ(a->failedPointers[1], hugePointer);
    run(3000);
    EXPECT_EQ(a->failed.size(), 2u);
    EXPECT_TRUE(a->sent.empty());
    settle();
    EXPECT_TRUE(peer.take().empty());
}

TEST_F(ReUdpSocket, UnreliablePackageAsksForNoAcknowledgementAndRaisesNoEvent)
{
    auto a = open();
    auto b = open();
    const sockaddr_in toB = to(*b);
    const Bytes data = pattern(3000);
    a->sendData(data.data(), int(data.size()), &toB, sizeof toB, true);
    EXPECT_EQ(a->outgoingCount(), 0u);
    ASSERT_TRUE(pumpUntil([&] { return b->packages.size() == 1; }));
    EXPECT_EQ(b->packages[0].data, data);
    run(3000);
    EXPECT_TRUE(a->sent.empty());
    EXPECT_TRUE(a->failed.empty());
    EXPECT_EQ(a->transmitted.size(), 3u); // no resends
}

TEST_F(ReUdpSocket, RepeatedBlockIsAcknowledgedAgainButDeliveredOnceUntilTheFilterTurnsOver)
{
    RawPeer peer;
    auto b = open();
    const Bytes d = datagram(77, 0, 1, 1, 1, pattern(5));
    auto deliver = [&] {
        peer.sendTo(d, portOf(*b));
        const std::vector<Bytes> acks = awaitDatagrams(peer, 1);
        EXPECT_EQ(acks.size(), 1u);
        if (!acks.empty()) {
            const Header h = headerOf(acks[0]);
            EXPECT_EQ(acks[0].size(), 32u);
            EXPECT_EQ(h.id, 77u);
            EXPECT_EQ(h.kind, 2);
            EXPECT_EQ(h.needAck, 0);
            EXPECT_EQ(h.count, 1);
            EXPECT_EQ(h.length, 0);
        }
        return b->packages.size();
    };
    EXPECT_EQ(deliver(), 1u); // minute M, 10 s in
    EXPECT_EQ(deliver(), 1u); // repeat at once
    run(55000, 1000);         // minute M+1, 5 s in
    EXPECT_EQ(deliver(), 1u); // still remembered
    run(50000, 1000);         // minute M+1, 55 s in
    EXPECT_EQ(deliver(), 1u); // first copy 105 s ago
    run(10000, 1000);         // minute M+2
    EXPECT_EQ(deliver(), 2u); // forgotten
    EXPECT_EQ(b->receivedBlockCount(), 1u);
}

TEST_F(ReUdpSocket, FilterForgetsEverythingAfterTwoMinutesWithoutTicks)
{
    RawPeer peer;
    auto b = open();
    const Bytes d = datagram(78, 0, 1, 1, 1, pattern(5));
    peer.sendTo(d, portOf(*b));
    ASSERT_TRUE(pumpUntil([&] { return b->packages.size() == 1; }));
    // The wall clock jumps by two minutes and a half while no tick runs: the
    // minute now has the parity of the one the entry was made in.
    clock.setUtc(vzplat::utcMilliseconds() + 150000);
    peer.sendTo(d, portOf(*b));
    EXPECT_TRUE(pumpUntil([&] { return b->packages.size() == 2; }));
}

// Thousands of blocks in one minute, with ids alike in their low bits, from
// two ports: each is delivered once, a repeat of any is not, the same id from
// the other port or with another index is another block; two quiet minutes
// later all are forgotten and the filter holds the memory of a quiet minute.
TEST_F(ReUdpSocket, FilterKeepsThousandsOfBlocksApartAndGivesTheirMemoryBackWhenQuiet)
{
    RawPeer peers[2];
    auto b = open();
    b->popOnPackage = false;
    int delivered = 0;
    b->onPackageHook = [&] {
        Received r;
        while (b->popPackage(r.data, r.host, r.port)) {
            ++delivered;
        }
    };
    auto feed = [&](uint64_t id, uint16_t index, uint16_t count, RawPeer& from) {
        const Bytes d = datagram(id, index, 1, 1, count, pattern(index + 1 < count ? 1024 : 9));
        b->receiveProxyDatagram(d.data(), int(d.size()), "127.0.0.1", from.port());
    };
    constexpr int kIds = 3000;
    for (int round = 0; round < 2; ++round) {
        for (uint64_t i = 1; i <= kIds; ++i) {
            feed(i << 20, 0, 1, peers[0]);
            feed(i << 20, 0, 1, peers[1]);
        }
        EXPECT_EQ(delivered, 2 * kIds) << "round " << round;
    }
    // Two blocks of one package: the second index is not a repeat of the first.
    feed(uint64_t(1) << 40, 0, 2, peers[0]);
    feed(uint64_t(1) << 40, 1, 2, peers[0]);
    feed(uint64_t(1) << 40, 1, 2, peers[0]);
    EXPECT_EQ(delivered, 2 * kIds + 1);
    EXPECT_EQ(b->receivedBlockCount(), size_t(2 * kIds + 2));
    const size_t busy = b->receivedBlockMemory();
    EXPECT_GE(busy, size_t(2 * kIds + 2) * 16);

    run(2 * kMinute, 1000);
    feed(uint64_t(1) << 20, 0, 1, peers[0]);
    EXPECT_EQ(delivered, 2 * kIds + 2) << "forgotten after two minutes";
    run(2 * kMinute, 1000);
    EXPECT_LT(b->receivedBlockMemory(), busy / 16);
}

// Datagrams queued before any event runs: each is delivered and acknowledged
// in the order it came, a damaged one among them holds up none of the rest,
// and a handler that closes the socket ends the reading there.
TEST_F(ReUdpSocket, ABurstIsTakenInOrderPastADamagedDatagramUntilAHandlerClosesTheSocket)
{
    RawPeer peer;
    auto b = open();
    for (uint64_t id = 1; id <= 100; ++id) {
        peer.sendTo(datagram(id, 0, 1, 1, 1, pattern(3, uint8_t(id))), portOf(*b));
        if (id == 50) {
            peer.sendTo(Bytes(10, 0xEE), portOf(*b));
        }
    }
    ASSERT_TRUE(pumpUntil([&] { return b->packages.size() == 100; }));
    for (size_t i = 0; i < 100; ++i) {
        EXPECT_EQ(b->packages[i].data, pattern(3, uint8_t(i + 1))) << i;
    }
    const std::vector<Bytes> acks = awaitDatagrams(peer, 100);
    ASSERT_EQ(acks.size(), 100u);
    for (size_t i = 0; i < 100; ++i) {
        EXPECT_EQ(headerOf(acks[i]).id, i + 1) << i;
    }

    auto c = open();
    c->onPackageHook = [&] {
        if (c->packages.size() == 3) {
            c->close();
        }
    };
    for (uint64_t id = 1; id <= 10; ++id) {
        peer.sendTo(datagram(id, 0, 1, 1, 1, pattern(3)), portOf(*c));
    }
    ASSERT_TRUE(pumpUntil([&] { return c->packages.size() >= 3; }));
    settle();
    EXPECT_EQ(c->packages.size(), 3u);
    EXPECT_EQ(awaitDatagrams(peer, 3).size(), 3u);
}

TEST_F(ReUdpSocket, StalledPackageIsDroppedAfter2500msAndItsLateBlocksAreNotAcknowledged)
{
    RawPeer peer;
    auto b = open();
    // Package 5: the second block arrives 2400 ms after the first and completes it.
    peer.sendTo(datagram(5, 0, 1, 1, 2, pattern(1024)), portOf(*b));
    EXPECT_EQ(awaitDatagrams(peer, 1).size(), 1u);
    run(2400);
    peer.sendTo(datagram(5, 1, 1, 1, 2, pattern(3)), portOf(*b));
    ASSERT_TRUE(pumpUntil([&] { return b->packages.size() == 1; }));
    EXPECT_EQ(awaitDatagrams(peer, 1).size(), 1u);

    // Package 6: nothing for more than 2500 ms, so it goes.
    peer.sendTo(datagram(6, 0, 1, 1, 2, pattern(1024)), portOf(*b));
    EXPECT_EQ(awaitDatagrams(peer, 1).size(), 1u);
    EXPECT_EQ(b->incomingCount(), 1u);
    run(2600);
    EXPECT_EQ(b->incomingCount(), 0u);
    // The missing block and a repeat of the first arrive late: neither is
    // acknowledged, so the sender cannot take the package for delivered.
    peer.sendTo(datagram(6, 1, 1, 1, 2, pattern(3)), portOf(*b));
    peer.sendTo(datagram(6, 0, 1, 1, 2, pattern(1024)), portOf(*b));
    settle();
    EXPECT_TRUE(peer.take().empty());
    EXPECT_EQ(b->incomingCount(), 0u);
    EXPECT_EQ(b->packages.size(), 1u);
}

// A sender whose schedule outlasts the receiver's patience (more resends than
// the default) loses the second block until after the receiver gave the
// package up: it must end in onSendFailed, not onSent.
TEST_F(ReUdpSocket, PackageDroppedByTheReceiverEndsAsFailedAtTheSender)
{
    class HoldingSocket : public RecordingSocket
    {
    public:
        int64_t releaseAt = 0;
        vzplat::ManualTimerClock* clock = nullptr;

    protected:
        int transmitDatagram(const uint8_t* bytes, int length, const sockaddr_in* address,
                             int addressLength) override
        {
            if (bytes[12] == 1 && getBE16(bytes + 10) == 1 && clock->now() < releaseAt) {
                return length; // lost on the way
            }
            return RecordingSocket::transmitDatagram(bytes, length, address, addressLength);
        }
    };
    HoldingSocket a;
    a.clock = &clock;
    a.releaseAt = clock.now() + 3200;
    a.setMaxResendCount(10);
    ASSERT_TRUE(a.create(0, L"127.0.0.1"));
    auto b = open();
    const sockaddr_in toB = to(*b);
    a.sendData(pattern(1500), &toB, sizeof toB);
    ASSERT_TRUE(pumpUntil([&] { return b->incomingCount() == 1; }));
    run(8000);
    EXPECT_TRUE(b->packages.empty());
    EXPECT_TRUE(a.sent.empty());
    EXPECT_EQ(a.failed.size(), 1u);
}

TEST_F(ReUdpSocket, DatagramsNoSenderProducesAreNeitherAcknowledgedNorKept)
{
    RawPeer peer;
    auto b = open();
    const uint16_t port = portOf(*b);
    peer.sendTo(datagram(40, 0, 1, 1, 3, pattern(1024)), port); // a good start of package 40
    ASSERT_EQ(awaitDatagrams(peer, 1).size(), 1u);

    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"count 0", datagram(41, 0, 1, 1, 0, pattern(5))},
        {"index equal to count", datagram(42, 2, 1, 1, 2, pattern(5))},
        {"negative index", datagram(43, 0x8000, 1, 1, 2, pattern(5))},
        {"negative count", datagram(44, 0, 1, 1, 0x8001, pattern(1024))},
        {"short block before the last", datagram(45, 0, 1, 1, 2, pattern(1000))},
        {"count differs from the package's", datagram(40, 1, 1, 1, 2, pattern(7))},
        {"length field past the bytes", datagram(46, 0, 1, 1, 1, pattern(5), 6)},
        {"payload above 1024", datagram(47, 0, 1, 1, 1, pattern(1025))},
        {"runt", Bytes(20, 'V')},
    };
    for (const Case& c : cases) {
        peer.sendTo(c.bytes, port);
        settle(5);
        EXPECT_TRUE(peer.take().empty()) << c.what;
    }
    EXPECT_TRUE(b->packages.empty());
    EXPECT_EQ(b->incomingCount(), 1u);

    // Package 40 still completes with consistent blocks.
    peer.sendTo(datagram(40, 1, 1, 1, 3, pattern(1024)), port);
    peer.sendTo(datagram(40, 2, 1, 1, 3, pattern(9)), port);
    ASSERT_TRUE(pumpUntil([&] { return b->packages.size() == 1; }));
    EXPECT_EQ(b->packages[0].data.size(), 2057u);
    EXPECT_EQ(awaitDatagrams(peer, 2).size(), 2u);

    // A block without the request is kept but not acknowledged; an unknown
    // kind asking for one is acknowledged and otherwise ignored.
    peer.sendTo(datagram(50, 0, 1, 0, 1, pattern(4)), port);
    peer.sendTo(datagram(51, 0, 9, 1, 1, pattern(4)), port);
    ASSERT_TRUE(pumpUntil([&] { return b->packages.size() == 2; }));
    const std::vector<Bytes> acks = awaitDatagrams(peer, 1);
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(headerOf(acks[0]).id, 51u);
}

TEST_F(ReUdpSocket, PopPackageWithoutPackageOrWithSmallBuffer)
{
    RawPeer peer;
    auto b = open();
    b->popOnPackage = false;
    std::string host = "untouched";
    uint16_t port = 9;
    uint8_t small[1500];
    EXPECT_EQ(b->nextPackageLength(), -1);
    EXPECT_EQ(b->popPackage(small, sizeof small, host, port), 0);
    EXPECT_EQ(host, "untouched");

    peer.sendTo(datagram(1, 0, 1, 0, 2, pattern(1024)), portOf(*b));
    peer.sendTo(datagram(1, 1, 1, 0, 2, pattern(1000)), portOf(*b));
    ASSERT_TRUE(pumpUntil([&] { return b->completedCount() == 1; }));
    EXPECT_EQ(b->nextPackageLength(), 2024);
    EXPECT_EQ(b->popPackage(small, sizeof small, host, port), 1024);
    EXPECT_EQ(host, "127.0.0.1");
    EXPECT_EQ(port, peer.port());
    EXPECT_EQ(b->completedCount(), 0u);
    EXPECT_EQ(b->nextPackageLength(), -1);
}

TEST_F(ReUdpSocket, WouldBlockQueueKeepsDatagramsUntilTheNextWriteEvent)
{
    auto a = open();
    auto b = open();
    const sockaddr_in toB = to(*b);
    a->wouldBlock = true;
    a->sendData(pattern(3000), &toB, sizeof toB);
    EXPECT_EQ(a->wouldBlockCount(), 3u);

    a->onSend(0); // still full: nothing is lost
    EXPECT_EQ(a->wouldBlockCount(), 3u);
    a->wouldBlock = false;
    a->onSend(vzplat::WSAENOBUFS); // an error event flushes nothing
    EXPECT_EQ(a->wouldBlockCount(), 3u);

    vzplat::postMessage(a->window(), WM_VZKFASYNCSOCKET, 0, vzplat::makeSelectReply(vzplat::FD_WRITE, 0));
    ASSERT_TRUE(pumpUntil([&] { return a->sent.size() == 1; }));
    EXPECT_EQ(a->wouldBlockCount(), 0u);
    ASSERT_EQ(b->packages.size(), 1u);
    EXPECT_EQ(b->packages[0].data, pattern(3000));
    ASSERT_EQ(a->transmitted.size(), 3u);
    for (uint16_t i = 0; i < 3; ++i) {
        EXPECT_EQ(headerOf(a->transmitted[i]).index, i); // oldest first
    }
}

TEST_F(ReUdpSocket, HandlerMaySendFromInsideEveryEvent)
{
    auto a = open();
    auto b = open();
    const sockaddr_in toA = to(*a);
    const sockaddr_in toB = to(*b);
    // b answers every package; a sends a follow-up from onSent.
    b->onPackageHook = [&] {
        Bytes reply = b->packages.back().data;
        reply.push_back('!');
        b->sendData(std::move(reply), &toA, sizeof toA);
    };
    a->onSentHook = [&](const Bytes& data) {
        if (data.size() < 3) {
            a->sendData(Bytes(data.size() + 1, 'x'), &toB, sizeof toB);
        }
    };
    a->sendData(Bytes(1, 'x'), &toB, sizeof toB);
    ASSERT_TRUE(pumpWithTicks([&] { return a->sent.size() == 3 && b->sent.size() == 3; }));
    EXPECT_EQ(a->packages.size(), 3u);
    EXPECT_EQ(a->packages[2].data, Bytes({'x', 'x', 'x', '!'}));
}

TEST_F(ReUdpSocket, HandlerThatClosesTheSocketEndsTheTickAndTheRestFailOnceAfterRecreation)
{
    RawPeer peer;
    auto a = open();
    const sockaddr_in dest = peer.address();
    for (int i = 0; i < 3; ++i) {
        a->sendData(Bytes(10, uint8_t(i)), &dest, sizeof dest);
    }
    a->onSendFailedHook = [&](const Bytes&) {
        if (a->failed.size() == 1) {
            a->close();
        }
    };
    run(2500);
    ASSERT_EQ(a->failed.size(), 1u);
    EXPECT_EQ(a->outgoingCount(), 2u);
    run(3000); // closed: no timer, no events
    EXPECT_EQ(a->failed.size(), 1u);

    ASSERT_TRUE(a->create(0, L"127.0.0.1"));
    run(200);
    ASSERT_EQ(a->failed.size(), 3u);
    EXPECT_EQ(a->failed[1], Bytes(10, 1));
    EXPECT_EQ(a->failed[2], Bytes(10, 2));
    run(3000);
    EXPECT_EQ(a->failed.size(), 3u);
    EXPECT_TRUE(a->sent.empty());
}

TEST_F(ReUdpSocket, HandlerThatRecreatesTheSocketInsideTheTickKeepsEveryPackageCountedOnce)
{
    RawPeer peer;
    auto a = open();
    const sockaddr_in dest = peer.address();
    for (int i = 0; i < 4; ++i) {
        a->sendData(Bytes(10, uint8_t(i)), &dest, sizeof dest);
    }
    a->onSendFailedHook = [&](const Bytes&) {
        a->close();
        ASSERT_TRUE(a->create(0, L"127.0.0.1"));
    };
    run(3000);
    ASSERT_EQ(a->failed.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(a->failed[size_t(i)], Bytes(10, uint8_t(i)));
    }
    EXPECT_EQ(a->outgoingCount(), 0u);
}

TEST_F(ReUdpSocket, HandlerThatDeletesTheSocketInsideAnyEventIsSafe)
{
    RawPeer peer;
    // onSendFailed: two more packages are pending when the socket goes.
    {
        auto a = open();
        int calls = 0;
        const sockaddr_in dest = peer.address();
        for (int i = 0; i < 3; ++i) {
            a->sendData(pattern(2000), &dest, sizeof dest);
        }
        a->onSendFailedHook = [&](const Bytes&) {
            ++calls;
            a.reset();
        };
        run(3000);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(a, nullptr);
    }
    // onPackage, with another datagram waiting behind.
    auto a = open();
    {
        auto b = open();
        const sockaddr_in toB = to(*b);
        int packages = 0;
        b->onPackageHook = [&] {
            ++packages;
            b.reset();
        };
        a->sendData(pattern(10), &toB, sizeof toB);
        a->sendData(pattern(10), &toB, sizeof toB);
        ASSERT_TRUE(pumpUntil([&] { return !b && a->sent.size() == 1; }));
        run(3000);
        EXPECT_EQ(packages, 1);
        EXPECT_EQ(a->sent.size(), 1u); // acknowledged before it was delivered
        EXPECT_EQ(a->failed.size(), 1u);
    }
    // onSent, with packages of both directions in flight.
    auto c = open();
    const sockaddr_in toA = to(*a);
    const sockaddr_in toC = to(*c);
    a->onSentHook = [&](const Bytes&) { a.reset(); };
    a->sendData(pattern(10), &toC, sizeof toC);
    a->sendData(pattern(10), &toC, sizeof toC);
    c->sendData(pattern(10), &toA, sizeof toA);
    ASSERT_TRUE(pumpUntil([&] { return !a; }));
    EXPECT_TRUE(pumpUntil([&] { return c->packages.size() == 2; }));
}

TEST_F(ReUdpSocket, NestedEventLoopInsideOnPackageReceivesFurtherPackages)
{
    auto a = open();
    auto b = open();
    const sockaddr_in toB = to(*b);
    int depth = 0;
    int deepest = 0;
    b->onPackageHook = [&] {
        ++depth;
        deepest = std::max(deepest, depth);
        if (b->packages.size() == 1) {
            pumpUntil([&] { return b->packages.size() == 3; }, 2000);
        }
        --depth;
    };
    for (int i = 0; i < 3; ++i) {
        a->sendData(pattern(1500, uint8_t(i)), &toB, sizeof toB);
    }
    ASSERT_TRUE(pumpUntil([&] { return b->packages.size() == 3 && a->sent.size() == 3; }));
    EXPECT_EQ(deepest, 2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(b->packages[size_t(i)].data, pattern(1500, uint8_t(i)));
    }
}

TEST_F(ReUdpSocket, ProxyDatagramIsProcessedAsIfReadFromThatSender)
{
    RawPeer peer;
    auto b = open();
    const Bytes d = datagram(3, 0, 1, 1, 1, pattern(7));
    b->receiveProxyDatagram(d.data(), int(d.size()), "127.0.0.1", peer.port());
    ASSERT_EQ(b->packages.size(), 1u);
    EXPECT_EQ(b->packages[0].port, peer.port());
    ASSERT_EQ(awaitDatagrams(peer, 1).size(), 1u); // the acknowledgement went to that sender
    b->receiveProxyDatagram(d.data(), int(d.size()) - 1, "127.0.0.1", peer.port());
    b->receiveProxyDatagram(d.data(), int(d.size()), nullptr, peer.port());
    settle();
    EXPECT_EQ(b->packages.size(), 1u);
    EXPECT_TRUE(peer.take().empty());
}

TEST_F(ReUdpSocket, PeerFilterDropsDatagramsBeforeAcknowledgement)
{
    class OnlyPeer : public RecordingSocket
    {
    public:
        uint16_t allowed = 0;

    protected:
        bool acceptsPeer(const sockaddr_in& from) override { return ntohs(from.sin_port) == allowed; }
    };
    RawPeer friendPeer;
    RawPeer stranger;
    OnlyPeer b;
    b.allowed = friendPeer.port();
    ASSERT_TRUE(b.create(0, L"127.0.0.1"));
    stranger.sendTo(datagram(1, 0, 1, 1, 1, pattern(3)), portOf(b));
    friendPeer.sendTo(datagram(1, 0, 1, 1, 1, pattern(3)), portOf(b));
    ASSERT_TRUE(pumpUntil([&] { return b.packages.size() == 1; }));
    EXPECT_EQ(b.packages[0].port, friendPeer.port());
    EXPECT_EQ(awaitDatagrams(friendPeer, 1).size(), 1u);
    EXPECT_TRUE(stranger.take().empty());
}

TEST_F(ReUdpSocket, FailedRecreationKeepsTheTimerSoPendingPackagesStillEnd)
{
    RawPeer peer;
    auto a = open();
    const sockaddr_in dest = peer.address();
    a->sendData(pattern(10), &dest, sizeof dest);
    const std::wstring tooLong(200, L'h'); // host texts are limited to 127 bytes
    EXPECT_FALSE(a->create(0, tooLong.c_str()));
    run(2500);
    EXPECT_EQ(a->failed.size(), 1u);
}
