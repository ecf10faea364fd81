// The block list in the per-user database: first block inserts, later changes
// update the same row, the block survives reopening the database, and the
// visitor in front gets the notice. The transferred-visitor list counts per
// clerk and ends the conversations served by this clerk.

#include "managers_env.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using managertest::FakeModule;
using managertest::RecordingMainWindow;

namespace {

class NoticeWindow : public RecordingMainWindow
{
public:
    std::vector<std::pair<int, std::string>> notices;
    int showChatNotice(int32_t kind, int32_t id, int32_t type, std::string text, std::string) override
    {
        note("showChatNotice");
        EXPECT_EQ(kind, 1);
        EXPECT_EQ(type, 3);
        notices.emplace_back(id, text);
        return 0;
    }
};

class BlockList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("VZ2Data.db").toStdString();
        module.dialog = &window;
        reopen();
    }
    void TearDown() override { sqlite3_close(database); }
    void reopen()
    {
        sqlite3_close(database);
        database = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &database), SQLITE_OK);
        list = std::make_unique<CVZVisitorBlockList>();
        list->setModule(&module);
        list->setCurrentChatTest([this](const SVZContactKey& key) { return key == front; });
        list->setDatabase(database);
        list->load();
    }
    int rows()
    {
        int count = -1;
        sqlite3_exec(
            database, "select count(*) from VisitorChatSettingRecord",
            [](void* out, int, char** values, char**) {
                *static_cast<int*>(out) = std::atoi(values[0]);
                return 0;
            },
            &count, nullptr);
        return count;
    }

    QTemporaryDir dir;
    std::string path;
    sqlite3* database = nullptr;
    FakeModule module;
    NoticeWindow window;
    std::unique_ptr<CVZVisitorBlockList> list;
    SVZContactKey front{1, 7};
};

TEST_F(BlockList, FreshDatabaseGetsTheTableAndBlocksSurviveARestart)
{
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(list->setVisitorBlocked(42, 1));
    EXPECT_EQ(list->getBlockState(42), 1);
    EXPECT_TRUE(list->setVisitorBlocked(42, 2));
    EXPECT_EQ(rows(), 1) << "the second change updates the row";
    reopen();
    EXPECT_EQ(list->getBlockState(42), 2);
    EXPECT_TRUE(list->setVisitorBlocked(42, 0));
    EXPECT_EQ(list->getBlockState(42), 0);
    EXPECT_EQ(rows(), 1) << "unblocking keeps the row";
    reopen();
    EXPECT_EQ(list->getBlockState(42), 0);
}

TEST_F(BlockList, NonPositiveIdsAndMissingDatabaseBlockNothing)
{
    EXPECT_FALSE(list->setVisitorBlocked(0, 1));
    EXPECT_FALSE(list->setVisitorBlocked(-3, 1));
    EXPECT_EQ(list->getBlockState(0), 0);
    CVZVisitorBlockList bare;
    bare.load();
    EXPECT_FALSE(bare.setVisitorBlocked(5, 1));
    EXPECT_EQ(bare.getBlockState(5), 0);
}

TEST_F(BlockList, OnlyTheVisitorInFrontGetsTheNotice)
{
    list->setVisitorBlocked(8, 1);
    EXPECT_TRUE(window.notices.empty());
    list->setVisitorBlocked(7, 1);
    list->setVisitorBlocked(7, 0);
    EXPECT_EQ(window.notices,
              (std::vector<std::pair<int, std::string>>{{7, "访客已被屏蔽！"}, {7, "访客已解除屏蔽！"}}));
}

TEST_F(BlockList, SessionStartLoadsTheListThroughTheManagers)
{
    list->setVisitorBlocked(42, 1);
    CVZClerkWorkManagers managers(&module);
    EXPECT_EQ(managers.getBlockState(42), 0);
    managers.startSession(database);
    EXPECT_EQ(managers.getBlockState(42), 1);
}

TEST(TransferredVisitors, CountPerClerkAndEndOwnConversations)
{
    FakeModule module;
    CVZClerkWorkManagers managers(&module);
    const SVZContactKey colleague(0, 1501), own(0, 900);
    managers.setTransferTarget(SVZContactKey(1, 1), colleague);
    managers.setTransferTarget(SVZContactKey(1, 2), colleague);
    managers.setTransferTarget(SVZContactKey(1, 3), own);
    EXPECT_EQ(managers.countChatsTransferredTo(colleague), 2);
    EXPECT_EQ(managers.transferred().remove(SVZContactKey(1, 2)), 0);
    EXPECT_EQ(managers.transferred().remove(SVZContactKey(1, 2)), 1);
    EXPECT_EQ(managers.countChatsTransferredTo(colleague), 1);
    managers.closeChatsTransferredTo(own);
    EXPECT_EQ(module.closedDialogs, std::vector<SVZContactKey>{SVZContactKey(1, 3)});
    EXPECT_EQ(managers.countChatsTransferredTo(own), 1) << "the entries stay";
}

} // namespace

TEST_F(BlockList, AClearedSessionLetsGoOfTheDatabase)
{
    CVZClerkWorkManagers managers(&module);
    managers.startSession(database);
    managers.clear();
    // The controller closes the database after a clear; nothing may write
    // through the old handle until the next session hands out a new one.
    sqlite3_close(database);
    database = nullptr;
    EXPECT_FALSE(managers.setVisitorBlocked(42, 1));
}
