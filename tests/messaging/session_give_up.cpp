// Messages the reliable layer gives up: one that does not ask to be resent is
// reported to its sender as failed (code 3) exactly once and never sent again;
// one that asks to be resent is kept for the tick and reports nothing yet.
// Virtual time against the Python message server over loopback.
#include "session_fixture.h"

#include "VZMessageWindow.h"

using namespace sessiontest;
using vztest::pumpFor;
using vztest::pumpUntil;

namespace {

class SessionGiveUp : public VirtualTimeSessionTest
{
protected:
    // A signed-in clerk whose server then hears nothing more.
    std::unique_ptr<Clerk> cutOff(int id)
    {
        auto c = clerk(id);
        EXPECT_EQ(c->signIn(kWaitMs), 0);
        EXPECT_TRUE(pumpUntil([&] { return c->session.outgoingCount() == 0; }, kWaitMs));
        server->call("config", {{"deaf", true}});
        return c;
    }
};

// Sends the message again, once, from inside its failure report.
class RetryOnce : public CVZMessageDispatchClientDefaultHandler
{
public:
    explicit RetryOnce(Clerk& clerk) : m_clerk(clerk) {}
    void onMessageResult(int code, const VZContactKey& receiver, bool, bool, const uint8_t*, int) override
    {
        codes.push_back(code);
        if (code == CVZMessageDispatchClient::kSendFailedCode && codes.size() == 1) {
            m_clerk.say(receiver, "second try");
        }
    }
    std::vector<int> codes;

private:
    Clerk& m_clerk;
};

} // namespace

TEST_F(SessionGiveUp, AMessageWithoutTheResendFlagIsReportedFailedOnceAndNotSentAgain)
{
    auto a = cutOff(71);
    ASSERT_TRUE(a->say(kVisitor, "lost"));
    ASSERT_TRUE(a->session.sendGroupMessage({VZContactKey(0, 72), VZContactKey(0, 73)}, false,
                                            reinterpret_cast<const uint8_t*>("group"), 5));
    run(3000); // every resend of the reliable layer spent
    EXPECT_EQ(a->session.outgoingCount(), 0u);
    EXPECT_EQ(a->session.pendingCount(), 0u);
    EXPECT_EQ(a->session.failedMessageCount(), 0u);

    ASSERT_EQ(a->events.results.size(), 1u);
    const Recorder::Result& result = a->events.results[0];
    EXPECT_EQ(result.code, 3);
    EXPECT_EQ(result.receiver, kVisitor);
    EXPECT_FALSE(result.resend);
    EXPECT_EQ(chatText(result.plain), "lost");
    ASSERT_EQ(a->events.groupResults.size(), 1u);
    EXPECT_EQ(a->events.groupResults[0].first, 3);
    EXPECT_EQ(a->events.groupResults[0].second,
              (std::vector<VZContactKey>{VZContactKey(0, 72), VZContactKey(0, 73)}));

    // Ticks and request time-outs add nothing, and the server hears it never.
    server->call("config", {{"deaf", false}});
    run(90000);
    pumpFor(100);
    EXPECT_EQ(a->events.results.size(), 1u);
    EXPECT_EQ(a->events.groupResults.size(), 1u);
    EXPECT_TRUE(server->received(3).isEmpty());
    EXPECT_TRUE(server->received(9).isEmpty());
}

TEST_F(SessionGiveUp, AMessageWithTheResendFlagIsKeptWithoutReportUntilItIsDelivered)
{
    auto a = cutOff(74);
    ASSERT_TRUE(a->say(kVisitor, "kept", true));
    run(3000);
    EXPECT_TRUE(a->events.results.empty());
    EXPECT_EQ(a->session.failedMessageCount(), 1u);

    // Virtual time stops right after the tick resent it, so that the server's
    // answer, in real time, races no resends.
    server->call("config", {{"deaf", false}});
    ASSERT_TRUE(runUntil([&] { return a->session.failedMessageCount() == 0; }, 30000));
    ASSERT_TRUE(pumpUntil([&] { return !a->events.results.empty(); }, kWaitMs));
    pumpFor(100);
    ASSERT_EQ(a->events.results.size(), 1u);
    EXPECT_EQ(a->events.results[0].code, 0);
    EXPECT_EQ(chatText(a->events.results[0].plain), "kept");
}

TEST_F(SessionGiveUp, TheSenderMaySendAgainFromInsideTheFailureReport)
{
    auto a = cutOff(75);
    RetryOnce retry(*a);
    a->session.addHandler(&retry);
    ASSERT_TRUE(a->say(kVisitor, "first try"));
    ASSERT_TRUE(runUntil([&] { return !retry.codes.empty(); }, 3000));
    ASSERT_EQ(retry.codes, std::vector<int>{3});

    // The second try, sent from inside the report, reaches the server on a
    // resend; virtual time stops once the server has it.
    server->call("config", {{"deaf", false}});
    ASSERT_TRUE(runUntil([&] { return !server->received(3).isEmpty(); }, 1000));
    ASSERT_TRUE(pumpUntil([&] { return retry.codes.size() == 2; }, kWaitMs));
    EXPECT_EQ(retry.codes[1], 0);
    a->session.removeHandler(&retry);
    const QJsonArray inbox = server->inbox(7001);
    ASSERT_EQ(inbox.size(), 1);
    EXPECT_EQ(inbox[0].toObject().value("command").toObject().value("text").toString(), "second try");
}
