// The chat panel's answer to a visitor's state: which page of the input
// stack shows, whether the input parts take input, what the operator panel
// offers, and the clerk log lines about visitors not in a chat with us.
#include "VZButtonBox.h"
#include "VZChatCenterToolBar.h"
#include "VZChatOperatorPanel.h"
#include "VZPushButton.h"
#include "VZRichEditWidget.h"
#include "chat_fixture.h"

#include <QStackedWidget>

#include <gtest/gtest.h>

#include <string>

namespace panel_visitor_state_test {

using vztest::ChatPanelTest;
using Op = CVZChatOperatorPanel;

struct VisitorStateCase
{
    const char* what;
    int visitorState;
    int checkedFlag;
    int directChatFlag;
    bool siteInvites;
    int receptionClerk; // kOwnClerkId: ours
    int panelState;     // -1: the input page, the operator panel untouched
    bool directChatShown;
    const char* inviteText; // nullptr: the invite button hidden
};

class PanelVisitorStateTest : public ChatPanelTest
{
protected:
    void expectInputPage(bool shown)
    {
        EXPECT_EQ(panel->inputStack()->currentIndex(),
                  shown ? CVZChattingContent::PageInput : CVZChattingContent::PageOperatorPanel);
        EXPECT_EQ(panel->inputDisabled(), !shown);
        EXPECT_EQ(panel->input()->isEnabled(), shown);
        EXPECT_EQ(panel->buttonBox()->sendButton()->isEnabled(), shown);
    }
};

TEST_F(PanelVisitorStateTest, EachVisitorStateChoosesThePageAndWhatTheOperatorPanelOffers)
{
    const int other = kOwnClerkId + 1;
    const VisitorStateCase cases[] = {
        {"offline", VisitorOffline, 1, 0, true, 0, Op::StateOffline, false, "已离线"},
        {"browsing, direct chat possible", VisitorBrowsing, 1, 0, true, 0, Op::StateInvite, true, "邀请"},
        {"browsing, no direct chat", VisitorBrowsing, 0, 0, true, 0, Op::StateInvite, false, "邀请"},
        {"browsing, site forbids invitations", VisitorBrowsing, 0, 0, false, 0, Op::StateInviteForbidden,
         false, "禁止邀请"},
        {"in a chat with us", VisitorChatting, 1, 0, true, kOwnClerkId, -1, false, nullptr},
        {"in a chat with another clerk", VisitorChatting, 1, 0, true, other, Op::StateWithOtherClerk, false,
         "与其他客服对话中"},
        {"refused, direct chat possible", VisitorRefused, 1, 0, true, 0, Op::StateRefused, true, "已拒绝"},
        {"invited", VisitorInvited, 0, 0, true, 0, Op::StateInvited, false, "已邀请"},
        {"asks for a chat, whatever the state", VisitorBrowsing, 1, 1, true, 0, Op::StateAsksForChat, true,
         nullptr},
        {"asks for a chat while with us", VisitorChatting, 1, 1, true, kOwnClerkId, Op::StateAsksForChat,
         true, nullptr},
        {"an unknown state, site invites", 5, 1, 0, true, 0, Op::StateNothing, false, nullptr},
        {"an unknown state, site forbids", 7, 1, 0, false, 0, Op::StateInviteForbidden, true, "禁止邀请"},
    };
    int id = 100;
    for (const VisitorStateCase& c : cases) {
        SCOPED_TRACE(c.what);
        TVZVisitorRefer visitor = addVisitor(++id, c.visitorState);
        visitor->setCheckedFlag(c.checkedFlag);
        visitor->setDirectChatFlag(c.directChatFlag);
        visitor->setSiteInviteEnabled(c.siteInvites);
        visitor->setReceptionClerkId(c.receptionClerk);
        const int panelBefore = panel->operatorPanel()->panelState();

        EXPECT_EQ(panel->switchChatVisitor(visitorKey(id)), 0);

        if (c.panelState < 0) {
            expectInputPage(true);
            EXPECT_EQ(panel->operatorPanel()->panelState(), panelBefore) << "left as it was";
            continue;
        }
        expectInputPage(false);
        EXPECT_EQ(panel->operatorPanel()->panelState(), c.panelState);
        EXPECT_EQ(panel->operatorPanel()->visitorKey(), visitorKey(id));
        const CVZPushButton* direct = panel->operatorPanel()->directChatButton();
        const CVZPushButton* invite = panel->operatorPanel()->inviteButton();
        EXPECT_EQ(!direct->isHidden(), c.directChatShown);
        EXPECT_EQ(!invite->isHidden(), c.inviteText != nullptr);
        if (c.inviteText != nullptr) {
            EXPECT_EQ(invite->buttonText(), QString::fromUtf8(c.inviteText));
        }
    }
}

TEST_F(PanelVisitorStateTest, BrowsingVisitorWhoMayBeChattedDirectlyGetsBothButtonsEnabled)
{
    TVZVisitorRefer visitor = addVisitor(21, VisitorBrowsing);
    visitor->setCheckedFlag(1);
    visitor->setSiteInviteEnabled(true);
    panel->switchChatVisitor(visitorKey(21));

    const CVZPushButton* direct = panel->operatorPanel()->directChatButton();
    const CVZPushButton* invite = panel->operatorPanel()->inviteButton();
    EXPECT_EQ(direct->buttonText(), QString("直接对话"));
    EXPECT_TRUE(direct->isEnabled());
    EXPECT_TRUE(invite->isEnabled());
    EXPECT_EQ(invite->textColor(), QColor(37, 101, 128));
    EXPECT_FALSE(panel->centerToolBar()->faceButton()->isEnabled()) << "the chat tools take no input either";
}

TEST_F(PanelVisitorStateTest, OpeningAChatEnablesTheInputAndTheCoreDecidesAgainOnTheNextNotice)
{
    TVZVisitorRefer visitor = addVisitor(31, VisitorChatting);
    visitor->setReceptionClerkId(kOwnClerkId);
    openChatWith(visitor);
    expectInputPage(true);

    visitor->setState(VisitorOffline); // the visitor left
    EXPECT_EQ(panel->refreshVisitorState(visitorKey(31)), 0);
    expectInputPage(false);
    EXPECT_EQ(panel->operatorPanel()->panelState(), Op::StateOffline);

    // Every other state notice of the core ends in the same refresh.
    visitor->setState(VisitorChatting);
    EXPECT_EQ(panel->refreshVisitorState72(visitorKey(31)), 0);
    expectInputPage(true);
    EXPECT_EQ(panel->disableChat(TVZContactRefer(visitor), 0), 0);
    EXPECT_TRUE(panel->inputDisabled());
}

TEST_F(PanelVisitorStateTest, VisitorsNotInAChatWithUsAreWrittenToTheClerkLog)
{
    TVZVisitorRefer visitor = addVisitor(41, VisitorChatting, "x", 6);
    visitor->setReceptionClerkId(777);
    EXPECT_FALSE(panel->isTalkingWithMe(visitorKey(41)));
    visitor->setReceptionClerkId(kOwnClerkId);
    EXPECT_TRUE(panel->isTalkingWithMe(visitorKey(41)));
    EXPECT_FALSE(panel->isTalkingWithMe(visitorKey(42))) << "not known to the core";

    ASSERT_EQ(handler->clerkLog.size(), 2u);
    EXPECT_EQ(handler->clerkLog[0], "---TalkWithOther---\r\n vinfo: id:41, status:2, clerk:777, webid:6\r\n"
                                    "clerkinfo:id:501");
    EXPECT_EQ(handler->clerkLog[1], "--Visitor Info Error--\r\n vinfo: id:-1, type:-1");
}

TEST_F(PanelVisitorStateTest, UnknownVisitorLeavesTheTitleAndAnswersOne)
{
    addVisitor(51, VisitorBrowsing);
    EXPECT_EQ(panel->updateVisitorInfo(visitorKey(52)), 1);
    EXPECT_EQ(panel->updateTitle(visitorKey(52)), 1);
    EXPECT_EQ(panel->inputStack()->currentIndex(), CVZChattingContent::PageInput) << "nothing refreshed";
    EXPECT_EQ(panel->updateVisitorInfo(visitorKey(51)), 0);
    EXPECT_EQ(panel->inputStack()->currentIndex(), CVZChattingContent::PageOperatorPanel);
}

} // namespace panel_visitor_state_test
