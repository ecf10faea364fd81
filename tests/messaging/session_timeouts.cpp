// The session's time rules on virtual time (the 30-s tick, the 30-s request
// time-out, the 300-s pulse time-out, the reliable layer's give-up after its
// resends), against the Python message server over loopback.
#include "session_fixture.h"

#include "VZMessageWindow.h"

using namespace sessiontest;
using vztest::pumpFor;
using vztest::pumpUntil;

namespace {

class SessionTimeouts : public VirtualTimeSessionTest
{
protected:
    // Until everything sent was acknowledged by the server.
    void settle(Clerk& c)
    {
        ASSERT_TRUE(pumpUntil([&] { return c.session.outgoingCount() == 0; }));
    }
};

} // namespace

TEST_F(SessionTimeouts, ASignInWithoutReplyIsSentAgainByTheFirstTickThatFindsItOlderThan30s)
{
    server->call("config", {{"signin", QJsonObject{{"mode", "silent"}}}});
    auto a = clerk(51);
    a->session.signIn();
    settle(*a);
    EXPECT_EQ(a->session.pendingCount(), 1u);
    run(30000); // the tick at 30 s: exactly 30 s old, not yet due
    EXPECT_EQ(server->received(1).size(), 1);
    EXPECT_EQ(a->session.pendingCount(), 1u);
    run(30000); // the tick at 60 s
    ASSERT_TRUE(pumpUntil([&] { return server->received(1).size() == 2; }));
    EXPECT_TRUE(a->events.signIns.empty());
    EXPECT_EQ(a->session.pendingCount(), 1u); // the new sign-in
    EXPECT_TRUE(a->session.isSignInPending());
}

// A sign-in still unanswered when the clerk signs out (the login cancelled)
// is given up: the tick never sends it again, and a late acceptance of it is
// signed out at once, telling nobody; the server holds no session of a clerk
// who left.
TEST_F(SessionTimeouts, ASignInUnansweredAtTheSignOutIsGivenUp)
{
    // Accepted late, within its time.
    server->call("config", {{"signin", QJsonObject{{"mode", "hold"}}}});
    auto a = clerk(57);
    a->session.signIn();
    settle(*a);
    a->session.signOut();
    settle(*a);
    ASSERT_TRUE(pumpUntil([&] { return a->events.signOuts.size() == 1u; }));
    server->call("config", {{"signin", QJsonObject{{"mode", "answer"}}}});
    EXPECT_EQ(server->call("release_sign_ins").value("released").toInt(), 1);
    ASSERT_TRUE(pumpUntil([&] { return server->received(2).size() == 2; })) << "the late session signed out";
    settle(*a);
    ASSERT_TRUE(pumpUntil([&] { return server->call("parties").value("parties").toArray().isEmpty(); }));
    pumpFor(50);
    EXPECT_TRUE(a->events.signIns.empty());
    EXPECT_EQ(a->events.signOuts.size(), 1u) << "the late session's sign-out is told to nobody";

    // Never answered: the tick does not send it again.
    server->call("config", {{"signin", QJsonObject{{"mode", "hold"}}}});
    auto b = clerk(58);
    b->session.signIn();
    settle(*b);
    const int signIns = server->received(1).size();
    b->session.signOut();
    settle(*b);
    run(60000); // past the sign-in's time
    pumpFor(50);
    EXPECT_EQ(server->received(1).size(), signIns);
}

TEST_F(SessionTimeouts, AnUnansweredRequestIsForgottenWithoutEvent)
{
    auto a = clerk(52);
    ASSERT_EQ(a->signIn(), 0);
    settle(*a);
    server->call("config", {{"silent", true}});
    a->session.signOut();
    a->session.checkOutOfflineMessage();
    settle(*a);
    EXPECT_EQ(a->session.pendingCount(), 2u);
    run(60000);
    EXPECT_EQ(a->session.pendingCount(), 0u);
    EXPECT_TRUE(a->events.signOuts.empty());
    EXPECT_TRUE(a->events.offlineResults.empty());
    EXPECT_EQ(server->received(1).size(), 1); // only sign-ins are sent again
}

TEST_F(SessionTimeouts, NoGoodPulseReplyFor300sGivesPulseCode6)
{
    auto a = clerk(53);
    ASSERT_EQ(a->signIn(), 0);
    settle(*a);
    server->call("config", {{"pulse", QJsonObject{{"mode", "silent"}}}});
    for (int second = 0; second < 285; second += 15) {
        run(15000);
        a->session.pulse();
        settle(*a);
    }
    EXPECT_TRUE(a->events.pulses.empty());
    const int sent = server->received(8).size();
    EXPECT_EQ(sent, 19);
    run(15000); // 300 s after the sign-in
    a->session.pulse();
    ASSERT_EQ(a->events.pulses.size(), 1u);
    EXPECT_EQ(a->events.pulses[0], std::make_pair(6, 0));
    pumpFor(30);
    EXPECT_EQ(server->received(8).size(), sent); // nothing sent with the report

    // A good reply keeps the session alive again only after a new sign-in.
    server->call("config", {{"pulse", QJsonObject{{"status", 0}, {"number", 1}}}});
    a->session.pulse();
    EXPECT_EQ(a->events.pulses.size(), 2u);
    ASSERT_EQ(a->signIn(), 0);
    a->session.pulse();
    ASSERT_TRUE(pumpUntil([&] { return a->events.pulses.size() == 3; }));
    EXPECT_EQ(a->events.pulses[2], std::make_pair(0, 1));
}

TEST_F(SessionTimeouts, RequestsGivenUpByTheReliableLayerReportCode3)
{
    auto a = clerk(54);
    ASSERT_EQ(a->signIn(), 0);
    settle(*a);
    server->call("config", {{"deaf", true}});
    a->session.pulse();
    run(1900);
    EXPECT_TRUE(a->events.pulses.empty()); // still being resent
    run(1100);
    ASSERT_EQ(a->events.pulses.size(), 1u);
    EXPECT_EQ(a->events.pulses[0], std::make_pair(3, 0));

    a->session.signIn();
    run(3000);
    ASSERT_EQ(a->events.signIns.size(), 2u);
    EXPECT_EQ(a->events.signIns[1], std::make_pair(3, int64_t(0)));
    EXPECT_FALSE(a->session.isSignInPending());
    EXPECT_EQ(a->session.pendingCount(), 0u);
}

TEST_F(SessionTimeouts, AGivenUpMessageIsResentAtTheTickOnlyWithItsResendFlag)
{
    auto a = clerk(55);
    ASSERT_EQ(a->signIn(), 0);
    settle(*a);
    server->call("config", {{"deaf", true}});
    ASSERT_TRUE(a->say(kVisitor, "keep", true));
    ASSERT_TRUE(a->say(kVisitor, "drop", false));
    run(3000);
    ASSERT_EQ(a->session.failedMessageCount(), 1u); // the one without the flag was reported
    EXPECT_EQ(a->session.pendingCount(), 0u);
    ASSERT_EQ(a->events.results.size(), 1u);
    EXPECT_EQ(a->events.results[0].code, 3);
    EXPECT_EQ(chatText(a->events.results[0].plain), "drop");
    const int64_t keptId = a->session.failedMessageIds()[0];

    // A new session before the tick: the resent copy carries it.
    server->call("config", {{"deaf", false}});
    ASSERT_EQ(a->signIn(), 0);
    settle(*a);
    const int64_t session = a->session.getSessionId();
    run(27000); // the tick at 30 s after initialise
    ASSERT_TRUE(pumpUntil([&] { return a->events.results.size() == 2; }));
    EXPECT_EQ(a->session.failedMessageCount(), 0u);
    const QJsonArray sent = server->received(3);
    ASSERT_EQ(sent.size(), 1);
    const QJsonArray items = sent[0].toObject().value("items").toArray();
    EXPECT_EQ(items[1].toObject().value("v").toVariant().toLongLong(), session);
    EXPECT_EQ(items[6].toObject().value("v").toVariant().toLongLong(), keptId);
    EXPECT_TRUE(items[4].toObject().value("v").toBool());
    ASSERT_EQ(a->events.results.size(), 2u);
    EXPECT_EQ(a->events.results[1].code, 0);
    EXPECT_EQ(chatText(a->events.results[1].plain), "keep");
    EXPECT_TRUE(a->events.results[1].resend);

    run(30000); // nothing left for the next tick
    pumpFor(30);
    EXPECT_EQ(server->received(3).size(), 1);
    EXPECT_EQ(server->inbox(7001).size(), 1);
}

// The server takes the requests and answers them, but its acknowledgements
// never arrive: the reliable layer gives up requests whose replies came.
TEST_F(SessionTimeouts, AGiveUpAfterTheReplyIsNoFailure)
{
    auto a = clerk(56);
    server->call("config", {{"acks", false}});
    ASSERT_EQ(a->signIn(), 0);
    ASSERT_TRUE(a->say(kVisitor, "once", true));
    ASSERT_TRUE(pumpUntil([&] { return !a->events.results.empty(); }));
    run(3000); // both packages given up by now
    EXPECT_EQ(a->session.outgoingCount(), 0u);
    EXPECT_EQ(a->events.signIns.size(), 1u); // no code 3 after the success
    EXPECT_EQ(a->session.failedMessageCount(), 0u);
    run(60000);
    pumpFor(30);
    EXPECT_EQ(a->events.results.size(), 1u);
    EXPECT_EQ(server->inbox(7001).size(), 1); // not sent a second time
    EXPECT_EQ(server->received(1).size(), 1);
}
