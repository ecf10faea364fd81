// The controller's settings snapshot and its application: every value goes
// back to the key it came from, neighbours never trade values, and the
// received-file flags live in memory only.
#include "../foundation/config_test_env.h"
#include "VZOnlineClerkClient.h"
#include "VZOnlineClerkModule.h"
#include "VZSystemSetting.h"
#include "VZUserConfig.h"

#include <gtest/gtest.h>

namespace {

class ControllerSettings : public vztest::ConfigTestEnv
{
protected:
    void SetUp() override
    {
        vztest::ConfigTestEnv::SetUp();
        g_userConfig.setUser("tester");
    }
};

TEST_F(ControllerSettings, ChangedSettingsAreStoredUnderTheirOwnKeys)
{
    CVZOnlineClerkClient client;
    CVZSystemSetting s = client.systemSetting();
    s.setWindowOnTop(0);
    s.setCtrlEnter(0);
    s.setSoundRemindMsg(0);
    s.setDialogRemindNewMsg(1);
    s.setDialogRemindVisitorOnline(0);
    s.setRemindClassification(1);
    s.setCustomShowMsgHotKey(1);
    s.setShowMsgKeyCode(65);
    s.setShowMsgKeyMod(3);
    s.setCustomCatchScreenHotKey(1);
    s.setCatchScreenKeyCode(66);
    s.setCatchScreenKeyMod(5);
    s.setCatchScreenHotKeyString("Ctrl+Alt+B");
    s.setLoginedAutoRunClerk(0);
    s.setMessageSoundPath("/s/m.wav");
    s.setMessageSoundEnabled(0);
    s.setMessageRemindWin(1);
    s.setDialogueSoundPath("/s/d.wav");
    s.setDialogueSoundEnabled(1);
    s.setDialogueRemindWin(0);
    s.setSignInSoundPath("/s/o.wav");
    s.setSignInSoundEnabled(0);
    s.setSignInRemindWin(1);
    s.setReceiveFileSoundPath("/s/f.wav");
    s.setReceiveFileSoundEnabled(0);
    s.setReceiveFileRemindWin(0);
    s.setTransferSoundPath("/s/t.wav");
    s.setTransferSoundEnabled(1);
    s.setTransferRemindWin(0);
    client.applySystemSetting(s);

    // What a new sign-in reads back from the stored settings.
    g_userConfig.load();
    const CVZUserConfig& c = g_userConfig;
    EXPECT_FALSE(c.windowOnTop());
    EXPECT_FALSE(c.ctrlEnter());
    EXPECT_FALSE(c.soundRemindMsg());
    EXPECT_TRUE(c.dialogRemindNewMsg());
    EXPECT_FALSE(c.dialogRemindVisitorOnline());
    EXPECT_TRUE(c.remindClassification());
    EXPECT_TRUE(c.customShowMsgHotKey());
    EXPECT_EQ(c.showMsgKeyCode(), 65);
    EXPECT_EQ(c.showMsgKeyMod(), 3);
    EXPECT_TRUE(c.customCatchScreenHotKey());
    EXPECT_EQ(c.catchScreenKeyCode(), 66);
    EXPECT_EQ(c.catchScreenKeyMod(), 5);
    EXPECT_EQ(c.catchScreenHotKeyString(), "Ctrl+Alt+B");
    EXPECT_FALSE(c.loginedAutoRunClerk());
    EXPECT_EQ(c.messageRemind().soundPath, "/s/m.wav");
    EXPECT_FALSE(c.messageRemind().soundEnabled);
    EXPECT_TRUE(c.messageRemind().remindWindow);
    EXPECT_EQ(c.dialogueRemind().soundPath, "/s/d.wav");
    EXPECT_TRUE(c.dialogueRemind().soundEnabled);
    EXPECT_FALSE(c.dialogueRemind().remindWindow);
    EXPECT_EQ(c.signinRemind().soundPath, "/s/o.wav");
    EXPECT_FALSE(c.signinRemind().soundEnabled);
    EXPECT_TRUE(c.signinRemind().remindWindow);
    EXPECT_EQ(c.receiveFileRemind().soundPath, "/s/f.wav");
    EXPECT_EQ(c.transferRemind().soundPath, "/s/t.wav");
    EXPECT_TRUE(c.transferRemind().soundEnabled);
    EXPECT_FALSE(c.transferRemind().remindWindow);
    // The received-file flags have no key: a new sign-in has them on again.
    EXPECT_TRUE(c.receiveFileRemind().soundEnabled);
    EXPECT_TRUE(c.receiveFileRemind().remindWindow);

    // A snapshot applied unchanged changes nothing.
    client.applySystemSetting(client.systemSetting());
    g_userConfig.load();
    EXPECT_EQ(g_userConfig.showMsgKeyCode(), 65);
    EXPECT_TRUE(g_userConfig.dialogRemindNewMsg());
    EXPECT_FALSE(g_userConfig.dialogRemindVisitorOnline());
    EXPECT_EQ(g_userConfig.catchScreenHotKeyString(), "Ctrl+Alt+B");
}

TEST_F(ControllerSettings, SoundPathsAndTheHeadImageComeFromTheUsersFolders)
{
    CVZOnlineClerkClient client;
    g_userConfig.setTransferSoundPath("/s/t.wav");
    g_userConfig.setMessageSoundPath("/s/m.wav");
    EXPECT_EQ(client.transferSoundPath(), "/s/t.wav");
    EXPECT_EQ(client.messageSoundPath(), "/s/m.wav");
    CVZUserInfo user;
    user.setKey(0, 1234);
    client.clerkModule().setUserInfo(user);
    const std::wstring head = client.headImagePath();
    const std::wstring tail = L"HeadImages/H-1234-1.bmp";
    ASSERT_GE(head.size(), tail.size());
    EXPECT_EQ(head.substr(head.size() - tail.size()), tail);
}

} // namespace
