// What the main window asks of the core through its handler: the clerk's
// own state and clerk id for the invitation checks, a visitor by key, the
// addresses of the management page and of the sign-up help, the settings
// window, and the table's double click that lists and opens a chat.
#include "VZMessageWindow.h"
#include "VZMyClerkInfo.h"
#include "main_window_services_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kStateBrowsing = 1;

class MainWindowServices : public vztest::MainWindowServicesTest
{
protected:
    TVZVisitorRefer listVisitor(int id, int state)
    {
        TVZVisitorRefer v;
        v->setKey(CVZContact::KindVisitor, id);
        v->setName("访客" + std::to_string(id));
        v->setState(state);
        v->setWebsiteId(301);
        managers->visitors().addVisitor(v);
        return managers->findVisitor(SVZContactKey(CVZContact::KindVisitor, id));
    }
};

TEST_F(MainWindowServices, OwnStateAndClerkIdAreThoseOfTheSignedInClerksRecord)
{
    ASSERT_NE(handler(), nullptr);
    EXPECT_EQ(handler()->ownClerkState(), module->myClerkInfo().currentState());
    EXPECT_EQ(handler()->ownClerkId(), module->myClerkInfo().clerk().clerkId());
    EXPECT_EQ(handler()->ownClerkId(), -1) << "no record has arrived";
}

TEST_F(MainWindowServices, VisitorByKeyIsACopyOfTheListedOneOrAKeyOfMinusOnes)
{
    listVisitor(710, kStateBrowsing);
    const TVZVisitorRefer found = handler()->findVisitor(SVZContactKey(CVZContact::KindVisitor, 710));
    EXPECT_EQ(found->key(), SVZContactKey(CVZContact::KindVisitor, 710));
    EXPECT_EQ(found->name(), "访客710");

    const TVZVisitorRefer missing = handler()->findVisitor(SVZContactKey(CVZContact::KindVisitor, 711));
    EXPECT_EQ(missing->key(), SVZContactKey(-1, -1));
}

TEST_F(MainWindowServices, AddressesAreTheControllers)
{
    EXPECT_EQ(handler()->managementPageUrl(), client->moduleLoginUrlWithFlag());
    EXPECT_EQ(handler()->enterpriseUrl(), client->enterpriseUrl());
    EXPECT_EQ(handler()->userCenterPageUrl(), client->userCenterPageUrl());
}

TEST_F(MainWindowServices, SettingsWindowOpensAsTheControllerOpensIt)
{
    // No settings window is registered here: the controller's answer comes back.
    EXPECT_EQ(handler()->openSettingsWindow(), -1);
    EXPECT_EQ(client->settingsWindow(), nullptr);
}

TEST_F(MainWindowServices, DoubleClickedVisitorIsListedAndBecomesTheCurrentChat)
{
    TVZVisitorRefer visitor = listVisitor(720, kStateBrowsing);
    EXPECT_EQ(handler()->listAndOpenChat(visitor->key()), 0);
    EXPECT_TRUE(managers->chatting().isTalking(visitor->key()));
    EXPECT_TRUE(managers->chatting().isCurrentChat(visitor->key()));

    EXPECT_EQ(handler()->listAndOpenChat(SVZContactKey(CVZContact::KindVisitor, 721)), -1);
    EXPECT_FALSE(managers->chatting().isTalking(SVZContactKey(CVZContact::KindVisitor, 721)));
    EXPECT_TRUE(managers->chatting().isCurrentChat(visitor->key())) << "the current chat stays";
}

TEST_F(MainWindowServices, ChatLineSendersAndTipTimesComeFromTheCore)
{
    TVZClerkRefer colleague;
    colleague->setKey(CVZContact::KindClerk, 730);
    colleague->setName("王五");
    colleague->setNickName("小王");
    managers->clerks().addOrUpdateClerk(colleague);
    const TVZClerkRefer found = handler()->findClerk(SVZContactKey(CVZContact::KindClerk, 730));
    EXPECT_EQ(found->nickName(), "小王");
    EXPECT_EQ(handler()->findClerk(SVZContactKey(CVZContact::KindClerk, 731))->key().id, -1);

    vzplat::ManualTimerClock clock(1765800000000);
    EXPECT_EQ(handler()->serverTime(), module->serverTime());
    EXPECT_EQ(handler()->serverTime(), 1765800000);
}

TEST(MainWindowServicesWithoutCore, AnswerAsNothingIsThere)
{
    CVZOnlineClerkMainDialogHandler handler;
    EXPECT_EQ(handler.ownClerkState(), 0);
    EXPECT_EQ(handler.ownClerkId(), -1);
    EXPECT_EQ(handler.findVisitor(SVZContactKey(CVZContact::KindVisitor, 1))->key(), SVZContactKey(-1, -1));
    EXPECT_EQ(handler.managementPageUrl(), "");
    EXPECT_EQ(handler.openSettingsWindow(), -1);
    EXPECT_EQ(handler.listAndOpenChat(SVZContactKey(CVZContact::KindVisitor, 1)), -1);
    EXPECT_EQ(handler.findClerk(SVZContactKey(CVZContact::KindClerk, 1))->key().id, -1);
}

} // namespace
