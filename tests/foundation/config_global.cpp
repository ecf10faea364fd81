// The machine-wide configuration: settings, remembered accounts, config.xml
// and the autostart entry that stands in for the Run registry value.

#include "VZAppFolders.h"
#include "VZGlobalConfig.h"
#include "config_test_env.h"

namespace {

class GlobalConfig : public vztest::ConfigTestEnv
{
protected:
    static SVZUserLoginInfo account(const std::string& name, int64_t time, int status = 1)
    {
        SVZUserLoginInfo info;
        info.setUserName(name);
        info.setPassword("0123456789abcdef0123456789abcdef");
        info.setRememberPassword(true);
        info.setLoginStatus(status);
        info.setLastLoginTime(time);
        return info;
    }

    static std::vector<std::string> names(CVZGlobalConfig& config)
    {
        std::vector<std::string> result;
        for (const SVZUserLoginInfo& info : config.loginList())
            result.push_back(info.userName());
        return result;
    }

    // Writes account rows directly, the way an earlier run left them.
    void storeAccounts(const std::string& rows)
    {
        CVZGlobalConfig config;
        config.saveLoginList(); // creates the schema
        execute(globalDb(), "INSERT INTO TUserLoginInfoList(UserName, Password, RememberPassword, AutoLogin, "
                            "LoginStatus, LastLoginTime) VALUES " +
                                rows);
    }

    std::string autostartFile(const std::string& name = "ZOze") const
    {
        return configHome + "autostart/" + name + ".desktop";
    }
};

TEST_F(GlobalConfig, DefaultsAndSettingsRoundTrip)
{
    CVZGlobalConfig config;
    EXPECT_TRUE(config.autoUpdate());
    EXPECT_EQ(config.windowLeft(), 0);
    EXPECT_EQ(config.windowBottom(), 0);
    EXPECT_EQ(CVZGlobalConfig::productName(), "ZOze");
    EXPECT_EQ(CVZGlobalConfig::productShortName(), "ZJKF");

    config.setAutoUpdate(false);
    config.setWindowRect(10, 20, 810, 620);
    CVZGlobalConfig::setCustomServer("kf.example.org");
    config.save();
    EXPECT_EQ(query(globalDb(), "SELECT ConfigName || '=' || ConfigValue FROM TConfig ORDER BY ConfigName"),
              (std::vector<std::string>{"AutoUpdate=0", "CustomServer=kf.example.org", "MainWindowBottom=620",
                                        "MainWindowLeft=10", "MainWindowRight=810", "MainWindowTop=20"}));
    EXPECT_TRUE(config.loginList().empty()); // save writes no account

    CVZGlobalConfig::resetProcessValues();
    CVZGlobalConfig loaded;
    loaded.load();
    EXPECT_FALSE(loaded.autoUpdate());
    EXPECT_EQ(loaded.windowLeft(), 10);
    EXPECT_EQ(loaded.windowTop(), 20);
    EXPECT_EQ(loaded.windowRight(), 810);
    EXPECT_EQ(loaded.windowBottom(), 620);
    EXPECT_EQ(CVZGlobalConfig::customServer(), "kf.example.org");
    EXPECT_TRUE(CVZGlobalConfig::hasCustomServer());
}

TEST_F(GlobalConfig, MissingKeysKeepHeldValuesButEmptyTheCustomServer)
{
    CVZGlobalConfig config;
    config.setWindowRect(1, 2, 3, 4);
    config.setAutoUpdate(false);
    CVZGlobalConfig::setCustomServer("kept.example.org");
    config.load(); // fresh file: no keys
    EXPECT_EQ(config.windowLeft(), 1);
    EXPECT_EQ(config.windowBottom(), 4);
    EXPECT_FALSE(config.autoUpdate());
    EXPECT_FALSE(CVZGlobalConfig::hasCustomServer());
}

TEST_F(GlobalConfig, GetAndSetValueOpenAndCloseAroundTheCall)
{
    CVZGlobalConfig config;
    config.save(); // schema
    config.setValue("Any", "v'1");
    EXPECT_EQ(config.getValue("Any"), "v'1");
    EXPECT_EQ(query(globalDb(), "SELECT ConfigValue FROM TConfig WHERE ConfigName='Any'"),
              (std::vector<std::string>{"v'1"}));
}

TEST_F(GlobalConfig, AccountsLoadNewestFirstAndTheNewestBecomesLastLoginUser)
{
    storeAccounts("('old', 'aa', '1', '0', '2', '100'), ('new', NULL, '0', '1', '7', '300'), "
                  "('mid', '', '0', '0', '4', '200')");
    CVZGlobalConfig config;
    config.load();
    ASSERT_EQ(names(config), (std::vector<std::string>{"new", "mid", "old"}));
    EXPECT_EQ(config.lastLoginUser(), "new");
    const SVZUserLoginInfo& newest = config.loginList()[0];
    EXPECT_EQ(newest.password(), "NULL");
    EXPECT_FALSE(newest.rememberPassword());
    EXPECT_TRUE(newest.autoLogin());
    EXPECT_EQ(newest.loginStatus(), 1); // 7 is no status
    EXPECT_EQ(newest.lastLoginTime(), 300);
    EXPECT_EQ(config.loginList()[2].loginStatus(), 2);
    EXPECT_TRUE(config.loginList()[2].rememberPassword());

    // A second load appends, and changes the last login user only for a newer time.
    config.setLastLoginUser("someone");
    config.load();
    EXPECT_EQ(config.loginList().size(), 6u);
    EXPECT_EQ(config.lastLoginUser(), "someone");
}

TEST_F(GlobalConfig, TimesOfZeroOrLessNeverNameTheLastLoginUser)
{
    storeAccounts("('zero', '', '0', '0', '1', '0'), ('negative', '', '0', '0', '1', '-5')");
    CVZGlobalConfig config;
    config.load();
    EXPECT_EQ(config.loginList().size(), 2u);
    EXPECT_EQ(config.lastLoginUser(), "");
}

TEST_F(GlobalConfig, EqualTimesLeaveTheFirstDeliveredRowAsLastLoginUser)
{
    storeAccounts("('first', '', '0', '0', '1', '500'), ('second', '', '0', '0', '1', '500')");
    CVZGlobalConfig config;
    config.load();
    ASSERT_EQ(config.loginList().size(), 2u);
    EXPECT_EQ(config.lastLoginUser(), config.loginList()[0].userName());
}

TEST_F(GlobalConfig, SaveLoginUserReplacesANameThatDiffersOnlyInCase)
{
    CVZGlobalConfig config;
    config.saveLoginUser(account("Alice", 100));
    config.saveLoginUser(account("bob", 200));
    config.saveLoginUser(account("ALICE", 300, 3));
    EXPECT_EQ(names(config), (std::vector<std::string>{"ALICE", "bob"}));
    EXPECT_EQ(config.lastLoginUser(), "ALICE");
    EXPECT_EQ(query(globalDb(),
                    "SELECT UserName, LoginStatus, LastLoginTime FROM TUserLoginInfoList ORDER BY "
                    "UserName"),
              (std::vector<std::string>{"ALICE|3|300", "bob|1|200"}));
}

TEST_F(GlobalConfig, DeleteLoginUserIgnoresCaseInTheListButNotInTheTable)
{
    CVZGlobalConfig config;
    config.saveLoginUser(account("Alice", 100));
    config.saveLoginUser(account("bob", 200));
    config.deleteLoginUser(account("alice", 0));
    EXPECT_EQ(names(config), (std::vector<std::string>{"bob"}));
    // The row stays until the next saveLoginUser rewrites the table.
    EXPECT_EQ(query(globalDb(), "SELECT UserName FROM TUserLoginInfoList ORDER BY UserName"),
              (std::vector<std::string>{"Alice", "bob"}));
    config.deleteLoginUser(account("bob", 0));
    EXPECT_TRUE(query(globalDb(), "SELECT UserName FROM TUserLoginInfoList WHERE UserName='bob'").empty());
    config.deleteLoginUser(account("nobody", 0)); // nothing happens
    config.saveLoginUser(account("carol", 300));
    EXPECT_EQ(query(globalDb(), "SELECT UserName FROM TUserLoginInfoList"),
              (std::vector<std::string>{"carol"}));
}

TEST_F(GlobalConfig, HostileAccountNamesRoundTripVerbatim)
{
    const std::vector<std::string> hostile = {"a'b", "x'); DROP TABLE TUserLoginInfoList; --", "\" OR 1=1 --",
                                              "名字'"};
    CVZGlobalConfig config;
    int64_t time = 10;
    for (const std::string& name : hostile)
        config.saveLoginUser(account(name, time++));
    CVZGlobalConfig loaded;
    loaded.load();
    EXPECT_EQ(names(loaded), (std::vector<std::string>{hostile.rbegin(), hostile.rend()}));
    EXPECT_EQ(loaded.lastLoginUser(), hostile.back());
    EXPECT_EQ(modeOf(globalDb()), 0600u);
}

TEST_F(GlobalConfig, ConfigXmlNames)
{
    writeFile(program + "config.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vzkt><AppName>客服 Pro</AppName>"
              "<AppNameEn>KfPro</AppNameEn><version>2.0.1</version></vzkt>");
    EXPECT_TRUE(CVZGlobalConfig::loadAppNames());
    EXPECT_EQ(CVZGlobalConfig::productName(), "客服 Pro");
    EXPECT_EQ(CVZGlobalConfig::productShortName(), "KfPro");
    EXPECT_TRUE(messages.empty());
}

TEST_F(GlobalConfig, ConfigXmlMissingOrEmptyNamesKeepTheHeldNames)
{
    writeFile(program + "config.xml", "<vzkt><AppName></AppName><version>1</version></vzkt>");
    EXPECT_TRUE(CVZGlobalConfig::loadAppNames());
    EXPECT_EQ(CVZGlobalConfig::productName(), "ZOze");
    EXPECT_EQ(CVZGlobalConfig::productShortName(), "ZJKF");
}

TEST_F(GlobalConfig, ConfigXmlNamesAreCutTo99Units)
{
    std::string longName;
    for (int i = 0; i < 120; ++i)
        longName += "名";
    writeFile(program + "config.xml", "<vzkt><AppName>" + longName + "</AppName></vzkt>");
    EXPECT_TRUE(CVZGlobalConfig::loadAppNames());
    EXPECT_EQ(CVZGlobalConfig::productName(), longName.substr(0, 99 * 3));
}

TEST_F(GlobalConfig, ConfigXmlFaultsShowTheirMessage)
{
    const struct
    {
        const char* content; // nullptr: no file
        const char* message;
    } cases[] = {
        {nullptr, "file config.xml load fail!"},
        {"<vzkt><AppName>x</AppName>", "file config.xml load fail!"},
        {"", "file config.xml load fail!"},
        {"<other><AppName>x</AppName></other>", "file config.xml format incorrect!"},
    };
    for (const auto& c : cases) {
        std::remove((program + "config.xml").c_str());
        if (c.content != nullptr)
            writeFile(program + "config.xml", c.content);
        messages.clear();
        EXPECT_FALSE(CVZGlobalConfig::loadAppNames()) << (c.content ? c.content : "(none)");
        EXPECT_EQ(messages, (std::vector<std::string>{c.message}));
        EXPECT_EQ(CVZGlobalConfig::productName(), "ZOze");
    }
}

TEST_F(GlobalConfig, AutoRunWritesAndRemovesTheAutostartEntry)
{
    CVZGlobalConfig config;
    EXPECT_FALSE(config.isAutoRun());
    config.setAutoRun(true);
    ASSERT_TRUE(exists(autostartFile()));
    const std::string entry = readFile(autostartFile());
    EXPECT_NE(entry.find("[Desktop Entry]\n"), std::string::npos);
    EXPECT_NE(entry.find("Type=Application\n"), std::string::npos);
    EXPECT_NE(entry.find("Exec=\"" + programPath() + "\"\n"), std::string::npos) << entry;
    EXPECT_TRUE(config.isAutoRun());

    config.setAutoRun(true); // already set: unchanged
    EXPECT_EQ(readFile(autostartFile()), entry);

    config.setAutoRun(false);
    EXPECT_FALSE(exists(autostartFile()));
    EXPECT_FALSE(config.isAutoRun());
}

TEST_F(GlobalConfig, AutoRunFollowsXdgConfigHomeOrFallsBackToHome)
{
    ::unsetenv("XDG_CONFIG_HOME");
    CVZGlobalConfig config;
    config.setAutoRun(true);
    EXPECT_TRUE(exists(home + ".config/autostart/ZOze.desktop"));
    EXPECT_FALSE(exists(autostartFile()));
    config.setAutoRun(false);
    EXPECT_FALSE(exists(home + ".config/autostart/ZOze.desktop"));
}

TEST_F(GlobalConfig, AutoRunRecognisesTheProgramOrLauncherIgnoringCase)
{
    QDir().mkpath(QString::fromStdString(configHome + "autostart"));
    const std::string upper = QString::fromStdString(programFileName()).toUpper().toStdString();
    const struct
    {
        std::string exec;
        bool expected;
    } cases[] = {
        {"/opt/kwzkf/" + upper, true},       {"\"/opt/with space/kwzkflauncher.exe\" --minimised", true},
        {programFileName(), false}, // no folder in it
        {"/opt/kwzkf/other-program", false}, {"", false},
    };
    CVZGlobalConfig config;
    for (const auto& c : cases) {
        writeFile(autostartFile(), "[Desktop Entry]\nType=Application\nExec=" + c.exec + "\n");
        EXPECT_EQ(config.isAutoRun(), c.expected) << c.exec;
    }
    writeFile(autostartFile(), "[Desktop Entry]\nExec=/opt/kwzkf/" + upper + "\nHidden=true\n");
    EXPECT_FALSE(config.isAutoRun());
}

TEST_F(GlobalConfig, AutoRunUsesTheInstalledPathAndQuotesIt)
{
    const std::string installed = "/opt/My \"odd\" $dir\\x/" + programFileName();
    QDir().mkpath(QString::fromStdString(configHome + "kwzkf/AppPaths"));
    writeFile(configHome + "kwzkf/AppPaths/ZOze.conf", "Path=" + installed + "\n");
    CVZGlobalConfig config;
    EXPECT_EQ(config.installPath(), installed);
    config.setAutoRun(true);
    EXPECT_NE(readFile(autostartFile()).find("Exec=\"/opt/My \\\\\"odd\\\\\" \\\\$dir\\\\\\\\x/"),
              std::string::npos)
        << readFile(autostartFile());
    EXPECT_TRUE(config.isAutoRun()); // reads back the same program
}

TEST_F(GlobalConfig, AutoRunEntryNameIsASafeFileName)
{
    writeFile(program + "config.xml", "<vzkt><AppName>../../evil</AppName></vzkt>");
    ASSERT_TRUE(CVZGlobalConfig::loadAppNames());
    CVZGlobalConfig config;
    config.setAutoRun(true);
    EXPECT_TRUE(exists(configHome + "autostart/.._.._evil.desktop"));
    EXPECT_FALSE(exists(root + "evil.desktop"));
    EXPECT_TRUE(config.isAutoRun());
}

TEST_F(GlobalConfig, WriteVersionNeedsAnInstalledRecordAndAnInnerDot)
{
    CVZGlobalConfig config;
    EXPECT_EQ(config.writeVersion("2.5"), -1); // nothing installed
    EXPECT_EQ(config.installPath(), "");
    QDir().mkpath(QString::fromStdString(configHome + "kwzkf/AppPaths"));
    const std::string record = configHome + "kwzkf/AppPaths/ZOze.conf";
    writeFile(record, "Path=/opt/kwzkf/kwzkf\nMainVersion=1\n");
    EXPECT_EQ(config.writeVersion("25"), -1);
    EXPECT_EQ(config.writeVersion(".5"), -1);
    EXPECT_EQ(config.writeVersion("2.0.7"), 0);
    EXPECT_EQ(readFile(record), "Path=/opt/kwzkf/kwzkf\nMainVersion=2.0\nSubVersion=7\n");
}

} // namespace
