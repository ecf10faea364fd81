// The tray's main menu: its rows in each login state, where it opens, and
// what each row asks of the core, exit included (with its question answered
// by a scripted modal runner).
#include "VZAboutZJKF.h"
#include "VZMainMenu.h"
#include "VZMenuItemButton.h"
#include "VZModalRunner.h"
#include "VZSkinnedMessageBox.h"
#include "VZSystemTrayIconManagement.h"
#include "requested_quit.h"
#include "tray_recording_handler.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace tray_menu_test {

using Tray = CVZSystemTrayIconManagement;
using Menu = CVZMainMenu;

// A clerk's click on a row: the mouse enters it and is released over it.
void clickRow(Menu& menu, int row)
{
    CVZMenuItemButton* item = menu.item(row);
    ASSERT_NE(item, nullptr);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(item, &enter);
    const QPoint centre = item->rect().center();
    QMouseEvent release(QEvent::MouseButtonRelease, centre, item->mapToGlobal(centre), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(item, &release);
}

QStringList visibleRows(const Menu& menu)
{
    static const char* const names[Menu::RowCount] = {"online", "busy", "away", "about", "settings", "exit"};
    QStringList rows;
    for (int row = 0; row < Menu::RowCount; ++row) {
        if (!menu.item(row)->isHidden())
            rows << QLatin1String(names[row]);
    }
    return rows;
}

class TrayMenu : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tray = std::make_unique<Tray>();
        auto* handler = new vztest::CRecordingTrayHandler(core);
        handler->setDialog(tray.get());
        tray->setHandler(handler);
    }

    void setLoginState(int state)
    {
        tray->setLoginState(state);
        ASSERT_EQ(tray->updateMenu(), 0);
    }

    // Clicks exit from inside a running event loop; whether the tray asked
    // the application to quit.
    bool clickExitAndSeeWhetherTheLoopQuits()
    {
        vztest::CQuitRecorder quits;
        QEventLoop loop;
        QTimer click;
        click.setSingleShot(true);
        QObject::connect(&click, &QTimer::timeout, [&] {
            clickRow(*tray->menu(), Menu::RowExit);
            loop.exit();
        });
        click.start(0);
        loop.exec();
        return quits.count > 0;
    }

    std::shared_ptr<vztest::STrayCore> core = std::make_shared<vztest::STrayCore>();
    std::unique_ptr<Tray> tray;
    CVZScriptedModalRunner runner;
    CVZModalRunnerScope scope{runner};
};

TEST_F(TrayMenu, RowsHaveTheirTextsSizesAndIconsInOrder)
{
    const Menu& menu = *tray->menu();
    EXPECT_TRUE(menu.windowFlags() & Qt::Popup);
    EXPECT_TRUE(menu.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(menu.parentWidget(), nullptr);
    const QStringList texts = {QStringLiteral("在线"),     QStringLiteral("忙碌"),
                               QStringLiteral("离开"),     QStringLiteral("关于Tavril"),
                               QStringLiteral("系统设置"), QStringLiteral("退出")};
    for (int row = 0; row < Menu::RowCount; ++row) {
        SCOPED_TRACE(row);
        CVZMenuItemButton* item = menu.item(row);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(), texts[row]);
        EXPECT_EQ(item->size(), QSize(Menu::kRowWidth, Menu::kRowHeight));
        EXPECT_EQ(item->parentWidget(), &menu);
    }
    EXPECT_EQ(menu.item(Menu::RowCount), nullptr);
}

TEST_F(TrayMenu, EachLoginStateGivesItsRows)
{
    struct Case
    {
        int login;
        int mode;
        QStringList rows;
    };
    const QStringList all = {"online", "busy", "away", "about", "settings", "exit"};
    const QStringList exitOnly = {"exit"};
    const Case cases[] = {{0, 0, exitOnly}, {1, 0, exitOnly}, {2, 0, exitOnly}, {3, 2, all},
                          {4, 2, all},      {5, 2, all},      {6, 0, exitOnly}, {0, 0, exitOnly}};
    EXPECT_EQ(visibleRows(*tray->menu()), exitOnly); // as constructed
    for (const Case& c : cases) {
        SCOPED_TRACE(c.login);
        setLoginState(c.login);
        EXPECT_EQ(tray->menu()->mode(), c.mode);
        EXPECT_EQ(visibleRows(*tray->menu()), c.rows);
        EXPECT_EQ(tray->menu()->visibleHeight(), Menu::kVisibleRowHeight * c.rows.size());
    }
}

TEST_F(TrayMenu, OpensLeftOfAPointNearTheRightEdgeWithItsBottomAtThePoint)
{
    const QRect screen(0, 0, 1920, 1080);
    const int height = 6 * Menu::kVisibleRowHeight;
    EXPECT_EQ(Menu::popupPosition(QPoint(1900, 1070), height, screen), QPoint(1900 - 132, 1070 - height));
    EXPECT_EQ(Menu::popupPosition(QPoint(1000, 1070), height, screen), QPoint(1000, 1070 - height));
    EXPECT_EQ(Menu::popupPosition(QPoint(1800, 1070), 27, screen), QPoint(1800 - 132, 1043));
    EXPECT_EQ(Menu::popupPosition(QPoint(1787, 1070), 27, screen), QPoint(1787, 1043));
    // A notification area at the top: below the point, not off the screen.
    EXPECT_EQ(Menu::popupPosition(QPoint(1900, 10), height, screen), QPoint(1768, 10));
    // The same on a second screen to the right of the first.
    EXPECT_EQ(Menu::popupPosition(QPoint(3800, 1070), 27, QRect(1920, 0, 1920, 1080)), QPoint(3668, 1043));

    // And the real pop-up on this platform's screen.
    setLoginState(3);
    const QRect geometry = QGuiApplication::primaryScreen()->geometry();
    const QPoint point(geometry.right() - 10, geometry.bottom() - 10);
    tray->menu()->popupMenu(point);
    EXPECT_TRUE(tray->menu()->isVisible());
    EXPECT_EQ(tray->menu()->pos(), QPoint(point.x() - 132, point.y() - height));
    tray->menu()->hide();
}

TEST_F(TrayMenu, StateRowsSwitchTheClerkStateThroughTheCoreAndCloseTheMenu)
{
    setLoginState(3);
    tray->menu()->popupMenu(QPoint(100, 400));
    clickRow(*tray->menu(), Menu::RowBusy);
    EXPECT_FALSE(tray->menu()->isVisible());
    clickRow(*tray->menu(), Menu::RowAway);
    clickRow(*tray->menu(), Menu::RowOnline);
    clickRow(*tray->menu(), Menu::RowSettings);
    EXPECT_EQ(core->calls, (std::vector<std::string>{"setClerkState(2)", "setClerkState(3)",
                                                     "setClerkState(1)", "openSettings"}));
    tray->OnMenuItemSwitchUser(); // a slot no row reaches
    EXPECT_EQ(core->calls.back(), "switchUser");
}

TEST_F(TrayMenu, TheAboutRowShowsTheOneAboutBoxMadeHiddenAtTheStart)
{
    CVZAboutZJKF* about = tray->aboutBox();
    ASSERT_NE(about, nullptr);
    EXPECT_FALSE(about->isVisible());
    setLoginState(3);
    clickRow(*tray->menu(), Menu::RowAbout);
    EXPECT_TRUE(about->isVisible());
    clickRow(*tray->menu(), Menu::RowAbout); // already shown: stays as it is
    EXPECT_TRUE(about->isVisible());
    about->accept(); // its OK button hides it
    EXPECT_FALSE(about->isVisible());
    clickRow(*tray->menu(), Menu::RowAbout);
    EXPECT_EQ(tray->aboutBox(), about);
    EXPECT_TRUE(about->isVisible());
    EXPECT_TRUE(core->calls.empty());
    about->hide();
}

TEST_F(TrayMenu, ExitWithoutTransferredVisitorsQuitsWithoutAQuestion)
{
    setLoginState(3);
    core->transferred = 0;
    EXPECT_TRUE(clickExitAndSeeWhetherTheLoopQuits());
    EXPECT_TRUE(runner.records.empty());
    EXPECT_EQ(core->calls, (std::vector<std::string>{"transferredChatCount", "endChatsAndExit"}));
}

TEST_F(TrayMenu, ExitWhenTransferredVisitorsCannotBeCountedQuitsWithoutAQuestion)
{
    for (int count : {-1, -2}) {
        SCOPED_TRACE(count);
        core->calls.clear();
        core->transferred = count;
        EXPECT_TRUE(clickExitAndSeeWhetherTheLoopQuits());
        EXPECT_TRUE(runner.records.empty());
        EXPECT_EQ(core->calls.back(), "endChatsAndExit");
    }
}

TEST_F(TrayMenu, ExitWithTwoTransferredVisitorsAsksAndCancelKeepsTheClientRunning)
{
    setLoginState(3);
    core->transferred = 2;
    int buttons = 0;
    runner.answer([&buttons](QDialog& box) {
        if (auto* message = qobject_cast<CVZMessageBox*>(&box))
            buttons = message->buttons();
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(clickExitAndSeeWhetherTheLoopQuits());
    ASSERT_EQ(runner.records.size(), 1u);
    const CVZScriptedModalRunner::Record& box = runner.records[0];
    EXPECT_EQ(box.className, QStringLiteral("CVZMessageBox"));
    EXPECT_EQ(buttons, CVZMessageBox::kOk | CVZMessageBox::kCancel);
    EXPECT_TRUE(box.texts.join(QLatin1Char('|')).contains(QStringLiteral(">提示<")))
        << box.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(box.texts.contains(QStringLiteral(
        "现在还有<font color=\"#FF0000\"> 2 </font>个访客正与您在对话!<br>立即结束对话并退出?")));
    EXPECT_EQ(core->calls, std::vector<std::string>{"transferredChatCount"});
    EXPECT_NE(tray->trayIcon(), nullptr);
}

TEST_F(TrayMenu, ExitAgreedEndsTheChatsThroughTheCoreWhichDeletesTheTray)
{
    setLoginState(3);
    core->transferred = 2;
    core->onExit = [this] { tray.reset(); }; // as the controller does
    runner.answer(QDialog::Accepted);
    EXPECT_TRUE(clickExitAndSeeWhetherTheLoopQuits());
    EXPECT_EQ(tray, nullptr);
    EXPECT_EQ(core->calls, (std::vector<std::string>{"transferredChatCount", "endChatsAndExit"}));
    // The menu went with a deferred deletion; let it run.
    QApplication::processEvents();
}

} // namespace tray_menu_test
