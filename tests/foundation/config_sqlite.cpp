// The settings databases: schema, key/value rows, account rows, transactions
// and the file modes of the files that hold remembered accounts.

#include "VZAppFolders.h"
#include "VZSqliteDB.h"
#include "config_test_env.h"

#include <sqlite3.h>
#include <unistd.h>

namespace {

class SqliteSettings : public vztest::ConfigTestEnv
{
};

SVZUserLoginInfo account(const std::string& name, const std::string& password, bool remember, bool autoLogin,
                         int status, int64_t time)
{
    SVZUserLoginInfo info;
    info.setUserName(name);
    info.setPassword(password);
    info.setRememberPassword(remember);
    info.setAutoLogin(autoLogin);
    info.setLoginStatus(status);
    info.setLastLoginTime(time);
    return info;
}

TEST_F(SqliteSettings, FreshFolderGetsTheExactSchemaAndVersionOne)
{
    CVZGlobalConfigDB db;
    ASSERT_TRUE(db.open());
    db.createSchema();
    EXPECT_EQ(db.getValue("AutoUpdate"), "");
    db.close();

    EXPECT_EQ(
        query(globalDb(), "SELECT name, sql FROM sqlite_master WHERE type='table' ORDER BY name"),
        (std::vector<std::string>{
            "TConfig|CREATE TABLE TConfig (ConfigName text NOT NULL PRIMARY KEY, ConfigValue text)",
            "TUserLoginInfoList|CREATE TABLE TUserLoginInfoList (UserName varchar(50) NOT NULL PRIMARY KEY, "
            "Password varchar(33),RememberPassword boolean NOT NULL DEFAULT 0,AutoLogin boolean NOT NULL "
            "DEFAULT 0,LoginStatus integer NOT NULL DEFAULT 1,LastLoginTime timestamp)",
            "TVersion|CREATE TABLE TVersion(Version integer)"}));
    EXPECT_EQ(query(globalDb(), "SELECT Version, typeof(Version) FROM TVersion"),
              (std::vector<std::string>{"1|integer"}));
    // Opened through the UTF-16 entry point, as other installations' files are.
    EXPECT_EQ(query(globalDb(), "PRAGMA encoding"), (std::vector<std::string>{"UTF-16le"}));
}

TEST_F(SqliteSettings, UserFileHasNoAccountTable)
{
    userFolders("clerk1");
    CVZUserConfigDB db;
    ASSERT_TRUE(db.open());
    db.createSchema();
    db.close();
    EXPECT_EQ(
        query(userFolder() + "配置.db", "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"),
        (std::vector<std::string>{"TConfig", "TVersion"}));
}

TEST_F(SqliteSettings, VersionZeroRecreatesMissingTablesAndKeepsRows)
{
    execute(globalDb(), "CREATE TABLE TConfig (ConfigName text NOT NULL PRIMARY KEY, ConfigValue text);"
                        "INSERT INTO TConfig VALUES('Kept', 'yes');"
                        "CREATE TABLE TVersion(Version integer); INSERT INTO TVersion VALUES(0);");
    CVZGlobalConfigDB db;
    db.open();
    db.createSchema();
    db.close();
    EXPECT_EQ(query(globalDb(), "SELECT Version FROM TVersion"), (std::vector<std::string>{"1"}));
    EXPECT_EQ(query(globalDb(), "SELECT ConfigName, ConfigValue FROM TConfig"),
              (std::vector<std::string>{"Kept|yes"}));
    EXPECT_EQ(query(globalDb(), "SELECT count(*) FROM sqlite_master WHERE name='TUserLoginInfoList'"),
              (std::vector<std::string>{"1"}));
}

TEST_F(SqliteSettings, EmptyVersionTableCountsAsStanding)
{
    execute(globalDb(), "CREATE TABLE TVersion(Version integer);");
    CVZGlobalConfigDB db;
    db.open();
    db.createSchema();
    EXPECT_FALSE(db.tableExists("TConfig"));
    db.close();
}

TEST_F(SqliteSettings, NumbersAndMissingKeys)
{
    CVZGlobalConfigDB db;
    db.open();
    db.createSchema();
    int value = 42;
    bool flag = true;
    db.getInt("Missing", &value);
    db.getBool("Missing", &flag);
    EXPECT_EQ(value, 42);
    EXPECT_TRUE(flag);

    const struct
    {
        const char* stored;
        int number;
        bool flag;
    } cases[] = {{"abc", 0, false},
                 {"17", 17, true},
                 {"-5x", -5, true},
                 {"  0", 0, false},
                 {"99999999999", 2147483647, true},
                 {"-99999999999", -2147483647 - 1, true}};
    for (const auto& c : cases) {
        db.setValue("K", c.stored);
        value = 42;
        flag = !c.flag;
        db.getInt("K", &value);
        db.getBool("K", &flag);
        EXPECT_EQ(value, c.number) << c.stored;
        EXPECT_EQ(flag, c.flag) << c.stored;
    }
    db.setInt("Negative", -12);
    EXPECT_EQ(db.getValue("Negative"), "-12");
    db.close();
}

TEST_F(SqliteSettings, SetValueTwiceLeavesOneRowAndHostileTextIsStoredVerbatim)
{
    const std::string hostileKey = "k'); DROP TABLE TConfig; --";
    const std::string hostileValue = "it's \"quoted\" '; DELETE FROM TVersion; --";
    CVZGlobalConfigDB db;
    db.open();
    db.createSchema();
    db.setValue("Path", "first");
    db.setValue("Path", "second");
    db.setValue(hostileKey, hostileValue);
    EXPECT_EQ(db.getValue(hostileKey), hostileValue);
    db.close();

    EXPECT_EQ(query(globalDb(), "SELECT ConfigValue FROM TConfig WHERE ConfigName='Path'"),
              (std::vector<std::string>{"second"}));
    EXPECT_EQ(query(globalDb(), "SELECT count(*) FROM TConfig"), (std::vector<std::string>{"2"}));
    EXPECT_EQ(query(globalDb(), "SELECT Version FROM TVersion"), (std::vector<std::string>{"1"}));
}

TEST_F(SqliteSettings, AccountRowsAreWrittenExactlyAndNamesAreNeverSql)
{
    const std::string hostile = "x', '', 1, 1, 1, 1); DELETE FROM TUserLoginInfoList; --";
    CVZGlobalConfigDB db;
    db.open();
    db.createSchema();
    db.saveLoginList({account("alice", "0123456789abcdef0123456789abcdef", true, false, 3, 1700000000),
                      account(hostile, "", false, true, 9, 1700000001)});
    db.close();

    EXPECT_EQ(query(globalDb(),
                    "SELECT UserName, Password, RememberPassword, typeof(RememberPassword), AutoLogin, "
                    "LoginStatus, typeof(LoginStatus), LastLoginTime, typeof(LastLoginTime) FROM "
                    "TUserLoginInfoList ORDER BY LastLoginTime"),
              (std::vector<std::string>{
                  "alice|0123456789abcdef0123456789abcdef|1|integer|0|3|integer|1700000000|integer",
                  hostile + "||0|integer|1|1|integer|1700000001|integer"}));

    // Exact, case-sensitive deletion.
    db.open();
    db.deleteLoginUser("ALICE");
    db.deleteLoginUser(hostile);
    db.close();
    EXPECT_EQ(query(globalDb(), "SELECT UserName FROM TUserLoginInfoList"),
              (std::vector<std::string>{"alice"}));

    db.open();
    db.saveLoginList({});
    db.close();
    EXPECT_TRUE(query(globalDb(), "SELECT * FROM TUserLoginInfoList").empty());
}

TEST_F(SqliteSettings, LoginTimeIsStoredAsSigned32BitDecimal)
{
    CVZGlobalConfigDB db;
    db.open();
    db.createSchema();
    db.saveLoginList({account("late", "", false, false, 1, (int64_t(1) << 32) + 5)});
    db.close();
    EXPECT_EQ(query(globalDb(), "SELECT LastLoginTime FROM TUserLoginInfoList"),
              (std::vector<std::string>{"5"}));
}

int collectNames(void* argument, int count, char** values, char** names)
{
    auto* rows = static_cast<std::vector<std::string>*>(argument);
    for (int i = 0; i < count; ++i) {
        if (std::string(names[i]) == "UserName")
            rows->push_back(values[i] != nullptr ? values[i] : "<null>");
    }
    return 0;
}

TEST_F(SqliteSettings, AccountsArriveNewestFirst)
{
    CVZGlobalConfigDB db;
    db.open();
    db.createSchema();
    db.saveLoginList({account("old", "", false, false, 1, 100), account("new", "", false, false, 1, 300),
                      account("mid", "", false, false, 1, 200)});
    std::vector<std::string> names;
    EXPECT_EQ(db.loadLoginList(&collectNames, &names), SQLITE_OK);
    db.close();
    EXPECT_EQ(names, (std::vector<std::string>{"new", "mid", "old"}));

    std::vector<std::string> none;
    EXPECT_NE(db.loadLoginList(&collectNames, &none), SQLITE_OK);
    EXPECT_TRUE(none.empty());
}

TEST_F(SqliteSettings, ClosedDatabaseReadsNothingAndCloseIsIdempotent)
{
    CVZGlobalConfigDB db;
    db.close();
    std::string error;
    EXPECT_FALSE(db.exec("SELECT 1", error));
    EXPECT_EQ(error, "数据库没打开");
    EXPECT_EQ(db.getValue("AutoUpdate"), "");
    EXPECT_EQ(db.queryFirst("SELECT 1"), "");
    EXPECT_FALSE(db.tableExists("TConfig"));
    db.setValue("A", "1"); // ignored
    ASSERT_TRUE(db.open());
    EXPECT_TRUE(db.open()); // second open while open
    db.close();
    db.close();
    EXPECT_FALSE(db.isOpen());
}

TEST_F(SqliteSettings, ChangesBecomeDurableTogetherAtClose)
{
    CVZGlobalConfigDB db;
    db.open();
    db.createSchema();
    db.close();
    db.open();
    db.setValue("A", "1");
    db.setValue("B", "2");
    // Another reader still sees the state before this open.
    EXPECT_EQ(query(globalDb(), "SELECT count(*) FROM TConfig"), (std::vector<std::string>{"0"}));
    db.close();
    EXPECT_EQ(query(globalDb(), "SELECT count(*) FROM TConfig"), (std::vector<std::string>{"2"}));
}

TEST_F(SqliteSettings, AccountFileIsPrivateInAPrivateFolder)
{
    CVZGlobalConfigDB db;
    ASSERT_TRUE(db.open());
    db.createSchema();
    db.saveLoginList({account("alice", "", false, false, 1, 1)});
    db.close();
    EXPECT_EQ(modeOf(globalDb()), 0600u);
    EXPECT_EQ(modeOf(publicFolder()), 0700u);
    EXPECT_EQ(modeOf(documentsFolder() + "ZJKF"), 0700u);
}

TEST_F(SqliteSettings, WiderModesLeftByEarlierRunsAreNarrowed)
{
    ::chmod(publicFolder().c_str(), 0755);
    writeFile(globalDb(), "");
    ::chmod(globalDb().c_str(), 0644);
    applicationFolders();
    CVZGlobalConfigDB db;
    ASSERT_TRUE(db.open());
    db.close();
    EXPECT_EQ(modeOf(globalDb()), 0600u);
    EXPECT_EQ(modeOf(publicFolder()), 0700u);
}

TEST_F(SqliteSettings, UnknownFolderOpensNothingInTheWorkingDirectory)
{
    resetFolders();
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(root.c_str()), 0);
    CVZGlobalConfigDB global;
    CVZUserConfigDB user;
    EXPECT_FALSE(global.open());
    EXPECT_FALSE(user.open());
    EXPECT_FALSE(exists(root + "全局配置.db"));
    EXPECT_FALSE(exists(root + "配置.db"));
    ASSERT_EQ(::chdir(cwd), 0);
}

} // namespace
