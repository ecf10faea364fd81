// What the conversation-handling dialog asks of the core through the main
// window's handler: the site's chat types, the handling kept for the
// conversation's record, and the reminder setting read and stored without
// touching the others; and what a handler without a core answers.
#include "VZOnlineClerkClient.h"
#include "VZOnlineClerkMainDialogHandler.h"
#include "VZSystemSetting.h"
#include "VZUserConfig.h"
#include "main_window_services_fixture.h"
#include "settings_handler_fixture.h"

#include <gtest/gtest.h>

namespace conversation_handle_services_test {

using HandleDealServices = vztest::MainWindowServicesTest;

TEST_F(HandleDealServices, TheHandlingIsKeptForTheVisitorsRecordAndTheTypesAreTheControllers)
{
    ASSERT_NE(handler(), nullptr);
    const SVZContactKey key(CVZContact::KindVisitor, 70201);
    EXPECT_EQ(handler()->saveChatDeal(key, 7, 1, "已回访 & <b>"), 0);
    const SVZChatDealInfo deal = managers->chatRecords().getDealInfo(key);
    EXPECT_EQ(deal.chatTypeId, 7);
    EXPECT_EQ(deal.dealStatus, 1);
    EXPECT_EQ(deal.remark, "已回访 & <b>");

    EXPECT_EQ(handler()->saveChatDeal(key, -1, 2, ""), 0);
    EXPECT_EQ(managers->chatRecords().getDealInfo(key).chatTypeId, -1);
    EXPECT_EQ(managers->chatRecords().getDealInfo(key).dealStatus, 2);
    // No dialog is open: the core names no conversation.
    EXPECT_EQ(handler()->conversationBeingHandled().kind, CVZContact::KindNone);

    std::map<int, std::string> fromClient;
    client->chatTypeNames(301, fromClient);
    EXPECT_EQ(handler()->chatTypeNames(301), fromClient);
    EXPECT_TRUE(handler()->chatTypeNames(301).empty()) << "nothing loaded for the site";
}

using HandleReminderServices = vztest::SettingsHandlerTest;

TEST_F(HandleReminderServices, TheReminderIsStoredAtOnceAndLeavesTheOtherSettings)
{
    CVZSystemSetting s = client.systemSetting();
    s.setRemindClassification(1);
    s.setCtrlEnter(1);
    s.setMessageSoundPath("/s/m.wav");
    client.applySystemSetting(s);
    EXPECT_TRUE(handler.remindClassification());

    EXPECT_EQ(handler.setRemindClassification(false), 0);
    g_userConfig.load(); // what the next sign-in reads
    EXPECT_FALSE(handler.remindClassification());
    EXPECT_FALSE(g_userConfig.remindClassification());
    const CVZSystemSetting stored = client.systemSetting();
    EXPECT_EQ(stored.ctrlEnter(), 1);
    EXPECT_EQ(stored.messageSoundPath(), "/s/m.wav");

    EXPECT_EQ(handler.setRemindClassification(true), 0);
    g_userConfig.load();
    EXPECT_TRUE(handler.remindClassification());
}

TEST(HandleServicesWithoutCore, AnswerAsNothingIsThere)
{
    CVZOnlineClerkMainDialogHandler handler;
    EXPECT_TRUE(handler.chatTypeNames(301).empty());
    EXPECT_EQ(handler.saveChatDeal(SVZContactKey(CVZContact::KindVisitor, 1), 3, 1, "x"), -1);
    EXPECT_FALSE(handler.remindClassification());
    EXPECT_EQ(handler.setRemindClassification(true), -1);
    EXPECT_EQ(handler.conversationBeingHandled().kind, CVZContact::KindNone);
}

} // namespace conversation_handle_services_test
