// Sign-ins that a newer one, or a successful one, has replaced: the 30-s sweep
// drops them without sending them again, so it neither clears the session a
// later sign-in obtained nor reports a failure of its own. Virtual time
// against the Python message server over loopback; virtual time moves only
// while nothing sent is still unacknowledged.
#include "session_fixture.h"

#include "VZMessageWindow.h"

#include <algorithm>

using namespace sessiontest;
using vztest::pumpUntil;

namespace {

constexpr int kSweepMs = 2 * CVZMessageDispatchClient::kTimerPeriodMs;

class SessionSuperseded : public VirtualTimeSessionTest
{
protected:
    // Until everything sent was acknowledged by the server.
    static void settle(Clerk& c)
    {
        ASSERT_TRUE(pumpUntil([&] { return c.session.outgoingCount() == 0; }, kWaitMs));
    }

    static bool isPending(Clerk& c, uint32_t sequence)
    {
        const std::vector<uint32_t> pending = c.session.pendingSequences();
        return std::find(pending.begin(), pending.end(), sequence) != pending.end();
    }

    // Sends a sign-in the server takes but never answers; returns its sequence.
    uint32_t unansweredSignIn(Clerk& c)
    {
        const std::vector<uint32_t> before = c.session.pendingSequences();
        c.session.signIn();
        settle(c);
        for (uint32_t sequence : c.session.pendingSequences()) {
            if (std::find(before.begin(), before.end(), sequence) == before.end()) {
                return sequence;
            }
        }
        ADD_FAILURE() << "the sign-in is not pending";
        return 0;
    }
};

// The server's reply to the sign-in `sequence`, carrying `session`.
std::vector<uint8_t> signInReply(uint32_t sequence, int64_t session)
{
    CVZPackage reply;
    reply.setValid(true);
    reply.setType(CVZMessageDispatchClient::kReply);
    reply.setStatus(0);
    reply.setSequence(sequence);
    reply.addParam(CVZPackParam(session));
    return reply.serialize();
}

} // namespace

TEST_F(SessionSuperseded, AnUnansweredSignInIsNotSentAgainAfterANewerOneSucceeded)
{
    server->call("config", {{"signin", QJsonObject{{"mode", "silent"}}}});
    auto a = clerk(81);
    const uint32_t old = unansweredSignIn(*a);
    run(3000); // past the 2-s guard against a second sign-in

    server->call("config", {{"signin", QJsonObject{{"mode", "answer"}, {"status", 0}, {"session", true}}}});
    ASSERT_EQ(a->signIn(kWaitMs), 0);
    settle(*a);
    const int64_t session = a->session.getSessionId();
    ASSERT_NE(session, 0);
    ASSERT_TRUE(isPending(*a, old));

    // The sweep that finds the old sign-in expired drops it and sends nothing.
    ASSERT_TRUE(runUntil([&] { return !isPending(*a, old); }, kSweepMs));
    EXPECT_EQ(a->session.outgoingCount(), 0u);
    EXPECT_EQ(a->session.pendingCount(), 0u);
    EXPECT_EQ(a->session.getSessionId(), session);
    EXPECT_FALSE(a->session.isSignInPending());
    ASSERT_EQ(a->events.signIns.size(), 1u);
    EXPECT_EQ(a->events.signIns[0], std::make_pair(0, session));
    EXPECT_EQ(server->received(1).size(), 2);

    // The session goes on: a pulse carries it and is answered.
    a->session.pulse();
    ASSERT_TRUE(pumpUntil([&] { return !a->events.pulses.empty(); }, kWaitMs));
    EXPECT_EQ(a->events.pulses[0].first, 0);
    const QJsonArray pulses = server->received(8);
    ASSERT_EQ(pulses.size(), 1);
    EXPECT_EQ(pulses[0].toObject().value("items").toArray()[1].toObject().value("v").toVariant().toLongLong(),
              session);
}

// The reply to the older of two unanswered sign-ins signs the clerk in; the
// newer one then has nothing left to do.
TEST_F(SessionSuperseded, ASuccessfulReplyToAnOlderSignInSupersedesTheNewerOne)
{
    server->call("config", {{"signin", QJsonObject{{"mode", "silent"}}}});
    auto a = clerk(82);
    const uint32_t first = unansweredSignIn(*a);
    run(3000);
    const uint32_t second = unansweredSignIn(*a);
    ASSERT_NE(second, first);

    const int64_t session = 0x5eed0001;
    const std::vector<uint8_t> reply = signInReply(first, session);
    a->session.processPackage(reply.data(), static_cast<int>(reply.size()), "127.0.0.1", server->port);
    ASSERT_EQ(a->events.signIns.size(), 1u);
    EXPECT_EQ(a->events.signIns[0], std::make_pair(0, session));
    ASSERT_TRUE(isPending(*a, second));

    ASSERT_TRUE(runUntil([&] { return !isPending(*a, second); }, kSweepMs));
    EXPECT_EQ(a->session.outgoingCount(), 0u);
    EXPECT_EQ(a->session.pendingCount(), 0u);
    EXPECT_EQ(a->session.getSessionId(), session);
    EXPECT_EQ(a->events.signIns.size(), 1u);
    EXPECT_EQ(server->received(1).size(), 2);
}

// Of several unanswered sign-ins only the newest is sent again, once, and no
// failure is reported for the others.
TEST_F(SessionSuperseded, OfSeveralUnansweredSignInsOnlyTheNewestIsSentAgain)
{
    server->call("config", {{"signin", QJsonObject{{"mode", "silent"}}}});
    auto a = clerk(83);
    const uint32_t first = unansweredSignIn(*a);
    run(3000);
    const uint32_t second = unansweredSignIn(*a);

    ASSERT_TRUE(runUntil([&] { return !isPending(*a, first) && !isPending(*a, second); }, kSweepMs));
    settle(*a);
    EXPECT_TRUE(a->events.signIns.empty());
    EXPECT_TRUE(a->session.isSignInPending());
    EXPECT_EQ(a->session.pendingCount(), 1u); // the one sent again
    EXPECT_EQ(server->received(1).size(), 3);
}
