// Colleague clerks against the simulated remote API: shown entries per group,
// state changes reaching every entry, state reads with their bounded retries,
// cancellation and clearing while a read is in flight, and the "CLESTATU"
// broadcast.

#include "VZHttpRequestAsync.h"
#include "managers_env.h"

#include <gtest/gtest.h>

using managertest::FakeModule;
using managertest::RecordingMainWindow;

namespace {

QJsonObject colleagueInfo(int id, int userid, const char* nickname)
{
    return {{"id", id}, {"userid", userid}, {"nickname", nickname}};
}

class Colleagues : public managertest::ManagersTest
{
protected:
    // Group g of site 3 lists the clerks; every clerk with state `state`.
    void scriptGroup(int group, const QJsonArray& clerks, int state)
    {
        QJsonArray states;
        for (const auto& clerk : clerks)
            states.append(
                QJsonObject{{"clerkid", clerk.toObject().value("id")}, {"visitornum", 3}, {"state", state}});
        service().script("CVZBaseClerkGroupInfo__checkoutClerkList",
                         {reply({{"this", QJsonObject{{"id", group}, {"websiteid", 3}}},
                                 {"err", 0},
                                 {"ClerkList", clerks},
                                 {"ClerkStateList", states}})});
    }
    void loadGroup(int group, int count)
    {
        managers->clerks().checkoutClerkList(group, 3);
        ASSERT_TRUE(waitForLog(module, "onCheckoutClerkList", count));
    }
    int stateCalls()
    {
        int n = 0;
        for (const std::string& method : methods())
            n += method == "CVZBaseClerkState__checkout" ? 1 : 0;
        return n;
    }

    const SVZContactKey ann{0, 1501};
};

TEST_F(Colleagues, ColleagueInTwoGroupsIsShownTwiceAndEveryEntryHearsOfAChange)
{
    scriptGroup(31, {colleagueInfo(501, 1501, "Ann")}, 1);
    scriptGroup(32, {colleagueInfo(501, 1501, "Ann")}, 1);
    loadGroup(31, 1);
    loadGroup(32, 2);
    ASSERT_EQ(window.clerks.size(), 2u);
    window.clerks[0]->setStatus(3); // the entries keep their own statuses
    managers->setColleagueState(ann, 2);
    ASSERT_EQ(window.statusChanges.size(), 2u);
    EXPECT_EQ(window.statusChanges[0].previous, 3);
    EXPECT_EQ(window.statusChanges[1].previous, 1);
    EXPECT_EQ(window.statusChanges[1].now, 2);
    EXPECT_EQ(managers->findClerk(ann)->status(), 2);

    managers->stopSession(); // a lost session: everybody off line
    EXPECT_EQ(window.statusChanges.back().now, 0);
    EXPECT_EQ(managers->findClerk(ann)->status(), 0);
}

TEST_F(Colleagues, SameGroupLoadedTwiceAddsNothingNew)
{
    scriptGroup(31, {colleagueInfo(501, 1501, "Ann")}, 1);
    scriptGroup(31, {colleagueInfo(501, 1501, "Ann")}, 2);
    loadGroup(31, 1);
    loadGroup(31, 2);
    EXPECT_EQ(window.clerks.size(), 1u);
    EXPECT_EQ(module.statusNotices.size(), 1u) << "no second CLESTATU";
    ASSERT_EQ(window.statusChanges.size(), 1u);
    EXPECT_EQ(window.statusChanges[0].previous, 1);
    EXPECT_EQ(window.statusChanges[0].now, 2);
}

// The lookup by clerk id answers as a walk over the colleagues in key order
// would: the first colleague with the id, after records are added, replaced
// with another id by a later list, or all cleared.
TEST_F(Colleagues, LookupByClerkIdFindsTheFirstColleagueInKeyOrderAfterEveryChange)
{
    auto scan = [&](int clerkId) {
        for (const SVZContactKey& key : managers->clerks().clerkKeys())
            if (managers->findClerk(key)->clerkId() == clerkId)
                return key;
        return SVZContactKey();
    };
    auto expectSameAsScan = [&](const char* step) {
        for (int clerkId : {0, 501, 502, 503, 504, 999}) {
            const TVZClerkRefer found = managers->clerks().findClerkByClerkId(clerkId);
            EXPECT_EQ(found->key(), scan(clerkId)) << step << ", clerk id " << clerkId;
            if (found->key() != SVZContactKey()) {
                EXPECT_EQ(found.get(), managers->findClerk(found->key()).get())
                    << step << ": the held record";
            }
        }
    };
    scriptGroup(31, {colleagueInfo(502, 1502, "Bob"), colleagueInfo(501, 1501, "Ann")}, 1);
    loadGroup(31, 1);
    expectSameAsScan("first list");
    EXPECT_EQ(managers->clerks().findClerkByClerkId(501)->key(), ann);

    // A colleague of a smaller key with Bob's id: it is the first match now.
    TVZClerkRefer early;
    early->setKey(CVZContact::KindClerk, 1400);
    early->setClerkId(502);
    managers->clerks().addOrUpdateClerk(early);
    expectSameAsScan("added with a shared id");
    EXPECT_EQ(managers->clerks().findClerkByClerkId(502)->key(), SVZContactKey(0, 1400));

    // A later list gives Ann and Bob other ids: the old ids lead elsewhere.
    scriptGroup(32, {colleagueInfo(504, 1501, "Ann"), colleagueInfo(503, 1502, "Bob")}, 1);
    loadGroup(32, 2);
    expectSameAsScan("ids replaced");
    EXPECT_EQ(managers->clerks().findClerkByClerkId(501)->key(), SVZContactKey());
    EXPECT_EQ(managers->clerks().findClerkByClerkId(504)->key(), ann);

    managers->clerks().clear();
    expectSameAsScan("cleared");
    EXPECT_EQ(managers->clerks().findClerkByClerkId(502)->key(), SVZContactKey());
}

TEST_F(Colleagues, StateReplyZeroClearsTheShownCountOnly)
{
    scriptGroup(31, {colleagueInfo(501, 1501, "Ann")}, 1);
    loadGroup(31, 1);
    service().script(
        "CVZBaseClerkState__checkout",
        {reply({{"this", QJsonObject{{"clerkid", 501}, {"visitornum", 5}, {"state", 0}}}, {"err", 0}})});
    managers->clerks().checkoutClerkState(ann);
    ASSERT_TRUE(waitForLog(module, "oncheckoutClerkState"));
    EXPECT_EQ(window.clerks[0]->talkVisitorCount(), 0);
    EXPECT_EQ(window.clerks[0]->status(), 0);
    EXPECT_EQ(managers->findClerk(ann)->talkVisitorCount(), 3);
    EXPECT_EQ(params(1).value("this").toObject().value("clerkid").toInt(), 501);
}

TEST_F(Colleagues, StateReadsRetryThreeTimesAtMost)
{
    scriptGroup(31, {colleagueInfo(501, 1501, "Ann")}, 1);
    loadGroup(31, 1);
    struct Case
    {
        const char* name;
        QJsonArray actions;
        int calls;
        int finalState;
    };
    const Case cases[] = {
        {"four failures", {http500(), http500(), echo(4), fault()}, 4, 1},
        {"two failures then success",
         {http500(), echo(9),
          reply({{"this", QJsonObject{{"clerkid", 501}, {"visitornum", 1}, {"state", 3}}}, {"err", 0}})},
         3,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service().reset();
        module.log.clear();
        service().script("CVZBaseClerkState__checkout", c.actions);
        managers->clerks().checkoutClerkState(ann);
        ASSERT_TRUE(waitForLog(module, "oncheckoutClerkState", c.calls));
        vztest::pumpUntil([&] { return vzrpc::g_webSiteClerkModule.pendingCount() == 0; },
                          managertest::kWaitMs);
        EXPECT_EQ(stateCalls(), c.calls);
        EXPECT_EQ(managers->clerks().pendingStateReads(), 0u);
        EXPECT_EQ(managers->findClerk(ann)->status(), c.finalState);
    }
    module.log.clear();
    managers->clerks().checkoutClerkState(SVZContactKey(0, 4));
    EXPECT_EQ(module.logTexts(), std::vector<std::string>{"call checkoutClerkState"})
        << "unknown: only the line";
}

TEST_F(Colleagues, RetryThatCannotStartEndsTheReadOnceAndListsItNowhere)
{
    scriptGroup(31, {colleagueInfo(501, 1501, "Ann")}, 1);
    loadGroup(31, 1);
    service().script("CVZBaseClerkState__checkout", {http500()});
    // The first read reaches the service; no retry gets a worker: each one
    // ends inside its own start.
    int starts = 0;
    CVZHttpRequestAsync::setThreadStartHook([&starts] { return ++starts == 1; });
    managers->clerks().checkoutClerkState(ann);
    const bool ended = waitForLog(module, "oncheckoutClerkState", 4);
    CVZHttpRequestAsync::setThreadStartHook({});
    ASSERT_TRUE(ended);
    EXPECT_EQ(stateCalls(), 1);
    EXPECT_EQ(module.countLog("oncheckoutClerkState"), 4) << "the first try and three retries, each once";
    EXPECT_EQ(managers->clerks().pendingStateReads(), 0u);
    EXPECT_EQ(vzrpc::g_webSiteClerkModule.pendingCount(), 0u);
}

TEST_F(Colleagues, CancelledOrClearedStateReadIsFreedByItsCompletionAndNotRetried)
{
    scriptGroup(31, {colleagueInfo(501, 1501, "Ann")}, 1);
    loadGroup(31, 1);
    for (bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "cleared");
        service().reset();
        module.log.clear();
        if (!cancel) {
            // After the clear the colleague is gone; load it again for the next case.
            scriptGroup(31, {colleagueInfo(501, 1501, "Ann")}, 1);
        }
        ASSERT_TRUE(failThenHoldRetry("CVZBaseClerkState__checkout", [&] {
            managers->clerks().checkoutClerkState(ann);
            ASSERT_TRUE(
                vztest::pumpUntil([&] { return service().calls().size() >= 2; }, managertest::kWaitMs));
        }));
        EXPECT_EQ(managers->clerks().pendingStateReads(), 1u) << "listed after its first failure";
        if (cancel) {
            vzrpc::g_webSiteClerkModule.cancelAllRequests();
        } else {
            managers->clear();
        }
        EXPECT_EQ(managers->clerks().pendingStateReads(), cancel ? 1u : 0u);
        service().command({{"cmd", "release_all"}});
        ASSERT_TRUE(
            vztest::pumpUntil([&] { return module.countLog("oncheckoutClerkState") >= (cancel ? 2 : 1); },
                              managertest::kWaitMs));
        vztest::pumpUntil([&] { return vzrpc::g_webSiteClerkModule.pendingCount() == 0; },
                          managertest::kWaitMs);
        EXPECT_EQ(stateCalls(), 2);
        EXPECT_EQ(managers->clerks().pendingStateReads(), 0u);
        if (cancel) {
            EXPECT_EQ(module.codeOf("oncheckoutClerkState"), 5005);
        }
    }
}

TEST_F(Colleagues, InformationReplyRenamesAndRereadsState)
{
    scriptGroup(31, {colleagueInfo(501, 1501, "Ann")}, 1);
    loadGroup(31, 1);
    service().script(
        "CVZBaseClerkInfo__checkoutInfoByUserId",
        {reply({{"this", QJsonObject{{"userid", 1501}, {"nickname", "Anna"}, {"jobnumber", "J7"}}},
                {"err", 0}})});
    managers->clerks().checkoutClerkInfo(ann);
    ASSERT_TRUE(waitForLog(module, "onCheckoutClerkInfo"));
    ASSERT_TRUE(waitForLog(module, "oncheckoutClerkState"));
    EXPECT_EQ(window.clerks[0]->nickName(), "Anna");
    EXPECT_EQ(managers->findClerk(ann)->jobNumber(), "J7");
}

// A colleague's status notices come in bursts: its record and state are read
// once at a time, and whatever asked meanwhile, however much, reads them once
// more, even when the reply names some other clerk.
TEST_F(Colleagues, BurstOfRefreshesReadsAColleagueAtMostTwiceAndALaterAskReadsAgain)
{
    scriptGroup(31, {colleagueInfo(501, 1501, "Ann")}, 1);
    loadGroup(31, 1);
    vztest::pumpUntil([] { return vzrpc::g_webSiteClerkModule.pendingCount() == 0; }, managertest::kWaitMs);
    service().reset();
    module.log.clear();
    QJsonObject heldInfo =
        reply({{"this", QJsonObject{{"userid", 1777}, {"nickname", "Mallory"}}}, {"err", 0}});
    heldInfo["gate"] = true;
    QJsonObject heldState = echo(0);
    heldState["gate"] = true;
    service().script("CVZBaseClerkInfo__checkoutInfoByUserId", {heldInfo});
    auto infoCalls = [this] {
        int n = 0;
        for (const std::string& method : methods())
            n += method == "CVZBaseClerkInfo__checkoutInfoByUserId" ? 1 : 0;
        return n;
    };
    auto held = [this] {
        return service()
            .command({{"cmd", "held"}, {"count", 1}, {"timeout", 30}})
            .value("held")
            .toArray()
            .size();
    };

    managers->clerks().checkoutClerkInfo(ann);
    ASSERT_EQ(held(), 1);
    for (int i = 0; i < 100; ++i)
        managers->clerks().checkoutClerkInfo(ann);
    // The reply names another clerk: the read of Ann ends all the same, and
    // runs once more for what came meanwhile.
    service().command({{"cmd", "release_all"}});
    ASSERT_TRUE(waitForLog(module, "oncheckoutClerkState", 1));
    vztest::pumpUntil([] { return vzrpc::g_webSiteClerkModule.pendingCount() == 0; }, managertest::kWaitMs);
    EXPECT_EQ(infoCalls(), 2);
    EXPECT_EQ(stateCalls(), 1) << "only the second reply named Ann";

    // Once that has ended, a notice reads again; while its state read runs,
    // the read is still one in flight.
    service().script("CVZBaseClerkState__checkout", {heldState});
    managers->clerks().checkoutClerkInfo(ann);
    ASSERT_TRUE(vztest::pumpUntil([&] { return stateCalls() == 2; }, managertest::kWaitMs));
    ASSERT_EQ(held(), 1);
    for (int i = 0; i < 100; ++i)
        managers->clerks().checkoutClerkInfo(ann);
    EXPECT_EQ(infoCalls(), 3);
    service().command({{"cmd", "release_all"}});
    ASSERT_TRUE(waitForLog(module, "oncheckoutClerkState", 3));
    vztest::pumpUntil([] { return vzrpc::g_webSiteClerkModule.pendingCount() == 0; }, managertest::kWaitMs);
    EXPECT_EQ(infoCalls(), 4);
    EXPECT_EQ(stateCalls(), 3);
    EXPECT_EQ(managers->clerks().pendingStateReads(), 0u);
}

TEST_F(Colleagues, VisitorChangeIsToldToEveryColleague)
{
    managers->clerks().notifyVisitorChanged(SVZContactKey(1, 44));
    EXPECT_TRUE(module.dispatch.sent.empty());
    scriptGroup(31, {colleagueInfo(501, 1501, "Ann"), colleagueInfo(502, 1502, "Bob")}, 1);
    loadGroup(31, 1);
    module.state = 2;
    managers->clerks().notifyVisitorChanged(SVZContactKey(1, 44));
    ASSERT_EQ(module.dispatch.sent.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const auto& sent = module.dispatch.sent[i];
        EXPECT_EQ(sent.to, SVZContactKey(0, static_cast<int>(1501 + i)));
        CVZStatusNotifyCommand command(sent.bytes.data(), static_cast<int>(sent.bytes.size()));
        EXPECT_EQ(command.state(), 2u);
        EXPECT_EQ(command.contact(), SVZContactKey(1, 44));
    }

    // Signed out nothing can go: the clerk log says so instead of nothing.
    module.dispatch.sent.clear();
    module.dispatch.signedIn = false;
    managers->clerks().notifyVisitorChanged(SVZContactKey(1, 44));
    EXPECT_TRUE(module.dispatch.sent.empty());
    EXPECT_EQ(module.countLog("visitor change not told to colleagues: not signed in"), 1);
}

} // namespace
