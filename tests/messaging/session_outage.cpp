// Nothing lost without a word across an outage of the message server: the
// stored messages after sign-in take the path of live ones (once, in order),
// messages that come while their handler is detached are kept for it, and a
// line that asks to be resent waits through a lost session and goes out with
// the next one, or is reported failed once. Against the Python message server
// over loopback.
#include "session_fixture.h"

#include "VZMessageWindow.h"
#include "VZRecentSet.h"

#include <algorithm>

using namespace sessiontest;
using vztest::pumpFor;
using vztest::pumpUntil;

namespace {

class SessionOutage : public VirtualTimeSessionTest
{
protected:
    std::unique_ptr<Clerk> online(int id)
    {
        auto c = clerk(id);
        EXPECT_EQ(c->signIn(kWaitMs), 0);
        EXPECT_TRUE(pumpUntil([&] { return c->session.outgoingCount() == 0; }, kWaitMs));
        return c;
    }

    void visitorSays(int clerkId, const QString& text)
    {
        server->call("visitor_send", {{"visitor", kVisitor.id},
                                      {"to", key(0, clerkId)},
                                      {"tag", "SDTXTMSG"},
                                      {"fields", QJsonObject{{"text", text}}}});
    }

    int storedFor(int clerkId)
    {
        return server->call("offline", {{"to", key(0, clerkId)}}).value("stored").toInt();
    }

    static std::vector<std::string> texts(const std::vector<Recorder::Message>& messages)
    {
        std::vector<std::string> out;
        for (const Recorder::Message& m : messages) {
            out.push_back(chatText(m.plain));
        }
        return out;
    }

    int inboxCopies(const QString& text)
    {
        int copies = 0;
        for (const QJsonValue& v : server->inbox(kVisitor.id)) {
            copies += v.toObject().value("command").toObject().value("text").toString() == text;
        }
        return copies;
    }
};

} // namespace

TEST_F(SessionOutage, StoredMessagesArriveAsMessagesInOrderAndOnceEvenWhenOneAlsoCameLive)
{
    auto a = online(81);
    server->call("store_offline", {{"to", key(0, 81)}, {"from", key(1, kVisitor.id)}, {"count", 2}});
    // A deaf server hears no acknowledgement: the line that reached the clerk
    // live is stored as well.
    server->call("config", {{"deaf", true}});
    visitorSays(81, "live and stored");
    ASSERT_TRUE(pumpUntil([&] { return storedFor(81) == 3; }, kWaitMs));
    ASSERT_EQ(texts(a->events.messages), std::vector<std::string>{"live and stored"});
    server->call("config", {{"deaf", false}});

    a->session.checkOutOfflineMessage();
    ASSERT_TRUE(pumpUntil([&] { return !a->events.offline.empty(); }, kWaitMs));
    pumpFor(100);
    ASSERT_EQ(a->events.offline.size(), 1u);
    EXPECT_EQ(a->events.offline[0].size(), 3u);
    EXPECT_EQ(texts(a->events.messages),
              (std::vector<std::string>{"live and stored", "offline 0", "offline 1"}));
    for (const Recorder::Message& m : a->events.messages) {
        EXPECT_EQ(m.sender, kVisitor);
    }

    // The same text in another message is another line.
    server->call("store_offline", {{"to", key(0, 81)}, {"from", key(1, kVisitor.id)}, {"count", 1}});
    a->session.checkOutOfflineMessage();
    ASSERT_TRUE(pumpUntil([&] { return a->events.offline.size() == 2; }, kWaitMs));
    pumpFor(100);
    EXPECT_EQ(texts(a->events.messages),
              (std::vector<std::string>{"live and stored", "offline 0", "offline 1", "offline 0"}));
}

TEST_F(SessionOutage, MessagesForADetachedHandlerAreKeptAndHandedToItAloneOnceItIsBack)
{
    auto a = online(82);
    Recorder receiver;
    a->session.keepMessagesFor(&receiver);
    visitorSays(82, "attached");
    ASSERT_TRUE(pumpUntil([&] { return a->events.messages.size() == 1; }, kWaitMs));
    // keepMessagesFor does not register: nothing was heard, so it was kept.
    a->session.addHandler(&receiver);
    a->session.releaseKeptEvents();
    ASSERT_EQ(texts(receiver.messages), std::vector<std::string>{"attached"});

    a->session.removeHandler(&receiver);
    visitorSays(82, "while away 1");
    visitorSays(82, "while away 2");
    ASSERT_TRUE(pumpUntil([&] { return a->events.messages.size() == 3; }, kWaitMs));
    EXPECT_EQ(receiver.messages.size(), 1u);
    a->session.releaseKeptEvents(); // still detached: still kept
    EXPECT_EQ(receiver.messages.size(), 1u);

    a->session.addHandler(&receiver);
    visitorSays(82, "back");
    ASSERT_TRUE(pumpUntil([&] { return receiver.messages.size() == 4; }, kWaitMs));
    EXPECT_EQ(texts(receiver.messages),
              (std::vector<std::string>{"attached", "while away 1", "while away 2", "back"}));
    // The handler attached all along heard each line once.
    EXPECT_EQ(a->events.messages.size(), 4u);
    a->session.removeHandler(&receiver);
}

TEST_F(SessionOutage, ALineRefusedForADroppedSessionWaitsThroughTheSignOutAndGoesWithTheNextSession)
{
    auto a = online(83);
    server->call("drop", {{"to", key(0, 83)}});
    ASSERT_TRUE(a->say(kVisitor, "waits", true));
    ASSERT_TRUE(pumpUntil([&] { return a->session.failedMessageCount() == 1; }, kWaitMs));
    EXPECT_TRUE(a->events.results.empty());

    // Signed out, ticks resend nothing.
    a->session.signOut();
    pumpFor(100);
    const int sentBefore = server->received(3).size();
    run(65000);
    pumpFor(100);
    EXPECT_EQ(server->received(3).size(), sentBefore);
    EXPECT_EQ(a->session.failedMessageCount(), 1u);

    // The next sign-in sends it at once, with the new session.
    ASSERT_EQ(a->signIn(kWaitMs), 0);
    ASSERT_TRUE(pumpUntil([&] { return !a->events.results.empty(); }, kWaitMs));
    pumpFor(100);
    ASSERT_EQ(a->events.results.size(), 1u);
    EXPECT_EQ(a->events.results[0].code, 0);
    EXPECT_EQ(chatText(a->events.results[0].plain), "waits");
    const QJsonArray sent = server->received(3);
    EXPECT_EQ(
        sent.last().toObject().value("items").toArray().at(1).toObject().value("v").toVariant().toLongLong(),
        a->session.getSessionId());
    EXPECT_EQ(inboxCopies("waits"), 1);
}

TEST_F(SessionOutage, ALineRefusedAgainAndAgainIsReportedFailedOnceAfterItsLastResend)
{
    auto a = online(84);
    server->call("drop", {{"to", key(0, 84)}});
    ASSERT_TRUE(a->say(kVisitor, "refused", true));
    const int maxMs = (CVZMessageDispatchClient::kMaxMessageResends + 2) * 31000;
    ASSERT_TRUE(runUntil(
        [&] {
            pumpFor(1);
            return !a->events.results.empty();
        },
        maxMs));
    run(65000);
    pumpFor(100);
    ASSERT_EQ(a->events.results.size(), 1u);
    EXPECT_NE(a->events.results[0].code, 0);
    EXPECT_EQ(chatText(a->events.results[0].plain), "refused");
    EXPECT_EQ(a->session.failedMessageCount(), 0u);
    EXPECT_EQ(inboxCopies("refused"), 0);
}

TEST_F(SessionOutage, WaitingLinesCanBeTakenBackAndFailuresAreKeptForADetachedHandler)
{
    auto a = online(85);
    Recorder module;
    a->session.keepFailuresFor(&module);
    server->call("drop", {{"to", key(0, 85)}});
    ASSERT_TRUE(a->say(kVisitor, "never sent", true));
    ASSERT_TRUE(a->say(kVisitor, "no resend", false));
    ASSERT_TRUE(pumpUntil([&] { return a->session.failedMessageCount() == 1 && !a->events.results.empty(); },
                          kWaitMs));
    // The failure of the line without resend flag waits for the detached handler.
    ASSERT_EQ(a->events.results.size(), 1u);
    EXPECT_EQ(a->events.results[0].code, CVZMessageDispatchClient::kInvalidSessionCode);
    EXPECT_TRUE(module.results.empty());
    a->session.releaseKeptEvents(&module);
    ASSERT_EQ(module.results.size(), 1u);
    EXPECT_EQ(chatText(module.results[0].plain), "no resend");
    a->session.releaseKeptEvents(&module);
    EXPECT_EQ(module.results.size(), 1u);

    const std::vector<CVZMessageDispatchClient::SVZWaitingMessage> waiting = a->session.takeWaitingMessages();
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].receiver, kVisitor);
    EXPECT_EQ(chatText(waiting[0].plain), "never sent");
    EXPECT_EQ(a->session.failedMessageCount(), 0u);
    ASSERT_EQ(a->signIn(kWaitMs), 0);
    pumpFor(200);
    EXPECT_EQ(inboxCopies("never sent"), 0);
}

TEST_F(SessionOutage, AnUnansweredLineIsResentOrReportedNeverForgotten)
{
    auto a = online(86);
    server->call("config", {{"silent", true}}); // acknowledges, answers nothing
    ASSERT_TRUE(a->say(kVisitor, "unanswered, resend", true));
    ASSERT_TRUE(a->say(kVisitor, "unanswered", false));
    ASSERT_TRUE(pumpUntil([&] { return a->session.outgoingCount() == 0; }, kWaitMs));
    run(61000); // past the request time-out
    pumpFor(100);
    ASSERT_EQ(a->events.results.size(), 1u);
    EXPECT_EQ(a->events.results[0].code, CVZMessageDispatchClient::kSendFailedCode);
    EXPECT_EQ(chatText(a->events.results[0].plain), "unanswered");

    // The other goes again at a tick and is answered once the server speaks.
    server->call("config", {{"silent", false}});
    ASSERT_TRUE(runUntil(
        [&] {
            pumpFor(1);
            return a->events.results.size() == 2;
        },
        65000));
    EXPECT_EQ(a->events.results[1].code, 0);
    EXPECT_EQ(chatText(a->events.results[1].plain), "unanswered, resend");
}

// The repeat check keeps an hour of lines: a repeat of the same id and a
// stored copy of a line that also came live are dropped within it, and once
// the hour has passed the check holds nothing of them (a copy then counts as
// a new line).
TEST_F(SessionOutage, RepeatsWithinTheHourAreDroppedAndOlderLinesAreLetGo)
{
    constexpr int kHourMs = CVZMessageDispatchClient::kRepeatWindowSeconds * 1000;
    constexpr qint64 kId = 10000123;
    auto a = online(86);
    auto byId = [&](const char* text) {
        server->call("inject", {{"to", key(0, 86)},
                                {"from", key(1, 42)},
                                {"message_id", kId},
                                {"fields", QJsonObject{{"text", text}}}});
    };
    // Ends with a line that always comes, so that what came before it is known.
    auto marked = [&] {
        visitorSays(86, "marker");
        EXPECT_TRUE(pumpUntil(
            [&] {
                return !a->events.messages.empty() && chatText(a->events.messages.back().plain) == "marker";
            },
            kWaitMs));
        a->events.messages.pop_back();
        return texts(a->events.messages);
    };
    server->call("config", {{"deaf", true}});
    visitorSays(86, "live and stored");
    ASSERT_TRUE(pumpUntil([&] { return storedFor(86) == 1; }, kWaitMs));
    server->call("config", {{"deaf", false}});
    byId("by id");
    ASSERT_EQ(marked(), (std::vector<std::string>{"live and stored", "by id"}));
    EXPECT_GT(a->session.repeatCheckSize(), 0u);

    run(kHourMs - 120000);
    byId("by id, again");
    EXPECT_EQ(marked(), (std::vector<std::string>{"live and stored", "by id"}));
    a->session.checkOutOfflineMessage();
    ASSERT_TRUE(pumpUntil([&] { return a->events.offline.size() == 1; }, kWaitMs));
    EXPECT_EQ(marked(), (std::vector<std::string>{"live and stored", "by id"}));

    // Over an hour after the last line (and a tick since), the check holds nothing.
    run(kHourMs + 60000);
    EXPECT_EQ(a->session.repeatCheckSize(), 0u);
    byId("by id, an hour later");
    EXPECT_EQ(marked(), (std::vector<std::string>{"live and stored", "by id", "by id, an hour later"}));
}

// However long the process runs, the check holds at most an hour of lines.
TEST(RecentSet, HoldsOneWindowOfKeysAndDropsRepeatsWithinIt)
{
    CVZRecentSet<std::pair<int, long long>> recent(3600);
    EXPECT_TRUE(recent.insert({42, 1}, 1000));
    EXPECT_FALSE(recent.insert({42, 1}, 1000 + 3599));
    EXPECT_TRUE(recent.insert({43, 1}, 1000 + 3599));
    EXPECT_TRUE(recent.insert({42, 1}, 1000 + 3600)); // the first arrival's hour is over
    size_t most = 0;
    for (int t = 0; t < 48 * 3600; t += 10) { // two days of a line every 10 s
        EXPECT_TRUE(recent.insert({t % 7, t}, 10000 + t));
        most = std::max(most, recent.size());
    }
    EXPECT_EQ(most, 360u);
    recent.prune(10000 + 49 * 3600);
    EXPECT_EQ(recent.size(), 0u);
    // A clock set back by more than the window lets go of what it holds.
    EXPECT_TRUE(recent.insert({1, 1}, 100000));
    EXPECT_TRUE(recent.insert({1, 2}, 100000 - 3600));
    EXPECT_EQ(recent.size(), 1u);
}
