// The session in relay mode: its datagrams travel through the Python relay to
// the message server and back; it signs in once the relay has greeted it, and
// a relay it cannot reach is sign-in code 14.

#include "relay_test_util.h"
#include "session_fixture.h"

#include "VZUdpProxyClient.h"

#include <gtest/gtest.h>

using namespace sessiontest;
using vztest::pumpUntil;

namespace {

class ProxySession : public SessionTest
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

    // A clerk whose session goes through the relay; waits for the sign-in.
    std::unique_ptr<Clerk> proxied(int id)
    {
        auto c = clerk(id);
        c->session.setProxyHost("127.0.0.1");
        c->session.setProxyPort(relay->port);
        c->session.startProxy();
        EXPECT_TRUE(pumpUntil([&] { return !c->events.signIns.empty(); }));
        return c;
    }

    static relaytest::CRelayProcess* relay; // owned by the suite
};

relaytest::CRelayProcess* ProxySession::relay = nullptr;

} // namespace

TEST_F(ProxySession, SignsInThroughTheRelayAndExchangesMessages)
{
    auto a = proxied(41);
    ASSERT_EQ(a->events.signIns.size(), 1u);
    EXPECT_EQ(a->events.signIns[0].first, 0);
    EXPECT_NE(a->events.signIns[0].second, 0);
    EXPECT_TRUE(a->session.isRelayMode());

    // The server saw the sign-in from the relay's socket, not the session's own.
    const QJsonArray signIns = server->received(1);
    ASSERT_EQ(signIns.size(), 1);
    EXPECT_NE(signIns[0].toObject().value("peer").toArray().at(1).toInt(), localPort(a->session));

    const std::string text = "经由中继的消息";
    ASSERT_TRUE(a->say(kVisitor, text));
    ASSERT_TRUE(pumpUntil([&] { return !a->events.results.empty(); }));
    EXPECT_EQ(a->events.results[0].code, 0);
    const QJsonArray inbox = server->inbox(7001);
    ASSERT_EQ(inbox.size(), 1);
    EXPECT_EQ(inbox[0].toObject().value("command").toObject().value("text").toString().toStdString(), text);

    server->call("visitor_send", {{"visitor", 7001},
                                  {"to", key(0, 41)},
                                  {"tag", "SDTXTMSG"},
                                  {"fields", QJsonObject{{"text", "回复"}}}});
    ASSERT_TRUE(pumpUntil([&] { return !a->events.messages.empty(); }));
    EXPECT_EQ(a->events.messages[0].sender, kVisitor);
    EXPECT_EQ(chatText(a->events.messages[0].plain), "回复");
    // The acknowledgement travels through the relay as well: let it land
    // before the next test resets the server.
    EXPECT_TRUE(pumpUntil([&] {
        for (const QJsonValue entry : server->call("relays").value("relays").toObject())
            if (entry.toObject().value("acked").toInt() < 1)
                return false;
        return true;
    }));
}

TEST_F(ProxySession, ASecondStartKeepsTheOneRelayClient)
{
    auto a = proxied(42);
    CVZMessageDispatchProxyClient* first = a->session.relayClient();
    ASSERT_NE(first, nullptr);
    a->session.startProxy();
    EXPECT_EQ(a->session.relayClient(), first);
    vztest::pumpFor(30);
    EXPECT_EQ(a->events.signIns.size(), 1u);
}

TEST_F(ProxySession, AnUnreachableRelayIsSignInCode14)
{
    uint16_t freePort = 0;
    {
        relaytest::CFakeRelay closed; // bound, then released
        freePort = closed.port;
    }
    auto a = clerk(43);
    a->session.setProxyHost("127.0.0.1");
    a->session.setProxyPort(freePort);
    a->session.startProxy();
    ASSERT_TRUE(pumpUntil([&] { return !a->events.signIns.empty(); }));
    EXPECT_EQ(a->events.signIns[0].first, 14);
    EXPECT_EQ(server->received(1).size(), 0);
}

TEST_F(ProxySession, WithoutRelayModeThereIsNoRelayConnection)
{
    auto a = clerk(44);
    EXPECT_FALSE(a->session.isRelayMode());
    EXPECT_EQ(a->session.relayClient(), nullptr);
    ASSERT_EQ(a->signIn(), 0);
    const QJsonArray signIns = server->received(1);
    ASSERT_EQ(signIns.size(), 1);
    EXPECT_EQ(signIns[0].toObject().value("peer").toArray().at(1).toInt(), localPort(a->session));
}
