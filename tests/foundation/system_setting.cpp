// The settings value object travels by copy between the controller and the
// settings window: a copy must carry every field, and fields that sit side
// by side must never trade values.

#include "VZSystemSetting.h"

#include <gtest/gtest.h>

namespace {

// Every field set to a value of its own.
CVZSystemSetting distinctSetting()
{
    CVZSystemSetting s;
    s.setStartWithWindows(11);
    s.setWindowOnTop(12);
    s.setCtrlEnter(13);
    s.setSoundRemindMsg(14);
    s.setDialogRemindNewMsg(15);
    s.setDialogRemindVisitorOnline(16);
    s.setRemindClassification(17);
    s.setCustomShowMsgHotKey(18);
    s.setShowMsgKeyCode(1001);
    s.setShowMsgKeyMod(1002);
    s.setCustomCatchScreenHotKey(19);
    s.setCatchScreenKeyCode(1003);
    s.setCatchScreenKeyMod(1004);
    s.setCatchScreenHotKeyString("Ctrl+Alt+A");
    s.setLoginedAutoRunClerk(20);
    s.setMessageSoundPath("/s/message.wav");
    s.setMessageSoundEnabled(21);
    s.setMessageRemindWin(22);
    s.setDialogueSoundPath("/s/dialogue.wav");
    s.setDialogueSoundEnabled(23);
    s.setDialogueRemindWin(24);
    s.setSignInSoundPath("/s/online.wav");
    s.setSignInSoundEnabled(25);
    s.setSignInRemindWin(26);
    s.setReceiveFileSoundPath("/s/receivedfile.wav");
    s.setReceiveFileSoundEnabled(27);
    s.setReceiveFileRemindWin(28);
    s.setTransferSoundPath("/s/transfer.wav");
    s.setTransferSoundEnabled(29);
    s.setTransferRemindWin(30);
    return s;
}

void expectDistinct(const CVZSystemSetting& s)
{
    EXPECT_EQ(s.startWithWindows(), 11);
    EXPECT_EQ(s.windowOnTop(), 12);
    EXPECT_EQ(s.ctrlEnter(), 13);
    EXPECT_EQ(s.soundRemindMsg(), 14);
    EXPECT_EQ(s.dialogRemindNewMsg(), 15);
    EXPECT_EQ(s.dialogRemindVisitorOnline(), 16);
    EXPECT_EQ(s.remindClassification(), 17);
    EXPECT_EQ(s.customShowMsgHotKey(), 18);
    EXPECT_EQ(s.showMsgKeyCode(), 1001);
    EXPECT_EQ(s.showMsgKeyMod(), 1002);
    EXPECT_EQ(s.customCatchScreenHotKey(), 19);
    EXPECT_EQ(s.catchScreenKeyCode(), 1003);
    EXPECT_EQ(s.catchScreenKeyMod(), 1004);
    EXPECT_EQ(s.catchScreenHotKeyString(), "Ctrl+Alt+A");
    EXPECT_EQ(s.loginedAutoRunClerk(), 20);
    EXPECT_EQ(s.messageSoundPath(), "/s/message.wav");
    EXPECT_EQ(s.messageSoundEnabled(), 21);
    EXPECT_EQ(s.messageRemindWin(), 22);
    EXPECT_EQ(s.dialogueSoundPath(), "/s/dialogue.wav");
    EXPECT_EQ(s.dialogueSoundEnabled(), 23);
    EXPECT_EQ(s.dialogueRemindWin(), 24);
    EXPECT_EQ(s.signInSoundPath(), "/s/online.wav");
    EXPECT_EQ(s.signInSoundEnabled(), 25);
    EXPECT_EQ(s.signInRemindWin(), 26);
    EXPECT_EQ(s.receiveFileSoundPath(), "/s/receivedfile.wav");
    EXPECT_EQ(s.receiveFileSoundEnabled(), 27);
    EXPECT_EQ(s.receiveFileRemindWin(), 28);
    EXPECT_EQ(s.transferSoundPath(), "/s/transfer.wav");
    EXPECT_EQ(s.transferSoundEnabled(), 29);
    EXPECT_EQ(s.transferRemindWin(), 30);
}

TEST(SystemSetting, CopiesAndAssignmentsCarryEveryFieldUnmixed)
{
    const CVZSystemSetting original = distinctSetting();
    {
        SCOPED_TRACE("original");
        expectDistinct(original);
    }
    {
        SCOPED_TRACE("copy");
        const CVZSystemSetting copy(original);
        expectDistinct(copy);
    }
    {
        SCOPED_TRACE("assignment");
        CVZSystemSetting assigned;
        assigned = original;
        expectDistinct(assigned);
    }
}

} // namespace
