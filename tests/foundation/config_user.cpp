// The signed-in clerk's settings: defaults, every key's stored form, round
// trips, per-contact flags, and the user's folders.

#include "VZAppFolders.h"
#include "VZUserConfig.h"
#include "config_test_env.h"

#include <map>

namespace {

class UserConfig : public vztest::ConfigTestEnv
{
protected:
    std::string userDb() const { return userFolder() + "配置.db"; }

    std::map<std::string, std::string> storedRows()
    {
        std::map<std::string, std::string> rows;
        for (const std::string& row : query(userDb(), "SELECT ConfigName, ConfigValue FROM TConfig")) {
            const size_t bar = row.find('|');
            rows[row.substr(0, bar)] = row.substr(bar + 1);
        }
        return rows;
    }

    // Stores rows for an account before it signs in.
    void storeRows(const std::string& account, const std::map<std::string, std::string>& rows)
    {
        CVZUserConfig config;
        config.setUser(account); // creates the file and the schema
        std::string sql;
        for (const auto& [key, value] : rows)
            sql += "INSERT OR REPLACE INTO TConfig VALUES('" + key + "', '" + value + "');";
        execute(userDb(), sql);
    }
};

TEST_F(UserConfig, FreshUserHoldsEveryDefault)
{
    CVZUserConfig config;
    config.setUser("clerk@example.org");
    EXPECT_EQ(config.userName(), "clerk@example.org");
    EXPECT_TRUE(config.windowOnTop());
    EXPECT_TRUE(config.autoUpdate());
    EXPECT_FALSE(config.customShowMsgHotKey());
    EXPECT_EQ(config.showMsgKeyCode(), 0);
    EXPECT_FALSE(config.customCatchScreenHotKey());
    EXPECT_TRUE(config.ctrlEnter());
    EXPECT_TRUE(config.soundRemindMsg());
    EXPECT_TRUE(config.soundRemindVoiceCall());
    EXPECT_TRUE(config.soundRemindVideoCall());
    EXPECT_TRUE(config.soundRemindContactOnline());
    EXPECT_FALSE(config.dialogRemindColleagueOnline());
    EXPECT_FALSE(config.dialogRemindBuddyOnline());
    EXPECT_TRUE(config.dialogRemindVisitorOnline());
    EXPECT_FALSE(config.dialogRemindNewMsg());
    EXPECT_TRUE(config.dialogRemindVisitorWindow());
    EXPECT_EQ(config.nameDisplayMode(), 0);
    EXPECT_TRUE(config.remindVisitorIncoming());
    EXPECT_TRUE(config.remindVisitorViewPage());
    EXPECT_FALSE(config.remindClassification());
    EXPECT_TRUE(config.remindVisitorClicked());
    EXPECT_EQ(config.catchScreenHotKeyString(), "");
    EXPECT_TRUE(config.loginedAutoRunClerk());

    const SVZChatFont& font = *config.chatFont();
    EXPECT_EQ(font.size, 116u);
    EXPECT_EQ(font.mask, 0xE000000Fu);
    EXPECT_EQ(font.faceName, "宋体");
    EXPECT_EQ(font.height, 180);
    EXPECT_EQ(font.textColor, 0u);
    EXPECT_EQ(font.effects, 0u);

    const std::string sounds = program + "Sound/";
    const struct
    {
        const SVZRemindSetting& remind;
        std::string file;
    } reminds[] = {{config.messageRemind(), "message.wav"},
                   {config.dialogueRemind(), "dialogue.wav"},
                   {config.signinRemind(), "online.wav"},
                   {config.receiveFileRemind(), "receivedfile.wav"},
                   {config.transferRemind(), "transfer.wav"}};
    for (const auto& r : reminds) {
        EXPECT_EQ(r.remind.soundPath, sounds + r.file);
        EXPECT_TRUE(r.remind.soundEnabled) << r.file;
        EXPECT_TRUE(r.remind.remindWindow) << r.file;
    }
    // load writes nothing but the schema.
    EXPECT_TRUE(storedRows().empty());
}

TEST_F(UserConfig, UserFoldersArePrivateAndNamedSafely)
{
    CVZUserConfig config;
    config.setUser("clerk1");
    const std::string folder = documentsFolder() + "ZJKF/clerk1/";
    EXPECT_EQ(userFolder(), folder);
    for (const char* sub : {"", "Emotions", "ReceivedFiles", "HeadImages", "ModuleIcons"})
        EXPECT_EQ(modeOf(folder + sub), 0700u) << sub;
    EXPECT_EQ(modeOf(folder + "配置.db"), 0600u);
    EXPECT_EQ(receivedFilesFolder(), folder + "ReceivedFiles/");

    const struct
    {
        const char* account;
        const char* folderName;
    } names[] = {{"../../escape", ".._.._escape"},
                 {"..", "_.."},
                 {".", "_."},
                 {"", "_"},
                 {"a\\b", "a_b"},
                 {"名字", "名字"}};
    for (const auto& n : names) {
        config.setUser(n.account);
        EXPECT_EQ(userFolder(), documentsFolder() + "ZJKF/" + n.folderName + "/") << n.account;
        EXPECT_TRUE(exists(userFolder() + "配置.db")) << n.account;
    }
    EXPECT_FALSE(exists(documentsFolder() + "escape"));
}

TEST_F(UserConfig, SaveWritesEveryKeyInItsStoredForm)
{
    CVZUserConfig config;
    config.setUser("clerk");
    config.setShowMsgKeyCode(65);
    config.setShowMsgKeyMod(3);
    config.setCatchScreenKeyCode(0xFFFF);
    config.setCatchScreenKeyMod(6);
    config.setCatchScreenHotKeyString("Ctrl+Alt+A");
    config.chatFont()->effects = SVZChatFont::kBold | SVZChatFont::kStrikeOut;
    config.chatFont()->textColor = 0x00FF8000;
    config.save();

    const std::string sounds = program + "Sound/";
    const std::map<std::string, std::string> expected = {
        {"WindowOnTop", "1"},
        {"AutoUpdate", "1"},
        {"CustomShowMsgHotKey", "0"},
        {"ShowMsgKeyCode", "65"},
        {"ShowMsgKeyMod", "3"},
        {"CustomCatchScreenHotKey", "0"},
        {"CatchScreenKeyCode", "65535"},
        {"CatchScreenKeyMod", "6"},
        {"CtrlEnter", "1"},
        {"SoundRemindMsg", "1"},
        {"SoundRemindVoiceCall", "1"},
        {"SoundRemindVideoCall", "1"},
        {"SoundRemindContactOnline", "1"},
        {"DialogRemindColleagueOnline", "0"},
        {"DialogRemindBuddyOnline", "0"},
        {"DialogRemindVisitorOnline", "1"},
        {"DialogRemindNewMsg", "0"},
        {"DialogRemindVisitorWindow", "1"},
        {"FontName", "宋体"},
        {"FontSize", "180"},
        {"FontColor", "16744448"},
        {"FontBold", "1"},
        {"FontItalic", "0"},
        {"FontUnderline", "0"},
        {"FontStrikeOut", "1"},
        {"IsRemindVistorIncoming", "1"},
        {"IsRemindVisitorViewPage", "1"},
        {"IsRemindClassification", "0"},
        {"isRemindVisitorClicked", "1"},
        {"CatchScreenHotKeyString", "Ctrl+Alt+A"},
        {"ZJLoginedAutoRunClerk", "1"},
        {"ReceiveMessageSoundPath", sounds + "message.wav"},
        {"DialogueMessageSoundPath", sounds + "dialogue.wav"},
        {"SiginSoundPath", sounds + "online.wav"},
        {"ReceiveFileSoundPath", sounds + "receivedfile.wav"},
        {"TransferSoundPath", sounds + "transfer.wav"},
        {"IsEnabledMessageSound", "1"},
        {"IsMessageRemindWin", "1"},
        {"IsEnabledDialogueSound", "1"},
        {"IsDialogueRemindWin", "1"},
        {"IsEnabledSigninSound", "1"},
        {"IsSigninRemindWin", "1"},
        {"IsEnabledTransferSound", "1"},
        {"IsTransferRemindWin", "1"},
    };
    EXPECT_EQ(storedRows(), expected);
}

TEST_F(UserConfig, SaveThenLoadGivesEveryFieldBack)
{
    CVZUserConfig config;
    config.setUser("clerk");
    config.setWindowOnTop(false);
    config.setAutoUpdate(false);
    config.setCustomShowMsgHotKey(true);
    config.setShowMsgKeyCode(90);
    config.setShowMsgKeyMod(2);
    config.setCustomCatchScreenHotKey(true);
    config.setCatchScreenKeyCode(81);
    config.setCatchScreenKeyMod(5);
    config.setCtrlEnter(false);
    config.setSoundRemindMsg(false);
    config.setSoundRemindVoiceCall(false);
    config.setSoundRemindVideoCall(false);
    config.setSoundRemindContactOnline(false);
    config.setDialogRemindColleagueOnline(true);
    config.setDialogRemindBuddyOnline(true);
    config.setDialogRemindVisitorOnline(false);
    config.setDialogRemindNewMsg(true);
    config.setDialogRemindVisitorWindow(false);
    config.setRemindVisitorIncoming(false);
    config.setRemindVisitorViewPage(false);
    config.setRemindClassification(true);
    config.setRemindVisitorClicked(false);
    config.setCatchScreenHotKeyString("Alt+Q");
    config.setLoginedAutoRunClerk(false);
    config.setMessageSoundPath("/s/it's m.wav");
    config.setMessageSoundEnabled(false);
    config.setMessageRemindWin(false);
    config.setDialogueSoundPath("/s/d.wav");
    config.setDialogueSoundEnabled(false);
    config.setDialogueRemindWin(false);
    config.setSigninSoundPath("/s/o.wav");
    config.setSigninSoundEnabled(false);
    config.setSigninRemindWin(false);
    config.setReceiveFileSoundPath("/s/r.wav");
    config.setReceiveFileSoundEnabled(false); // no key: back to true at load
    config.setReceiveFileRemindWin(false);
    config.setTransferSoundPath("/s/t.wav");
    config.setTransferSoundEnabled(false);
    config.setTransferRemindWin(false);
    SVZChatFont* font = config.chatFont();
    font->faceName = "Noto Sans CJK SC";
    font->height = 240;
    font->textColor = 0x0000FF;
    font->effects = SVZChatFont::kItalic | SVZChatFont::kUnderline;
    config.save();

    CVZUserConfig loaded;
    loaded.setUser("clerk");
    EXPECT_FALSE(loaded.windowOnTop());
    EXPECT_FALSE(loaded.autoUpdate());
    EXPECT_TRUE(loaded.customShowMsgHotKey());
    EXPECT_EQ(loaded.showMsgKeyCode(), 90);
    EXPECT_EQ(loaded.showMsgKeyMod(), 2);
    EXPECT_TRUE(loaded.customCatchScreenHotKey());
    EXPECT_EQ(loaded.catchScreenKeyCode(), 81);
    EXPECT_EQ(loaded.catchScreenKeyMod(), 5);
    EXPECT_FALSE(loaded.ctrlEnter());
    EXPECT_FALSE(loaded.soundRemindMsg());
    EXPECT_FALSE(loaded.soundRemindVoiceCall());
    EXPECT_FALSE(loaded.soundRemindVideoCall());
    EXPECT_FALSE(loaded.soundRemindContactOnline());
    EXPECT_TRUE(loaded.dialogRemindColleagueOnline());
    EXPECT_TRUE(loaded.dialogRemindBuddyOnline());
    EXPECT_FALSE(loaded.dialogRemindVisitorOnline());
    EXPECT_TRUE(loaded.dialogRemindNewMsg());
    EXPECT_FALSE(loaded.dialogRemindVisitorWindow());
    EXPECT_FALSE(loaded.remindVisitorIncoming());
    EXPECT_FALSE(loaded.remindVisitorViewPage());
    EXPECT_TRUE(loaded.remindClassification());
    EXPECT_FALSE(loaded.remindVisitorClicked());
    EXPECT_EQ(loaded.catchScreenHotKeyString(), "Alt+Q");
    EXPECT_FALSE(loaded.loginedAutoRunClerk());
    EXPECT_EQ(loaded.messageRemind().soundPath, "/s/it's m.wav");
    EXPECT_EQ(loaded.dialogueRemind().soundPath, "/s/d.wav");
    EXPECT_EQ(loaded.signinRemind().soundPath, "/s/o.wav");
    EXPECT_EQ(loaded.receiveFileRemind().soundPath, "/s/r.wav");
    EXPECT_EQ(loaded.transferRemind().soundPath, "/s/t.wav");
    for (const SVZRemindSetting* r : {&loaded.messageRemind(), &loaded.dialogueRemind(),
                                      &loaded.signinRemind(), &loaded.transferRemind()}) {
        EXPECT_FALSE(r->soundEnabled) << r->soundPath;
        EXPECT_FALSE(r->remindWindow) << r->soundPath;
    }
    EXPECT_TRUE(loaded.receiveFileRemind().soundEnabled);
    EXPECT_TRUE(loaded.receiveFileRemind().remindWindow);
    const SVZChatFont& back = *loaded.chatFont();
    EXPECT_EQ(back.faceName, "Noto Sans CJK SC");
    EXPECT_EQ(back.height, 240);
    EXPECT_EQ(back.textColor, 0x0000FFu);
    EXPECT_EQ(back.effects, SVZChatFont::kItalic | SVZChatFont::kUnderline);
    EXPECT_EQ(back.size, 116u);
    EXPECT_EQ(back.mask, 0xE000000Fu);
}

TEST_F(UserConfig, StoredValuesThatNeedCare)
{
    storeRows("clerk", {{"FontName", ""},
                        {"FontBold", "1"},
                        {"FontItalic", "0"},
                        {"FontSize", "abc"},
                        {"ReceiveMessageSoundPath", ""},
                        {"CatchScreenHotKeyString", ""},
                        {"ShowMsgKeyCode", "70000"},
                        {"WindowOnTop", "2"},
                        {"NameDisplayMode", "3"}});
    CVZUserConfig config;
    config.setCatchScreenHotKeyString("held");
    config.setUser("clerk");
    EXPECT_EQ(config.chatFont()->faceName, "宋体");
    EXPECT_EQ(config.chatFont()->effects, SVZChatFont::kBold);
    EXPECT_EQ(config.chatFont()->height, 0);
    EXPECT_EQ(config.messageRemind().soundPath, program + "Sound/message.wav");
    EXPECT_EQ(config.catchScreenHotKeyString(), "");
    EXPECT_EQ(config.showMsgKeyCode(), 70000 & 0xFFFF);
    EXPECT_TRUE(config.windowOnTop());
    EXPECT_EQ(config.nameDisplayMode(), 3);
}

TEST_F(UserConfig, LongFaceNamesAreCut)
{
    std::string face;
    for (int i = 0; i < 40; ++i)
        face += "字";
    storeRows("clerk", {{"FontName", face}});
    CVZUserConfig config;
    config.setUser("clerk");
    EXPECT_EQ(config.chatFont()->faceName, face.substr(0, 31 * 3));
    config.save();
    EXPECT_EQ(storedRows()["FontName"], face.substr(0, 21 * 3)); // 63 bytes at most
}

TEST_F(UserConfig, AnotherAccountStartsFromTheDefaultsButKeepsTheHotKeyCodes)
{
    CVZUserConfig config;
    config.setUser("first");
    config.setWindowOnTop(false);
    config.setShowMsgKeyCode(77);
    config.save();
    config.setShowDepartment(true);
    config.setUser("second");
    EXPECT_TRUE(config.windowOnTop());
    EXPECT_EQ(config.showMsgKeyCode(), 77);
    EXPECT_TRUE(config.showDepartment());
    EXPECT_EQ(userFolder(), documentsFolder() + "ZJKF/second/");
}

TEST_F(UserConfig, ListOptionsAreStoredAtOnce)
{
    CVZUserConfig config;
    config.setUser("clerk");
    config.setShowDepartment(true);
    config.setShowOfflineContact(false);
    config.setNameDisplayMode(2);
    config.saveInt("Other", -7);
    const auto rows = storedRows();
    EXPECT_EQ(rows.at("ShowDepartment"), "1");
    EXPECT_EQ(rows.at("ShowOfflineContact"), "0");
    EXPECT_EQ(rows.at("NameDisplayMode"), "2");
    EXPECT_EQ(rows.at("Other"), "-7");
    EXPECT_EQ(rows.size(), 4u);

    // save leaves these three keys alone; load reads the mode only.
    config.setNameDisplayMode(2);
    config.save();
    CVZUserConfig loaded;
    loaded.setUser("clerk");
    EXPECT_EQ(loaded.nameDisplayMode(), 2);
    EXPECT_FALSE(loaded.showDepartment());
}

TEST_F(UserConfig, ContactRemindFlags)
{
    CVZUserConfig config;
    config.setUser("clerk");
    const struct
    {
        int kind;
        int id;
        const char* key;
    } cases[] = {{2, 15, "IsDGRemind_15"},
                 {4, 7, "IsTempDGRemind_7"},
                 {1, 99, "IsContactRemind_99"},
                 {0, 3, "IsContactRemind_3"}};
    for (const auto& c : cases) {
        const CVZContact::SVZContactKey key(c.kind, c.id);
        EXPECT_EQ(CVZUserConfig::contactRemindKey(key), c.key);
        EXPECT_TRUE(config.contactRemind(key)) << c.key;
        config.setContactRemind(key, false);
        EXPECT_FALSE(config.contactRemind(key)) << c.key;
        EXPECT_EQ(storedRows()[c.key], "0");
    }
    config.setContactRemind({2, 15}, true);
    EXPECT_TRUE(config.contactRemind({2, 15}));
    EXPECT_EQ(storedRows()["IsDGRemind_15"], "1");
}

TEST_F(UserConfig, WithoutAUserNothingIsStored)
{
    CVZUserConfig config;
    config.load(); // no user folder yet: defaults, no file anywhere
    EXPECT_TRUE(config.windowOnTop());
    EXPECT_EQ(config.chatFont()->faceName, "宋体");
    config.save();
    EXPECT_TRUE(config.contactRemind({1, 1}));
    EXPECT_EQ(userFolder(), "");
}

} // namespace
