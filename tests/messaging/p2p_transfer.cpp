// Files of 0 bytes, 1 byte and 10 MB (1 MB under loss) over every path of the peer-to-peer
// engine, between two endpoints of this process, compared by MD5.

#include "p2p_fixture.h"

#include "VZGlobalConfigState.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace p2ptest;

namespace {

constexpr size_t kBig = 10 * 1024 * 1024;
const std::vector<size_t> kSizes = {0, 1, kBig};
constexpr size_t kLossyMax = 1024 * 1024;

class P2pTransfer : public ::testing::TestWithParam<size_t>
{
protected:
    static void SetUpTestSuite()
    {
        CVZFileReceiver::setNextLanPort(static_cast<uint16_t>(20000 + getpid() % 30000));
    }
    void TearDown() override { CVZTunClient::setTunnelServer("", 0); }

    template <class T> void expectSame(T& t, const std::string& name)
    {
        EXPECT_EQ(t.sent.finished, 1);
        EXPECT_EQ(t.received.finished, 1);
        EXPECT_EQ(t.sent.cancelled + t.received.cancelled, 0);
        EXPECT_EQ(t.sender->state(), CVZFileTransmiter::kSent);
        EXPECT_EQ(t.receiver->state(), CVZFileTransmiter::kReceived);
        EXPECT_EQ(md5Of(t.source(name)), md5Of(t.target(name)));
        EXPECT_EQ(t.receiver->doneSize(), GetParam());
    }
};

// Drops datagrams at random, but never the same one more than twice in a row,
// so that every package gets through within its resends.
template <class Base> class Lossy : public Base
{
protected:
    int transmitDatagram(const uint8_t* bytes, int length, const sockaddr_in* address,
                         int addressLength) override
    {
        if (m_run < 2 && m_random() % 100 < 10) {
            ++m_run;
            ++dropped;
            return length; // gone on the way
        }
        m_run = 0;
        return Base::transmitDatagram(bytes, length, address, addressLength);
    }

public:
    int dropped = 0;

private:
    std::mt19937 m_random{7};
    int m_run = 0;
};

TEST_P(P2pTransfer, LanMovesTheFile)
{
    Transfer<> t;
    ASSERT_TRUE(t.offer("lan.bin", GetParam()));
    ASSERT_TRUE(t.accept());
    ASSERT_TRUE(vztest::pumpUntil([&] { return t.bothEnded(); }, kHangMs));
    EXPECT_TRUE(t.receiver->isLanConnected());
    expectSame(t, "lan.bin");
}

TEST_P(P2pTransfer, TunnelMovesTheFile)
{
    ServiceProcess& server = sharedService("tunnel_server");
    ASSERT_NE(server.port, 0);
    vzplat::ManualTimerClock clock;
    CVZTunClient::setTunnelServer("127.0.0.1", server.port);
    Transfer<> t;
    t.hub.droppedTags = {"TRANSFER"}; // no LAN
    ASSERT_TRUE(t.offer("tunnel.bin", GetParam()));
    ASSERT_TRUE(t.accept());
    ASSERT_TRUE(pumpVirtual(
        clock, [&] { return t.bothEnded(); }, kHangMs, kInStepMs, [&] { return inStep(server, t); }));
    EXPECT_EQ(t.sender->getState(), CVZTunClient::kConnected);
    EXPECT_FALSE(t.receiver->isLanConnected());
    expectSame(t, "tunnel.bin");
}

TEST_P(P2pTransfer, RelayMovesTheFile)
{
    ServiceProcess& relay = sharedService("tcp_relay");
    ASSERT_NE(relay.port, 0);
    vzplat::ManualTimerClock clock;
    Transfer<> t;
    t.relayHost = "127.0.0.1";
    t.relayPort = relay.port;
    t.hub.droppedTags = {"TRANSFER"}; // no LAN; no tunnel server either
    ASSERT_TRUE(t.offer("relay.bin", GetParam()));
    ASSERT_TRUE(t.accept());
    // One frame per 250 ms tick: virtual time moves in whole ticks.
    ASSERT_TRUE(pumpVirtual(
        clock, [&] { return t.bothEnded(); }, kHangMs, 5, [&] { return relayCaughtUp(t); }));
    EXPECT_NE(t.sender->receiverRelayId(), 0);
    EXPECT_NE(t.receiver->senderRelayId(), 0);
    expectSame(t, "relay.bin");
}

TEST_P(P2pTransfer, MessageServerCarriesTheFile)
{
    vzplat::ManualTimerClock clock;
    Transfer<> t;
    t.hub.droppedTags = {"TRANSFER", "RECVFILE"}; // only the commands themselves
    // Every seventh chunk fails delivery once and goes again.
    std::set<std::vector<uint8_t>> failedOnce;
    int chunks = 0;
    t.hub.resultFor = [&](const std::string& tag, const std::vector<uint8_t>& bytes) {
        if (tag != "ILEPROXY" || ++chunks % 7 != 0 || !failedOnce.insert(bytes).second) {
            return 0;
        }
        return 3;
    };
    ASSERT_TRUE(t.offer("proxy.bin", GetParam()));
    ASSERT_TRUE(t.accept());
    // Nothing in the client starts this path; the first chunk starts the chain.
    t.sender->setPaused(false);
    t.sender->sendProxyChunk();
    ASSERT_TRUE(pumpVirtual(
        clock, [&] { return t.bothEnded(); }, kHangMs));
    expectSame(t, "proxy.bin");
    if (GetParam() > 7 * 1024) {
        EXPECT_FALSE(failedOnce.empty());
    }
}

// Every loss waits for a resend: files of at most 1 MB.
class P2pTransferUnderLoss : public P2pTransfer
{
};

TEST_P(P2pTransferUnderLoss, TunnelMovesTheFile)
{
    ServiceProcess& server = sharedService("tunnel_server");
    ASSERT_NE(server.port, 0);
    vzplat::ManualTimerClock clock;
    CVZTunClient::setTunnelServer("127.0.0.1", server.port);
    Transfer<Lossy<CVZFileSender>, Lossy<CVZFileReceiver>> t;
    t.hub.droppedTags = {"TRANSFER"};
    ASSERT_TRUE(t.offer("lossy.bin", GetParam()));
    ASSERT_TRUE(t.accept());
    ASSERT_TRUE(pumpVirtual(
        clock, [&] { return t.bothEnded(); }, kHangMs, kInStepMs, [&] { return inStep(server, t); }));
    EXPECT_EQ(t.sender->getState(), CVZTunClient::kConnected);
    expectSame(t, "lossy.bin");
    if (GetParam() >= kLossyMax) {
        EXPECT_GT(t.sender->dropped + t.receiver->dropped, 0);
    }
}

std::string sizeName(const ::testing::TestParamInfo<size_t>& info)
{
    return std::to_string(info.param) + "_bytes";
}

INSTANTIATE_TEST_SUITE_P(Sizes, P2pTransfer, ::testing::ValuesIn(kSizes), sizeName);
INSTANTIATE_TEST_SUITE_P(Sizes, P2pTransferUnderLoss, ::testing::Values(size_t{0}, size_t{1}, kLossyMax),
                         sizeName);

} // namespace
