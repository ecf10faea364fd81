// What the chat head asks of the core through the main window's handler: a
// visitor's block and its lifting, stored in the per-user block list, and the
// address of the service's chat-history page of a visitor.
#include "main_window_services_fixture.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <memory>

namespace {

class ChatHeadServices : public vztest::MainWindowServicesTest
{
protected:
    void SetUp() override
    {
        MainWindowServicesTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(sqlite3_open(":memory:", &database), SQLITE_OK);
        managers->blockList().setDatabase(database);
        managers->blockList().load();
    }
    void TearDown() override
    {
        managers->blockList().setDatabase(nullptr);
        sqlite3_close(database);
        MainWindowServicesTest::TearDown();
    }

    sqlite3* database = nullptr;
};

TEST_F(ChatHeadServices, BlockAndItsLiftingAreStoredInTheBlockList)
{
    ASSERT_NE(handler(), nullptr);
    EXPECT_EQ(client->isVisitorBlocked(730), 0);
    EXPECT_EQ(handler()->setVisitorBlocked(730, 1), 0);
    EXPECT_NE(client->isVisitorBlocked(730), 0);
    EXPECT_EQ(handler()->setVisitorBlocked(730, 0), 0);
    EXPECT_EQ(client->isVisitorBlocked(730), 0);
    // No visitor behind the key: nothing is stored.
    EXPECT_EQ(handler()->setVisitorBlocked(-1, 1), 1);
    EXPECT_EQ(client->isVisitorBlocked(-1), 0);
}

TEST_F(ChatHeadServices, HistoryPageIsTheControllersForAKnownVisitorOnly)
{
    TVZVisitorRefer visitor;
    visitor->setKey(CVZContact::KindVisitor, 740);
    visitor->setWebsiteId(301);
    managers->visitors().addVisitor(visitor);
    const SVZContactKey known(CVZContact::KindVisitor, 740);
    EXPECT_EQ(handler()->visitorPageUrl(known), client->visitorPageUrl(known));
    EXPECT_EQ(handler()->visitorPageUrl(SVZContactKey(CVZContact::KindVisitor, 741)), "");
}

TEST(ChatHeadServicesWithoutCore, NothingIsBlockedAndNoPageIsNamed)
{
    CVZOnlineClerkMainDialogHandler handler;
    EXPECT_EQ(handler.setVisitorBlocked(730, 1), 1);
    EXPECT_EQ(handler.visitorPageUrl(SVZContactKey(CVZContact::KindVisitor, 730)), "");
}

} // namespace
