// The chat panel's actions on the shown visitor: the transfer dialog and what
// it hands the core (for the visitor shown when it opened), invitation and
// direct chat only for visitors the store lists, block and its lifting, and
// the history page's address.
#include "chat_fixture.h"

#include "VZCompanyClerkManagement.h"
#include "VZTransferClerkListDataModule.h"
#include "VZTransferWidget.h"

#include <QListView>
#include <QSignalSpy>
#include <QTextEdit>

namespace actions_panel_test {

constexpr int kActionsSite = 301;
constexpr int kActionsClerk = 6101;

class ChatActions : public vztest::ChatPanelTest
{
protected:
    // Picks the colleague and types the reason in the open transfer dialog.
    static void chooseClerk(CVZTransferWidget& dialog, int userId, const QString& reason)
    {
        QAbstractItemModel* rows = dialog.clerkListView()->model();
        for (int row = 0; row < rows->rowCount(); ++row) {
            if (rows->index(row, 0).data(RoleClerkUserId).toInt() == userId) {
                dialog.clerkListView()->setCurrentIndex(rows->index(row, 0));
                break;
            }
        }
        dialog.reasonEdit()->setPlainText(reason);
    }

    void listColleague()
    {
        CVZCompanyClerkManagement::instance()->clerkListModel()->onAddClerk(
            vztest::makeClerk(kActionsClerk, kActionsClerk + 1000, "售后-小王", 1));
    }
};

TEST_F(ChatActions, TransferHandsTheCoreTheChosenClerkAndTheVisitorShownWhenTheDialogOpened)
{
    listColleague();
    TVZVisitorRefer first = addVisitor(7101, VisitorChatting, "张三", kActionsSite);
    addVisitor(7102, VisitorChatting, "李四", kActionsSite);
    openChatWith(first);

    int dialogSite = -1;
    IVZOnlineClerkMainDialogHandler* listHandler = nullptr;
    boxes.answer([&](QDialog& box) {
        auto& dialog = dynamic_cast<CVZTransferWidget&>(box);
        dialogSite = dialog.websiteId();
        listHandler = CVZCompanyClerkManagement::instance()->handler();
        chooseClerk(dialog, kActionsClerk, QStringLiteral("退换货 & 发票"));
        // The core shows another visitor while the dialog is open.
        panel->switchChatVisitor(visitorKey(7102));
        return int(QDialog::Accepted);
    });
    log.calls.clear();
    panel->onTransferClerkEvent();

    ASSERT_EQ(boxes.records.size(), 1u);
    EXPECT_EQ(boxes.records[0].className, QStringLiteral("CVZTransferWidget"));
    EXPECT_EQ(dialogSite, kActionsSite);
    EXPECT_EQ(listHandler, handler) << "the dialog's list asks this window's core";
    EXPECT_EQ(log.count("transferVisitor " + std::to_string(kActionsClerk) + " 7101 退换货 & 发票"), 1)
        << ::testing::PrintToString(log.calls);
}

TEST_F(ChatActions, NoTransferWithoutAVisitorOrWhenTheDialogIsCancelled)
{
    listColleague();
    panel->onTransferClerkEvent();
    EXPECT_TRUE(boxes.records.empty()) << "no visitor shown: no dialog";

    openChatWith(addVisitor(7103, VisitorChatting, "王五", kActionsSite));
    boxes.answer([&](QDialog& box) {
        chooseClerk(dynamic_cast<CVZTransferWidget&>(box), kActionsClerk, QStringLiteral("x"));
        return int(QDialog::Rejected);
    });
    panel->onTransferClerkEvent();
    EXPECT_EQ(boxes.records.size(), 1u);
    for (const std::string& call : log.calls)
        EXPECT_EQ(call.rfind("transferVisitor", 0), std::string::npos) << call;
}

TEST_F(ChatActions, InvitationAndDirectChatGoOutOnlyForAListedVisitor)
{
    TVZVisitorRefer listed = addVisitor(7111, VisitorBrowsing, "访客甲");
    QSignalSpy invite(panel, &CVZChattingContent::inviteVisitorSignal);
    QSignalSpy active(panel, &CVZChattingContent::activeVisitorSignal);

    panel->onInviteVisitorEvent(visitorKey(7111));
    panel->onActiveVisitorEvent(visitorKey(7111));
    ASSERT_EQ(invite.count(), 1);
    ASSERT_EQ(active.count(), 1);
    EXPECT_EQ(invite[0][0].value<TVZVisitorRefer>()->key(), listed->key());
    EXPECT_EQ(active[0][0].value<TVZVisitorRefer>()->key(), listed->key());

    panel->onInviteVisitorEvent(visitorKey(7199));
    panel->onActiveVisitorEvent(visitorKey(7199));
    EXPECT_EQ(invite.count(), 1);
    EXPECT_EQ(active.count(), 1);
}

TEST_F(ChatActions, HistoryButtonAsksForTheShownVisitorsPage)
{
    openChatWith(addVisitor(7121, VisitorChatting, "赵六"));
    QSignalSpy history(panel, &CVZChattingContent::onHistoryClicked);
    panel->onHistoryClickEvent(true);
    panel->onHistoryClickEvent(false);
    ASSERT_EQ(history.count(), 2);
    EXPECT_EQ(history[0][0].toBool(), true);
    EXPECT_EQ(history[0][1].toString(), QStringLiteral("https://desk.example.com/chatlog?visitor=7121"));
    EXPECT_EQ(history[1][0].toBool(), false);
}

} // namespace actions_panel_test
