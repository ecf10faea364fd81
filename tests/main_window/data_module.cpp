// The UI data store: its answers, what each view is told and when, the
// registry under changes made during a notification, lookups, counts and the
// skin pictures behind its icons.
#include "VZSkinObject.h"
#include "store_fixture.h"

#include <QImage>

#include <array>
#include <map>
#include <memory>

using namespace vztest;

namespace {

using Key = CVZContact::SVZContactKey;

TEST_F(StoreTest, VisitorOperationsAnswerAsTheyChangeTheStoreAndAlwaysTellTheViews)
{
    RecordingVisitorView view;
    const TVZVisitorRefer first = makeVisitor(7);
    const TVZVisitorRefer sameKey = makeVisitor(7, VisitorChatting);
    const TVZVisitorRefer absent = makeVisitor(9);
    const TVZVisitorRefer goesOffline = makeVisitor(7, VisitorOffline);

    struct Step
    {
        const char* what;
        std::function<int()> run;
        int result;
        const char* told;
        const TVZVisitorRefer* handle;
        const void* storedUnder7; // what the store holds under visitor 7 afterwards
        bool storedDuringCall;
    };
    const std::vector<Step> steps = {
        {"a new key is stored", [&] { return store->addVisitor(first); }, 0, "add", &first, first.get(),
         true},
        {"a stored key keeps the stored handle", [&] { return store->addVisitor(sameKey); }, -1, "add",
         &sameKey, first.get(), false},
        {"an update of an absent visitor stores nothing", [&] { return store->updateVisitor(absent); }, -1,
         "update", &absent, first.get(), false},
        {"an update takes the new handle", [&] { return store->updateVisitor(sameKey); }, 0, "update",
         &sameKey, sameKey.get(), true},
        {"an update to offline removes the entry", [&] { return store->updateVisitor(goesOffline); }, 0,
         "update", &goesOffline, nullptr, false},
        {"a delete of an absent visitor", [&] { return store->deleteVisitor(first); }, -1, "delete", &first,
         nullptr, false},
        {"a delete of a stored visitor",
         [&] {
             store->addVisitor(first);
             view.calls.clear();
             return store->deleteVisitor(first);
         },
         0, "delete", &first, nullptr, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        view.calls.clear();
        EXPECT_EQ(step.run(), step.result);
        ASSERT_EQ(view.calls.size(), 1u);
        EXPECT_EQ(view.calls[0].op, step.told);
        EXPECT_EQ(view.calls[0].object, step.handle->get());
        EXPECT_EQ(view.calls[0].storedDuringCall, step.storedDuringCall);
        const TVZVisitorRefer stored = store->visitorByKey(Key(CVZContact::KindVisitor, 7));
        if (step.storedUnder7 == nullptr)
            EXPECT_EQ(stored->key().kind, CVZContact::KindNone);
        else
            EXPECT_EQ(stored.get(), step.storedUnder7);
        EXPECT_EQ(store->visitorByKey(absent->key())->key().kind, CVZContact::KindNone);
    }
}

TEST_F(StoreTest, StoredHandlesShareTheirObjectAndAreReleasedWithTheEntry)
{
    const TVZVisitorRefer visitor = makeVisitor(3);
    ASSERT_EQ(store->addVisitor(visitor), 0);
    EXPECT_EQ(visitor.refCount(), 2);
    ASSERT_EQ(store->deleteVisitor(visitor), 0);
    EXPECT_EQ(visitor.refCount(), 1);
    store->addVisitor(visitor);
    store->clear();
    EXPECT_EQ(visitor.refCount(), 1);
}

TEST_F(StoreTest, ClerkOperationsAnswerAsTheyChangeTheStoreAndTellTheClerkViews)
{
    RecordingClerkView clerks;
    RecordingVisitorView visitors;
    const TVZClerkRefer clerk = makeClerk(100, 5, "Ann", 1);
    const TVZClerkRefer replacement = makeClerk(100, 5, "Ann B", 1);
    const TVZClerkRefer absent = makeClerk(200, 6, "Bob", 2);

    struct Step
    {
        const char* what;
        std::function<int()> run;
        int result;
        const char* told; // nullptr: nobody is told
        int oldStatus;
        int storedStatus; // the stored clerk's status afterwards (-1: not stored)
    };
    const std::vector<Step> steps = {
        {"a new clerk", [&] { return store->addClerk(clerk); }, 0, "add", 0, 1},
        {"a stored key", [&] { return store->addClerk(replacement); }, -1, "add", 0, 1},
        {"an update of a stored clerk", [&] { return store->updateClerk(replacement); }, 0, "update", 0, 1},
        {"an update of an absent clerk", [&] { return store->updateClerk(absent); }, -1, "update", 0, 1},
        {"a status change",
         [&] {
             replacement->setStatus(3);
             return store->updateClerkStatus(replacement, 1);
         },
         0, "status", 1, 3},
        {"a status change to the same status", [&] { return store->updateClerkStatus(replacement, 3); }, -1,
         nullptr, 0, 3},
        {"a status change of an absent clerk", [&] { return store->updateClerkStatus(absent, 1); }, -1,
         "status", 1, 3},
        {"a delete of an absent clerk", [&] { return store->deleteClerk(absent); }, -1, "delete", 0, 3},
        {"a delete", [&] { return store->deleteClerk(clerk); }, 0, "delete", 0, -1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        clerks.calls.clear();
        EXPECT_EQ(step.run(), step.result);
        if (step.told == nullptr) {
            EXPECT_TRUE(clerks.calls.empty());
        } else {
            ASSERT_EQ(clerks.calls.size(), 1u);
            EXPECT_EQ(clerks.calls[0].op, step.told);
            EXPECT_EQ(clerks.calls[0].oldStatus, step.oldStatus);
        }
        const TVZClerkRefer stored = store->clerkByKey(clerk->key());
        if (step.storedStatus < 0)
            EXPECT_EQ(stored->key().kind, CVZContact::KindNone);
        else
            EXPECT_EQ(stored->status(), step.storedStatus);
        EXPECT_EQ(store->clerkByKey(absent->key())->key().kind, CVZContact::KindNone);
    }
    EXPECT_TRUE(visitors.calls.empty()) << "visitor views hear nothing of clerks";
}

TEST_F(StoreTest, AViewRegisteredTwiceIsToldOnceAndRemovalTakesTheFirstKindThatHoldsIt)
{
    RecordingVisitorView view;
    store->addListener(ListenerVisitors, &view);
    store->addVisitor(makeVisitor(1));
    EXPECT_EQ(view.calls.size(), 1u);

    // The same pointer under both kinds: a removal takes it from kind 1 only.
    store->addListener(ListenerClerks, &view);
    store->removeListener(&view);
    EXPECT_TRUE(vztest::registeredViews(store, ListenerClerks).empty());
    EXPECT_EQ(store->listeners(ListenerVisitors).count(&view), 1u);

    vzuibase::CVZObject stranger;
    store->removeListener(&stranger);
    EXPECT_EQ(vztest::registeredViews(store, ListenerVisitors).size(), 1u);
    EXPECT_TRUE(store->listeners(42).empty());
    EXPECT_TRUE(store->listeners(-1).empty());
}

TEST_F(StoreTest, AViewOfTheWrongInterfaceIsSkipped)
{
    RecordingVisitorView visitors;
    RecordingClerkView clerks;
    vzuibase::CVZObject plain;
    store->addListener(ListenerVisitors, &clerks);
    store->addListener(ListenerVisitors, &plain);
    store->addListener(ListenerClerks, &visitors);

    store->addVisitor(makeVisitor(1));
    store->addClerk(makeClerk(1, 1, "a"));
    EXPECT_EQ(visitors.calls.size(), 1u);
    EXPECT_EQ(clerks.calls.size(), 1u);

    store->removeListener(&plain);
    store->removeListener(&clerks); // its kind 1 entry
    store->removeListener(&clerks); // its kind 3 entry
    store->removeListener(&visitors);
    store->removeListener(&visitors);
}

TEST_F(StoreTest, ViewsThatChangeTheRegistryDuringANotification)
{
    // Itself: told once, then no more.
    {
        auto view = std::make_unique<RecordingVisitorView>();
        view->duringCall = [&] { store->removeListener(view.get()); };
        store->addVisitor(makeVisitor(1));
        store->addVisitor(makeVisitor(2));
        EXPECT_EQ(view->calls.size(), 1u);
    }
    // Another one, destroyed during the pass: whichever comes first, the
    // destroyed one is not called afterwards (the sanitizer would see it).
    {
        auto first = std::make_unique<RecordingVisitorView>();
        auto second = std::make_unique<RecordingVisitorView>();
        int told = 0;
        auto killOther = [&](std::unique_ptr<RecordingVisitorView>& other) {
            return [&] {
                ++told;
                other.reset();
            };
        };
        first->duringCall = killOther(second);
        second->duringCall = killOther(first);
        store->addVisitor(makeVisitor(3));
        EXPECT_EQ(told, 1);
        EXPECT_EQ(vztest::registeredViews(store, ListenerVisitors).size(), 1u);
    }
    // A view registered during a pass is told from the next pass on.
    {
        RecordingVisitorView host;
        std::unique_ptr<RecordingVisitorView> late;
        host.duringCall = [&] {
            if (!late)
                late = std::make_unique<RecordingVisitorView>();
        };
        store->addVisitor(makeVisitor(4));
        ASSERT_TRUE(late);
        EXPECT_TRUE(late->calls.empty());
        store->deleteVisitor(makeVisitor(4));
        EXPECT_EQ(late->calls.size(), 1u);
    }
}

TEST_F(StoreTest, LookupsAnswerFreshEmptyHandlesAndTheFirstMatchInKeyOrder)
{
    const TVZVisitorRefer b = makeVisitor(20);
    const TVZVisitorRefer a = makeVisitor(10);
    store->addVisitor(b);
    store->addVisitor(a);
    EXPECT_EQ(store->visitorAt(0).get(), a.get());
    EXPECT_EQ(store->visitorAt(1).get(), b.get());
    for (int outside : {-1, 2, 1000})
        EXPECT_EQ(store->visitorAt(outside)->key(), Key());

    const TVZVisitorRefer none1 = store->visitorByKey(Key(1, 99));
    const TVZVisitorRefer none2 = store->visitorByKey(Key(1, 99));
    EXPECT_EQ(none1->key(), Key());
    EXPECT_NE(none1.get(), none2.get());
    EXPECT_EQ(none1.refCount(), 1);
    EXPECT_EQ(store->visitorCount(), 2);

    // Two clerks with one clerk id: the smaller key wins, whatever the order
    // of arrival.
    store->addClerk(makeClerk(300, 8, "late"));
    store->addClerk(makeClerk(200, 8, "王小明"));
    EXPECT_EQ(store->clerkNameById(8), QStringLiteral("王小明"));
    EXPECT_EQ(store->clerkByClerkId(8)->key(), Key(0, 200));
    EXPECT_TRUE(store->clerkNameById(9).isEmpty());
    const TVZClerkRefer noClerk = store->clerkByClerkId(9);
    EXPECT_EQ(noClerk->key(), Key());
    EXPECT_NE(noClerk.get(), store->clerkByClerkId(9).get());
}

TEST_F(StoreTest, CountsOverTheStoreAndOverOneWebsite)
{
    const int states[][2] = {{VisitorBrowsing, 1}, {VisitorChatting, 1}, {VisitorChatting, 2},
                             {VisitorInvited, 1},  {VisitorRefused, 2},  {VisitorInvited, 2},
                             {VisitorChatting, 1}};
    int id = 1;
    for (const auto& s : states)
        store->addVisitor(makeVisitor(id++, s[0], s[1]));

    int talking = -5, invited = -5, visitors = -5;
    EXPECT_EQ(store->countAll(talking, invited), 0);
    EXPECT_EQ(talking, 3);
    EXPECT_EQ(invited, 2);
    EXPECT_EQ(store->countForWebsite(1, visitors, talking, invited), 0);
    EXPECT_EQ(visitors, 4);
    EXPECT_EQ(talking, 2);
    EXPECT_EQ(invited, 1);
    EXPECT_EQ(store->countForWebsite(3, visitors, talking, invited), 0);
    EXPECT_EQ(visitors, 0);
    EXPECT_EQ(talking, 0);
    EXPECT_EQ(invited, 0);
}

// The counters are kept as visitors change; after each step they must equal
// a count over what is stored.
TEST_F(StoreTest, CountsFollowEveryChangeOfTheStoredVisitors)
{
    auto expectCounted = [&](const char* step) {
        SCOPED_TRACE(step);
        int talking = 0, invited = 0;
        store->countAll(talking, invited);
        int allTalking = 0, allInvited = 0;
        std::map<int, std::array<int, 3>> bySite;
        for (int i = 0; i < store->visitorCount(); ++i) {
            const TVZVisitorRefer v = store->visitorAt(i);
            auto& site = bySite[v->websiteId()];
            ++site[0];
            site[1] += v->state() == VisitorChatting;
            site[2] += v->state() == VisitorInvited;
            allTalking += v->state() == VisitorChatting;
            allInvited += v->state() == VisitorInvited;
        }
        EXPECT_EQ(talking, allTalking);
        EXPECT_EQ(invited, allInvited);
        for (int site : {1, 2, 3}) {
            int visitors = -1;
            store->countForWebsite(site, visitors, talking, invited);
            const std::array<int, 3> want = bySite.count(site) ? bySite[site] : std::array<int, 3>{};
            EXPECT_EQ((std::array<int, 3>{visitors, talking, invited}), want) << "site " << site;
        }
    };

    TVZVisitorRefer a = makeVisitor(1, VisitorBrowsing, 1);
    store->addVisitor(a);
    store->addVisitor(makeVisitor(2, VisitorInvited, 2));
    expectCounted("two arrive");
    store->addVisitor(makeVisitor(1, VisitorChatting, 3));
    expectCounted("a second add of a stored key changes nothing");
    a->setState(VisitorChatting);
    store->updateVisitor(a);
    expectCounted("a visitor's state changes in place");
    store->updateVisitor(a);
    store->updateVisitor(makeVisitor(1, VisitorChatting, 1));
    expectCounted("updates that change neither site nor state");
    store->updateVisitor(makeVisitor(1, VisitorInvited, 2));
    expectCounted("another handle of the same key moves it to another site");
    store->updateVisitor(makeVisitor(7, VisitorChatting, 1));
    expectCounted("an update of a key not stored adds nothing");
    store->updateVisitor(makeVisitor(2, VisitorOffline, 2));
    expectCounted("an update to offline removes it");
    store->deleteVisitor(makeVisitor(1));
    expectCounted("the last one leaves");
    store->addVisitor(makeVisitor(3, VisitorChatting, 3));
    store->clear();
    expectCounted("the store is cleared");
}

TEST_F(StoreTest, ClerkGroupsKeepTheirOrderAndAnswerByGroupId)
{
    EXPECT_EQ(store->addClerkGroup(makeGroup(5, 1, "a")), 0);
    EXPECT_EQ(store->addClerkGroup(makeGroup(3, 2, "b")), 0);
    EXPECT_EQ(store->addClerkGroup(makeGroup(4, 1, "c")), 0);
    EXPECT_EQ(store->addClerkGroup(makeGroup(5, 2, "dup")), -1);
    EXPECT_EQ(store->updateClerkGroup(makeGroup(5, 1, "a2")), 0);
    EXPECT_EQ(store->updateClerkGroup(makeGroup(9, 1, "x")), -1);
    EXPECT_EQ(store->deleteClerkGroup(makeGroup(9, 1)), 1);

    auto names = [&](int site) {
        std::vector<std::string> out;
        for (const TVZClerkGroupRefer& g : store->clerkGroupsOfWebsite(site))
            out.push_back(g->name());
        return out;
    };
    EXPECT_EQ(names(1), (std::vector<std::string>{"a2", "c"}));
    EXPECT_EQ(names(2), (std::vector<std::string>{"b"}));
    EXPECT_EQ(store->deleteClerkGroup(makeGroup(5, 1)), 0);
    EXPECT_EQ(names(1), (std::vector<std::string>{"c"}));
    EXPECT_TRUE(names(7).empty());
}

TEST_F(StoreTest, WebsitesAnswerOneWhereTheyDidNotChange)
{
    RecordingVisitorView view;
    EXPECT_EQ(store->addWebsite(makeWebsite(1, "官网")), 0);
    EXPECT_EQ(store->addWebsite(makeWebsite(1, "other")), 1);
    EXPECT_EQ(store->websiteName(1), QStringLiteral("官网"));
    EXPECT_EQ(store->updateWebsite(makeWebsite(2, "new")), 1);
    EXPECT_TRUE(store->websiteName(2).isEmpty());
    EXPECT_EQ(store->updateWebsite(makeWebsite(1, "renamed")), 0);
    EXPECT_EQ(store->websiteName(1), QStringLiteral("renamed"));
    EXPECT_EQ(store->deleteWebsite(makeWebsite(2, "")), 1);
    EXPECT_EQ(store->deleteWebsite(makeWebsite(1, "")), 0);
    EXPECT_TRUE(store->websiteName(1).isEmpty());
    EXPECT_TRUE(view.calls.empty());
}

TEST_F(StoreTest, ClearEmptiesEverythingTellsNobodyAndKeepsTheViews)
{
    RecordingVisitorView visitors;
    RecordingClerkView clerks;
    store->addVisitor(makeVisitor(1, VisitorChatting));
    store->addClerk(makeClerk(1, 1, "a"));
    store->addClerkGroup(makeGroup(1, 1));
    store->addWebsite(makeWebsite(1, "s"));
    visitors.calls.clear();
    clerks.calls.clear();

    store->clear();
    EXPECT_TRUE(visitors.calls.empty());
    EXPECT_TRUE(clerks.calls.empty());
    int talking = -1, invited = -1, count = -1;
    store->countAll(talking, invited);
    store->countForWebsite(1, count, talking, invited);
    EXPECT_EQ(store->visitorCount() + talking + invited + count, 0);
    EXPECT_EQ(store->visitorByKey(Key(1, 1))->key(), Key());
    EXPECT_EQ(store->clerkByKey(Key(0, 1))->key(), Key());
    EXPECT_TRUE(store->clerkNameById(1).isEmpty());
    EXPECT_TRUE(store->clerkGroupsOfWebsite(1).empty());
    EXPECT_TRUE(store->websiteName(1).isEmpty());

    EXPECT_EQ(store->addVisitor(makeVisitor(1)), 0);
    EXPECT_EQ(visitors.calls.size(), 1u);
}

// ---- icons

bool sameImage(const QIcon& icon, int skinId)
{
    const QPixmap expected = CVZSkinObject::instance()->pixmap(skinId);
    if (expected.isNull() || icon.isNull())
        return false;
    return icon.pixmap(expected.size()).toImage().convertToFormat(QImage::Format_ARGB32) ==
           expected.toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST_F(StoreTest, VisitorIconsByIdentityStateAndChannel)
{
    struct Case
    {
        int identity;
        int typeId;        // visitorTypeIcon
        int typeOnlyId;    // typeIcon / typePixmap
        int stateOnlineId; // visitorTypeStateIcon, state 1-4
        int stateOfflineId;
    };
    const int none = CVZDataModule::SkinNone;
    const Case cases[] = {
        {IdentityNew, 171, 171, 171, 172},
        {IdentityReturning, 173, 173, 173, 174},
        {IdentityPurpose, 177, 177, 177, 178},
        {IdentityVip, 175, 175, 175, 176},
        {0, 171, none, none, none},
        {5, 171, none, none, none},
        {-1, 171, none, none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identity);
        EXPECT_EQ(CVZDataModule::visitorTypeSkinId(c.identity), c.typeId);
        EXPECT_EQ(CVZDataModule::typeSkinId(c.identity), c.typeOnlyId);
        for (int state : {1, 2, 3, 4})
            EXPECT_EQ(CVZDataModule::visitorTypeStateSkinId(c.identity, state), c.stateOnlineId);
        EXPECT_EQ(CVZDataModule::visitorTypeStateSkinId(c.identity, VisitorOffline), c.stateOfflineId);

        TVZVisitorRefer visitor = makeVisitor(1, VisitorOffline);
        visitor->setIdentity(c.identity);
        EXPECT_TRUE(sameImage(store->visitorTypeIcon(visitor), c.typeId));
        if (c.typeOnlyId == none) {
            EXPECT_TRUE(store->typeIcon(c.identity).isNull());
            EXPECT_TRUE(store->typeIcon(visitor).isNull());
            EXPECT_TRUE(store->typePixmap(c.identity).isNull());
            EXPECT_TRUE(store->visitorTypeStateIcon(visitor).isNull());
        } else {
            EXPECT_TRUE(sameImage(store->typeIcon(c.identity), c.typeOnlyId));
            EXPECT_TRUE(sameImage(store->typeIcon(visitor), c.typeOnlyId));
            EXPECT_TRUE(sameImage(QIcon(store->typePixmap(c.identity)), c.typeOnlyId));
            EXPECT_TRUE(sameImage(store->visitorTypeStateIcon(visitor), c.stateOfflineId));
            visitor->setState(VisitorChatting);
            EXPECT_TRUE(sameImage(store->visitorTypeStateIcon(visitor), c.stateOnlineId));
        }
    }

    const std::pair<int, int> channels[] = {
        {ChannelComputer, 179}, {ChannelMobile, 180}, {ChannelWeChat, 181}};
    for (const auto& c : channels) {
        SCOPED_TRACE(c.first);
        TVZVisitorRefer visitor = makeVisitor(1);
        visitor->setChatMark(c.first);
        EXPECT_EQ(CVZDataModule::visitorChannelSkinId(c.first), c.second);
        EXPECT_TRUE(sameImage(store->visitorChannelIcon(visitor), c.second));
    }
    for (int other : {-1, 3, 100}) {
        TVZVisitorRefer visitor = makeVisitor(1);
        visitor->setChatMark(other);
        EXPECT_TRUE(store->visitorChannelIcon(visitor).isNull());
    }
}

TEST_F(StoreTest, ClerkStatusIcons)
{
    const std::pair<int, int> cases[] = {{0, 141}, {1, 140}, {2, 144}, {3, 145},  {4, 140},
                                         {5, 140}, {6, 140}, {7, 141}, {-1, 141}, {1000, 141}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(CVZDataModule::clerkStatusSkinId(c.first), c.second);
        EXPECT_TRUE(sameImage(store->clerkStatusIcon(c.first), c.second));
        EXPECT_TRUE(sameImage(store->clerkStatusIcon(makeClerk(1, 1, "a", c.first)), c.second));
    }
}

TEST_F(StoreTest, TheIconsOfDifferentMeaningsLookDifferent)
{
    // A picture shared by two meanings would make the lists unreadable.
    const int ids[] = {140, 141, 144, 145, 171, 172, 173, 174, 175, 176, 177, 178, 179, 180, 181};
    for (int a : ids) {
        for (int b : ids) {
            if (a < b) {
                SCOPED_TRACE(QStringLiteral("%1 %2").arg(a).arg(b).toStdString());
                EXPECT_NE(CVZSkinObject::instance()->pixmap(a).toImage(),
                          CVZSkinObject::instance()->pixmap(b).toImage());
            }
        }
    }
}

} // namespace
