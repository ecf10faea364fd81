// The tray icon driven as the core drives it: the state pictures, the blink
// machine (who blinks it, what it shows, what stops it) and the tool tip.
// The offscreen platform has no notification area, so these also show that
// the icon keeps working where the desktop shows none.
#include "VZSkinObject.h"
#include "VZSystemTrayIconManagement.h"
#include "tray_recording_handler.h"
#include "vztest_hostile_visitors.h"

#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include <memory>

namespace tray_icon_test {

using Tray = CVZSystemTrayIconManagement;

class TrayIcon : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tray = std::make_unique<Tray>();
        auto* handler = new vztest::CRecordingTrayHandler(core);
        handler->setDialog(tray.get());
        tray->setHandler(handler);
        tray->showTrayIcon();
    }

    void signIn(int clerkState = Tray::IconOnline)
    {
        tray->setLoginState(Tray::kSignedIn);
        tray->updateMenu();
        tray->setStateIcon(clerkState);
    }

    // Whether the icon itself shows a picture, and that it is the skin id.
    void expectIcon(int picture)
    {
        EXPECT_EQ(tray->shownPicture(), picture);
        const QIcon icon = tray->trayIcon()->icon();
        if (picture == Tray::kNoPicture) {
            EXPECT_TRUE(icon.isNull());
            return;
        }
        ASSERT_FALSE(icon.isNull());
        const QImage expected = CVZSkinObject::instance()->pixmap(picture).toImage();
        EXPECT_EQ(icon.pixmap(expected.size()).toImage().convertToFormat(expected.format()), expected);
    }

    std::shared_ptr<vztest::STrayCore> core = std::make_shared<vztest::STrayCore>();
    std::unique_ptr<Tray> tray;
};

TEST_F(TrayIcon, StartsOfflineVisibleAndNotBlinking)
{
    EXPECT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    ASSERT_NE(tray->trayIcon(), nullptr);
    EXPECT_TRUE(tray->trayIcon()->isVisible());
    EXPECT_EQ(tray->iconState(), Tray::IconOffline);
    EXPECT_EQ(tray->blinkState(), Tray::BlinkConstructed);
    EXPECT_FALSE(tray->isBlinking());
    expectIcon(Tray::PictureOffline);
    EXPECT_EQ(tray->toolTip(), QString());
}

TEST_F(TrayIcon, EachClerkStateShowsItsPictureAndOthersShowOffline)
{
    struct Case
    {
        int state;
        int picture;
    };
    const Case cases[] = {{1, 161}, {2, 162}, {3, 163}, {0, 160}, {9, 160}, {-1, 160}, {1, 161}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        tray->setStateIcon(c.state);
        EXPECT_EQ(tray->iconState(), c.state);
        expectIcon(c.picture);
    }
}

TEST_F(TrayIcon, TheStateAlreadyShownLeavesTheIconUntouched)
{
    signIn(Tray::IconBusy);
    tray->startBlink(Tray::BlinkNews);
    tray->onTimeOut(); // the blank phase is on the icon
    expectIcon(Tray::kNoPicture);
    tray->setStateIcon(Tray::IconBusy);
    expectIcon(Tray::kNoPicture);
    EXPECT_TRUE(tray->isBlinking());
}

TEST_F(TrayIcon, NewsWhileTheWindowIsNotShownBlinksBetweenOnlineAndBlankAndEndsOnTheStatePicture)
{
    signIn(Tray::IconAway);
    core->mainWindowShown = 0; // minimised, hidden or absent
    tray->startBlink(Tray::BlinkNews);
    EXPECT_TRUE(tray->isBlinking());
    EXPECT_EQ(tray->blinkTimer().interval(), Tray::kBlinkIntervalMs);
    EXPECT_EQ(tray->blinkState(), Tray::BlinkNews);
    EXPECT_EQ(tray->blinkPhase(), 1);
    expectIcon(Tray::PictureOnline);
    // Whatever the clerk's own picture, the blink is online and blank.
    for (int tick = 0; tick < 4; ++tick) {
        tray->onTimeOut();
        SCOPED_TRACE(tick);
        expectIcon(tick % 2 == 0 ? Tray::kNoPicture : Tray::PictureOnline);
        EXPECT_EQ(tray->blinkPhase(), tick % 2 == 0 ? 0 : 1);
    }
    tray->onTimeOut(); // blank
    tray->stopBlink();
    EXPECT_FALSE(tray->isBlinking());
    EXPECT_EQ(tray->blinkPhase(), 0);
    expectIcon(Tray::PictureAway);
}

TEST_F(TrayIcon, NewsWhileTheWindowIsShownStopsTheBlinking)
{
    signIn(Tray::IconBusy);
    tray->startBlink(Tray::BlinkNews);
    tray->onTimeOut();
    ASSERT_TRUE(tray->isBlinking());
    core->mainWindowShown = 1;
    tray->startBlink(Tray::BlinkNews);
    EXPECT_FALSE(tray->isBlinking());
    EXPECT_EQ(tray->blinkPhase(), 0);
    expectIcon(Tray::PictureBusy);
    // Nor does it start while the window stays shown.
    tray->startBlink(Tray::BlinkNews);
    EXPECT_FALSE(tray->isBlinking());
}

TEST_F(TrayIcon, NewsOutsideTheSignedInStateChangesNothing)
{
    tray->setStateIcon(Tray::IconOnline);
    for (int login : {0, 1, 2, 4, 5}) {
        SCOPED_TRACE(login);
        tray->setLoginState(login);
        tray->startBlink(Tray::BlinkNews);
        EXPECT_FALSE(tray->isBlinking());
        EXPECT_EQ(tray->blinkState(), Tray::BlinkConstructed);
        expectIcon(Tray::PictureOnline);
    }
}

TEST_F(TrayIcon, TheBlinkStatesOutsideSevenAndEight)
{
    signIn();
    tray->startBlink(Tray::BlinkNewsAlternate);
    EXPECT_TRUE(tray->isBlinking());
    tray->startBlink(3); // leaving 8 stops the timer, the picture stays
    EXPECT_FALSE(tray->isBlinking());
    EXPECT_EQ(tray->blinkState(), 3);
    tray->startBlink(Tray::BlinkBlank);
    EXPECT_EQ(tray->blinkState(), Tray::BlinkBlank);
    expectIcon(Tray::kNoPicture);
    tray->startBlink(42);
    EXPECT_EQ(tray->blinkState(), 1);
    // A tick that arrives outside the blinking states changes nothing.
    tray->onTimeOut();
    expectIcon(Tray::kNoPicture);
}

TEST_F(TrayIcon, ADoubleClickStopsTheBlinkingAndActivatesTheWindow)
{
    signIn();
    tray->startBlink(Tray::BlinkNews);
    tray->onTimeOut();
    tray->onActiveWindow(QSystemTrayIcon::DoubleClick);
    EXPECT_FALSE(tray->isBlinking());
    expectIcon(Tray::PictureOnline);
    EXPECT_EQ(core->calls, std::vector<std::string>{"activate"});
    tray->onActiveWindow(QSystemTrayIcon::MiddleClick);
    tray->onActiveWindow(QSystemTrayIcon::Unknown);
    EXPECT_EQ(core->calls.size(), 1u);
}

TEST_F(TrayIcon, AClickActivatesTooAndTheDoubleClickOfTheSameGestureNotAgain)
{
    signIn();
    tray->startBlink(Tray::BlinkNews);
    // A desktop that reports only clicks.
    tray->onActiveWindow(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(tray->isBlinking());
    EXPECT_EQ(core->calls, std::vector<std::string>{"activate"});
    tray->onActiveWindow(QSystemTrayIcon::Trigger);
    EXPECT_EQ(core->calls.size(), 2u);
    // One that reports the first click and then the double click.
    tray->onActiveWindow(QSystemTrayIcon::Trigger);
    tray->onActiveWindow(QSystemTrayIcon::DoubleClick);
    EXPECT_EQ(core->calls.size(), 3u);
    tray->onActiveWindow(QSystemTrayIcon::DoubleClick);
    EXPECT_EQ(core->calls.size(), 4u);
}

TEST_F(TrayIcon, ATripleClickIsOneGestureAndBringsTheWindowOnce)
{
    signIn();
    // As a notification area reports three quick clicks: a click, a double
    // click, and a click again; a fourth is a double click again.
    tray->onActiveWindow(QSystemTrayIcon::Trigger);
    tray->onActiveWindow(QSystemTrayIcon::DoubleClick);
    tray->onActiveWindow(QSystemTrayIcon::Trigger);
    tray->onActiveWindow(QSystemTrayIcon::DoubleClick);
    EXPECT_EQ(core->calls, std::vector<std::string>{"activate"});
}

TEST_F(TrayIcon, AfterTheIconIsDestroyedNothingNeedingItHappens)
{
    signIn();
    tray->destroyTrayIcon();
    EXPECT_EQ(tray->trayIcon(), nullptr);
    tray->showTrayIcon();
    tray->hideTrayIcon();
    tray->startBlink(Tray::BlinkNews);
    EXPECT_FALSE(tray->isBlinking());
    tray->setUserText("王", "在线");
    EXPECT_EQ(tray->toolTip(), QString());
    tray->setStateIcon(Tray::IconBusy);
    EXPECT_EQ(tray->iconState(), Tray::IconBusy);
    tray->stopBlink();
    EXPECT_EQ(tray->updateMenu(), 0); // the menu is not the icon
}

TEST_F(TrayIcon, TheToolTipIsTheNameAndTheBracketedTextShownAsWritten)
{
    tray->setUserText("王小明", "客服一部");
    EXPECT_EQ(tray->toolTip(), QStringLiteral("王小明(客服一部)"));
    tray->setUserText("王小明", "");
    EXPECT_EQ(tray->toolTip(), QStringLiteral("王小明"));
    tray->setToolTip("");
    EXPECT_EQ(tray->trayIcon()->toolTip(), QString());

    // A right-to-left name is isolated, so that the bracket after it stays
    // after it; its own direction controls go.
    tray->setUserText("\u202Eمحمد 7", "在线");
    EXPECT_EQ(tray->trayIcon()->toolTip(),
              QChar(0x2068) + QString::fromUtf8("محمد 7") + QChar(0x2069) + QStringLiteral("(在线)"));

    for (const vztest::SHostileText& text : vztest::hostileTexts()) {
        SCOPED_TRACE(text.what);
        tray->setUserText(text.text, text.text);
        const QString tip = tray->trayIcon()->toolTip();
        EXPECT_FALSE(tip.contains(QStringLiteral("<b>")));
        EXPECT_FALSE(tip.contains(QStringLiteral("<img")));
        EXPECT_FALSE(tip.contains(QStringLiteral("<script")));
    }
}

} // namespace tray_icon_test
