// The chat panel's actions on the shown visitor: the transfer dialog and what
// it hands the core (for the visitor shown when it opened), invitation and
// direct chat only for visitors the store lists, block and its lifting, and
// the history page's address.
#include "chat_fixture.h"

#include "VZChatMessageFormat.h"
#include "VZChatToolBarButtonBox.h"
#include "VZChatWindowTitle.h"
#include "VZChatingLogWidget.h"
#include "VZChattingMsg.h"
#include "VZCompanyClerkManagement.h"
#include "VZPushButton.h"
#include "VZTransferClerkListDataModule.h"
#include "VZTransferWidget.h"
#include "VZVisitorBlockList.h"

#include "vztest_hostile_visitors.h"
#include "vztest_pump.h"

#include <QDateTime>
#include <QListView>
#include <QSignalSpy>
#include <QTextEdit>
#include <QTranslator>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>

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

TEST_F(ChatActions, WindowThatGoesWhileTheTransferDialogRunsTransfersNothing)
{
    listColleague();
    openChatWith(addVisitor(7104, VisitorChatting, "王五", kActionsSite));
    vztest::HandlerLog* calls = &log;
    boxes.answer([&](QDialog& box) {
        chooseClerk(dynamic_cast<CVZTransferWidget&>(box), kActionsClerk, QStringLiteral("x"));
        window.reset(); // the account signed in elsewhere: the window and its handler go
        return int(QDialog::Accepted);
    });
    panel->onTransferClerkEvent();
    panel = nullptr;
    EXPECT_EQ(boxes.records.size(), 1u);
    EXPECT_EQ(CVZCompanyClerkManagement::instance()->handler(), nullptr);
    for (const std::string& call : calls->calls)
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

// The panel shown with its log loaded, for what the clerk sees in the log.
class ChatActionsShown : public ChatActions
{
protected:
    void SetUp() override
    {
        ChatActions::SetUp();
        window->resize(1000, 700);
        panel->show();
        ASSERT_TRUE(logReady()) << "the template did not load";
    }

    // The log's entries as the page holds them: their texts, or their HTML.
    QStringList entries(const char* property = "textContent")
    {
        const QString script = QStringLiteral("Array.prototype.map.call(document.getElementById('contentbox')"
                                              ".children,function(d){return d.%1}).join('\\u0001')")
                                   .arg(QLatin1String(property));
        const QString shown = frame()->evaluateJavaScript(script).toString();
        // The page keeps runs of blanks as no-break spaces.
        return shown.isEmpty() ? QStringList()
                               : QString(shown).replace(QChar(0xa0), QLatin1Char(' ')).split(QChar(1));
    }
    // Opens the visitor's chat and waits for its log.
    void openAndWait(const TVZVisitorRefer& visitor, const std::list<TVZChattingMsgRefer>& waiting)
    {
        ASSERT_EQ(panel->openChat(TVZContactRefer(visitor), waiting), 0);
        ASSERT_TRUE(logReady());
    }

    static TVZChattingMsgRefer waitingMessage(const QString& text, int time)
    {
        TVZChattingMsgRefer message;
        message->time = time;
        message->text = CVZChatMessageFormat().toXmlText(text, SVZChatFont());
        return message;
    }
};

TEST_F(ChatActionsShown, OpeningAChatShowsTheWaitingLinesInOrderWithTheCurrentTime)
{
    TVZVisitorRefer visitor = addVisitor(7131, VisitorChatting, "张三");
    visitor->setReceptionClerkId(kOwnClerkId);
    openAndWait(visitor, {});
    panel->chatLog()->insertMsg(QStringLiteral("<p>an older conversation</p>"), 1);
    ASSERT_EQ(entries().size(), 1);

    // Sent a day before they are shown: the lines carry the time of showing.
    const int yesterday = static_cast<int>(kChatFixtureUtcMs / 1000) - 86400;
    const int before = panel->messageCounter();
    openAndWait(visitor, {waitingMessage(QStringLiteral("第一句"), yesterday),
                          waitingMessage(QStringLiteral("second %1 line"), yesterday),
                          waitingMessage(QStringLiteral("第三句"), yesterday)});
    EXPECT_EQ(panel->messageCounter(), before + 3);
    EXPECT_FALSE(panel->inputDisabled());

    const QStringList shown = entries();
    ASSERT_EQ(shown.size(), 4) << shown.join(QLatin1Char('|')).toStdString()
                               << " (the conversation keeps what it showed)";
    EXPECT_EQ(shown[0], QStringLiteral("an older conversation"));
    const QString now =
        QDateTime::fromMSecsSinceEpoch(kChatFixtureUtcMs).toString(QStringLiteral("hh:mm:ss"));
    const QString texts[] = {QStringLiteral("第一句"), QStringLiteral("second %1 line"),
                             QStringLiteral("第三句")};
    for (int i = 0; i < 3; ++i) {
        const QString& line = shown[i + 1];
        EXPECT_TRUE(line.contains(QStringLiteral("张三(7131)"))) << line.toStdString();
        EXPECT_TRUE(line.contains(now)) << line.toStdString();
        EXPECT_TRUE(line.endsWith(texts[i])) << line.toStdString();
    }
}

TEST_F(ChatActionsShown, NoticeShowsItsTipAndItsBodyWithoutMovingTheCounter)
{
    openAndWait(addVisitor(7141, VisitorChatting, "李四"), {});
    const int counter = panel->messageCounter();

    EXPECT_EQ(panel->showChatNotice(1, 7141, 3, QStringLiteral("访客已被屏蔽！"), QString()), 0);
    QStringList shown = entries();
    ASSERT_EQ(shown.size(), 1) << "a reminder alone";
    EXPECT_EQ(shown[0], QStringLiteral("访客已被屏蔽！"));
    EXPECT_TRUE(entries("innerHTML")[0].contains(QStringLiteral("Tip_Remind.png")));

    // A chat message as the body; a type that is no notice shows no tip.
    const std::string xml = CVZChatMessageFormat().toXmlText(QStringLiteral("转接给您的访客"), SVZChatFont());
    EXPECT_EQ(panel->showChatNotice(1, 7141, 0, QStringLiteral("no tip"), QString::fromStdString(xml)), 0);
    shown = entries();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1], QStringLiteral("转接给您的访客"));

    // A body that is not a chat message is shown as the text it is.
    const QString hostile = QStringLiteral("<img src=x onerror=\"document.title='hit'\">&amp;");
    EXPECT_EQ(panel->showChatNotice(1, 7141, 2, QStringLiteral("失败"), hostile), 0);
    shown = entries();
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown[2], QStringLiteral("失败"));
    EXPECT_TRUE(entries("innerHTML")[2].contains(QStringLiteral("Tip_False.png")));
    EXPECT_EQ(shown[3], hostile);
    EXPECT_NE(frame()->evaluateJavaScript("document.title").toString(), QStringLiteral("hit"));
    EXPECT_EQ(panel->messageCounter(), counter);
}

TEST_F(ChatActionsShown, OnATraditionalChineseDesktopTheBlockNoticesReadLikeTheBlockButtons)
{
    // The core hands its notices in Simplified Chinese; the buttons beside
    // them say 封鎖訪客 and 解除封鎖.
    QTranslator translator;
    ASSERT_TRUE(translator.load(QStringLiteral(":/Translations/language_tw.qm")));
    QCoreApplication::installTranslator(&translator);
    openAndWait(addVisitor(7142, VisitorChatting, "李四"), {});
    for (const char* notice : {CVZVisitorBlockList::kBlockedNotice, CVZVisitorBlockList::kUnblockedNotice})
        panel->showChatNotice(1, 7142, 3, QString::fromUtf8(notice), QString());
    // Any other text of the core is shown as it comes.
    panel->showChatNotice(1, 7142, 3, QStringLiteral("客服甲已将访客转接给您"), QString());
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(entries(), QStringList({QStringLiteral("訪客已被封鎖！"), QStringLiteral("訪客已解除封鎖！"),
                                      QStringLiteral("客服甲已将访客转接给您")}));
}

TEST_F(ChatActions, HeadsBlockButtonsBlockAndLiftAndFollowTheCoresAnswer)
{
    TVZVisitorRefer visitor = addVisitor(7151, VisitorChatting, "王五");
    visitor->setReceptionClerkId(kOwnClerkId); // in conversation with this clerk: the tools are enabled
    openChatWith(visitor);
    CVZChatToolBarButtonBox* box = panel->title()->buttonBox();
    ASSERT_TRUE(box->blockButton()->isEnabled());

    box->blockButton()->click();
    EXPECT_EQ(log.count("setVisitorBlocked 7151 1"), 1);
    EXPECT_TRUE(box->blockButton()->isHidden());
    EXPECT_FALSE(box->unblockButton()->isHidden());

    box->unblockButton()->click();
    EXPECT_EQ(log.count("setVisitorBlocked 7151 0"), 1);
    EXPECT_FALSE(box->blockButton()->isHidden());
    EXPECT_TRUE(box->unblockButton()->isHidden());

    // The block list did not change: the head keeps its offer.
    handler->blockAnswer = 1;
    box->blockButton()->click();
    EXPECT_EQ(log.count("setVisitorBlocked 7151 1"), 2);
    EXPECT_FALSE(box->blockButton()->isHidden());
    EXPECT_TRUE(box->unblockButton()->isHidden());
}

} // namespace actions_panel_test
