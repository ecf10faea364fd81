// Whom the session hears: the server's address on any of its ports (a service
// may answer and push from another socket than the one it listens on), in relay
// mode also the relay's address, and nobody else.
#include "relay_test_util.h"
#include "session_fixture.h"

#include "VZUdpPackage.h"

using namespace sessiontest;
using vztest::pumpFor;
using vztest::pumpUntil;

namespace {

// A datagram carrying one contact notice naming `named`, as one block.
std::vector<uint8_t> contactNoticeDatagram(uint64_t packageId, const VZContactKey& named)
{
    CVZPackage package;
    package.setValid(true);
    package.setType(CVZMessageDispatchClient::kContactNotify);
    package.addParam(named.toPackParam());
    const std::vector<uint8_t> bytes = package.serialize();
    CVZUdpBlock block(packageId, 0, CVZUdpBlock::KindData, bytes.data(), static_cast<int>(bytes.size()), 1,
                      true);
    return block.serialize();
}

class SessionPeers : public SessionTest
{
protected:
    uint16_t secondPort() { return static_cast<uint16_t>(server->call("ping").value("second_port").toInt()); }

    // Waits until the server counts the relayed message acknowledged.
    bool deliveredTo(int clerkId, int64_t messageId)
    {
        const QString relayKey = QString("%1>0:%2").arg(messageId).arg(clerkId);
        return pumpUntil(
            [&] {
                const QJsonObject entry =
                    server->call("relays").value("relays").toObject().value(relayKey).toObject();
                return entry.value("acked").toInt() == 1 && entry.value("failed").toInt() == 0;
            },
            kWaitMs);
    }
};

class SessionPeersThroughRelay : public SessionPeers
{
protected:
    static void SetUpTestSuite()
    {
        SessionTest::SetUpTestSuite();
        relay = new relaytest::CRelayProcess;
        ASSERT_TRUE(relay->start()) << "the relay did not start";
    }
    static void TearDownTestSuite()
    {
        delete relay;
        relay = nullptr;
        SessionTest::TearDownTestSuite();
    }

    static relaytest::CRelayProcess* relay; // owned by the suite
};

relaytest::CRelayProcess* SessionPeersThroughRelay::relay = nullptr;

} // namespace

TEST_F(SessionPeers, AServerThatAnswersAndPushesFromASecondPortIsHeard)
{
    const uint16_t second = secondPort();
    ASSERT_NE(second, 0);
    ASSERT_NE(second, server->port);
    server->call("config", {{"answer_from", "second"}});

    auto a = clerk(61);
    ASSERT_EQ(a->signIn(kWaitMs), 0);
    EXPECT_NE(a->session.getSessionId(), 0);

    server->call("config", {{"pulse", QJsonObject{{"status", 0}, {"number", 4}}}});
    a->session.pulse();
    ASSERT_TRUE(pumpUntil([&] { return !a->events.pulses.empty(); }, kWaitMs));
    EXPECT_EQ(a->events.pulses[0], std::make_pair(0, 4));

    ASSERT_TRUE(a->say(kVisitor, "to the visitor"));
    ASSERT_TRUE(pumpUntil([&] { return !a->events.results.empty(); }, kWaitMs));
    EXPECT_EQ(a->events.results[0].code, 0);

    // A pushed message is delivered, and our acknowledgement reaches the
    // socket it came from: the server counts it delivered, not given up.
    server->call("inject", {{"to", key(0, 61)}, {"message_id", 60000001}});
    ASSERT_TRUE(pumpUntil([&] { return !a->events.messages.empty(); }, kWaitMs));
    EXPECT_EQ(chatText(a->events.messages[0].plain), "hello");
    EXPECT_TRUE(deliveredTo(61, 60000001));
}

TEST_F(SessionPeersThroughRelay, ThroughTheRelayTooAndAcknowledgementsGoBackToTheSecondPort)
{
    server->call("config", {{"answer_from", "second"}});
    auto a = clerk(64);
    a->session.setProxyHost("127.0.0.1");
    a->session.setProxyPort(relay->port);
    a->session.startProxy();
    ASSERT_TRUE(pumpUntil([&] { return !a->events.signIns.empty(); }, kWaitMs));
    ASSERT_EQ(a->events.signIns[0].first, 0);

    ASSERT_TRUE(a->say(kVisitor, "through the relay"));
    ASSERT_TRUE(pumpUntil([&] { return !a->events.results.empty(); }, kWaitMs));
    EXPECT_EQ(a->events.results[0].code, 0);

    server->call("inject", {{"to", key(0, 64)}, {"message_id", 60000002}});
    ASSERT_TRUE(pumpUntil([&] { return !a->events.messages.empty(); }, kWaitMs));
    EXPECT_TRUE(deliveredTo(64, 60000002));
    // Requests still go to the server's own port.
    const QJsonArray messages = server->received(3);
    ASSERT_EQ(messages.size(), 1);
}

TEST_F(SessionPeers, AnotherHostIsNotHeardNorAcknowledged)
{
    auto a = clerk(62);
    ASSERT_EQ(a->signIn(kWaitMs), 0);

    // From the server's program, but on another address of the machine.
    server->call(
        "inject",
        {{"to", key(0, 62)}, {"foreign", true}, {"fields", QJsonObject{{"text", "from elsewhere"}}}});
    server->call("send_package", {{"to", key(0, 62)},
                                  {"type", 12},
                                  {"foreign", true},
                                  {"items", QJsonArray{QJsonObject{{"t", "key"}, {"v", key(1, 1)}}}}});
    // The server's second port is the server: heard.
    server->call("inject",
                 {{"to", key(0, 62)}, {"second", true}, {"fields", QJsonObject{{"text", "genuine"}}}});
    ASSERT_TRUE(pumpUntil([&] { return !a->events.messages.empty(); }, kWaitMs));
    pumpFor(200);
    ASSERT_EQ(a->events.messages.size(), 1u);
    EXPECT_EQ(chatText(a->events.messages[0].plain), "genuine");
    EXPECT_TRUE(a->events.contacts.empty());

    // A socket of the test on 127.0.0.2 gets no acknowledgement either.
    vzplat::SOCKET probe = vzplat::socketRaw(SOCK_DGRAM);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(0x7F000002);
    ASSERT_EQ(::bind(probe, reinterpret_cast<const sockaddr*>(&local), sizeof local), 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(localPort(a->session));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::vector<uint8_t> datagram = contactNoticeDatagram(77, VZContactKey(1, 2));
    ASSERT_EQ(vzplat::sendToRaw(probe, datagram.data(), static_cast<int>(datagram.size()), 0,
                                reinterpret_cast<const sockaddr*>(&to), sizeof to),
              static_cast<int>(datagram.size()));
    pumpFor(200);
    uint8_t answer[64];
    vzplat::setNonBlocking(probe, true);
    EXPECT_LT(vzplat::recvRaw(probe, answer, sizeof answer, 0), 0);
    vzplat::closeSocket(probe);
    EXPECT_TRUE(a->events.contacts.empty());
}

// The same rule without a server: datagrams handed to the socket as if the
// relay had forwarded them from the named host and port.
TEST(SessionPeerRule, TheServerHostOnAnyPortAndInRelayModeTheRelayHost)
{
    ASSERT_EQ(registerAsyncSocketWindowClass(), 0);
    struct Case
    {
        const char* what;
        const char* host;
        unsigned port;
        bool heard;
    };
    const Case direct[] = {
        {"the server's endpoint", "127.0.0.1", 9, true},
        {"the server's host, another port", "127.0.0.1", 40123, true},
        {"another host, the server's port", "127.0.0.2", 9, false},
        {"the relay's host outside relay mode", "127.0.0.3", 9, false},
    };
    const Case relayed[] = {
        {"the relay's host", "127.0.0.3", 5555, true},
        {"the server's host, another port", "127.0.0.1", 1234, true},
        {"another host", "127.0.0.2", 9, false},
    };

    Recorder events;
    CVZMessageDispatchClient session;
    session.setSelf(VZContactKey(0, 63));
    ASSERT_TRUE(session.initialize("127.0.0.1", 9));
    session.addHandler(&events);
    uint64_t packageId = 1000;
    int named = 0;
    auto check = [&](const Case& c) {
        SCOPED_TRACE(c.what);
        const size_t before = events.contacts.size();
        const std::vector<uint8_t> datagram = contactNoticeDatagram(++packageId, VZContactKey(1, ++named));
        session.receiveProxyDatagram(datagram.data(), static_cast<int>(datagram.size()), c.host, c.port);
        EXPECT_EQ(events.contacts.size(), before + (c.heard ? 1 : 0));
    };
    for (const Case& c : direct) {
        check(c);
    }

    // Relay mode towards a relay nobody listens on: the connection fails
    // (sign-in code 14), but the rule is what matters here.
    session.setRelayHost("127.0.0.3");
    session.setRelayPort(1);
    session.startProxy();
    ASSERT_TRUE(session.isRelayMode());
    EXPECT_EQ(session.relayAddress().sin_addr.s_addr, htonl(0x7F000003));
    for (const Case& c : relayed) {
        check(c);
    }
    session.removeHandler(&events);
}
