// The per-user database VZ2Data.db: opened under the local database key, its
// version answer, the table probe and the first-value query.
#include "VZLocalChatLogDB.h"
#include "VZSqliteCodec.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class LocalDatabase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath("VZ2Data.db").toStdString();
        vzcodec::setLocalDatabaseKey("7h5k9m2p");
    }

    // Writes statements into the file under a passphrase (empty: plain).
    void prepare(const std::string& passphrase, const char* sql)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(vzcodec::openKeyedDatabase(m_path, passphrase, &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    QTemporaryDir m_dir;
    std::string m_path;
};

TEST_F(LocalDatabase, NewFileOpensEmptyAndIsWrittenEncrypted)
{
    CVZLocalChatLogDB db;
    EXPECT_EQ(db.open(m_path), CVZLocalChatLogDB::Opened);
    ASSERT_NE(db.handle(), nullptr);
    ASSERT_EQ(
        sqlite3_exec(db.handle(), "create table VisitorChatSettingRecord(id int)", nullptr, nullptr, nullptr),
        SQLITE_OK);
    EXPECT_TRUE(db.isTableExist("VisitorChatSettingRecord"));
    db.close();
    EXPECT_EQ(db.handle(), nullptr);

    const std::string bytes = readFile(m_path);
    ASSERT_GE(bytes.size(), 16u);
    EXPECT_NE(bytes.compare(0, 15, "SQLite format 3"), 0) << "the file must not be plain SQLite";

    // Without the key the engine does not take it for a database.
    sqlite3* plain = nullptr;
    ASSERT_EQ(sqlite3_open(m_path.c_str(), &plain), SQLITE_OK);
    EXPECT_NE(sqlite3_exec(plain, "select count(*) from sqlite_master", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(plain);

    EXPECT_EQ(db.open(m_path), CVZLocalChatLogDB::Opened);
    EXPECT_TRUE(db.isTableExist("VisitorChatSettingRecord"));
}

TEST_F(LocalDatabase, VersionAnswerFollowsLocalVersionTable)
{
    struct Case
    {
        const char* what;
        const char* sql;
        int expected;
    };
    const Case cases[] = {
        {"version 2.0",
         "create table local_version(version nvarchar(20)); insert into local_version values('2.0');",
         CVZLocalChatLogDB::OpenedCurrentVersion},
        {"other version",
         "create table local_version(version nvarchar(20)); insert into local_version values('1.9');",
         CVZLocalChatLogDB::Opened},
        {"empty table", "create table local_version(version nvarchar(20));", CVZLocalChatLogDB::Opened},
        {"no table", "create table other(x int);", CVZLocalChatLogDB::Opened},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(m_path.c_str());
        prepare("7h5k9m2p", c.sql);
        CVZLocalChatLogDB db;
        EXPECT_EQ(db.open(m_path), c.expected);
    }
}

TEST_F(LocalDatabase, OpenCreatesTheChatLogIndexesOfOlderFiles)
{
    prepare("7h5k9m2p",
            "create table chattinglog(log_id INTEGER PRIMARY KEY AUTOINCREMENT, sender_id int, "
            "sender_name varchar(20), sender_type int, receiver_id int, receiver_name varchar(20), "
            "receiver_type int, send_time varchar(20), content text, readflag int)");
    CVZLocalChatLogDB db;
    ASSERT_EQ(db.open(m_path), CVZLocalChatLogDB::Opened);
    EXPECT_EQ(db.queryValue("select count(*) from sqlite_master where type='index' and name like 'idx_%'"),
              "4");
    // An index is not a table.
    EXPECT_FALSE(db.isTableExist("idx_send_time"));
    EXPECT_TRUE(db.isTableExist("chattinglog"));
}

TEST_F(LocalDatabase, FileUnderAnotherKeyIsReportedAndReadsAsEmpty)
{
    prepare("another-key",
            "create table local_version(version nvarchar(20)); insert into local_version values('2.0');");
    CVZLocalChatLogDB db;
    EXPECT_EQ(db.open(m_path), CVZLocalChatLogDB::KeyDoesNotFit);
    EXPECT_FALSE(db.isTableExist("local_version"));
    EXPECT_EQ(db.queryValue("select version from local_version"), "");

    const std::string text = CVZLocalChatLogDB::openFailureText(CVZLocalChatLogDB::KeyDoesNotFit, m_path);
    EXPECT_EQ(text, "Failed to decrypt database!FilePath:" + m_path);
}

TEST_F(LocalDatabase, KeyComesFromTheSetting)
{
    vzcodec::setLocalDatabaseKey("configured");
    prepare("configured",
            "create table local_version(version nvarchar(20)); insert into local_version values('2.0');");
    CVZLocalChatLogDB db;
    EXPECT_EQ(db.open(m_path), CVZLocalChatLogDB::OpenedCurrentVersion);
}

TEST_F(LocalDatabase, TableProbeTakesTheNameAsData)
{
    CVZLocalChatLogDB db;
    ASSERT_EQ(db.open(m_path), CVZLocalChatLogDB::Opened);
    ASSERT_EQ(sqlite3_exec(db.handle(), "create table t(x int)", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(db.isTableExist("x' or '1'='1"));
    EXPECT_FALSE(db.isTableExist(""));
    EXPECT_TRUE(db.isTableExist("t"));
}

TEST_F(LocalDatabase, QueriesWithoutConnectionAnswerEmpty)
{
    CVZLocalChatLogDB db;
    EXPECT_FALSE(db.isTableExist("t"));
    EXPECT_EQ(db.queryValue("select 1"), "");
    ASSERT_EQ(db.open(m_path), CVZLocalChatLogDB::Opened);
    EXPECT_EQ(db.queryValue("select 1"), "1");
    EXPECT_EQ(db.queryValue("select 1 where 0"), "");
    EXPECT_EQ(db.queryValue("not sql"), "");
    EXPECT_EQ(db.queryValue("select printf('%.2000c', 'a')").size(), 1023u);
}

TEST_F(LocalDatabase, FolderThatCannotHoldTheFileGivesCannotOpen)
{
    CVZLocalChatLogDB db;
    EXPECT_EQ(db.open(m_dir.filePath("missing/VZ2Data.db").toStdString()), CVZLocalChatLogDB::CannotOpen);
    EXPECT_EQ(CVZLocalChatLogDB::openFailureText(CVZLocalChatLogDB::CannotOpen, "p"),
              "Fialed to open the db file!FilePath:p");
}

} // namespace
