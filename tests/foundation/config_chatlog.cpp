// Rows of the chat log table: insert and replace statements, dirty tracking,
// and reading rows of the current and the earlier layout.

#include "VZChatLogRecord.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

class ChatLogRow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        ASSERT_EQ(
            sqlite3_exec(db,
                         "CREATE TABLE chattinglog(log_id INTEGER PRIMARY KEY AUTOINCREMENT, sender_id int, "
                         "sender_name varchar(20), sender_type int, receiver_id int, receiver_name "
                         "varchar(20), receiver_type int, send_time varchar(20), content text, readflag int)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
    }
    void TearDown() override { sqlite3_close(db); }

    std::vector<std::string> rows(const char* sql = "SELECT log_id, sender_id, sender_type, sender_name, "
                                                    "receiver_id, receiver_type, receiver_name, send_time, "
                                                    "typeof(send_time), content, readflag FROM chattinglog "
                                                    "ORDER BY log_id")
    {
        std::vector<std::string> result;
        sqlite3_exec(
            db, sql,
            [](void* arg, int n, char** values, char**) {
                std::string row;
                for (int i = 0; i < n; ++i)
                    row += std::string(i ? "|" : "") + (values[i] ? values[i] : "<null>");
                static_cast<std::vector<std::string>*>(arg)->push_back(row);
                return 0;
            },
            &result, nullptr);
        return result;
    }

    // Reads every stored row back as records.
    std::vector<CVZChatLogRecord> records()
    {
        std::vector<CVZChatLogRecord> result;
        sqlite3_exec(
            db, "SELECT * FROM chattinglog ORDER BY log_id",
            [](void* arg, int n, char** values, char** names) {
                CVZChatLogRecord record;
                record.fromRow(n, names, values);
                static_cast<std::vector<CVZChatLogRecord>*>(arg)->push_back(record);
                return 0;
            },
            &result, nullptr);
        return result;
    }

    static CVZContact contact(int kind, int id, const std::string& name)
    {
        CVZContact c;
        c.setKey(kind, id);
        c.setName(name);
        return c;
    }

    sqlite3* db = nullptr;
};

TEST_F(ChatLogRow, NewRowIsInsertedReadWithQuotesKept)
{
    CVZChatLogRecord record;
    record.setDatabase(db);
    record.setSender(contact(1, 42, "visitor's name"));
    record.setReceiver(contact(0, 7, "clerk"));
    record.setSendTime(1700000000);
    record.setContent("it's <b>fine</b>'); DROP TABLE chattinglog; --");
    EXPECT_FALSE(record.readFlag());
    ASSERT_TRUE(record.toSql());
    EXPECT_TRUE(record.isDirty());
    EXPECT_EQ(rows(), (std::vector<std::string>{"1|42|1|visitor's name|7|0|clerk|1700000000|text|it's "
                                                "<b>fine</b>'); DROP TABLE chattinglog; --|1"}));
}

TEST_F(ChatLogRow, StoredRowIsReplacedUnderItsId)
{
    sqlite3_exec(db,
                 "INSERT INTO chattinglog VALUES(17, 5, 'a', 1, 6, 'b', 0, '100', 'old', 0);"
                 "INSERT INTO chattinglog VALUES(18, 5, 'a', 1, 6, 'b', 0, '101', 'next', 0);",
                 nullptr, nullptr, nullptr);
    std::vector<CVZChatLogRecord> stored = records();
    ASSERT_EQ(stored.size(), 2u);
    CVZChatLogRecord& row = stored[0];
    EXPECT_EQ(row.logId(), 17);
    EXPECT_EQ(row.sender().key(), CVZContact::SVZContactKey(1, 5));
    EXPECT_EQ(row.receiver().key(), CVZContact::SVZContactKey(0, 6));
    EXPECT_EQ(row.sendTime(), 100);
    EXPECT_FALSE(row.readFlag());

    row.setDatabase(db);
    row.setContent("new");
    EXPECT_FALSE(row.toSql()); // content alone does not make the row dirty
    row.setReadFlag(true);
    ASSERT_TRUE(row.toSql());
    EXPECT_EQ(rows(),
              (std::vector<std::string>{"17|5|1|a|6|0|b|100|text|new|1", "18|5|1|a|6|0|b|101|text|next|0"}));
}

TEST_F(ChatLogRow, DirtyTracking)
{
    CVZChatLogRecord record;
    EXPECT_FALSE(record.toSql()); // no database
    record.setDatabase(db);
    record.setSendTime(5);
    record.setContent("x");
    EXPECT_FALSE(record.toSql());
    record.setReadFlag(false); // unchanged value
    EXPECT_FALSE(record.toSql());
    record.setSender(CVZContact()); // equal to the default sender
    EXPECT_FALSE(record.isDirty());
    record.setReceiver(contact(-1, -1, "named"));
    EXPECT_TRUE(record.isDirty());
    record.setDirty(false);
    EXPECT_FALSE(record.toSql());
    record.setDirty(true);
    EXPECT_TRUE(record.toSql());
}

TEST_F(ChatLogRow, AbsentColumnsAndNullValues)
{
    const char* names[] = {"log_id",        "sender_id", "sender_name", "receiver_id", "receiver_type",
                           "receiver_name", "send_time", "content",     "readflag",    "extra"};
    const char* values[] = {nullptr, "9", nullptr, nullptr, "0", "clerk", nullptr, nullptr, nullptr, "x"};
    CVZChatLogRecord record;
    record.fromRow(10, names, values);
    EXPECT_EQ(record.logId(), 0);
    EXPECT_EQ(record.sender().key(), CVZContact::SVZContactKey(-1, 9)); // no sender_type column
    EXPECT_EQ(record.sender().name(), "NULL");
    EXPECT_EQ(record.receiver().key(), CVZContact::SVZContactKey(0, 0));
    EXPECT_EQ(record.receiver().name(), "clerk");
    EXPECT_EQ(record.sendTime(), 0);
    EXPECT_EQ(record.content(), "NULL");
    EXPECT_FALSE(record.readFlag());
}

TEST_F(ChatLogRow, EarlierLayoutStoredKindsOneHigher)
{
    const char* names[] = {"log_id", "sender_id", "sender_type", "receiver_id", "receiver_type", "readflag"};
    const char* values[] = {"3", "42", "2", "7", "1", "1"};
    CVZChatLogRecord record;
    record.fromOldRow(6, names, values);
    EXPECT_EQ(record.sender().key(), CVZContact::SVZContactKey(1, 42));
    EXPECT_EQ(record.receiver().key(), CVZContact::SVZContactKey(0, 7));
    EXPECT_TRUE(record.readFlag());

    // Copied into a new database the way the store does it.
    record.setDatabase(db);
    record.setDirty(true);
    ASSERT_TRUE(record.toSql());
    EXPECT_EQ(rows("SELECT log_id, sender_type, receiver_type, readflag FROM chattinglog"),
              (std::vector<std::string>{"3|1|0|1"}));
}

TEST_F(ChatLogRow, LongNamesAndContentAreWrittenWhole)
{
    CVZChatLogRecord record;
    record.setDatabase(db);
    const std::string longName(1000, 'n');
    record.setSender(contact(1, 1, longName));
    record.setContent("short");
    ASSERT_TRUE(record.toSql());
    EXPECT_EQ(rows("SELECT length(sender_name), content FROM chattinglog"),
              (std::vector<std::string>{"1000|short"}));
}

TEST_F(ChatLogRow, EngineRefusalIsReported)
{
    sqlite3_exec(db, "DROP TABLE chattinglog", nullptr, nullptr, nullptr);
    CVZChatLogRecord record;
    record.setDatabase(db);
    record.setReadFlag(true);
    EXPECT_FALSE(record.toSql());
}

} // namespace
