// The operator panel on its own: what each state shows on its two buttons,
// the colours an earlier state leaves behind, and the key its clicks carry.
#include "VZChatOperatorPanel.h"
#include "VZPushButton.h"

#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace operator_panel_test {

using Panel = CVZChatOperatorPanel;
using Key = CVZContact::SVZContactKey;

struct ButtonLook
{
    bool visible;
    bool enabled;
    const char* text; // nullptr: not looked at
};

struct StateCase
{
    const char* what;
    int state;
    bool showDirectChat;
    ButtonLook direct;
    ButtonLook invite;
};

void expectLook(const CVZPushButton* button, const ButtonLook& look, const char* which)
{
    SCOPED_TRACE(which);
    EXPECT_EQ(!button->isHidden(), look.visible);
    if (look.visible) {
        EXPECT_EQ(button->isEnabled(), look.enabled);
    }
    if (look.text != nullptr) {
        EXPECT_EQ(button->buttonText(), QString::fromUtf8(look.text));
    }
}

TEST(ChatOperatorPanel, EachStateShowsItsButtons)
{
    const StateCase cases[] = {
        {"nothing to offer", Panel::StateNothing, true, {false, false, nullptr}, {false, false, nullptr}},
        {"offline", Panel::StateOffline, true, {false, false, nullptr}, {true, false, "已离线"}},
        {"invite, no direct chat", Panel::StateInvite, false, {false, false, nullptr}, {true, true, "邀请"}},
        {"invite, direct chat", Panel::StateInvite, true, {true, true, "直接对话"}, {true, true, "邀请"}},
        {"with another clerk",
         Panel::StateWithOtherClerk,
         true,
         {false, false, nullptr},
         {true, false, "与其他客服对话中"}},
        {"refused", Panel::StateRefused, false, {false, false, nullptr}, {true, false, "已拒绝"}},
        {"invited", Panel::StateInvited, true, {true, true, nullptr}, {true, false, "已邀请"}},
        {"invitations forbidden",
         Panel::StateInviteForbidden,
         false,
         {false, false, nullptr},
         {true, false, "禁止邀请"}},
        {"asks for a chat",
         Panel::StateAsksForChat,
         false,
         {true, false, "请求对话中"},
         {false, false, nullptr}},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.what);
        Panel panel;
        panel.setState(c.state, Key(1, 9), c.showDirectChat);
        EXPECT_EQ(panel.panelState(), c.state);
        expectLook(panel.directChatButton(), c.direct, "direct chat");
        expectLook(panel.inviteButton(), c.invite, "invite");
    }
}

TEST(ChatOperatorPanel, DirectChatStateLeavesTheInviteButtonOfTheNextState)
{
    Panel panel;
    const Key key(1, 9);
    panel.setState(Panel::StateDirectChat, key, true);
    panel.setState(Panel::StateInvite, key, true);
    expectLook(panel.directChatButton(), {true, true, "直接对话"}, "direct chat");
    expectLook(panel.inviteButton(), {true, true, "邀请"}, "invite");

    // The direct-chat button comes back enabled after a request was shown.
    panel.setState(Panel::StateAsksForChat, key, true);
    panel.setState(Panel::StateDirectChat, key, true);
    panel.setState(Panel::StateRefused, key, true);
    expectLook(panel.directChatButton(), {true, true, "直接对话"}, "direct chat after a request");
}

TEST(ChatOperatorPanel, StatesWithoutAColourKeepTheColourOfTheStateBefore)
{
    const QColor inviteBlue(37, 101, 128);
    const QColor invitedGreen(0, 128, 0);
    Panel panel;
    const QColor initial = panel.inviteButton()->textColor();
    const Key key(1, 9);

    panel.setState(Panel::StateOffline, key, false);
    EXPECT_EQ(panel.inviteButton()->textColor(), initial);
    panel.setState(Panel::StateInvite, key, false);
    EXPECT_EQ(panel.inviteButton()->textColor(), inviteBlue);
    panel.setState(Panel::StateRefused, key, false);
    EXPECT_EQ(panel.inviteButton()->textColor(), inviteBlue) << "已拒绝 after 邀请";
    panel.setState(Panel::StateInvited, key, false);
    EXPECT_EQ(panel.inviteButton()->textColor(), invitedGreen);
    for (int state :
         {int(Panel::StateRefused), int(Panel::StateWithOtherClerk), int(Panel::StateInviteForbidden)}) {
        panel.setState(state, key, false);
        EXPECT_EQ(panel.inviteButton()->textColor(), invitedGreen) << state;
    }
}

TEST(ChatOperatorPanel, UnknownStateChangesOnlyTheDirectChatButton)
{
    Panel panel;
    const Key key(1, 9);
    panel.setState(Panel::StateInvited, key, false);
    panel.setState(12, key, true);
    expectLook(panel.directChatButton(), {true, true, nullptr}, "direct chat");
    expectLook(panel.inviteButton(), {true, false, "已邀请"}, "invite");
}

TEST(ChatOperatorPanel, ClicksCarryTheKeyOfTheLastState)
{
    Panel panel;
    panel.resize(400, 85);
    panel.show();
    std::vector<int> invites;
    std::vector<int> directs;
    QObject::connect(&panel, &Panel::inviteChatting, [&](Key key) { invites.push_back(key.id); });
    QObject::connect(&panel, &Panel::activeChatting, [&](Key key) { directs.push_back(key.id); });
    panel.setState(Panel::StateDirectChat, Key(1, 7), true);
    panel.setState(Panel::StateInvite, Key(1, 8), true);

    QTest::mouseClick(panel.inviteButton(), Qt::LeftButton);
    QTest::mouseClick(panel.directChatButton(), Qt::LeftButton);
    EXPECT_EQ(invites, std::vector<int>{8});
    EXPECT_EQ(directs, std::vector<int>{8});

    panel.setState(Panel::StateInvited, Key(1, 8), true);
    QTest::mouseClick(panel.inviteButton(), Qt::LeftButton);
    EXPECT_EQ(invites.size(), 1u) << "a disabled button emits nothing";
}

} // namespace operator_panel_test
