// The address a receiver announces for the LAN path ("TRANSFER"): that of the
// interface reaching the message server (else the tunnel server or the
// relay), never the host name's, which on many systems is a loopback address
// (127.0.1.1) that would make a sender on another host connect to itself.

#include "p2p_fixture.h"

#include "VZMessageDispatchClient.h"
#include "VZNetHelpers.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <unistd.h>

using namespace p2ptest;

namespace {

bool isLoopbackText(const std::string& dotted)
{
    in_addr address{};
    return inet_pton(AF_INET, dotted.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

sockaddr_in addressOf(const std::string& dotted)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, dotted.c_str(), &address.sin_addr);
    return address;
}

// The machine's own addresses that are not loopback addresses, as text.
std::vector<std::string> ownAddresses()
{
    std::vector<uint32_t> list;
    getLocalIpList(list);
    std::vector<std::string> out;
    for (const uint32_t value : list) {
        in_addr address{};
        address.s_addr = value;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &address, text, sizeof text);
        if (value != 0 && !isLoopbackText(text)) {
            out.push_back(text);
        }
    }
    return out;
}

bool isOwn(const std::string& dotted)
{
    const std::vector<std::string> own = ownAddresses();
    return std::find(own.begin(), own.end(), dotted) != own.end();
}

class P2pLanAddress : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        CVZFileReceiver::setNextLanPort(static_cast<uint16_t>(20000 + (getpid() + 23000) % 30000));
    }
    void SetUp() override
    {
        if (ownAddresses().empty()) {
            GTEST_SKIP() << "this machine has only loopback addresses";
        }
        own = ownAddresses().front();
    }
    void TearDown() override { CVZTunClient::setTunnelServer("", 0); }

    std::string own;
};

TEST_F(P2pLanAddress, AnnouncedAddressIsTheOneThatReachesTheReference)
{
    struct Case
    {
        const char* what;
        std::vector<sockaddr_in> references;
        std::string expected; // "" : any own address that is not a loopback address
    } cases[] = {
        {"no reference", {}, ""},
        {"a reference on this host's loopback", {addressOf("127.0.0.1")}, ""},
        {"no route to the reference", {addressOf("0.0.0.0")}, ""},
        {"this host's own address", {addressOf(own)}, own},
        {"the first reference with a route decides", {addressOf("0.0.0.0"), addressOf(own)}, own},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string announced = reachableLocalAddress(c.references);
        EXPECT_FALSE(isLoopbackText(announced)) << announced;
        EXPECT_TRUE(isOwn(announced)) << announced;
        if (!c.expected.empty()) {
            EXPECT_EQ(announced, c.expected);
        }
    }
    in_addr source{};
    EXPECT_TRUE(routeSourceAddress(addressOf(own), &source));
    EXPECT_FALSE(routeSourceAddress(addressOf("0.0.0.0"), &source));
}

// A receiver left to find its address announces the interface towards the
// service, and a sender reaches it there: the file goes over the LAN path.
TEST_F(P2pLanAddress, ReceiverAnnouncesWhereTheSenderCanConnect)
{
    struct Case
    {
        const char* what;
        std::string relayHost;
        std::string tunnelHost;
        bool ownAddress; // the own address must be announced (else any but loopback)
    } cases[] = {
        {"relay on this host's own address", own, "", true},
        {"tunnel server on this host's own address", "", own, true},
        {"relay on loopback", "127.0.0.1", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVZTunClient::setTunnelServer(c.tunnelHost, c.tunnelHost.empty() ? 0 : 9);
        Transfer<> t;
        std::string announced;
        t.hub.resultFor = [&](const std::string& tag, const std::vector<uint8_t>& bytes) {
            if (tag == CVZCMDLanTransfer::kTag) {
                announced = CVZCMDLanTransfer(bytes.data(), static_cast<int>(bytes.size())).host();
            }
            return 0;
        };
        ASSERT_TRUE(t.offer("lan.bin", 100 * 1024));
        t.receiver = std::make_unique<CVZFileReceiver>();
        t.receiver->initFromSendFile(t.catcher.offers.back());
        t.receiver->setSession(&t.visitor);
        t.receiver->setEvents(&t.received);
        t.receiver->setRelayHost(c.relayHost);
        t.receiver->setRelayPort(9);
        ASSERT_TRUE(t.receiver->start(t.target(t.receiver->path())));
        ASSERT_TRUE(vztest::pumpUntil([&] { return t.bothEnded(); }, 60000));
        EXPECT_FALSE(isLoopbackText(announced)) << announced;
        if (c.ownAddress) {
            EXPECT_EQ(announced, own);
        }
        EXPECT_TRUE(t.receiver->isLanConnected());
        EXPECT_EQ(t.received.finished, 1);
        EXPECT_EQ(md5Of(t.source("lan.bin")), md5Of(t.target("lan.bin")));
    }
}

// With a real session, the message server is the reference.
TEST_F(P2pLanAddress, SessionServerIsTheFirstReference)
{
    CVZMessageDispatchClient session;
    ASSERT_TRUE(session.initialize(own, 9));
    CVZFileReceiver receiver;
    receiver.setSession(&session);
    receiver.setRelayHost("127.0.0.1");
    EXPECT_EQ(receiver.localAddress(), own);
}

} // namespace
