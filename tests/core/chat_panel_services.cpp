// What the chat panel asks of the core through the main window's handler:
// the send key read and stored in the clerk's settings without touching the
// others, the screenshot hot key only while a custom key is set, and what a
// handler without a core answers.
#include "VZOnlineClerkClient.h"
#include "VZOnlineClerkMainDialogHandler.h"
#include "VZSystemSetting.h"
#include "VZUserConfig.h"
#include "settings_handler_fixture.h"

#include <gtest/gtest.h>

namespace chat_panel_services_test {

using ChatPanelServices = vztest::SettingsHandlerTest;

TEST_F(ChatPanelServices, SendKeyChoiceIsStoredAndLeavesTheOtherSettings)
{
    CVZSystemSetting s = client.systemSetting();
    s.setCtrlEnter(1);
    s.setCustomCatchScreenHotKey(1);
    s.setCatchScreenHotKeyString("Ctrl+Alt+B");
    s.setMessageSoundPath("/s/m.wav");
    client.applySystemSetting(s);
    EXPECT_TRUE(handler.ctrlEnterSends());

    EXPECT_EQ(handler.setCtrlEnterSends(false), 0);
    g_userConfig.load(); // what the next sign-in reads
    EXPECT_FALSE(handler.ctrlEnterSends());
    const CVZSystemSetting stored = client.systemSetting();
    EXPECT_EQ(stored.ctrlEnter(), 0);
    EXPECT_EQ(stored.catchScreenHotKeyString(), "Ctrl+Alt+B");
    EXPECT_EQ(stored.messageSoundPath(), "/s/m.wav");

    EXPECT_EQ(handler.setCtrlEnterSends(true), 0);
    g_userConfig.load();
    EXPECT_TRUE(handler.ctrlEnterSends());
}

TEST_F(ChatPanelServices, ScreenShotHotKeyOnlyWhileACustomKeyIsSet)
{
    CVZSystemSetting s = client.systemSetting();
    s.setCatchScreenHotKeyString("Ctrl+Shift+Q");
    s.setCustomCatchScreenHotKey(1);
    client.applySystemSetting(s);
    EXPECT_EQ(handler.screenShotHotKey(), "Ctrl+Shift+Q");
    s.setCustomCatchScreenHotKey(0);
    client.applySystemSetting(s);
    EXPECT_EQ(handler.screenShotHotKey(), "");
}

TEST_F(ChatPanelServices, NoVisitorIsBlockedOnAnEmptyList)
{
    EXPECT_FALSE(handler.isVisitorBlocked(5));
}

TEST(ChatPanelServicesWithoutCore, AnswerAsNothingIsThere)
{
    CVZOnlineClerkMainDialogHandler handler;
    EXPECT_FALSE(handler.ctrlEnterSends());
    EXPECT_EQ(handler.setCtrlEnterSends(true), -1);
    EXPECT_EQ(handler.screenShotHotKey(), "");
    EXPECT_FALSE(handler.isVisitorBlocked(5));
    EXPECT_EQ(handler.writeClerkLog("line"), -1);
}

} // namespace chat_panel_services_test
