// The login window as the core drives it: the form's checks in their order,
// the automatic sign-in on the manual clock, the remembered accounts'
// options, the results the core reports, and what reaches the handler.

#include "login_fakes.h"

#include "VZComboBox.h"
#include "VZLoginMessagePanel.h"
#include "VZLoginingPanel.h"
#include "VZShell.h"
#include "VZTitleBar.h"
#include "vztest_button_band.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTranslator>

namespace {

using vztest::savedAccount;

const QString kLoginMark = QString::fromLatin1(IVZOnlineClerkLoginDialogHandler::kRememberedPasswordMark);

class LoginWindow : public vztest::LoginWindowTest
{
};

TEST_F(LoginWindow, TheFormAndAnErrorOfTwoLinesStandClearOfTheGreyBand)
{
    window->show();
    for (const char* message : {"", "账号不存在", "账号不存在或已被停用，请核对后重新输入，或联系管理员"}) {
        SCOPED_TRACE(message);
        SVZLoginResult result;
        result.step = LoginStepUserCentre;
        result.errorCode = *message != '\0' ? 4 : 0;
        result.message = message;
        window->showLoginResult(result);
        QApplication::processEvents();
        window->loginPanel()->layout()->activate();
        EXPECT_EQ(vztest::widgetsIntoButtonBand(*window, window->loginPanel()), std::vector<std::string>());
        const QRect field(window->loginPanel()->accountBox()->mapTo(window.get(), QPoint(0, 0)),
                          window->loginPanel()->accountBox()->size());
        EXPECT_GE(field.top(), window->titleBar()->height() + 8) << "the form keeps clear of the title";
    }
}

// The cancel button of a sign-in under way ran 5-6 px into the grey band.
TEST_F(LoginWindow, TheLoggingInPageStandsClearOfTheGreyBand)
{
    window->show();
    window->showLoginingPanel();
    QApplication::processEvents();
    window->loginingPanel()->layout()->activate();
    EXPECT_EQ(vztest::widgetsIntoButtonBand(*window, window->loginingPanel()), std::vector<std::string>());
    // The wheel, the text and the button keep their order, one above the other.
    const auto inWindow = [this](const QWidget* part) {
        return QRect(part->mapTo(window.get(), QPoint(0, 0)), part->size());
    };
    const QRect text = inWindow(window->loginingPanel()->findChild<QLabel*>("loginingText"));
    const QRect cancel = inWindow(window->loginingPanel()->findChild<QPushButton*>("loginCancelButton"));
    EXPECT_GE(text.top(), window->titleBar()->height());
    EXPECT_LT(text.bottom(), cancel.top());
}

TEST_F(LoginWindow, FormChecksTheAccountFirstThenThePasswordThenSignsIn)
{
    window->show();
    struct Case
    {
        const char* what;
        QString account;
        QString password;
        QString error;
        const char* focused; // objectName of the field that gets the focus
        bool signsIn;
    };
    const Case cases[] = {
        {"both empty", "", "", "账号不能为空！", "loginAccount", false},
        {"no account", "", "secret", "账号不能为空！", "loginAccount", false},
        {"no password", "alice", "", "密码不能为空！", "loginPassword", false},
        {"both filled", "alice", "secret", "", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        handler->logins.clear();
        panel().setAccountAndPassword(c.account, c.password);
        panel().setErrorText("old error");
        QTest::mouseClick(panel().loginButton(), Qt::LeftButton);
        EXPECT_EQ(panel().errorText(), c.error);
        if (c.focused != nullptr) {
            QWidget* focus = window->focusWidget();
            ASSERT_NE(focus, nullptr);
            const bool inField =
                focus->objectName() == c.focused ||
                (focus->parentWidget() != nullptr && focus->parentWidget()->objectName() == c.focused);
            EXPECT_TRUE(inField) << focus->objectName().toStdString();
        }
        ASSERT_EQ(handler->logins.size(), c.signsIn ? 1u : 0u);
    }
    const vztest::SLoginCall& call = handler->logins.front();
    EXPECT_EQ(call.account, "alice");
    EXPECT_EQ(call.password, "secret");
    EXPECT_EQ(call.state, 1);
    EXPECT_FALSE(call.remember);
    EXPECT_FALSE(call.autoLogin);
}

TEST_F(LoginWindow, SignInPassesStatusOptionsAndTextsAsUtf8)
{
    panel().setAccountAndPassword(QStringLiteral("客服小王"), QStringLiteral("pässwörd"));
    panel().setStatusIndex(2);
    panel().setAutoLogin(true); // checks remember-password too
    QTest::keyClick(&passwordEdit(), Qt::Key_Return);
    ASSERT_EQ(handler->logins.size(), 1u);
    EXPECT_EQ(handler->logins[0].account, QStringLiteral("客服小王").toUtf8().toStdString());
    EXPECT_EQ(handler->logins[0].password, QStringLiteral("pässwörd").toUtf8().toStdString());
    EXPECT_EQ(handler->logins[0].state, 3);
    EXPECT_TRUE(handler->logins[0].remember);
    EXPECT_TRUE(handler->logins[0].autoLogin);
}

TEST_F(LoginWindow, LatestAccountSignsInByItselfAfter1500ms)
{
    window->setUserLoginInfoList({savedAccount("alice", true, true, 2, "0123456789abcdef0123456789abcdef"),
                                  savedAccount("bob", false, false)});
    EXPECT_EQ(panel().account(), "alice");
    EXPECT_EQ(panel().password(), kLoginMark);
    EXPECT_EQ(panel().loginStatus(), 2);
    clock->advance(1499);
    EXPECT_TRUE(handler->logins.empty());
    clock->advance(1);
    ASSERT_EQ(handler->logins.size(), 1u);
    EXPECT_EQ(handler->logins[0].account, "alice");
    EXPECT_EQ(handler->logins[0].password, IVZOnlineClerkLoginDialogHandler::kRememberedPasswordMark);
    EXPECT_EQ(handler->logins[0].state, 2);
    EXPECT_TRUE(handler->logins[0].remember);
    EXPECT_TRUE(handler->logins[0].autoLogin);
    // Once for the life of the window, also across a refilling.
    window->setUserLoginInfoList({savedAccount("alice", true, true)});
    clock->advance(5000);
    EXPECT_EQ(handler->logins.size(), 1u);
}

TEST_F(LoginWindow, AnyEditOfTheClerkWithinTheDelayStopsTheAutomaticSignIn)
{
    struct Case
    {
        const char* what;
        std::function<void(CVZOnlineClerkLoginWindow&)> edit;
    };
    const Case cases[] = {
        {"a character typed in the account box",
         [](CVZOnlineClerkLoginWindow& w) {
             QTest::keyClick(w.loginPanel()->accountBox()->lineEdit(), 'x');
         }},
        {"remember-password toggled",
         [](CVZOnlineClerkLoginWindow& w) { w.loginPanel()->rememberPasswordBox()->click(); }},
        {"auto-login toggled", [](CVZOnlineClerkLoginWindow& w) { w.loginPanel()->autoLoginBox()->click(); }},
        {"the register link", [](CVZOnlineClerkLoginWindow& w) { emit w.loginPanel()->onRegisterClicked(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        window->show();
        window->setUserLoginInfoList({savedAccount("alice", true, true)});
        ASSERT_TRUE(window->autoLoginPending());
        clock->advance(700);
        c.edit(*window);
        clock->advance(3000);
        EXPECT_TRUE(handler->logins.empty());
        EXPECT_FALSE(window->autoLoginPending());
    }
}

TEST_F(LoginWindow, EmptyFirstListRulesTheAutomaticSignInOutForGood)
{
    accountBox().addItem("stale");
    window->setUserLoginInfoList({});
    EXPECT_EQ(accountBox().count(), 0);
    window->setUserLoginInfoList({savedAccount("alice", true, true)});
    EXPECT_FALSE(window->autoLoginPending());
    clock->advance(5000);
    EXPECT_TRUE(handler->logins.empty());
}

TEST_F(LoginWindow, ChoosingAnAccountTakesItsRememberedOptions)
{
    window->setUserLoginInfoList(
        {savedAccount("alice", true, false, 3), savedAccount("bob", false, false, 2),
         savedAccount(QStringLiteral("客服小王").toUtf8().toStdString(), true, true, 1)});
    EXPECT_EQ(passwordEdit().text(), kLoginMark);

    accountBox().setCurrentIndex(1); // bob: no saved password
    EXPECT_TRUE(passwordEdit().text().isEmpty());
    EXPECT_FALSE(panel().rememberPassword());
    EXPECT_EQ(panel().loginStatus(), 2);

    accountBox().setCurrentIndex(2); // non-ASCII name, found again
    EXPECT_EQ(passwordEdit().text(), kLoginMark);
    EXPECT_TRUE(panel().autoLogin());
    EXPECT_EQ(panel().loginStatus(), 1);

    // An account not in the list clears the password at each keystroke;
    // the options stay.
    accountBox().lineEdit()->clear();
    for (const char key : {'z', 'o', 'e'}) {
        passwordEdit().setText("typed");
        QTest::keyClick(accountBox().lineEdit(), key);
        EXPECT_TRUE(passwordEdit().text().isEmpty());
    }
    EXPECT_TRUE(panel().autoLogin());
    // Names compare exactly.
    accountBox().setEditText("ALICE");
    EXPECT_TRUE(passwordEdit().text().isEmpty());
}

TEST_F(LoginWindow, OptionsAreCoupledOneWayEach)
{
    struct Case
    {
        const char* what;
        bool rememberBefore, autoBefore;
        bool setRemember; // which box is set
        bool to;
        bool rememberAfter, autoAfter;
    };
    const Case cases[] = {
        {"unchecking remember unchecks auto", true, true, true, false, false, false},
        {"checking auto checks remember", false, false, false, true, true, true},
        {"checking remember changes nothing else", false, false, true, true, true, false},
        {"unchecking auto changes nothing else", true, true, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        panel().setRememberPassword(c.rememberBefore);
        panel().setAutoLogin(c.autoBefore);
        ASSERT_EQ(panel().rememberPassword(), c.rememberBefore);
        ASSERT_EQ(panel().autoLogin(), c.autoBefore);
        if (c.setRemember)
            panel().setRememberPassword(c.to);
        else
            panel().setAutoLogin(c.to);
        EXPECT_EQ(panel().rememberPassword(), c.rememberAfter);
        EXPECT_EQ(panel().autoLogin(), c.autoAfter);
    }
}

TEST_F(LoginWindow, ResultsShowAsTheCoreGivesThem)
{
    handler->enterprise = "https://uc.example.com/ent?tokenkey=T\"><script>";
    handler->userCentre = "uc.example.com/<b>";
    struct Case
    {
        const char* what;
        int step, code, subCode;
        std::string message;
        int page;        // after the result; -1: unchanged
        QString error;   // the error line's whole text
        QString helpHas; // a piece of the help page
    };
    const QString code3 = QStringLiteral("错误代码:3<br/>登录客服服务器失败.");
    const Case cases[] = {
        {"step 7 shows its message whatever the code", 7, 0, 0, "请稍后再试", 0, "请稍后再试", ""},
        {"a second login of the same account says so on the form", LoginStepShowMessage, 1, 0,
         "您已登录此帐号，不能重复登录。", 0, QStringLiteral("您已登录此帐号，不能重复登录。"), ""},
        {"code 0 only clears the texts", LoginStepNoEnterprise, 0, 2, "x", -1, "", ""},
        {"code 3 has its help page", LoginStepNoEnterprise, 3, 1, "ignored", 2, "", code3},
        {"code 1 has its help page", LoginStepSignIn, 1, 0, "ignored", 2, "",
         QStringLiteral("该问题可能是密码不正确引起")},
        {"code 5 has its help page", LoginStepSignIn, 5, 0, "ignored", 2, "",
         QStringLiteral("设置DNS为114.114.114.114")},
        {"no enterprise", LoginStepNoEnterprise, 9, 2, "ignored", 2, "",
         QStringLiteral("<a href=\"https://uc.example.com/ent?tokenkey=T&quot;&gt;&lt;script&gt;\">"
                        "uc.example.com/&lt;b&gt;</a>,")},
        {"other codes: message and code on the form", LoginStepUserCentre, 4, 0, "账号不存在", 0,
         QStringLiteral("账号不存在(错误码:4)"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window->showLoginingPanel();
        window->messagePanel()->setText("old page");
        panel().setErrorText("old error");
        SVZLoginResult result;
        result.step = c.step;
        result.errorCode = c.code;
        result.subCode = c.subCode;
        result.message = c.message;
        window->showLoginResult(result);
        EXPECT_EQ(window->currentPage(), c.page < 0 ? int(CVZOnlineClerkLoginWindow::LoginingPage) : c.page);
        if (c.page == 2) {
            EXPECT_TRUE(window->messagePanel()->text().contains(c.helpHas))
                << window->messagePanel()->text().toStdString();
            EXPECT_FALSE(window->messagePanel()->text().contains(QString::fromStdString(c.message)));
            continue;
        }
        EXPECT_EQ(panel().errorText(), c.error);
        if (c.page < 0) {
            EXPECT_TRUE(window->messagePanel()->text().isEmpty());
        }
    }
    // The help page's OK leads back to the form.
    window->showMessagePanel();
    QTest::mouseClick(window->messagePanel()->okButton(), Qt::LeftButton);
    EXPECT_EQ(window->currentPage(), int(CVZOnlineClerkLoginWindow::LoginFormPage));
}

// Each "UDP" of the page laid out at width ends on the line that holds it
// with the port after it.
bool udpKeepsItsPortOnItsLine(const QString& page, const QFont& font, int width, const QString& port)
{
    QTextDocument document;
    document.setDefaultFont(font);
    // As a word-wrapping label lays out its text.
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WordWrap);
    document.setDefaultTextOption(option);
    document.setHtml(page);
    document.setTextWidth(width);
    // Laid out now: the lines exist only after.
    document.size();
    const QString joined = QStringLiteral("UDP") + QChar(0x00A0) + port;
    int seen = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        for (int at = text.indexOf("UDP"); at >= 0; at = text.indexOf("UDP", at + 1)) {
            ++seen;
            if (text.mid(at, joined.size()) != joined)
                return false;
            const QTextLine line = block.layout()->lineForTextPosition(at);
            if (!line.isValid() || at + joined.size() > line.textStart() + line.textLength())
                return false;
        }
    }
    return seen == 2;
}

TEST_F(LoginWindow, ServerUnreachableHelpNamesTheMessagePortOfServerXmlOnOneLineInEachLanguage)
{
    window->show();
    for (bool traditional : {false, true}) {
        QTranslator translator;
        if (traditional) {
            ASSERT_TRUE(translator.load(QStringLiteral(":/Translations/language_tw.qm")));
            QCoreApplication::installTranslator(&translator);
        }
        for (uint16_t port : {uint16_t(10000), uint16_t(443), uint16_t(10443), uint16_t(65535)}) {
            SCOPED_TRACE(std::to_string(port) + (traditional ? " zh_TW" : " zh_CN"));
            SVZLoginResult result;
            result.step = LoginStepSignIn;
            result.errorCode = 3;
            result.messagePort = port;
            window->showLoginResult(result);
            ASSERT_EQ(window->currentPage(), int(CVZOnlineClerkLoginWindow::LoginMessagePage));
            const QString page = window->messagePanel()->text();
            const QString number = QString::number(port);
            EXPECT_EQ(page.count("UDP&nbsp;" + number), 2) << page.toStdString();
            if (port != 10000) {
                EXPECT_FALSE(page.contains("10000")) << page.toStdString();
            }
            EXPECT_TRUE(page.contains(traditional ? QStringLiteral("連接埠") : QStringLiteral("端口")))
                << page.toStdString();
            // At the panel's width and at every narrower one a line could
            // break the sentence at.
            QLabel* label = window->messagePanel()->textLabel();
            const int full = label->contentsRect().width();
            ASSERT_GT(full, 100);
            for (int width = 100; width <= full; ++width)
                ASSERT_TRUE(udpKeepsItsPortOnItsLine(page, label->font(), width, number))
                    << "width " << width;
        }
        if (traditional)
            QCoreApplication::removeTranslator(&translator);
    }
}

TEST_F(LoginWindow, HostileTextsOfTheServiceAndAccountsShowAsText)
{
    window->show();
    const std::string hostile = "<img src=\"http://evil/x.png\"><a href='http://evil'>click</a>&amp;";
    SVZLoginResult result;
    result.step = LoginStepShowMessage;
    result.message = hostile;
    window->showLoginResult(result);
    EXPECT_EQ(panel().errorLine()->textFormat(), Qt::PlainText);
    EXPECT_EQ(panel().errorText(), QString::fromStdString(hostile));

    result.step = LoginStepUserInfo;
    result.errorCode = 7;
    window->showLoginResult(result);
    EXPECT_EQ(panel().errorLine()->textFormat(), Qt::PlainText);

    const std::string name = "<b>boss</b>\u202Egnp.exe";
    window->setUserLoginInfoList({savedAccount(name, false, false)});
    EXPECT_EQ(accountBox().itemText(0).toStdString(), name);
    EXPECT_EQ(panel().account().toStdString(), name);
}

TEST_F(LoginWindow, ButtonsAndLinksReachTheHandler)
{
    CVZRecordingShell shell;
    CVZShellScope scope(shell);
    handler->findPassword = "https://svc.example.com/find?x=%E4%B8%AD";
    handler->contactSupport = "https://svc.example.com/help";
    window->show();

    window->showLoginingPanel();
    QTest::mouseClick(window->loginingPanel()->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(handler->cancels, 1);

    emit panel().onGetPasswordClicked();
    emit panel().onContactClerkClicked();
    ASSERT_EQ(shell.calls.size(), 2u);
    EXPECT_EQ(shell.calls[0].target, "https://svc.example.com/find?x=%E4%B8%AD");
    EXPECT_EQ(shell.calls[1].target, "https://svc.example.com/help");

    // No sign-up address: nothing opens.
    EXPECT_EQ(window->openRegisterPage(), -1);

    emit window->titleBar()->closeWindow();
    EXPECT_EQ(handler->closes, 1);
    EXPECT_EQ(window->exitLogin(), 0);
    EXPECT_EQ(handler->closes, 2);
}

TEST_F(LoginWindow, TitleBarShowsOnlyTheCloseButtonAndTheWindowKeepsItsSize)
{
    window->show();
    EXPECT_EQ(window->size(), QSize(305, 396));
    EXPECT_EQ(window->titleBar()->height(), 49);
    EXPECT_TRUE(window->titleBar()->closeButton()->isVisible());
    EXPECT_FALSE(window->titleBar()->minimizeButton()->isVisible());
    EXPECT_FALSE(window->titleBar()->maximizeButton()->isVisible());
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    int left = -1, top = -1, right = -1, bottom = -1;
    window->getControlRect(&left, &top, &right, &bottom);
    EXPECT_EQ(QRect(QPoint(left, top), QPoint(right, bottom)), QRect(0, 0, 305, 396));
}

TEST_F(LoginWindow, DeleteCrossForgetsTheAccountThroughTheHandler)
{
    window->show();
    window->setUserLoginInfoList({savedAccount("alice", true, false), savedAccount("bob", false, false)});
    accountBox().showPopup();
    QAbstractItemView* list = accountBox().view();
    const QRect row = list->visualRect(list->model()->index(1, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      CVZComboboxLoginItemDelegate::crossRect(row).center());
    ASSERT_EQ(handler->forgotten.size(), 1u);
    EXPECT_EQ(handler->forgotten[0], "bob");
    EXPECT_EQ(accountBox().count(), 1);
}

TEST_F(LoginWindow, CoreCloseDeletesTheWindowFromTheEventLoop)
{
    CVZOnlineClerkLoginWindow* raw = window.release();
    QPointer<CVZOnlineClerkLoginWindow> alive(raw);
    raw->showControl();
    EXPECT_TRUE(raw->isControlVisible());
    EXPECT_EQ(raw->getUIControl()->closeControl(), 0);
    EXPECT_FALSE(alive.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

TEST_F(LoginWindow, FirstShowIsCentredOnTheScreenUnderTheCursorAndLaterShowsKeepThePlace)
{
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    QCursor::setPos(free.topLeft() + QPoint(10, 10));
    window->getUIControl()->showControl();
    QRect centred(QPoint(0, 0), window->size());
    centred.moveCenter(free.center());
    EXPECT_EQ(window->geometry(), centred);
    window->move(window->pos() + QPoint(7, 5));
    const QPoint placed = window->pos();
    window->getUIControl()->hideControl();
    window->getUIControl()->showControl();
    EXPECT_EQ(window->pos(), placed);
}

} // namespace
