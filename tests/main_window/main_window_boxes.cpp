// The main window's own jobs: the checks before an invitation or a direct
// chat, the boxes of a failed login step, of a lost connection and of a
// sign-in elsewhere, and the window state the core asks about.
#include "VZClerkTreeModel.h"
#include "VZCompanyClerkManagement.h"
#include "VZCustomErrorMessageBox.h"
#include "VZDataModule.h"
#include "VZDataRecvDialog.h"
#include "VZMainWinTitleBar.h"
#include "VZManagementContent.h"
#include "VZModalRunner.h"
#include "VZOnlineClerkMainWindow.h"
#include "VZPlatformContent.h"
#include "VZSkinnedMessageBox.h"
#include "VZSystemButton.h"
#include "VZTableWidget.h"
#include "VZTableWidgetContent.h"
#include "main_window_fakes.h"
#include "requested_quit.h"
#include "store_fixture.h"
#include "vztest_hostile_visitors.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace mwboxes {

constexpr int kOwnClerkId = 501;
constexpr int kOtherClerkId = 777;

QString plainText(const QString& richText)
{
    QTextDocument document;
    document.setHtml(richText);
    return document.toPlainText();
}

class MainWindowBoxes : public vztest::StoreTest
{
protected:
    void SetUp() override
    {
        vztest::StoreTest::SetUp();
        window = std::make_unique<CVZOnlineClerkMainWindow>();
        handler = new vztest::RecordingMainHandler(log);
        handler->clerkId = kOwnClerkId;
        window->setHandler(handler);
    }
    void TearDown() override
    {
        window.reset();
        // The conversation panel made the process-wide colleague model.
        CVZClerkTreeModel::releaseInstance();
        vztest::StoreTest::TearDown();
    }

    TVZVisitorRefer visitor(int id, int state, int receptionClerkId = -1)
    {
        TVZVisitorRefer v = vztest::makeVisitor(id, state);
        v->setReceptionClerkId(receptionClerkId);
        handler->visitors.push_back(v);
        return v;
    }

    // The title bar's label comes first; it paints the title in markup.
    static QString titleOf(const CVZScriptedModalRunner::Record& record)
    {
        return plainText(record.texts.value(0));
    }
    // The box's label that carries the text (the title bar has its own).
    static QString boxText(const CVZScriptedModalRunner::Record& record)
    {
        return record.texts.isEmpty() ? QString() : record.texts.last();
    }

    CVZScriptedModalRunner runner;
    CVZModalRunnerScope scope{runner};
    vztest::HandlerLog log;
    vztest::RecordingMainHandler* handler = nullptr; // owned by the window
    std::unique_ptr<CVZOnlineClerkMainWindow> window;
};

TEST_F(MainWindowBoxes, InvitationAndDirectChatAreCheckedBeforeTheCoreHearsOfThem)
{
    const QString notOnline = "对不起，您当前不是“在线”状态，无法对访客发起对话或邀请。";
    const QString busyTemplate =
        "<font color=\"#000000\">您发起<span color=\"#0081bb\">%1</span>的访客正与其他"
        "客服对话中，请稍后再发起！</font>";
    const QString offlineTemplate = "<font color=\"#000000\">访客已离线，不能与访客发起<span "
                                    "color=\"#0081bb\">%1</span>功能！</font>";
    visitor(1, VisitorBrowsing);
    visitor(2, VisitorChatting, kOtherClerkId);
    visitor(3, VisitorOffline);
    visitor(4, VisitorChatting, kOwnClerkId);
    visitor(5, VisitorInvited);

    struct Case
    {
        const char* what;
        int clerkState;
        int visitorId;
        bool invite; // else direct chat
        int result;
        QString box; // the text of the box; empty: none
    };
    const std::vector<Case> cases = {
        {"the clerk is busy", 2, 1, true, -1, notOnline},
        {"the clerk is away", 3, 1, false, -1, notOnline},
        {"a key that names no visitor", 1, 99, true, -1, QString()},
        {"in conversation with another clerk", 1, 2, false, -1, busyTemplate.arg("直接对话")},
        {"invited while in conversation with another clerk", 1, 2, true, -1, busyTemplate.arg("邀请对话")},
        {"an offline visitor", 1, 3, true, -1, offlineTemplate.arg("邀请对话")},
        {"a browsing visitor", 1, 1, true, 0, QString()},
        {"in conversation with this clerk", 1, 4, false, 0, QString()},
        {"an invited visitor", 1, 5, false, 0, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        runner.records.clear();
        log.calls.clear();
        window->hide();
        handler->clerkState = c.clerkState;
        const SVZContactKey key(CVZContact::KindVisitor, c.visitorId);
        const int result = c.invite ? window->onIntiveChatting(key) : window->onActiveChatting(key);
        EXPECT_EQ(result, c.result);
        if (c.box.isEmpty()) {
            EXPECT_TRUE(runner.records.empty());
        } else {
            ASSERT_EQ(runner.records.size(), 1u);
            EXPECT_EQ(titleOf(runner.records[0]), "系统提示");
            EXPECT_EQ(boxText(runner.records[0]).toStdString(), c.box.toStdString());
        }
        const std::string call =
            std::string(c.invite ? "inviteVisitor " : "directChatVisitor ") + std::to_string(c.visitorId);
        EXPECT_EQ(log.count(call), c.result == 0 ? 1 : 0);
        EXPECT_EQ(window->isVisible(), c.result == 0) << "a passed check shows the window";
    }
}

TEST_F(MainWindowBoxes, WithoutAHandlerInvitationAndDirectChatOnlyShowTheWindow)
{
    CVZOnlineClerkMainWindow bare;
    const SVZContactKey key(CVZContact::KindVisitor, 1);
    EXPECT_EQ(bare.onIntiveChatting(key), 0);
    EXPECT_TRUE(bare.isVisible());
    bare.hide();
    EXPECT_EQ(bare.onActiveChatting(key), 0);
    EXPECT_TRUE(bare.isVisible());
    EXPECT_TRUE(runner.records.empty());
    bare.closeWindow(); // the close paths do nothing
    EXPECT_TRUE(bare.isVisible());
}

TEST_F(MainWindowBoxes, TableSignalsOfInvitationAndDirectChatRunTheChecks)
{
    handler->clerkState = 1;
    TVZVisitorRefer browsing = visitor(11, VisitorBrowsing);
    emit window->workArea()->visitorTable()->inviteVisitor(browsing);
    emit window->workArea()->visitorTable()->activeVisitor(browsing);
    EXPECT_EQ(log.count("inviteVisitor 11"), 1);
    EXPECT_EQ(log.count("directChatVisitor 11"), 1);
}

TEST_F(MainWindowBoxes, FailedLoginStepsShowTheirHelpOrTheStepsTexts)
{
    handler->enterprise = "https://uc.example.com/enterprise?a=1&b=\"2\"";
    handler->userCentre = "uc.example.com";
    struct Case
    {
        const char* what;
        int step;
        int code;
        std::string message;
        const char* boxClass; // empty: no box
        QString title;
        QStringList contains;
        uint16_t messagePort = 10000;
    };
    const std::vector<Case> cases = {
        {"nothing to report", LoginStepSignIn, 0, "ignored", "", "", {}},
        {"a wrong password at any step but 6",
         LoginStepUserCentre,
         1,
         "x",
         "CVZCustomErrorMessageBox",
         "",
         {"错误代码:1<br/>该问题可能是密码不正确引起.", "<li>请确认您的密码是否输入正确.</li>",
          "如以上方法不能解决问题，请联系我们的技术服务工程师."}},
        {"code 3",
         LoginStepModuleInfo,
         3,
         "x",
         "CVZCustomErrorMessageBox",
         "",
         {"错误代码:3<br/>登录客服服务器失败.", "开通UDP&nbsp;10000端口"}},
        {"code 3 at the message port of server.xml",
         LoginStepSignIn,
         3,
         "x",
         "CVZCustomErrorMessageBox",
         "",
         {"是否开通了UDP&nbsp;10443端口", "设置开通UDP&nbsp;10443端口;"},
         10443},
        {"code 5",
         LoginStepSignIn,
         5,
         "x",
         "CVZCustomErrorMessageBox",
         "",
         {"错误代码:5<br/>登录客服服务器失败.", "<li>请确认您的电脑网络是否正常.</li>",
          "<li>设置DNS为114.114.114.114;退出Tavril重新登录即可解决问题.</li>"}},
        {"an account of no enterprise",
         LoginStepNoEnterprise,
         1,
         "x",
         "CVZCustomErrorMessageBox",
         "",
         {"错误代码:1<br/>对不起，非企业账号无法登录.<br/><br/>解决方案如下:<br/><ul><li>登录用户中心",
          "<a href=\"https://uc.example.com/enterprise?a=1&amp;b=&quot;2&quot;\">uc.example.com</a>,"
          "并【创建企业】</li><li>添加“Tavril”应用</li></ul><br/>"}},
        {"an unknown step",
         9,
         12,
         "服务维护中",
         "CVZMessageBox",
         "提示信息",
         {"<font color=\"#cf5100\"><b>未知错误!</b></font><br/>未知错误,错误码: 12。<br/>提示信息:<ul><li>"
          "服务维护中</li></ul>"}},
        {"no right to the module",
         LoginStepNoClerkModule,
         8,
         "不显示",
         "CVZMessageBox",
         "提示信息",
         {"<b>登录失败!</b>", "登录失败,错误码: 8。",
          "<li>你没有使用在线客服模块的权限,请联系你的管理员!</li>"}},
        {"the user centre",
         LoginStepUserCentre,
         2,
         "账号冻结",
         "CVZMessageBox",
         "提示信息",
         {"<b>登录用户中心失败!</b>", "<li>账号冻结</li>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        runner.records.clear();
        SVZLoginResult result;
        result.step = c.step;
        result.errorCode = c.code;
        result.message = c.message;
        result.messagePort = c.messagePort;
        EXPECT_EQ(window->showLoginError(result), 0);
        if (std::string(c.boxClass).empty()) {
            EXPECT_TRUE(runner.records.empty());
            continue;
        }
        ASSERT_EQ(runner.records.size(), 1u);
        EXPECT_EQ(runner.records[0].className, c.boxClass);
        if (!c.title.isEmpty()) {
            EXPECT_EQ(titleOf(runner.records[0]), c.title);
        }
        const QString text = runner.records[0].texts.join("\n");
        for (const QString& piece : c.contains)
            EXPECT_TRUE(text.contains(piece)) << piece.toStdString() << "\nin\n" << text.toStdString();
    }
}

TEST_F(MainWindowBoxes, ServiceMessagesOfAFailedLoginShowAsText)
{
    for (const vztest::SHostileText& hostile : vztest::hostileTexts()) {
        SCOPED_TRACE(hostile.what);
        runner.records.clear();
        SVZLoginResult result;
        result.step = LoginStepUserInfo;
        result.errorCode = 9;
        result.message = hostile.text;
        window->showLoginError(result);
        ASSERT_EQ(runner.records.size(), 1u);
        const QString markup = boxText(runner.records[0]);
        EXPECT_FALSE(markup.contains("<script")) << markup.toStdString();
        EXPECT_FALSE(markup.contains("<img")) << markup.toStdString();
        const QString message = QString::fromUtf8(hostile.text.data(), static_cast<int>(hostile.text.size()));
        // Line breaks fold into the paragraph; control characters are not drawn.
        const bool drawable = std::none_of(message.begin(), message.end(),
                                           [](QChar ch) { return ch.unicode() < 0x20 && !ch.isSpace(); });
        if (drawable) {
            EXPECT_TRUE(plainText(markup).simplified().contains(message.simplified()))
                << plainText(markup).toStdString();
        }
    }
}

TEST_F(MainWindowBoxes, LostConnectionTellsTheClerkAndChangesNothingElse)
{
    EXPECT_EQ(window->onConnectionLost(), 0);
    ASSERT_EQ(runner.records.size(), 1u);
    EXPECT_EQ(titleOf(runner.records[0]), "登陆服务器失败");
    EXPECT_EQ(boxText(runner.records[0]), "连接超时，请检查您所在网络环境是否正常，请您重新登录！<br/"
                                          ">温馨提醒：请先结束并关闭所有对话，以免记录丢失。");
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(MainWindowBoxes, SignInElsewhereClosesTheClientBeforeTheBoxAndNamesTheUser)
{
    handler->userName = "<b>clerk01</b>";
    size_t boxesAtExit = 99;
    handler->onExit = [&]() { boxesAtExit = runner.records.size(); };
    vztest::CQuitRecorder quits;
    window->onLoggedInElsewhere("10.0.0.9");
    EXPECT_EQ(quits.count, 1);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"signedInUserName", "exitSignedInElsewhere"}));
    EXPECT_EQ(boxesAtExit, 0u) << "the records go up and the client closes before the box";
    ASSERT_EQ(runner.records.size(), 1u);
    EXPECT_EQ(titleOf(runner.records[0]), "提示");
    EXPECT_EQ(boxText(runner.records[0]), "您的账号在其他地方登录(1001)-<b>clerk01</b>") << "plain text";
}

TEST_F(MainWindowBoxes, MinimisedWindowIsNotShownAndShowWindowRestoresIt)
{
    EXPECT_EQ(window->isWindowShown(), 0);
    window->show();
    EXPECT_EQ(window->isWindowShown(), 1);
    window->showMinimized();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->isWindowShown(), 0);
    const int shownBefore = log.count("windowShown");
    EXPECT_EQ(window->showWindow(), 0);
    EXPECT_EQ(window->isWindowShown(), 1);
    EXPECT_GT(log.count("windowShown"), shownBefore) << "restored: the handler hears it as shown";
    EXPECT_EQ(window->flashWindow(), 0);
    EXPECT_EQ(window->isWindowShown(), 1) << "flashing changes no state";
}

// Answers for the notification area of the desktop while it lives.
class CTrayScope
{
public:
    explicit CTrayScope(bool available)
        : m_previous(CVZOnlineClerkMainWindow::setTrayProbe(available ? &yes : &no))
    {
    }
    ~CTrayScope() { CVZOnlineClerkMainWindow::setTrayProbe(m_previous); }

private:
    static bool yes() { return true; }
    static bool no() { return false; }
    CVZOnlineClerkMainWindow::TVZTrayProbe m_previous;
};

TEST_F(MainWindowBoxes, CloseButtonAndCloseHideThroughTheHandlerAndShowingTellsIt)
{
    CTrayScope tray(true);
    window->show();
    EXPECT_EQ(log.count("windowShown"), 1);
    window->closeWindow();
    EXPECT_TRUE(window->close());
    EXPECT_EQ(log.count("hideIfIdle"), 2);
    EXPECT_TRUE(window->isVisible()) << "the handler decides; this one does not hide";
    window->clickSendData();
    EXPECT_EQ(log.count("onBoundProcessData QT:Hello World!"), 1);
}

TEST_F(MainWindowBoxes, TheCoresCloseDestroysTheWindowOnceBackInTheLoop)
{
    QPointer<CVZOnlineClerkMainWindow> watched = window.release();
    window.reset();
    EXPECT_EQ(watched->getUIControl()->closeControl(), 0);
    ASSERT_FALSE(watched.isNull()) << "not while the caller may still use it";
    EXPECT_FALSE(watched->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
}

TEST_F(MainWindowBoxes, TheClerkListLetsGoOfTheHandlerThatGoesWithTheWindow)
{
    CVZCompanyClerkManagement* clerkList = CVZCompanyClerkManagement::instance();
    clerkList->setHandler(handler);
    window.reset();
    EXPECT_EQ(clerkList->handler(), nullptr) << "the handler was deleted with the window";

    // Another handler (a later window's) is left alone.
    vztest::RecordingMainHandler other(log);
    clerkList->setHandler(&other);
    CVZOnlineClerkMainWindow second;
    second.setHandler(new vztest::RecordingMainHandler(log));
    {
        auto gone = std::make_unique<CVZOnlineClerkMainWindow>();
    }
    EXPECT_EQ(clerkList->handler(), &other);
    clerkList->setHandler(nullptr);
}

TEST_F(MainWindowBoxes, ManagementTabFetchesItsAddressOnceAndOtherTabsDoNothing)
{
    // Nothing answers there: the page loads nothing from outside the test.
    handler->managementUrl = "http://127.0.0.1:9/manage?desk=1";
    window->onChangeTabEvent(1);
    EXPECT_EQ(window->pages()->currentWidget(), window->managementPage());
    EXPECT_FALSE(window->managementPage()->homeUrlIsEmpty());
    window->onChangeTabEvent(0);
    EXPECT_EQ(window->pages()->currentIndex(), 0);
    window->onChangeTabEvent(1);
    EXPECT_EQ(log.count("managementPageUrl"), 1) << "fetched at the first switch only";
    window->onChangeTabEvent(2);
    EXPECT_EQ(window->pages()->currentIndex(), 1);
    emit window->titleBar()->changeTitleTab(0);
    EXPECT_EQ(window->pages()->currentIndex(), 0) << "the title bar's tabs switch the pages";
}

TEST_F(MainWindowBoxes, DataReceivingWindowIsMadeOnceAndHandsItsBytesToTheHandler)
{
    EXPECT_EQ(window->dataRecvDialog(), nullptr);
    EXPECT_EQ(window->createDataRecvDialog(L"kwzkf-frame-test-recv"), 0);
    CDataRecvDialog* first = window->dataRecvDialog();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), "kwzkf-frame-test-recv");
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(window->createDataRecvDialog(L"another"), 0);
    EXPECT_EQ(window->dataRecvDialog(), first) << "later calls do nothing";
    EXPECT_EQ(first->owner(), window.get());
    first->owner()->onBoundProcessData("OCB", 3);
    EXPECT_EQ(log.count("onBoundProcessData OCB"), 1);
}

TEST_F(MainWindowBoxes, WindowIsBuiltAsTheClientShowsIt)
{
    EXPECT_EQ(window->objectName(), "mainWindow");
    // Never larger than the screen's free area (the test screen is small).
    const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
    EXPECT_EQ(window->minimumSize(), QSize(1055, 700).boundedTo(available));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint) << "our title bar is the only one";
    EXPECT_EQ(window->windowType(), Qt::Window) << "a main window of the task bar, not a dialog";
    EXPECT_EQ(window->pages()->count(), 2);
    EXPECT_EQ(window->pages()->currentIndex(), 0);
    EXPECT_EQ(window->pages()->widget(0), window->workArea());
    // The skinned scroll bars wear their sheet; the window, whose every
    // widget it would restyle, none.
    EXPECT_TRUE(window->styleSheet().isEmpty());
    EXPECT_EQ(window->workArea()->visitorTable()->table()->verticalScrollBar()->styleSheet(),
              CVZOnlineClerkMainWindow::scrollBarStyleSheet());
    EXPECT_EQ(window->skinTextureId(), -1);
    window->setWindowSkin(1);
    EXPECT_EQ(window->skinTextureId(), 5);
}

TEST_F(MainWindowBoxes, WithoutANotificationAreaCloseMinimisesAndNeverHides)
{
    CTrayScope tray(false);
    window->show();
    window->closeWindow();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isMinimized());
    EXPECT_EQ(log.count("hideIfIdle"), 0) << "hidden, nothing could bring it back";
    window->showWindow();
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(window->isMinimized());
    EXPECT_EQ(log.count("hideIfIdle"), 0);
}

TEST_F(MainWindowBoxes, EscapeAndEnterAnywhereNeverHideTheWindow)
{
    CTrayScope tray(true);
    CVZDataModule::instance()->addVisitor(vztest::makeVisitor(4001));
    window->show();
    QCoreApplication::processEvents();
    QTableView* table = window->workArea()->visitorTable()->table();
    ASSERT_NE(table->model(), nullptr);
    ASSERT_GT(table->model()->rowCount(), 0);
    table->setFocus();
    table->selectRow(0);
    // A default button of the window, as a dialog would press on Enter.
    QPushButton* button = window->findChild<QPushButton*>();
    ASSERT_NE(button, nullptr);
    bool pressed = false;
    QObject::connect(button, &QPushButton::clicked, [&]() { pressed = true; });
    button->setDefault(true);

    struct Case
    {
        QWidget* target;
        Qt::Key key;
    };
    for (const Case& c :
         {Case{table, Qt::Key_Escape}, Case{table, Qt::Key_Return}, Case{table, Qt::Key_Enter},
          Case{window.get(), Qt::Key_Escape}, Case{window.get(), Qt::Key_Return}}) {
        SCOPED_TRACE(c.key);
        QTest::keyClick(c.target, c.key);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(log.count("hideIfIdle"), 0);
        EXPECT_FALSE(pressed);
    }
    window->reject();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(log.count("hideIfIdle"), 0);
}

TEST_F(MainWindowBoxes, LayoutStaysUsableAtTheSmallestScreenSize)
{
    window->resize(1000, 700);
    window->show();
    QCoreApplication::processEvents();
    EXPECT_LE(window->layout()->minimumSize().width(), 1000);
    EXPECT_LE(window->layout()->minimumSize().height(), 700);
    // The title bar's buttons and the table's last column are in the window.
    const QRect inside = window->rect();
    CVZMainWinTitleBar* bar = window->titleBar();
    EXPECT_TRUE(inside.contains(
        QRect(bar->closeButton()->mapTo(window.get(), QPoint(0, 0)), bar->closeButton()->size())));
    QTableView* table = window->workArea()->visitorTable()->table();
    EXPECT_LE(table->mapTo(window.get(), QPoint(table->width(), 0)).x(), inside.right() + 1);
}

TEST_F(MainWindowBoxes, AWindowShownAgainStaysWhereItWas)
{
    CTrayScope tray(true);
    window->show();
    QCoreApplication::processEvents();
    // Where the window manager put it after the clerk's drag: no move() of ours.
    window->hide();
    const QPoint placed = window->pos();
    window->showWindow();
    EXPECT_EQ(window->pos(), placed);
    EXPECT_TRUE(window->testAttribute(Qt::WA_Moved)) << "a dialog that was not moved is centred at each show";
}

} // namespace mwboxes
