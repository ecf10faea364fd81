// The controller with the stand-in windows, in one process: how it pairs,
// reuses, closes and forgets its windows, what its handlers decide, and the
// reminder sounds. No service: logins here end at the user centre, which has
// no address.
#include "VZGlobalConfig.h"
#include "VZHeadless.h"
#include "VZHeadlessControlPart.h"
#include "VZHeadlessLoginWindow.h"
#include "VZHeadlessMainWindow.h"
#include "VZHeadlessPopups.h"
#include "VZHeadlessRecorder.h"
#include "VZHeadlessTrayIcon.h"
#include "VZMD5.h"
#include "VZMessageWindow.h"
#include "VZOnlineClerkClient.h"
#include "VZOnlineClerkLoginDialogHandler.h"
#include "VZOnlineClerkMainDialogHandler.h"
#include "VZReminderSound.h"
#include "VZSystemTrayIconHandler.h"
#include "VZUserConfig.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

class ControllerWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vzheadless::registerHeadlessCreators();
        CVZHeadlessRecorder::instance().clear();
        m_client = std::make_unique<CVZOnlineClerkClient>();
    }

    void TearDown() override
    {
        m_client.reset();
        deleteClosedWindows();
        g_globalConfig.loginList().clear();
    }

    // Lets deferred deletions of closed windows run.
    static void settle() { QCoreApplication::processEvents(); }

    std::unique_ptr<CVZOnlineClerkClient> m_client;
};

TEST_F(ControllerWindows, CreateOperationsPairEachWindowWithItsHandlerAndKeepAnExistingOne)
{
    ASSERT_EQ(m_client->createLoginDialog(), 0);
    CVZOnlineClerkLoginDialogBase* login = m_client->loginDialog();
    ASSERT_NE(login, nullptr);
    EXPECT_NE(dynamic_cast<CVZOnlineClerkLoginDialogHandler*>(login->handler()), nullptr);
    EXPECT_EQ(login->handler()->dialog(), login);
    EXPECT_EQ(m_client->createLoginDialog(), 0);
    EXPECT_EQ(m_client->loginDialog(), login);

    ASSERT_EQ(m_client->createTrayIcon(), 0);
    ASSERT_NE(m_client->trayIcon(), nullptr);
    EXPECT_NE(dynamic_cast<CVZSystemTrayIconHandler*>(m_client->trayIcon()->handler()), nullptr);
    EXPECT_EQ(CVZHeadlessRecorder::instance().lines().back(), "tray.showTrayIcon()");

    ASSERT_EQ(m_client->openSettingsWindow(), 0);
    CVZSystemSettingWindowBase* settings = m_client->settingsWindow();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(m_client->openSettingsWindow(), 0);
    EXPECT_EQ(m_client->settingsWindow(), settings);
}

TEST_F(ControllerWindows, CreateWithoutRegisteredCreatorFailsAndLeavesThePointerNull)
{
    vzuibase::registerCreator(typeid(CVZOnlineClerkLoginDialogBase), nullptr);
    EXPECT_EQ(m_client->createLoginDialog(), -1);
    EXPECT_EQ(m_client->loginDialog(), nullptr);
}

TEST_F(ControllerWindows, CloseByKindEndsWithTheTrayIconRemoved)
{
    ASSERT_EQ(m_client->createTrayIcon(), 0);
    ASSERT_EQ(m_client->createLoginDialog(), 0);
    EXPECT_EQ(m_client->close(7), -1);
    EXPECT_NE(m_client->loginDialog(), nullptr);
    EXPECT_NE(m_client->trayIcon(), nullptr);

    // State 0: closing the login window only closes it.
    EXPECT_EQ(m_client->close(0), 0);
    EXPECT_EQ(m_client->loginDialog(), nullptr);
    EXPECT_EQ(m_client->trayIcon(), nullptr);
    const auto lines = CVZHeadlessRecorder::instance().lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "login.closeControl()"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "tray.destroyTrayIcon()"), lines.end());
    settle();
}

// A signal or the end of the desktop session: the way out starts its bound,
// every window and the tray icon go at once, nothing shows one again, and
// nobody is asked anything from here on. The uploads keep the last part of
// the bound for the sign-out.
TEST_F(ControllerWindows, LeavingWithoutTheClerkTakesEveryWindowAwayAtOnceAndShowsNoneAgain)
{
    ASSERT_EQ(m_client->createTrayIcon(), 0);
    ASSERT_EQ(m_client->createLoginDialog(), 0);
    ASSERT_EQ(m_client->openSettingsWindow(), 0);
    EXPECT_FALSE(m_client->isLeaving());
    EXPECT_TRUE(m_client->clerkAnswers());
    EXPECT_TRUE(m_client->leaveBy().isForever());
    CVZHeadlessRecorder::instance().clear();

    m_client->leaveUnattended("SIGTERM");
    EXPECT_TRUE(m_client->isLeaving());
    EXPECT_FALSE(m_client->clerkAnswers());
    const QDeadlineTimer leaveBy = m_client->leaveBy();
    EXPECT_FALSE(leaveBy.isForever());
    EXPECT_LE(leaveBy.remainingTime(), CVZOnlineClerkClient::kWayOutBoundMs);
    EXPECT_EQ(leaveBy - m_client->chatUploadsBy(), CVZOnlineClerkClient::kSignOutShareMs);
    const auto lines = CVZHeadlessRecorder::instance().lines();
    for (const char* gone : {"settings.hideControl()", "login.hideControl()", "tray.hideTrayIcon()"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), gone), lines.end()) << gone;

    // The tray's click brings nothing back; a second start keeps the bound.
    CVZHeadlessRecorder::instance().clear();
    EXPECT_EQ(m_client->toggleMainWindow(), 1);
    m_client->leaveUnattended("SIGINT");
    EXPECT_EQ(m_client->leaveBy().deadline(), leaveBy.deadline());
    EXPECT_TRUE(CVZHeadlessRecorder::instance().lines().empty());
    EXPECT_EQ(m_client->close(CVZOnlineClerkClient::CloseExit), 0);
    settle();
}

// A signal that came while the GUI thread was held (a page's script or
// request) started the bound then: the way out keeps that end, and the
// uploads give way to the sign-out's share of what is left.
TEST_F(ControllerWindows, LeavingAfterASignalThatCameEarlierKeepsTheBoundItStarted)
{
    const QDeadlineTimer startedBySignal(CVZOnlineClerkClient::kWayOutBoundMs - 3000);
    m_client->leaveUnattended("SIGTERM", startedBySignal);
    EXPECT_EQ(m_client->leaveBy().deadline(), startedBySignal.deadline());
    EXPECT_EQ(m_client->chatUploadsBy().deadline(),
              startedBySignal.deadline() - CVZOnlineClerkClient::kSignOutShareMs);
    EXPECT_EQ(m_client->close(CVZOnlineClerkClient::CloseExit), 0);
    settle();
}

TEST_F(ControllerWindows, WindowThatGoesAwayOnItsOwnIsForgotten)
{
    ASSERT_EQ(m_client->openSettingsWindow(), 0);
    ASSERT_EQ(m_client->createLoginDialog(), 0);
    // The windows delete themselves (their user closed them): the handlers'
    // ends tell the controller, which keeps no pointer to a dead window.
    delete m_client->settingsWindow();
    EXPECT_EQ(m_client->settingsWindow(), nullptr);
    delete m_client->loginDialog();
    EXPECT_EQ(m_client->loginDialog(), nullptr);
    EXPECT_EQ(m_client->close(0), 0); // nothing left to call
    EXPECT_EQ(m_client->openSettingsWindow(), 0);
    EXPECT_NE(m_client->settingsWindow(), nullptr);
}

TEST_F(ControllerWindows, SettingsWindowClosesThroughItsHandler)
{
    ASSERT_EQ(m_client->openSettingsWindow(), 0);
    auto* window = dynamic_cast<CVZHeadlessSettingWindow*>(m_client->settingsWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->clickCancel(), 0);
    EXPECT_EQ(m_client->settingsWindow(), nullptr);
    settle();
}

TEST_F(ControllerWindows, TrayClickBeforeAnyLoginTogglesTheLoginWindow)
{
    ASSERT_EQ(m_client->createTrayIcon(), 0);
    ASSERT_EQ(m_client->createLoginDialog(), 0);
    auto* tray = dynamic_cast<CVZHeadlessTrayIcon*>(m_client->trayIcon());
    vzuibase::IVZUIControlBase* login = m_client->loginDialog()->getUIControl();
    ASSERT_FALSE(login->isControlVisible());
    EXPECT_EQ(tray->clickIcon(), 0);
    EXPECT_TRUE(login->isControlVisible());
    EXPECT_EQ(tray->clickIcon(), 0);
    EXPECT_FALSE(login->isControlVisible());
}

TEST_F(ControllerWindows, TheTrayAsksWhetherTheMainWindowIsShownAndItMayBeAbsent)
{
    ASSERT_EQ(m_client->createTrayIcon(), 0);
    auto* tray = dynamic_cast<IVZSystemTrayIconHandler*>(m_client->trayIcon()->handler());
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->isMainWindowShown(), 0); // before sign-in: no main window
    ASSERT_EQ(m_client->createMainDialog(), 0);
    auto* main = dynamic_cast<CVZHeadlessMainWindow*>(m_client->mainDialog());
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(tray->isMainWindowShown(), 0);
    main->getUIControl()->showControl();
    EXPECT_EQ(tray->isMainWindowShown(), 1);
    main->setMinimized(true);
    EXPECT_EQ(tray->isMainWindowShown(), 0);
    main->setMinimized(false);
    EXPECT_EQ(m_client->destroyMainDialog(), 0);
    EXPECT_EQ(tray->isMainWindowShown(), 0); // after logout
    settle();
}

TEST_F(ControllerWindows, HandlersWithoutControllerAnswerMinusOne)
{
    CVZSystemTrayIconHandler tray;
    EXPECT_EQ(tray.exit(), -1);
    EXPECT_EQ(tray.switchUser(), -1);
    EXPECT_EQ(tray.openSettings(), -1);
    EXPECT_EQ(tray.setClerkState(2), -1);
    EXPECT_EQ(tray.activate(), -1);
    EXPECT_EQ(tray.transferredChatCount(), -1);
    EXPECT_EQ(tray.endChatsAndExit(), -1);
    EXPECT_EQ(tray.isMainWindowShown(), -1);
    CVZOnlineClerkMainDialogHandler main;
    EXPECT_EQ(main.windowShown(), -1);
    EXPECT_EQ(main.signedInUserName(), "");
    EXPECT_EQ(main.exitSignedInElsewhere(), -1);
    CVZOnlineClerkLoginDialogHandler login;
    EXPECT_EQ(login.login("demo", "x", 1, true, false), -1);
    EXPECT_EQ(login.cancelLogin(), -1);
    EXPECT_EQ(login.closeLogin(), -1);
    EXPECT_EQ(login.forgetAccount("demo"), -1);
    EXPECT_EQ(login.signUpUrl(), "");
    EXPECT_EQ(login.enterpriseUrl(), "");
}

TEST_F(ControllerWindows, LoginHandlerForgetsTheRememberedAccountTheWindowCrossedOut)
{
    auto saved = [](const std::string& name) {
        SVZUserLoginInfo info;
        info.setUserName(name);
        info.setPassword(CVZMD5::hex(name));
        info.setRememberPassword(true);
        return info;
    };
    g_globalConfig.loginList() = {saved("demo"), saved("other")};
    CVZOnlineClerkLoginDialogHandler handler;
    handler.setClient(m_client.get());
    EXPECT_EQ(handler.forgetAccount("demo"), 0);
    ASSERT_EQ(g_globalConfig.loginList().size(), 1u);
    EXPECT_EQ(g_globalConfig.loginList()[0].userName(), "other");
    EXPECT_EQ(handler.findPasswordUrl(), m_client->findPasswordUrl());
    EXPECT_EQ(handler.contactSupportUrl(), m_client->contactSupportUrl());
}

TEST_F(ControllerWindows, LoginHandlerSendsTheStoredDigestOnlyForTheRememberedMark)
{
    const std::string stored = CVZMD5::hex("secret");
    auto saved = [](const std::string& name, const std::string& digest) {
        SVZUserLoginInfo info;
        info.setUserName(name);
        info.setPassword(digest);
        info.setRememberPassword(true);
        return info;
    };
    g_globalConfig.loginList() = {saved("demo", CVZMD5::hex("older")), saved("other", CVZMD5::hex("x")),
                                  saved("demo", stored)};
    const std::string mark = CVZOnlineClerkLoginDialogHandler::kRememberedPasswordMark;
    ASSERT_EQ(mark, "****************");

    struct Case
    {
        const char* what;
        std::string account;
        std::string password;
        std::string expectedDigest;
    };
    const Case cases[] = {
        {"saved account, the mark: the last saved row's digest", "demo", mark, stored},
        {"saved account, typed text", "demo", "typed", CVZMD5::hex("typed")},
        {"saved account, fifteen asterisks", "demo", mark.substr(1), CVZMD5::hex(mark.substr(1))},
        {"saved account, seventeen asterisks", "demo", mark + "*", CVZMD5::hex(mark + "*")},
        {"the mark for an account that is not saved", "nobody", mark, CVZMD5::hex(mark)},
        {"a name that differs in case only", "DEMO", mark, CVZMD5::hex(mark)},
    };
    CVZOnlineClerkLoginDialogHandler handler;
    handler.setClient(m_client.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(handler.login(c.account, c.password, 2, false, true), 0);
        EXPECT_EQ(m_client->userCenter().passwordMd5(), c.expectedDigest);
        EXPECT_EQ(m_client->userCenter().userName(), c.account);
        EXPECT_EQ(m_client->loginStatus(), 2);
    }
}

TEST_F(ControllerWindows, LoginWindowRefusesAnEmptyFieldAndStartsAutoLoginOnlyOnce)
{
    vzplat::ManualTimerClock clock;
    ASSERT_EQ(m_client->createLoginDialog(), 0);
    auto* login = dynamic_cast<CVZHeadlessLoginWindow*>(m_client->loginDialog());
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->clickLogin("", "x", 1, false, false), -2);
    EXPECT_EQ(login->clickLogin("demo", "", 1, false, false), -2);

    SVZUserLoginInfo account;
    account.setUserName("demo");
    account.setPassword(CVZMD5::hex("secret"));
    account.setRememberPassword(true);
    account.setAutoLogin(true);
    g_globalConfig.loginList() = {account};
    login->setUserLoginInfoList({account});
    EXPECT_TRUE(login->autoLoginPending());
    clock.advance(1499);
    EXPECT_EQ(m_client->userCenter().userName(), "");
    clock.advance(1);
    EXPECT_EQ(m_client->userCenter().userName(), "demo");
    EXPECT_EQ(m_client->userCenter().passwordMd5(), CVZMD5::hex("secret"));

    // A second filling (after a login) starts nothing.
    login->setUserLoginInfoList({account});
    EXPECT_FALSE(login->autoLoginPending());
}

TEST_F(ControllerWindows, MessageSoundPlaysAtMostOnceInThreeSeconds)
{
    vzplat::ManualTimerClock clock(1000000000LL * 1000);
    resetReminderSoundTime();
    std::vector<std::string> played;
    setReminderSoundPlayer([&](const std::string& path) { played.push_back(path); });
    g_userConfig.setMessageSoundPath("/s/message.wav");
    g_userConfig.setSigninSoundPath("/s/online.wav");

    playReminderSound(5, 1);
    clock.advance(2999);
    playReminderSound(5, 1);
    playReminderSound(6, 1);
    clock.advance(1);
    playReminderSound(5, 1);
    EXPECT_EQ(played, (std::vector<std::string>{"/s/message.wav", "/s/online.wav", "/s/message.wav"}));

    // The clock set back: no message sound until it passed the stored time by 3 s.
    played.clear();
    clock.setUtc(clock.utcNow() - 60000);
    playReminderSound(5, 1);
    playReminderSound(9, 1);
    playReminderSound(4, 1);
    EXPECT_EQ(played, (std::vector<std::string>{g_userConfig.transferRemind().soundPath}));
    clock.advance(63000);
    playReminderSound(5, 1);
    EXPECT_EQ(played.size(), 2u);
    setReminderSoundPlayer(nullptr);
}

} // namespace
