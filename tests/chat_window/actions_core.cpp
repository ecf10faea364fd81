// Each of the chat panel's actions reaches the core from the button the clerk
// presses, through the real main window: the head's transfer button and the
// transfer it hands over, the operator panel's invitation and direct chat
// (after the window's checks), and a refused start that asks nothing.
#include "chat_fixture.h"

#include "VZChatOperatorPanel.h"
#include "VZChatToolBarButtonBox.h"
#include "VZChatWindowTitle.h"
#include "VZCompanyClerkManagement.h"
#include "VZPushButton.h"
#include "VZRecords.h"
#include "VZTransferClerkListDataModule.h"
#include "VZTransferWidget.h"

#include <QListView>
#include <QStackedWidget>
#include <QTest>
#include <QTextEdit>

#include <string>

namespace actions_core_test {

constexpr int kCoreActionsSite = 303;
constexpr int kCoreActionsClerk = 6301;

class ChatActionsToCore : public vztest::ChatPanelTest
{
protected:
    // A browsing visitor whose operator panel offers both the invitation and
    // the direct chat.
    TVZVisitorRefer addInvitableVisitor(int id)
    {
        TVZVisitorRefer visitor =
            addVisitor(id, VisitorBrowsing, "访客" + std::to_string(id), kCoreActionsSite);
        visitor->setCheckedFlag(1);
        visitor->setSiteInviteEnabled(true);
        return visitor;
    }
    CVZChatOperatorPanel* operatorPanel() const { return panel->operatorPanel(); }
};

TEST_F(ChatActionsToCore, TheHeadsTransferButtonHandsTheChosenClerkToTheCore)
{
    CVZCompanyClerkManagement::instance()->clerkListModel()->onAddClerk(
        vztest::makeClerk(kCoreActionsClerk, kCoreActionsClerk + 1000, "客服-小李", 1));
    TVZVisitorRefer visitor = addVisitor(7301, VisitorChatting, "张三", kCoreActionsSite);
    visitor->setReceptionClerkId(kOwnClerkId);
    openChatWith(visitor);
    boxes.answer([&](QDialog& box) {
        auto& dialog = dynamic_cast<CVZTransferWidget&>(box);
        QAbstractItemModel* rows = dialog.clerkListView()->model();
        for (int row = 0; row < rows->rowCount(); ++row) {
            if (rows->index(row, 0).data(RoleClerkUserId).toInt() == kCoreActionsClerk)
                dialog.clerkListView()->setCurrentIndex(rows->index(row, 0));
        }
        dialog.reasonEdit()->setPlainText(QStringLiteral("咨询售后"));
        dialog.transferButton()->click();
        return dialog.result();
    });
    log.calls.clear();
    CVZPushButton* transfer = panel->title()->buttonBox()->transferButton();
    ASSERT_TRUE(transfer->isEnabled());
    transfer->click();
    ASSERT_EQ(boxes.records.size(), 1u);
    EXPECT_EQ(log.count("transferVisitor " + std::to_string(kCoreActionsClerk) + " 7301 咨询售后"), 1)
        << ::testing::PrintToString(log.calls);
}

TEST_F(ChatActionsToCore, TheOperatorPanelsInvitationAndDirectChatReachTheCore)
{
    openChatWith(addInvitableVisitor(7311));
    ASSERT_EQ(panel->inputStack()->currentIndex(), CVZChattingContent::PageOperatorPanel);
    ASSERT_FALSE(operatorPanel()->inviteButton()->isHidden());
    ASSERT_FALSE(operatorPanel()->directChatButton()->isHidden());
    log.calls.clear();

    QTest::mouseClick(operatorPanel()->inviteButton(), Qt::LeftButton);
    EXPECT_EQ(log.count("inviteVisitor 7311"), 1) << ::testing::PrintToString(log.calls);
    QTest::mouseClick(operatorPanel()->directChatButton(), Qt::LeftButton);
    EXPECT_EQ(log.count("directChatVisitor 7311"), 1) << ::testing::PrintToString(log.calls);
    EXPECT_TRUE(boxes.records.empty());
}

TEST_F(ChatActionsToCore, AClerkWhoIsNotOnlineIsToldAndTheCoreIsNotAsked)
{
    openChatWith(addInvitableVisitor(7321));
    handler->clerkState = 2; // busy
    log.calls.clear();
    QTest::mouseClick(operatorPanel()->inviteButton(), Qt::LeftButton);
    QTest::mouseClick(operatorPanel()->directChatButton(), Qt::LeftButton);
    ASSERT_EQ(boxes.records.size(), 2u);
    EXPECT_TRUE(boxes.records[0].texts.join(QString()).contains(QStringLiteral("在线")));
    EXPECT_EQ(log.count("inviteVisitor 7321"), 0);
    EXPECT_EQ(log.count("directChatVisitor 7321"), 0);
}

} // namespace actions_core_test
