// Blocks and packages of the reliable-UDP layer: the datagram layout, what a
// received datagram must satisfy, splitting, acknowledgement bookkeeping, the
// resend due time on the hour clock and reassembly.
#include "reudp_test_util.h"

#include "VZNetHelpers.h"

using namespace reudptest;

namespace {

std::unique_ptr<CVZUdpBlock> dataBlock(uint16_t index, uint16_t count, size_t length)
{
    auto block = std::make_unique<CVZUdpBlock>();
    EXPECT_GE(block->parse(datagram(9, index, 1, 1, count, pattern(length, uint8_t(index))).data(),
                           int(32 + length)),
              0);
    return block;
}

} // namespace

TEST(ReUdpBlock, HeaderLayoutIsBigEndianWithMagicAndZeroReserve)
{
    const Bytes payload = {1, 2, 3};
    CVZUdpBlock block(0x0102030405060708ULL, 0x0A0B, CVZUdpBlock::KindData, payload.data(), 3, 0x0C0D, true);
    const Bytes d = block.serialize();
    const Bytes expected = {'V', 'Z', 1, 2, 3, 4, 5, 6, 7, 8, 0x0A, 0x0B, 1, 1, 0x0C, 0x0D, 0, 3,
                            0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 0,    0,    0, 0, 1,    2,    3};
    EXPECT_EQ(d, expected);
    EXPECT_EQ(block.datagramSize(), 35);

    CVZUdpBlock back;
    ASSERT_EQ(back.parse(d.data(), int(d.size())), 35);
    EXPECT_EQ(back.packageId(), 0x0102030405060708ULL);
    EXPECT_EQ(back.index(), 0x0A0B);
    EXPECT_EQ(back.kind(), CVZUdpBlock::KindData);
    EXPECT_TRUE(back.needAck());
    EXPECT_EQ(back.blockCount(), 0x0C0D);
    EXPECT_EQ(back.state(), CVZUdpBlock::StateIntact);
    EXPECT_EQ(Bytes(back.payload(), back.payload() + back.payloadLength()), payload);
}

TEST(ReUdpBlock, ReceivedDatagramMustHoldExactlyTheAnnouncedPayload)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
        bool intact;
    };
    Bytes foreignMagic = datagram(1, 0, 1, 1, 1, pattern(8));
    foreignMagic[0] = 'X';
    foreignMagic[1] = 'Y';
    Bytes tooLong = datagram(1, 0, 1, 1, 2, pattern(1025));
    const Case cases[] = {
        {"31 bytes", Bytes(31, 0), false},
        {"40 bytes announcing 0", datagram(1, 0, 1, 1, 1, pattern(8), 0), false},
        {"32 bytes announcing 8", datagram(1, 0, 1, 1, 1, {}, 8), false},
        {"payload above 1024", tooLong, false},
        {"length field 0xFFFF", datagram(1, 0, 1, 1, 1, pattern(1024), 0xFFFF), false},
        {"bare header", datagram(1, 0, 2, 0, 1, {}), true},
        {"full block", datagram(1, 0, 1, 1, 1, pattern(1024)), true},
        {"magic not checked", foreignMagic, true},
    };
    for (const Case& c : cases) {
        CVZUdpBlock block;
        const int result = block.parse(c.bytes.data(), int(c.bytes.size()));
        EXPECT_EQ(result >= 0, c.intact) << c.what;
        EXPECT_EQ(block.state(), c.intact ? CVZUdpBlock::StateIntact : CVZUdpBlock::StateDamaged) << c.what;
        EXPECT_LE(block.payloadLength(), CVZUdpBlock::kMaxPayload) << c.what;
    }
    CVZUdpBlock block;
    EXPECT_EQ(block.parse(nullptr, 40), -1);
}

TEST(ReUdpPackage, SplitsIntoBlocksOf1024)
{
    struct Case
    {
        size_t length;
        int count;
        int lastLength;
    };
    for (const Case& c : {Case{1, 1, 1}, Case{1024, 1, 1024}, Case{1025, 2, 1}, Case{5000, 5, 904}}) {
        const Bytes data = pattern(c.length);
        CVZUdpPackage package(3, "127.0.0.1", 80, data, true);
        ASSERT_EQ(package.blockCount(), c.count) << c.length;
        ASSERT_EQ(package.blocks().size(), size_t(c.count));
        for (int i = 0; i < c.count; ++i) {
            const CVZUdpBlock& b = *package.blocks().at(int16_t(i));
            EXPECT_EQ(b.index(), i);
            EXPECT_EQ(b.blockCount(), c.count);
            EXPECT_EQ(b.kind(), CVZUdpBlock::KindData);
            EXPECT_TRUE(b.needAck());
            EXPECT_EQ(b.sendCount(), -1);
            EXPECT_EQ(b.payloadLength(), i + 1 < c.count ? 1024 : c.lastLength);
            EXPECT_EQ(0, std::memcmp(b.payload(), data.data() + i * 1024, size_t(b.payloadLength())));
        }
        EXPECT_EQ(package.data(), data);
        EXPECT_FALSE(package.isRefused());
    }
    CVZUdpPackage empty(4, "127.0.0.1", 80, Bytes(), true);
    EXPECT_EQ(empty.blockCount(), 0);
    EXPECT_TRUE(empty.blocks().empty());
}

TEST(ReUdpPackage, LongestStringFillsTheSignedCountAndOneByteMoreIsRefused)
{
    CVZUdpPackage largest(1, "127.0.0.1", 80, Bytes(size_t(CVZUdpPackage::kMaxLength), 0x5A), false);
    EXPECT_EQ(largest.blockCount(), 32767);
    EXPECT_FALSE(largest.isRefused());
    EXPECT_EQ(largest.blocks().rbegin()->second->payloadLength(), 1024);

    Bytes tooLong(size_t(CVZUdpPackage::kMaxLength) + 1, 0x5A);
    const uint8_t* pointer = tooLong.data();
    CVZUdpPackage refused(2, "127.0.0.1", 80, std::move(tooLong), true);
    EXPECT_TRUE(refused.isRefused());
    EXPECT_EQ(refused.blockCount(), 0);
    EXPECT_TRUE(refused.blocks().empty());
    EXPECT_EQ(refused.takeData().data(), pointer); // handed back untouched
}

TEST(ReUdpPackage, AcknowledgementsMarkOnlyBlocksThePackageHolds)
{
    CVZUdpPackage package(7, "127.0.0.1", 80, pattern(2048), true);
    auto ack = [](uint64_t id, uint16_t index, uint8_t kind) {
        CVZUdpBlock b;
        const Bytes d = datagram(id, index, kind, 0, 2, {});
        b.parse(d.data(), int(d.size()));
        return b;
    };
    EXPECT_FALSE(package.markAcked(ack(7, 2, 2)));      // index not held
    EXPECT_FALSE(package.markAcked(ack(7, 0xFFFF, 2))); // negative index
    EXPECT_FALSE(package.markAcked(ack(7, 0, 1)));      // not an acknowledgement
    EXPECT_FALSE(package.markAcked(ack(8, 0, 2)));      // another package
    EXPECT_FALSE(package.allAcked());
    EXPECT_TRUE(package.markAcked(ack(7, 0, 2)));
    EXPECT_FALSE(package.allAcked());
    EXPECT_TRUE(package.markAcked(ack(7, 1, 2)));
    EXPECT_TRUE(package.allAcked());
}

TEST(ReUdpPackage, BlockIsDueForResendOnlyAfterMoreThan400msAlsoAcrossTheHour)
{
    // 10:59:59.800 UTC on some day: the hour turns over 200 ms after the send.
    const int64_t hour = int64_t(500000) * 3600000;
    vzplat::ManualTimerClock clock(hour - 200);
    CVZUdpPackage package(1, "127.0.0.1", 80, pattern(3000), true);
    for (const auto& b : package.blocks()) {
        b.second->markSent();
    }
    EXPECT_EQ(package.nextUnsentBlock(), nullptr);
    std::vector<CVZUdpBlock*> due;
    clock.advance(400);
    EXPECT_EQ(millisecondsOfHour(), 200);
    package.collectResendBlocks(400, due);
    EXPECT_TRUE(due.empty());
    clock.advance(1);
    package.collectResendBlocks(400, due);
    ASSERT_EQ(due.size(), 3u);
    EXPECT_EQ(due[0]->index(), 0);
    EXPECT_EQ(due[2]->index(), 2);
}

TEST(ReUdpPackage, ReassemblesAndCopiesOnlyBlocksThatFitWhole)
{
    CVZUdpPackage package;
    package.setBlockCount(3);
    EXPECT_FALSE(package.isComplete());
    EXPECT_TRUE(package.addBlock(dataBlock(2, 3, 100)));
    EXPECT_FALSE(package.addBlock(dataBlock(3, 3, 100))); // outside the package
    EXPECT_TRUE(package.addBlock(dataBlock(0, 3, 1024)));
    EXPECT_FALSE(package.isComplete());
    EXPECT_TRUE(package.addBlock(dataBlock(1, 3, 1024)));
    ASSERT_TRUE(package.isComplete());
    package.computeLength();
    ASSERT_EQ(package.length(), 2148);

    Bytes exact(2148, 0);
    EXPECT_EQ(package.assemble(exact.data(), int(exact.size())), 2148);
    EXPECT_EQ(Bytes(exact.begin() + 1024, exact.begin() + 2048), pattern(1024, 1));
    EXPECT_EQ(Bytes(exact.begin() + 2048, exact.end()), pattern(100, 2));

    Bytes shorter(2147, 0xEE);
    EXPECT_EQ(package.assemble(shorter.data(), int(shorter.size())), 2048);
    EXPECT_EQ(shorter[2048], 0xEE); // the last block did not fit and was skipped
    EXPECT_EQ(package.assemble(nullptr, 10), 0);
}
