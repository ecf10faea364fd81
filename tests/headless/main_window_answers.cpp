// The stand-in main window answers the core as the real window does with its
// work area in place, so that what the core decides on those answers holds
// for both.
#include "VZHeadlessMainWindow.h"
#include "VZHeadlessRecorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

TVZVisitorRefer visitor(int id, int state = 1)
{
    TVZVisitorRefer v;
    v->setKey(1, id);
    v->setState(state);
    return v;
}

TVZClerkRefer clerk(int id, int status)
{
    TVZClerkRefer c;
    c->setKey(0, id);
    c->setStatus(status);
    return c;
}

TVZClerkGroupRefer group(int id)
{
    TVZClerkGroupRefer g;
    g->setId(id);
    return g;
}

TVZWebsiteRefer site(int id)
{
    TVZWebsiteRefer s;
    s->setId(id);
    return s;
}

SVZChatHistoryRecord history(int type)
{
    SVZChatHistoryRecord record;
    record.type = type;
    return record;
}

class MainWindowAnswers : public ::testing::Test
{
protected:
    void SetUp() override { CVZHeadlessRecorder::instance().clear(); }
    CVZHeadlessMainWindow window;
};

TEST_F(MainWindowAnswers, StoreOperationsAnswerByWhatTheStoreHolds)
{
    struct Case
    {
        const char* what;
        std::function<int(CVZHeadlessMainWindow&)> call;
        int expected;
    };
    // In order: each step sees what the steps before it stored.
    const Case cases[] = {
        {"a new visitor is stored", [](auto& w) { return w.addVisitor(visitor(7)); }, 0},
        {"the same key again is left alone", [](auto& w) { return w.addVisitor(visitor(7)); }, -1},
        {"update of a stored visitor", [](auto& w) { return w.updateVisitor(visitor(7, 2)); }, 0},
        {"update of an unknown visitor", [](auto& w) { return w.updateVisitor(visitor(8)); }, -1},
        {"update to offline removes it", [](auto& w) { return w.updateVisitor(visitor(7, 0)); }, 0},
        {"so deleting it finds nothing", [](auto& w) { return w.deleteVisitor(visitor(7)); }, -1},
        {"delete of a stored visitor",
         [](auto& w) {
             w.addVisitor(visitor(9));
             return w.deleteVisitor(visitor(9));
         },
         0},
        {"a new colleague", [](auto& w) { return w.addClerk(clerk(3, 1)); }, 0},
        {"the same colleague again", [](auto& w) { return w.addClerk(clerk(3, 1)); }, -1},
        {"update of a stored colleague", [](auto& w) { return w.updateClerk(clerk(3, 2)); }, 0},
        {"update of an unknown colleague", [](auto& w) { return w.updateClerk(clerk(4, 2)); }, -1},
        {"a status change", [](auto& w) { return w.updateClerkStatus(clerk(3, 2), 1); }, 0},
        {"a status equal to the previous one", [](auto& w) { return w.updateClerkStatus(clerk(3, 2), 2); },
         -1},
        {"a status change of an unknown colleague",
         [](auto& w) { return w.updateClerkStatus(clerk(4, 2), 1); }, -1},
        {"delete of a stored colleague", [](auto& w) { return w.deleteClerk(clerk(3, 2)); }, 0},
        {"delete of an unknown colleague", [](auto& w) { return w.deleteClerk(clerk(3, 2)); }, -1},
        {"a new group", [](auto& w) { return w.addClerkGroup(group(5)); }, 0},
        {"a group id already there", [](auto& w) { return w.addClerkGroup(group(5)); }, -1},
        {"update of a stored group", [](auto& w) { return w.updateClerkGroup(group(5)); }, 0},
        {"update of an unknown group", [](auto& w) { return w.updateClerkGroup(group(6)); }, -1},
        {"delete of a stored group", [](auto& w) { return w.deleteClerkGroup(group(5)); }, 0},
        {"delete of an absent group answers 1", [](auto& w) { return w.deleteClerkGroup(group(5)); }, 1},
        {"clearing everything",
         [](auto& w) {
             w.addVisitor(visitor(10));
             return w.clearAllData();
         },
         0},
        {"after which the visitor is new again", [](auto& w) { return w.addVisitor(visitor(10)); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(window), c.expected);
    }
}

TEST_F(MainWindowAnswers, FixedAnswersOfTheWindow)
{
    TVZContactRefer none;
    TVZContactRefer known;
    known->setKey(1, 7);
    struct Case
    {
        const char* what;
        std::function<int(CVZHeadlessMainWindow&)> call;
        int expected;
    };
    const Case cases[] = {
        {"a web site added", [](auto& w) { return w.addWebsite(site(1)); }, -1},
        {"the same web site again", [](auto& w) { return w.addWebsite(site(1)); }, -1},
        {"a web site deleted", [](auto& w) { return w.deleteWebsite(site(1)); }, -1},
        {"a web site updated", [](auto& w) { return w.updateWebsite(site(1)); }, -1},
        {"switch to a contact of no kind", [&](auto& w) { return w.switchChatVisitor(none); }, 1},
        {"switch to a visitor", [&](auto& w) { return w.switchChatVisitor(known); }, 0},
        {"history of type 0", [](auto& w) { return w.appendHistoryMessage(history(0)); }, -1},
        {"history of type 1", [](auto& w) { return w.appendHistoryMessage(history(1)); }, 0},
        {"history of type 3", [](auto& w) { return w.appendHistoryMessage(history(3)); }, 0},
        {"history of type 4", [](auto& w) { return w.appendHistoryMessage(history(4)); }, -2},
        {"history of a negative type", [](auto& w) { return w.appendHistoryMessage(history(-1)); }, -2},
        {"the reserved four-value operation", [](auto& w) { return w.reservedChatQuad(1, 2, 3, 4); }, -1},
        {"the sentence reload", [](auto& w) { return w.reloadFrequentSentences(); }, -1},
        {"the send-key reload", [](auto& w) { return w.reloadSendKeySetting(); }, 1},
        {"a visitor's title refreshed", [](auto& w) { return w.updateVisitorInfo(SVZContactKey(1, 7)); }, 1},
        {"a failed card change", [](auto& w) { return w.onModifyVisitorCardFailed(SVZContactKey(1, 7), 5); },
         1},
        {"the reserved query", [](auto& w) { return w.reservedQuery(); }, 0},
        {"closing a chat", [](auto& w) { return w.closeChat(SVZContactKey(1, 7)); }, 0},
        {"the lost connection", [](auto& w) { return w.onConnectionLost(); }, 0},
        {"an invitation passed on", [](auto& w) { return w.onIntiveChatting(SVZContactKey(1, 7)); }, 0},
        {"a direct chat passed on", [](auto& w) { return w.onActiveChatting(SVZContactKey(1, 7)); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(window), c.expected);
    }
}

TEST_F(MainWindowAnswers, InvitationShowsTheWindowAfterPassingItOn)
{
    window.setMinimized(true);
    EXPECT_EQ(window.onIntiveChatting(SVZContactKey(1, 7)), 0);
    EXPECT_TRUE(window.getUIControl()->isControlVisible());
    EXPECT_FALSE(window.isMinimized());
}

} // namespace
