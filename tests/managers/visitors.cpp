// Visitors against the simulated remote API: a site's list merged into the
// online visitors, states changed locally and on the service with bounded
// retries, invitations, direct chats, the detail reads of a new visitor and
// the end of a session.

#include "VZHttpRequestAsync.h"
#include "managers_env.h"

#include <gtest/gtest.h>

#include "VZMessageWindow.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <set>

using managertest::FakeModule;
using managertest::RecordingMainWindow;

namespace {

QJsonObject listed(int id, const char* name, int ischat = 0)
{
    return {{"visitorid", id}, {"websiteid", 3}, {"name", name}, {"identity", 1}, {"ischat", ischat}};
}

// Runs functions on later turns of the event loop, each after whatever was
// posted before it.
class LaterTurns
{
public:
    LaterTurns()
    {
        m_window = vzplat::createWindow(
            [this](vzplat::HWND window, vzplat::UINT message, vzplat::WPARAM wParam, vzplat::LPARAM lParam) {
                if (message != kRun || m_pending.empty())
                    return vzplat::defWindowProc(window, message, wParam, lParam);
                std::function<void()> next = std::move(m_pending.front());
                m_pending.pop_front();
                next();
                return vzplat::LRESULT(0);
            });
    }
    ~LaterTurns() { vzplat::destroyWindow(m_window); }
    void post(std::function<void()> run)
    {
        m_pending.push_back(std::move(run));
        vzplat::postMessage(m_window, kRun, 0, 0);
    }

private:
    static constexpr vzplat::UINT kRun = vzplat::WM_USER + 7;
    vzplat::HWND m_window = 0;
    std::deque<std::function<void()>> m_pending;
};

class VisitorWindow : public RecordingMainWindow
{
public:
    std::vector<SVZContactKey> added, deleted, updated;
    int addVisitor(TVZVisitorRefer visitor) override
    {
        note("addVisitor");
        added.push_back(visitor->key());
        return 0;
    }
    int deleteVisitor(TVZVisitorRefer visitor) override
    {
        note("deleteVisitor");
        deleted.push_back(visitor->key());
        return 0;
    }
    int updateVisitor(TVZVisitorRefer visitor) override
    {
        note("updateVisitor");
        updated.push_back(visitor->key());
        return 0;
    }
};

class Visitors : public managertest::ServiceTest
{
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        module.dialog = &window;
        managers = std::make_unique<CVZClerkWorkManagers>(&module);
    }
    void TearDown() override
    {
        ServiceTest::TearDown();
        managers.reset();
    }
    // The detail replies of the listed visitors: served by `reception`, in `state`.
    void scriptDetails(const QJsonArray& visitors, int state, int reception)
    {
        QJsonArray counts, states;
        for (const auto& visitor : visitors) {
            const int id = visitor.toObject().value("visitorid").toInt();
            counts.append(
                reply({{"this", QJsonObject{{"visitorid", id}, {"recepclerkid", reception}}}, {"err", 0}}));
            states.append(reply({{"this", QJsonObject{{"visitorid", id}, {"state", state}}}, {"err", 0}}));
        }
        service().script("CVZBaseVisitCount__checkout", counts);
        service().script("CVZBaseVisitorState__checkout", states);
    }
    // Loads the list and waits until every listed visitor's detail chain ended.
    void loadList(const QJsonArray& visitors, int round, int state = 1, int reception = 0)
    {
        scriptDetails(visitors, state, reception);
        m_chains += visitors.size();
        loadListOnly(visitors, round);
        ASSERT_TRUE(waitForLog(module, "onCheckoutVisitorState", m_chains));
    }
    void loadListOnly(const QJsonArray& visitors, int round)
    {
        service().script("CVZBaseWebSite__checkOnlientVisitor",
                         {reply({{"this", QJsonObject{{"id", 3}}}, {"err", 0}, {"visitorList", visitors}})});
        managers->visitors().checkoutVisitorList(3);
        ASSERT_TRUE(waitForLog(module, "onCheckoutVisitorList", round));
    }
    int callsOf(const std::string& method)
    {
        const std::vector<std::string> all = methods();
        return static_cast<int>(std::count(all.begin(), all.end(), method));
    }
    struct Placed
    {
        int id;
        int state;
        int receptionClerk;
    };
    // Lists the visitors of site 3, then gives each its state and clerk.
    void place(std::initializer_list<Placed> visitors)
    {
        QJsonArray list;
        for (const Placed& placed : visitors)
            list.append(listed(placed.id, "v"));
        loadList(list, ++m_lists);
        for (const Placed& placed : visitors) {
            TVZVisitorRefer visitor = managers->findVisitor(SVZContactKey(1, placed.id));
            visitor->setState(placed.state);
            visitor->setReceptionClerkId(placed.receptionClerk);
        }
    }
    TVZVisitorRefer place(int id, int state, int receptionClerk)
    {
        place({{id, state, receptionClerk}});
        return managers->findVisitor(SVZContactKey(1, id));
    }
    int indexOf(const std::string& method)
    {
        const std::vector<std::string> all = methods();
        return static_cast<int>(std::find(all.begin(), all.end(), method) - all.begin());
    }

    FakeModule module;
    VisitorWindow window;
    std::unique_ptr<CVZClerkWorkManagers> managers;
    int m_lists = 0;
    int m_chains = 0;
};

TEST_F(Visitors, SiteListIsMergedLeavingKnownVisitorsUntouched)
{
    loadList({listed(101, "Ann", 5), listed(102, "Bob", 6)}, 1);
    EXPECT_EQ(window.added, (std::vector<SVZContactKey>{{1, 101}, {1, 102}}));
    TVZVisitorRefer bob = managers->findVisitor(SVZContactKey(1, 102));
    EXPECT_EQ(bob->state(), 1);
    EXPECT_EQ(bob->chatMark(), 2);
    EXPECT_EQ(managers->findVisitor(SVZContactKey(1, 101))->chatMark(), 1);
    bob->setName("Bob, renamed here");
    EXPECT_EQ(module.statusNotices.size(), 2u);

    loadList({listed(102, "Bob"), listed(103, "Cid")}, 2);
    EXPECT_EQ(window.deleted, (std::vector<SVZContactKey>{{1, 101}}));
    EXPECT_EQ(window.added.back(), SVZContactKey(1, 103));
    EXPECT_EQ(managers->findVisitor(SVZContactKey(1, 102))->name(), "Bob, renamed here");
    EXPECT_EQ(managers->findVisitor(SVZContactKey(1, 101))->key().kind, -1)
        << "gone, and not added by the lookup";
    EXPECT_EQ(managers->visitorKeys().size(), 2u);
    EXPECT_EQ(module.statusNotices.size(), 4u) << "every visitor of the site again";

    // A visitor who leaves with lines not yet uploaded takes them along.
    managers->chatRecords().queueChatMessage(managers->findVisitor(SVZContactKey(1, 103)),
                                             CVZCMDSendTextMessage("<m t=\"bye\"/>"));
    loadList({}, 3);
    EXPECT_EQ(window.deleted.size(), 3u);
    EXPECT_TRUE(managers->visitorKeys().empty());
    EXPECT_EQ(callsOf("CVZBaseVisitCount__checkout"), 4);
    EXPECT_EQ(callsOf("CVZBaseVisitorInfo__checkoutProductList"), 4);
    ASSERT_TRUE(waitForLog(module, "onUploadChatMessage"));
    EXPECT_EQ(callsOf("CVZBaseChatRecord__Add"), 1);
    EXPECT_EQ(params(indexOf("CVZBaseChatRecord__Add")).value("this").toObject().value("visitorid").toInt(),
              103);
    EXPECT_FALSE(managers->chatRecords().hasPendingMessages(SVZContactKey(1, 103)));
}

// A site's list adds only visitors not known yet: one known under another
// site keeps its record and its conversation, and is not shown twice; a key
// listed twice in one reply is shown once with its last record.
TEST_F(Visitors, AListChangesNoKnownVisitorAndKeepsTheLastEntryOfAKeyListedTwice)
{
    const auto onSite = [](int id, int site, const char* name) {
        return QJsonObject{{"visitorid", id}, {"websiteid", site}, {"name", name}, {"identity", 1}};
    };
    const auto loadSite = [&](int site, const QJsonArray& visitors, const QJsonArray& followed, int round) {
        scriptDetails(followed, 1, 0);
        m_chains += followed.size();
        service().script(
            "CVZBaseWebSite__checkOnlientVisitor",
            {reply({{"this", QJsonObject{{"id", site}}}, {"err", 0}, {"visitorList", visitors}})});
        managers->visitors().checkoutVisitorList(site);
        ASSERT_TRUE(waitForLog(module, "onCheckoutVisitorList", round));
        ASSERT_TRUE(waitForLog(module, "onCheckoutVisitorState", m_chains));
    };
    loadSite(4, {onSite(201, 4, "Ann")}, {onSite(201, 4, "Ann")}, 1);
    TVZVisitorRefer ann = managers->findVisitor(SVZContactKey(1, 201));
    ann->setState(2);
    ann->setReceptionClerkId(module.own.clerkId());

    loadSite(
        3,
        {onSite(201, 3, "Ann on 3"), onSite(202, 3, "first"), onSite(203, 3, "Cid"), onSite(202, 3, "last")},
        {onSite(202, 3, "last"), onSite(203, 3, "Cid")}, 2);
    EXPECT_EQ(window.added, (std::vector<SVZContactKey>{{1, 201}, {1, 202}, {1, 203}}));
    EXPECT_TRUE(window.deleted.empty());
    EXPECT_EQ(managers->findVisitor(SVZContactKey(1, 201)).get(), ann.get());
    EXPECT_EQ(ann->websiteId(), 4);
    EXPECT_EQ(ann->name(), "Ann");
    EXPECT_EQ(ann->state(), 2);
    EXPECT_EQ(ann->receptionClerkId(), module.own.clerkId());
    EXPECT_EQ(managers->findVisitor(SVZContactKey(1, 202))->name(), "last");
    EXPECT_EQ(managers->visitorKeys().size(), 3u);
    EXPECT_EQ(module.statusNotices, (std::vector<SVZContactKey>{{1, 201}, {1, 202}, {1, 203}}))
        << "each visitor of the site once; the one of the other site is not its";
}

// A list of thousands must not hold the GUI thread: the notices and reads of
// the listed visitors go out over several turns, each visitor's once, and a
// manager cleared meanwhile sends nothing more.
TEST_F(Visitors, ALongListIsServedOverSeveralTurnsAndAClearStopsWhatIsLeft)
{
    constexpr int kListed = 250;
    LaterTurns later;
    std::size_t inFirstTurn = 0;
    module.onStatusNotice = [&] {
        if (module.statusNotices.size() == 1)
            later.post([&] { inFirstTurn = module.statusNotices.size(); });
    };
    QJsonArray list;
    for (int i = 0; i < kListed; ++i)
        list.append(listed(1000 + i, "v"));
    loadList(list, 1);
    ASSERT_TRUE(
        vztest::pumpUntil([&] { return callsOf("CVZBaseVisitorInfo__checkoutProductList") >= kListed; }));
    EXPECT_GT(inFirstTurn, 0u);
    EXPECT_LT(inFirstTurn, std::size_t(kListed)) << "the whole list was served in the turn of its reply";
    std::set<SVZContactKey> noticed(module.statusNotices.begin(), module.statusNotices.end());
    EXPECT_EQ(module.statusNotices.size(), std::size_t(kListed));
    EXPECT_EQ(noticed.size(), std::size_t(kListed));
    EXPECT_EQ(callsOf("CVZBaseVisitCount__checkout"), kListed);
    EXPECT_EQ(callsOf("CVZBaseVisitorInfo__checkoutProductList"), kListed);

    // Logged out while the second list is being served: no read is started
    // after the clear (replies to the reads started before it may still come).
    module.statusNotices.clear();
    int readsAtClear = -1;
    int readsAfter = -1;
    module.onStatusNotice = [&] {
        if (module.statusNotices.size() == 1) {
            later.post([&] {
                managers->visitors().clear();
                readsAtClear = module.countLog("call checkoutVisitCount");
                // Runs after any slice posted before the clear.
                later.post([&] { readsAfter = module.countLog("call checkoutVisitCount"); });
            });
        }
    };
    QJsonArray second;
    for (int i = 0; i < kListed; ++i)
        second.append(listed(2000 + i, "w"));
    loadListOnly(second, 2);
    ASSERT_TRUE(vztest::pumpUntil([&] { return readsAfter >= 0; }));
    EXPECT_EQ(readsAfter, readsAtClear);
    EXPECT_LT(readsAtClear, 2 * kListed);
}

// While the HTTP queue is long, the listed visitors' reads wait in the
// manager; a second list of the site that comes meanwhile replaces those that
// still wait, so a visitor is not read once for each list that named it.
TEST_F(Visitors, ASecondListWhileTheFirstListsReadsWaitDoesNotQueueThemTwice)
{
    constexpr int kListed = 800;
    constexpr std::size_t kQueueBound = 400; // the manager's bound on waiting requests
    // Some 2,400 calls go through the simulated service: on a loaded machine
    // under the sanitizers that takes minutes, not seconds.
    constexpr int kManyCallsWaitMs = 240000;
    QJsonArray list;
    std::set<int> ids;
    for (int i = 0; i < kListed; ++i) {
        list.append(listed(5000 + i, "v"));
        ids.insert(5000 + i);
    }
    // The first four visit-count reads are held: every worker is busy and
    // the reads queue up.
    QJsonObject held = echo(0);
    held["gate"] = true;
    // Held until the test releases them: under load the queue takes longer
    // to fill than the service's default hold.
    held["gate_timeout"] = 600;
    service().script("CVZBaseVisitCount__checkout", {held, held, held, held});
    loadListOnly(list, 1);
    ASSERT_TRUE(vztest::pumpUntil([] { return CVZHttpRequestAsync::waitingCount() >= kQueueBound; },
                                  kManyCallsWaitMs));
    // Under load the reads before them take a while.
    ASSERT_EQ(service().heldWhileRunning(4).size(), 4);
    EXPECT_LE(CVZHttpRequestAsync::waitingCount(), kQueueBound + 200);
    EXPECT_GT(managers->visitors().waitingFollowUps(), std::size_t(kListed) / 2);

    // The refresh: the same list again, queued behind the reads.
    service().script("CVZBaseWebSite__checkOnlientVisitor",
                     {reply({{"this", QJsonObject{{"id", 3}}}, {"err", 0}, {"visitorList", list}})});
    managers->visitors().checkoutVisitorList(3);
    service().command({{"cmd", "release_all"}});
    ASSERT_TRUE(waitForLog(module, "onCheckoutVisitorList", 2));
    ASSERT_TRUE(vztest::pumpUntil(
        [&] {
            return managers->visitors().waitingFollowUps() == 0 &&
                   vzrpc::g_webSiteClerkModule.pendingCount() == 0;
        },
        kManyCallsWaitMs));
    std::multiset<int> read;
    const QJsonArray calls = service().calls();
    for (const auto& call : calls) {
        const QJsonObject c = call.toObject();
        if (c.value("method").toString() == "CVZBaseVisitCount__checkout")
            read.insert(c.value("params")
                            .toArray()
                            .at(0)
                            .toObject()
                            .value("this")
                            .toObject()
                            .value("visitorid")
                            .toInt());
    }
    EXPECT_EQ(std::set<int>(read.begin(), read.end()), ids) << "every listed visitor is read";
    EXPECT_LT(read.size(), std::size_t(2 * kListed)) << "the reads still waiting went out once";
}

TEST_F(Visitors, InvitationSetsStateOnceAndSendsTheCommandEveryTime)
{
    place({{101, 1, 0}, {102, 2, module.own.clerkId()}});
    managers->visitors().inviteVisitor(SVZContactKey(1, 102));
    EXPECT_TRUE(module.dispatch.sent.empty()) << "a visitor in conversation is not invited";
    managers->visitors().inviteVisitor(SVZContactKey(1, 101));
    EXPECT_EQ(managers->findVisitor(SVZContactKey(1, 101))->state(), 4);
    managers->findVisitor(SVZContactKey(1, 101))->setReceptionClerkId(module.own.clerkId());
    managers->visitors().inviteVisitor(SVZContactKey(1, 101));
    ASSERT_EQ(module.dispatch.sent.size(), 2u);
    CVZClerkInviteNotifyCommand command(module.dispatch.sent[0].bytes.data(),
                                        static_cast<int>(module.dispatch.sent[0].bytes.size()));
    EXPECT_EQ(command.to(), SVZContactKey(1, 101));
    EXPECT_EQ(command.from(), SVZContactKey(0, 900));
    EXPECT_EQ(module.inviteRecords, 1);
    ASSERT_TRUE(waitForLog(module, "onAlterVisitorState"));
    EXPECT_EQ(callsOf("CVZBaseVisitorState__updateState"), 1);
    EXPECT_TRUE(managers->chatting().isCurrentChat(SVZContactKey(1, 101)));
}

TEST_F(Visitors, InvitationThatCannotBeSentIsLoggedNotLostSilently)
{
    place({{101, 1, 0}});
    module.dispatch.signedIn = false;
    managers->visitors().inviteVisitor(SVZContactKey(1, 101));
    EXPECT_TRUE(module.dispatch.sent.empty());
    EXPECT_EQ(module.countLog("invitation not sent: not signed in"), 1);
}

TEST_F(Visitors, StateChangesRetryThreeTimesAtMostAndTellColleagues)
{
    place(101, 1, 0);
    TVZClerkRefer colleague;
    colleague->setKey(0, 1501);
    managers->clerks().addOrUpdateClerk(colleague);
    struct Case
    {
        const char* name;
        QJsonArray actions;
        int calls;
        size_t notices;
        int state;
    };
    const Case cases[] = {{"four failures", {http500(), fault(), echo(4), http500()}, 4, 0, 2},
                          {"two failures, then success", {http500(), echo(9), echo(0)}, 3, 1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service().reset();
        module.log.clear();
        module.dispatch.sent.clear();
        service().script("CVZBaseVisitorState__updateState", c.actions);
        EXPECT_TRUE(managers->visitors().changeVisitorState(SVZContactKey(1, 101), c.state));
        ASSERT_TRUE(waitForLog(module, "onAlterVisitorState", c.calls));
        vztest::pumpUntil([] { return vzrpc::g_webSiteClerkModule.pendingCount() == 0; },
                          managertest::kWaitMs);
        EXPECT_EQ(callsOf("CVZBaseVisitorState__updateState"), c.calls);
        EXPECT_EQ(managers->visitors().pendingRequests(), 0u);
        EXPECT_EQ(module.dispatch.sent.size(), c.notices);
        EXPECT_EQ(managers->findVisitor(SVZContactKey(1, 101))->state(), c.state) << "the local state stays";
    }
    EXPECT_EQ(module.chatVisitors.count(SVZContactKey(1, 101)), 1u) << "only a change to browsing ends it";
    EXPECT_EQ(managers->findVisitor(SVZContactKey(1, 101))->refuseCount(), 1);
    EXPECT_FALSE(managers->visitors().changeVisitorState(SVZContactKey(1, 999), 2));
}

TEST_F(Visitors, DirectChatNeedsTheMiniWindowAndFollowsTheReply)
{
    place(101, 1, 0);
    managers->websites().setMiniWindowFlag(3, 0);
    window.updated.clear();
    managers->visitors().directChatVisitor(SVZContactKey(1, 101));
    EXPECT_TRUE(window.updated.empty());
    EXPECT_TRUE(module.directUpdates.empty());

    managers->websites().setMiniWindowFlag(3, 1);
    TVZClerkRefer colleague;
    colleague->setKey(0, 1501);
    managers->clerks().addOrUpdateClerk(colleague);
    service().script("CVZBaseVisitCount__DirectChatting",
                     {reply({{"this", QJsonObject{{"visitorid", 101}}}, {"err", 20}, {"otherclerkid", 55}})});
    managers->visitors().directChatVisitor(SVZContactKey(1, 101));
    EXPECT_EQ(managers->findVisitor(SVZContactKey(1, 101))->directChatFlag(), 1);
    EXPECT_EQ(module.directUpdates, std::vector<SVZContactKey>{SVZContactKey(1, 101)});
    ASSERT_TRUE(waitForLog(module, "call onCheckoutDirectChatting"));
    TVZVisitorRefer visitor = managers->findVisitor(SVZContactKey(1, 101));
    EXPECT_EQ(visitor->state(), 2);
    EXPECT_EQ(visitor->receptionClerkId(), 55);
    EXPECT_EQ(visitor->directChatFlag(), 0);
    EXPECT_TRUE(module.dispatch.sent.empty()) << "taken by another clerk: no CLESTATU";
    EXPECT_EQ(params(indexOf("CVZBaseVisitCount__DirectChatting"))
                  .value("this")
                  .toObject()
                  .value("recepclerkid")
                  .toInt(),
              module.own.clerkId());

    visitor->setDirectChatFlag(1); // the 6 s timer clears a flag no reply cleared
    managers->refreshMarkedVisitor(SVZContactKey(1, 101));
    EXPECT_EQ(visitor->directChatFlag(), 0);
}

TEST_F(Visitors, VisitorAddedByKeyIsFilledByTheDetailChain)
{
    managers->websites().setMiniWindowFlag(3, 0);
    service().script("CVZBaseVisitorInfo__checkout",
                     {http500(), reply({{"this", listed(101, "Ann")}, {"err", 2}})});
    service().script("CVZBaseVisitCount__checkout", {reply({{"this", QJsonObject{{"visitorid", 101},
                                                                                 {"pagename", ""},
                                                                                 {"visitpage", "http://p/1"},
                                                                                 {"recepclerkid", 90},
                                                                                 {"vistimes", 3}}},
                                                            {"err", 0}})});
    service().script("CVZBaseVisitorState__checkout",
                     {reply({{"this", QJsonObject{{"visitorid", 101}, {"state", 1}}}, {"err", 0}})});
    TVZVisitorRefer visitor = managers->visitors().addVisitorByKey(SVZContactKey(1, 101));
    EXPECT_EQ(visitor->name(), "101");
    EXPECT_EQ(visitor->checkedFlag(), 1) << "no site known yet: the flag waits for the card";
    EXPECT_EQ(window.added, std::vector<SVZContactKey>{SVZContactKey(1, 101)});
    ASSERT_TRUE(waitForLog(module, "onCheckoutVisitorState"));
    EXPECT_EQ(module.countLog("onCheckoutVisitorInfo"), 2) << "one failure, then code 2 read as success";
    EXPECT_EQ(visitor->name(), "Ann");
    EXPECT_EQ(visitor->websiteId(), 3);
    EXPECT_EQ(visitor->checkedFlag(), 0) << "the site's mini window is off";
    EXPECT_EQ(visitor->pageTitle(), "http://p/1");
    EXPECT_EQ(visitor->visitTimes(), 3);
    EXPECT_EQ(visitor->receptionClerkId(), 90);
    EXPECT_EQ(visitor->state(), 1);
    EXPECT_EQ(managers->visitors().pendingRequests(), 0u);
}

TEST_F(Visitors, VisitorAddedByKeyOnASiteWithTheMiniWindowOnKeepsItOn)
{
    managers->websites().setMiniWindowFlag(3, 1);
    service().script("CVZBaseVisitorInfo__checkout", {reply({{"this", listed(101, "Ann")}, {"err", 0}})});
    service().script("CVZBaseVisitorState__checkout",
                     {reply({{"this", QJsonObject{{"visitorid", 101}, {"state", 1}}}, {"err", 0}})});
    TVZVisitorRefer visitor = managers->visitors().addVisitorByKey(SVZContactKey(1, 101));
    ASSERT_TRUE(waitForLog(module, "onCheckoutVisitorState"));
    EXPECT_EQ(visitor->websiteId(), 3);
    EXPECT_EQ(visitor->checkedFlag(), 1);
}

// The retried detail reads: a retry that cannot start ends the read at once,
// a cancelled one is final, a cleared one is freed by its own completion; in
// each case nothing stays listed and no read runs twice at a time.
TEST_F(Visitors, DetailReadThatCannotBeRetriedOrIsCancelledOrClearedEndsOnce)
{
    place(101, 1, 0);
    const SVZContactKey key(1, 101);
    vztest::pumpUntil([] { return vzrpc::g_webSiteClerkModule.pendingCount() == 0; }, managertest::kWaitMs);
    auto stateReads = [this] { return callsOf("CVZBaseVisitorState__checkout"); };

    {
        SCOPED_TRACE("retry without a worker");
        service().reset();
        module.log.clear();
        service().script("CVZBaseVisitorState__checkout", {http500()});
        int starts = 0;
        CVZHttpRequestAsync::setThreadStartHook([&starts] { return ++starts == 1; });
        managers->visitors().checkoutVisitorState(key);
        const bool ended = waitForLog(module, "onCheckoutVisitorState", 4);
        CVZHttpRequestAsync::setThreadStartHook({});
        ASSERT_TRUE(ended);
        EXPECT_EQ(stateReads(), 1);
        EXPECT_EQ(module.countLog("onCheckoutVisitorState"), 4)
            << "the first try and three retries, each once";
        EXPECT_EQ(managers->visitors().pendingRequests(), 0u);
        EXPECT_EQ(vzrpc::g_webSiteClerkModule.pendingCount(), 0u);
    }
    for (bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "cleared");
        service().reset();
        module.log.clear();
        ASSERT_TRUE(failThenHoldRetry("CVZBaseVisitorState__checkout", [&] {
            managers->visitors().checkoutVisitorState(key);
            ASSERT_TRUE(vztest::pumpUntil([&] { return stateReads() >= 2; }, managertest::kWaitMs));
        }));
        EXPECT_EQ(managers->visitors().pendingRequests(), 1u) << "listed after its first failure";
        if (cancel) {
            vzrpc::g_webSiteClerkModule.cancelAllRequests();
        } else {
            managers->clear();
            EXPECT_EQ(managers->visitors().pendingRequests(), 0u);
        }
        service().command({{"cmd", "release_all"}});
        ASSERT_TRUE(vztest::pumpUntil([] { return vzrpc::g_webSiteClerkModule.pendingCount() == 0; },
                                      managertest::kWaitMs));
        if (cancel) {
            ASSERT_TRUE(waitForLog(module, "onCheckoutVisitorState", 2));
            EXPECT_EQ(module.codeOf("onCheckoutVisitorState"), VZRPC_ERR_CANCELLED);
        } else {
            vztest::pumpFor(50);
            EXPECT_EQ(module.countLog("onCheckoutVisitorState"), 1) << "the cleared read is only freed";
        }
        EXPECT_EQ(stateReads(), 2) << "never retried";
        EXPECT_EQ(managers->visitors().pendingRequests(), 0u);
    }
}

// Status notices come in bursts: a visitor's card is read once at a time, and
// whatever asked meanwhile reads it once more; other visitors are not held up.
TEST_F(Visitors, BurstOfCardReadsReadsEachVisitorAtMostTwiceAndALaterAskReadsAgain)
{
    place({{101, 1, 0}, {102, 1, 0}});
    vztest::pumpUntil([] { return vzrpc::g_webSiteClerkModule.pendingCount() == 0; }, managertest::kWaitMs);
    service().reset();
    module.log.clear();
    QJsonObject held = echo(0);
    held["gate"] = true;
    service().script("CVZBaseVisitorInfo__checkout", {held});
    auto cardReads = [this] { return callsOf("CVZBaseVisitorInfo__checkout"); };

    const SVZContactKey ann(1, 101);
    managers->visitors().checkoutVisitorInfo(ann);
    ASSERT_EQ(
        service().command({{"cmd", "held"}, {"count", 1}, {"timeout", 30}}).value("held").toArray().size(),
        1);
    for (int i = 0; i < 200; ++i)
        managers->visitors().checkoutVisitorInfo(ann);
    managers->visitors().checkoutVisitorInfo(SVZContactKey(1, 102));
    ASSERT_TRUE(vztest::pumpUntil([&] { return cardReads() == 2; }, managertest::kWaitMs))
        << "the other visitor is read at once";
    service().command({{"cmd", "release_all"}});
    ASSERT_TRUE(waitForLog(module, "onCheckoutVisitorInfo", 3));
    ASSERT_TRUE(vztest::pumpUntil([] { return vzrpc::g_webSiteClerkModule.pendingCount() == 0; },
                                  managertest::kWaitMs));
    EXPECT_EQ(cardReads(), 3) << "two for the burst, one for the other visitor";

    managers->visitors().checkoutVisitorInfo(ann);
    ASSERT_TRUE(waitForLog(module, "onCheckoutVisitorInfo", 4)) << "a read after the last one ended";
    EXPECT_EQ(cardReads(), 4);
    EXPECT_EQ(managers->visitors().pendingRequests(), 0u);
}

TEST_F(Visitors, OfflineStateTakesTheVisitorOffTheWindowButKeepsTheRecord)
{
    TVZVisitorRefer visitor = place(101, 2, module.own.clerkId());
    visitor->setPageTitle("page");
    visitor->setRefuseCount(2);
    module.chatVisitors.insert(SVZContactKey(1, 101));
    service().script("CVZBaseVisitorState__checkout",
                     {reply({{"this", QJsonObject{{"visitorid", 101}, {"state", 0}}}, {"err", 0}})});
    managers->visitors().checkoutVisitorState(SVZContactKey(1, 101));
    ASSERT_TRUE(waitForLog(module, "onCheckoutVisitorState", m_chains + 1));
    EXPECT_EQ(visitor->state(), 0);
    EXPECT_TRUE(visitor->pageTitle().empty());
    EXPECT_EQ(visitor->refuseCount(), 0);
    EXPECT_EQ(visitor->outTime(), module.serverTime());
    EXPECT_EQ(module.chatVisitors.count(SVZContactKey(1, 101)), 0u);
    EXPECT_EQ(window.deleted, std::vector<SVZContactKey>{SVZContactKey(1, 101)});
    EXPECT_EQ(managers->findVisitor(SVZContactKey(1, 101))->key(), SVZContactKey(1, 101));
}

TEST_F(Visitors, VisitCountReplyNamesThePageByItsTitleOrElseItsAddress)
{
    TVZVisitorRefer visitor = place(101, 1, 0);
    struct Case
    {
        const char* pagename;
        const char* title;
    };
    int round = m_chains;
    for (const Case& c : {Case{"", "http://p/2"}, Case{"Prices", "Prices"}}) {
        SCOPED_TRACE(c.pagename);
        service().script(
            "CVZBaseVisitCount__checkout",
            {reply({{"this",
                     QJsonObject{{"visitorid", 101}, {"pagename", c.pagename}, {"visitpage", "http://p/2"}}},
                    {"err", 0}})});
        service().script("CVZBaseVisitorState__checkout",
                         {reply({{"this", QJsonObject{{"visitorid", 101}, {"state", 1}}}, {"err", 0}})});
        managers->visitors().checkoutVisitCount(SVZContactKey(1, 101));
        ASSERT_TRUE(waitForLog(module, "onCheckoutVisitorState", ++round));
        EXPECT_EQ(visitor->pageTitle(), c.title);
        EXPECT_EQ(visitor->pageUrl(), "http://p/2");
    }
}

// The state read records who serves a visitor in conversation, and hands a
// visitor whose conversation ended to the window's add operation once more.
TEST_F(Visitors, StateReadRecordsTheServingClerkAndRelistsAVisitorWhoseConversationEnded)
{
    TVZClerkRefer colleague;
    colleague->setKey(0, 1501);
    colleague->setClerkId(55);
    managers->clerks().addOrUpdateClerk(colleague);
    place({{101, 2, 55}, {102, 2, module.own.clerkId()}});
    module.chatVisitors = {SVZContactKey(1, 101), SVZContactKey(1, 102)};
    managers->setTransferTarget(SVZContactKey(1, 102), module.userKey());
    service().script("CVZBaseVisitorState__checkout",
                     {reply({{"this", QJsonObject{{"visitorid", 101}, {"state", 2}}}, {"err", 0}}),
                      reply({{"this", QJsonObject{{"visitorid", 102}, {"state", 1}}}, {"err", 0}})});
    window.calls.clear();
    window.added.clear();
    managers->visitors().checkoutVisitorState(SVZContactKey(1, 101));
    ASSERT_TRUE(waitForLog(module, "onCheckoutVisitorState", m_chains + 1));
    EXPECT_EQ(managers->transferred().countForClerk(colleague->key()), 1) << "served by the colleague";
    EXPECT_EQ(module.chatVisitors.count(SVZContactKey(1, 101)), 0u) << "not this clerk's conversation";
    EXPECT_TRUE(window.added.empty());

    window.calls.clear();
    managers->visitors().checkoutVisitorState(SVZContactKey(1, 102));
    ASSERT_TRUE(waitForLog(module, "onCheckoutVisitorState", m_chains + 2));
    EXPECT_EQ(managers->findVisitor(SVZContactKey(1, 102))->state(), 1);
    EXPECT_EQ(window.added, std::vector<SVZContactKey>{SVZContactKey(1, 102)});
    const auto add = std::find(window.calls.begin(), window.calls.end(), "addVisitor");
    EXPECT_NE(std::find(add, window.calls.end(), "updateVisitor"), window.calls.end())
        << "added, then updated";
    EXPECT_EQ(managers->transferred().countForClerk(module.userKey()), 0) << "no longer in conversation";
    EXPECT_FALSE(managers->findVisitor(SVZContactKey(1, 102))->stateChecked()) << "re-added once only";
}

// A state read that the service answered before it had the clerk's own
// change (an invitation just accepted) must not undo the change: it is
// dropped and the state read again once the change is there, whether the read
// started before the change or ended while the change was on its way.
TEST_F(Visitors, StateReadOlderThanTheClerksOwnChangeIsReadAgainAfterIt)
{
    place({{101, 4, 0}, {102, 4, 0}});
    vztest::pumpUntil([] { return vzrpc::g_webSiteClerkModule.pendingCount() == 0; }, managertest::kWaitMs);
    for (const bool readFirst : {true, false}) {
        SCOPED_TRACE(readFirst ? "read started before the change"
                               : "read ended while the change was on its way");
        const int id = readFirst ? 101 : 102;
        const SVZContactKey key(1, id);
        service().reset();
        window.added.clear();
        const int reads = module.countLog("onCheckoutVisitorState");
        const int alters = module.countLog("onAlterVisitorState");
        const QJsonObject stale = reply({{"this", QJsonObject{{"visitorid", id}, {"state", 4}}}, {"err", 0}});
        const QJsonObject fresh = reply({{"this", QJsonObject{{"visitorid", id}, {"state", 2}}}, {"err", 0}});
        QJsonObject held = readFirst ? stale : echo(0);
        held["gate"] = true;
        const auto holdsOne = [this] {
            return service()
                       .command({{"cmd", "held"}, {"count", 1}, {"timeout", 30}})
                       .value("held")
                       .toArray()
                       .size() == 1;
        };
        if (readFirst) {
            service().script("CVZBaseVisitorState__checkout", {held, fresh});
            managers->visitors().checkoutVisitorState(key);
            ASSERT_TRUE(holdsOne());
            ASSERT_TRUE(managers->visitors().setVisitorTalkingWithMe(key));
            ASSERT_TRUE(waitForLog(module, "onAlterVisitorState", alters + 1));
        } else {
            service().script("CVZBaseVisitorState__updateState", {held});
            service().script("CVZBaseVisitorState__checkout", {stale, fresh});
            ASSERT_TRUE(managers->visitors().setVisitorTalkingWithMe(key));
            ASSERT_TRUE(holdsOne());
            managers->visitors().checkoutVisitorState(key);
            ASSERT_TRUE(waitForLog(module, "onCheckoutVisitorState", reads + 1));
            EXPECT_EQ(callsOf("CVZBaseVisitorState__checkout"), 1)
                << "not read again before the change is there";
        }
        EXPECT_EQ(managers->findVisitor(key)->state(), 2);
        service().command({{"cmd", "release_all"}});
        ASSERT_TRUE(waitForLog(module, "onCheckoutVisitorState", reads + 2));
        ASSERT_TRUE(vztest::pumpUntil([] { return vzrpc::g_webSiteClerkModule.pendingCount() == 0; },
                                      managertest::kWaitMs));
        EXPECT_EQ(callsOf("CVZBaseVisitorState__checkout"), 2);
        EXPECT_EQ(managers->findVisitor(key)->state(), 2) << "the stale invited state never showed";
        EXPECT_TRUE(window.added.empty()) << "never taken for a conversation that ended";
        EXPECT_EQ(managers->visitors().pendingRequests(), 0u);
    }
}

TEST_F(Visitors, SessionStopEndsEveryConversationWithThisClerk)
{
    place({{101, 2, module.own.clerkId()}, {102, 2, 55}});
    module.chatVisitors = {SVZContactKey(1, 101), SVZContactKey(1, 102)};
    managers->stopSession();
    EXPECT_EQ(module.chatVisitors, std::set<SVZContactKey>{SVZContactKey(1, 102)});
    EXPECT_TRUE(managers->visitorKeys().empty());
    EXPECT_EQ(window.deleted.size(), 2u);
}

TEST_F(Visitors, FailedCardChangeIsReportedAndASuccessSendsTheProducts)
{
    place(101, 1, 0);
    service().script("CVZBaseVisitorInfo__Alter", {echo(8), echo(0)});
    const SVZContactKey key(1, 101);
    managers->visitors().modifyVisitorCard(key, "N", "T", "M", "F", "Q", "S", "E", "A", "C", "R");
    ASSERT_TRUE(waitForLog(module, "onModifyVisitorCardInfo"));
    ASSERT_EQ(window.cardFailures.size(), 1u);
    EXPECT_EQ(window.cardFailures[0].second, 8);
    EXPECT_EQ(managers->findVisitor(key)->remarks(), "R") << "the record keeps the new values";
    managers->visitors().modifyVisitorCard(key, "N", "T", "M", "F", "Q", "S", "E", "A", "C", "R");
    ASSERT_TRUE(waitForLog(module, "onModifyVisitorProduct"));
    EXPECT_EQ(callsOf("CVZBaseVisitorInfo__bulksUpdateProducts"), 1);
}

} // namespace

namespace {

std::string member(const char* name, int value)
{
    return std::string("<member><name>") + name + "</name><value><int>" + std::to_string(value) +
           "</int></value></member>";
}
std::string member(const char* name, const char* value)
{
    return std::string("<member><name>") + name + "</name><value><string>" + value +
           "</string></value></member>";
}
std::string structText(const std::string& members)
{
    return "<value><struct>" + members + "</struct></value>";
}

TEST_F(Visitors, SignInTextsFillANewVisitorWithoutAnyRead)
{
    TVZVisitorRefer visitor;
    visitor->setKey(1, 301);
    visitor->setName("301");
    visitor->setWebsiteId(3);
    visitor->setState(1);
    visitor->setHasVisitRecord(true);
    managers->visitors().applySignInNotify(visitor);
    EXPECT_TRUE(window.added.empty()) << "the notice shows nothing yet";
    managers->visitors().applySignInVisitorInfo(structText(member("visitorid", 301) + member("websiteid", 3) +
                                                           member("name", "Dora") + member("ischat", 5)));
    managers->visitors().applySignInVisitCount(
        structText(member("visitorid", 301) + member("recepclerkid", 55) + member("pagename", "Home") +
                   member("visitpage", "http://h/")));
    managers->visitors().applySignInVisitorState(structText(member("visitorid", 301) + member("state", 1)));
    managers->visitors().applySignInWebRecord(
        structText(member("visitorid", 301) + member("webname", "Prices") + member("weburl", "http://h/p") +
                   member("keywordusercount", 9)));
    EXPECT_EQ(visitor->name(), "Dora");
    EXPECT_EQ(visitor->chatMark(), 0) << "the sign-in card carries no chat mark";
    EXPECT_EQ(visitor->receptionClerkId(), 55);
    EXPECT_EQ(visitor->pageTitle(), "Prices");
    EXPECT_EQ(visitor->pageUrl(), "http://h/p");
    EXPECT_EQ(visitor->visitRecordId(), 9);
    EXPECT_FALSE(visitor->hasVisitRecord()) << "so no visited-page read follows";
    EXPECT_EQ(window.added, std::vector<SVZContactKey>{SVZContactKey(1, 301)})
        << "re-added once, at its first state";
    EXPECT_EQ(managers->findVisitor(SVZContactKey(1, 301))->key(), SVZContactKey(1, 301));
    ASSERT_TRUE(waitForLog(module, "onCheckoutVisitorProduct"));
    EXPECT_EQ(callsOf("CVZBaseVisitorInfo__checkout"), 0);
    EXPECT_EQ(callsOf("CVZBaseWebRecord__checkout"), 0);
}

TEST_F(Visitors, SignInTextsThatNameNoVisitorAreSkipped)
{
    for (const std::string& text :
         {std::string(), std::string("<value><int>4</int></value>"), std::string("<value"),
          structText(member("name", "nobody")), structText(member("visitorid", "x"))}) {
        SCOPED_TRACE(text);
        managers->visitors().applySignInVisitorInfo(text);
        managers->visitors().applySignInVisitorState(text);
    }
    EXPECT_TRUE(managers->visitorKeys().empty());
    EXPECT_TRUE(window.calls.empty());
}

} // namespace
