// The settings window over its copy of the settings: each page filled from
// the copy, each control writing its own field, OK and Apply handing the
// whole copy to the core, and every way of closing reaching the core.

#include "settings_fixture.h"

#include "VZButton.h"
#include "VZConventionalPanel.h"
#include "VZHotKeyPanel.h"
#include "VZRemindPanel.h"
#include "VZSettingDelegate.h"
#include "VZSettingItemModel.h"
#include "VZSettingTableView.h"
#include "VZSystemButton.h"
#include "VZSystemSettingTabPanel.h"
#include "VZTabButton.h"
#include "VZTitleBar.h"
#include "vztest_button_band.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

namespace {

using vztest::storedSettings;

class SettingsWindow : public vztest::SettingsWindowTest
{
protected:
    CVZConventionalPanel& general() { return *window->conventionalPanel(); }
    CVZHotKeyPanel& hotKeys() { return *window->hotKeyPanel(); }
    // At its centre, where the clerk aims: each control is only as wide as
    // its text.
    void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }
    void clickTab(int page) { QTest::mousePress(window->tabPanel()->tabButton(page), Qt::LeftButton); }
};

TEST_F(SettingsWindow, EveryPageAndThePageListStandClearOfTheButtonBand)
{
    window->setSystemSetting(storedSettings());
    window->show();
    for (int page : {CVZSystemSettingWindow::GeneralPage, CVZSystemSettingWindow::HotKeyPage,
                     CVZSystemSettingWindow::RemindPage}) {
        SCOPED_TRACE(page);
        clickTab(page);
        QApplication::processEvents();
        EXPECT_EQ(vztest::widgetsIntoButtonBand(*window, nullptr, window->titleBar()),
                  std::vector<std::string>());
    }
}

TEST_F(SettingsWindow, OpensOnTheGeneralPageFilledFromTheSettings)
{
    window->setSystemSetting(storedSettings());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("系统设置"));
    EXPECT_EQ(window->size(), QSize(CVZSystemSettingWindow::kWidth, CVZSystemSettingWindow::kHeight));
    EXPECT_EQ(window->currentPage(), CVZSystemSettingWindow::GeneralPage);
    EXPECT_TRUE(window->tabPanel()->tabButton(0)->isChecked());
    EXPECT_FALSE(window->tabPanel()->tabButton(1)->isChecked());

    EXPECT_TRUE(general().startWithSystemBox()->isChecked());
    EXPECT_FALSE(general().openWorkbenchBox()->isChecked());
    EXPECT_TRUE(general().classificationBox()->isChecked());
    EXPECT_TRUE(hotKeys().radio(CVZHotKeyPanel::CustomShotKeyRadio)->isChecked());
    EXPECT_FALSE(hotKeys().radio(CVZHotKeyPanel::DefaultShotKeyRadio)->isChecked());
    EXPECT_TRUE(hotKeys().radio(CVZHotKeyPanel::EnterRadio)->isChecked());
    EXPECT_FALSE(hotKeys().radio(CVZHotKeyPanel::CtrlEnterRadio)->isChecked());
    EXPECT_EQ(hotKeys().captureEdit()->text(), QStringLiteral("Ctrl+Alt+Q"));
    EXPECT_EQ(hotKeys().hotKeyText(), QStringLiteral("Ctrl+Alt+Q"));

    // Filled the other way round.
    CVZSystemSetting other;
    other.setStartWithWindows(0);
    other.setLoginedAutoRunClerk(1);
    other.setRemindClassification(0);
    other.setCustomCatchScreenHotKey(0);
    other.setCtrlEnter(1);
    window->setSystemSetting(other);
    EXPECT_FALSE(general().startWithSystemBox()->isChecked());
    EXPECT_TRUE(general().openWorkbenchBox()->isChecked());
    EXPECT_FALSE(general().classificationBox()->isChecked());
    EXPECT_TRUE(hotKeys().radio(CVZHotKeyPanel::DefaultShotKeyRadio)->isChecked());
    EXPECT_TRUE(hotKeys().radio(CVZHotKeyPanel::CtrlEnterRadio)->isChecked());
    EXPECT_TRUE(hotKeys().captureEdit()->text().isEmpty());
    EXPECT_TRUE(core->applied.empty());
}

TEST_F(SettingsWindow, GeneralBoxesWriteTheirOwnFieldsAndOkAppliesTheCopyThenCloses)
{
    window->setSystemSetting(CVZSystemSetting());
    struct Case
    {
        const char* what;
        QCheckBox* (CVZConventionalPanel::*box)() const;
        uint8_t (CVZSystemSetting::*field)() const;
    };
    const Case cases[] = {
        {"start with the session", &CVZConventionalPanel::startWithSystemBox,
         &CVZSystemSetting::startWithWindows},
        {"workbench after sign-in", &CVZConventionalPanel::openWorkbenchBox,
         &CVZSystemSetting::loginedAutoRunClerk},
        {"conversation handling", &CVZConventionalPanel::classificationBox,
         &CVZSystemSetting::remindClassification},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QCheckBox* box = (general().*c.box)();
        const CVZSystemSetting before = window->systemSetting();
        click(box);
        const uint8_t expected = box->isChecked() ? 1 : 0;
        EXPECT_EQ((window->systemSetting().*c.field)(), expected);
        EXPECT_NE((before.*c.field)(), expected);
        // Its neighbours keep their values.
        for (const Case& other : cases) {
            if (other.field != c.field) {
                EXPECT_EQ((window->systemSetting().*other.field)(), (before.*other.field)()) << other.what;
            }
        }
    }
    EXPECT_TRUE(core->applied.empty()); // nothing before OK

    click(window->okButton());
    ASSERT_EQ(core->applied.size(), 1u);
    EXPECT_EQ(lastApplied().startWithWindows(), 1);
    EXPECT_EQ(lastApplied().loginedAutoRunClerk(), 0); // on by default, clicked off
    EXPECT_EQ(lastApplied().remindClassification(), 1);
    EXPECT_EQ(core->closes, 1);
    settle();
    EXPECT_TRUE(window.isNull());
}

TEST_F(SettingsWindow, EachRadioGroupChangesOnlyItsOwnField)
{
    CVZSystemSetting start;
    start.setCustomCatchScreenHotKey(0);
    start.setCtrlEnter(1);
    window->setSystemSetting(start);
    window->tabPageChange(CVZSystemSettingWindow::HotKeyPage);
    window->show();
    struct Case
    {
        int radio;
        int customFlag;
        int ctrlEnter;
    };
    const Case cases[] = {
        {CVZHotKeyPanel::CustomShotKeyRadio, 1, 1},  {CVZHotKeyPanel::EnterRadio, 1, 0},
        {CVZHotKeyPanel::DefaultShotKeyRadio, 0, 0}, {CVZHotKeyPanel::CtrlEnterRadio, 0, 1},
        {CVZHotKeyPanel::EnterRadio, 0, 0},          {CVZHotKeyPanel::CustomShotKeyRadio, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radio);
        click(hotKeys().radio(c.radio));
        EXPECT_EQ(window->systemSetting().customCatchScreenHotKey(), c.customFlag);
        EXPECT_EQ(window->systemSetting().ctrlEnter(), c.ctrlEnter);
    }
}

TEST_F(SettingsWindow, OkAndApplyTakeTheCapturedHotKeyOnlyWhenTheCustomKeyIsOn)
{
    struct Case
    {
        const char* what;
        bool custom;
        bool backspace;
        bool ok;
        int expectedFlag;
        const char* expectedText;
    };
    const Case cases[] = {
        {"default key, apply: the stored text stays", false, false, false, 0, "Ctrl+Alt+Q"},
        {"default key, ok: the stored text stays", false, false, true, 0, "Ctrl+Alt+Q"},
        {"custom key, apply: the captured text", true, false, false, 1, "Shift+F5"},
        {"custom key, ok: the captured text", true, false, true, 1, "Shift+F5"},
        {"custom key emptied with Backspace", true, true, true, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        core->applied.clear();
        core->closes = 0;
        core->closeWindows = false;
        window->setSystemSetting(storedSettings());
        window->tabPageChange(CVZSystemSettingWindow::HotKeyPage);
        window->show();
        QLineEdit* edit = hotKeys().captureEdit();
        QTest::keyClick(edit, Qt::Key_F5, Qt::ShiftModifier);
        ASSERT_EQ(edit->text(), QStringLiteral("Shift+F5"));
        if (c.backspace)
            QTest::keyClick(edit, Qt::Key_Backspace);
        click(hotKeys().radio(c.custom ? CVZHotKeyPanel::CustomShotKeyRadio
                                       : CVZHotKeyPanel::DefaultShotKeyRadio));
        click(c.ok ? window->okButton() : window->applyButton());
        ASSERT_EQ(core->applied.size(), 1u);
        EXPECT_EQ(lastApplied().customCatchScreenHotKey(), c.expectedFlag);
        EXPECT_EQ(lastApplied().catchScreenHotKeyString(), c.expectedText);
        EXPECT_EQ(core->closes, c.ok ? 1 : 0);
    }
}

TEST_F(SettingsWindow, ApplyHandsTheWholeCopyEachTimeAndCancelAfterwardsOnlyCloses)
{
    window->setSystemSetting(storedSettings());
    click(window->applyButton());
    click(general().startWithSystemBox());
    click(window->applyButton());
    ASSERT_EQ(core->applied.size(), 2u);
    EXPECT_EQ(core->applied[0].startWithWindows(), 1);
    EXPECT_EQ(core->applied[1].startWithWindows(), 0);
    // Apply hands over what it was given, field by field.
    const CVZSystemSetting stored = storedSettings();
    EXPECT_EQ(core->applied[0].catchScreenHotKeyString(), stored.catchScreenHotKeyString());
    EXPECT_EQ(core->applied[0].messageSoundPath(), stored.messageSoundPath());
    EXPECT_EQ(core->applied[0].transferSoundEnabled(), stored.transferSoundEnabled());
    EXPECT_EQ(core->applied[0].dialogueRemindWin(), stored.dialogueRemindWin());
    EXPECT_EQ(core->closes, 0);

    click(general().classificationBox());
    click(window->cancelButton());
    EXPECT_EQ(core->applied.size(), 2u); // the change after Apply is dropped
    EXPECT_EQ(core->closes, 1);
}

TEST_F(SettingsWindow, EscapeTheTitleBarsCloseAndTheDesktopsCloseAllAskTheCore)
{
    struct Case
    {
        const char* what;
        void (*close)(CVZSystemSettingWindow&);
    };
    const Case cases[] = {
        {"Escape", [](CVZSystemSettingWindow& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
        {"title bar close",
         [](CVZSystemSettingWindow& w) { QTest::mouseClick(w.titleBar()->closeButton(), Qt::LeftButton); }},
        {"desktop close", [](CVZSystemSettingWindow& w) { w.close(); }},
        {"cancel", [](CVZSystemSettingWindow& w) { QTest::mouseClick(w.cancelButton(), Qt::LeftButton); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        core->closes = 0;
        core->closeWindows = false;
        window->setSystemSetting(storedSettings());
        window->show();
        window->activateWindow();
        c.close(*window);
        EXPECT_EQ(core->closes, 1);
        // Only the core hides the window: it still knows it.
        EXPECT_TRUE(window->isVisible());
    }
    EXPECT_TRUE(core->applied.empty());

    // The core's close hides the window and lets it go.
    core->closeWindows = true;
    QTest::keyClick(window.data(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    settle();
    EXPECT_TRUE(window.isNull());
}

TEST_F(SettingsWindow, EscapeInTheHotKeyEditIsCapturedNotAClose)
{
    window->setSystemSetting(storedSettings());
    window->tabPageChange(CVZSystemSettingWindow::HotKeyPage);
    window->show();
    QTest::keyClick(hotKeys().captureEdit(), Qt::Key_Escape);
    EXPECT_EQ(hotKeys().hotKeyText(), QStringLiteral("Esc"));
    EXPECT_EQ(core->closes, 0);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(SettingsWindow, TabsTurnThePagesAndACapturedKeyNotAppliedIsReplacedFromTheCopy)
{
    window->setSystemSetting(storedSettings());
    window->show();
    click(general().startWithSystemBox()); // a change that stays in the copy
    clickTab(CVZSystemSettingWindow::HotKeyPage);
    EXPECT_EQ(window->currentPage(), CVZSystemSettingWindow::HotKeyPage);
    EXPECT_FALSE(window->tabPanel()->tabButton(0)->isChecked());
    EXPECT_TRUE(window->tabPanel()->tabButton(1)->isChecked());
    EXPECT_FALSE(window->tabPanel()->tabButton(2)->isChecked());

    QTest::keyClick(hotKeys().captureEdit(), Qt::Key_F12);
    EXPECT_EQ(hotKeys().hotKeyText(), QStringLiteral("F12"));
    clickTab(CVZSystemSettingWindow::RemindPage);
    EXPECT_EQ(window->currentPage(), CVZSystemSettingWindow::RemindPage);
    clickTab(CVZSystemSettingWindow::HotKeyPage);
    EXPECT_EQ(hotKeys().hotKeyText(), QStringLiteral("Ctrl+Alt+Q"));
    EXPECT_EQ(hotKeys().captureEdit()->text(), QStringLiteral("Ctrl+Alt+Q"));
    clickTab(CVZSystemSettingWindow::GeneralPage);
    EXPECT_FALSE(general().startWithSystemBox()->isChecked());

    // A page number outside the three changes nothing.
    window->tabPageChange(7);
    EXPECT_EQ(window->currentPage(), CVZSystemSettingWindow::GeneralPage);
}

// The reminder rows in table order, with the fields each is filled from.
struct SSettingsRemindRow
{
    const char* name;
    std::string (CVZSystemSetting::*path)() const;
    uint8_t (CVZSystemSetting::*remindWindow)() const;
    uint8_t (CVZSystemSetting::*soundOn)() const;
};
const SSettingsRemindRow kSettingsRemindRows[] = {
    {"访客进入网站", &CVZSystemSetting::signInSoundPath, &CVZSystemSetting::signInRemindWin,
     &CVZSystemSetting::signInSoundEnabled},
    {"访客请求与我对话", &CVZSystemSetting::dialogueSoundPath, &CVZSystemSetting::dialogueRemindWin,
     &CVZSystemSetting::dialogueSoundEnabled},
    {"访客向我发送消息", &CVZSystemSetting::messageSoundPath, &CVZSystemSetting::messageRemindWin,
     &CVZSystemSetting::messageSoundEnabled},
    {"访客向我发送文件", &CVZSystemSetting::receiveFileSoundPath, &CVZSystemSetting::receiveFileRemindWin,
     &CVZSystemSetting::receiveFileSoundEnabled},
    {"客服向我转接访客", &CVZSystemSetting::transferSoundPath, &CVZSystemSetting::transferRemindWin,
     &CVZSystemSetting::transferSoundEnabled},
};

class SettingsRemindPage : public SettingsWindow
{
protected:
    CVZSettingTableView& table() { return *window->remindPanel()->tableView(); }
    CVZSettingItemModel& rows() { return *window->remindPanel()->model(); }
    void clickCell(int row, int column, QRect (*area)(const QRect&))
    {
        const QRect cell = table().visualRect(rows().index(row, column));
        QTest::mouseClick(table().viewport(), Qt::LeftButton, Qt::NoModifier, area(cell).center());
    }
};

TEST_F(SettingsRemindPage, EachRowIsFilledFromItsOwnEventsFields)
{
    const CVZSystemSetting stored = storedSettings();
    window->setSystemSetting(stored);
    ASSERT_EQ(rows().rowCount(), 5);
    EXPECT_EQ(rows().headerData(0, Qt::Horizontal).toString(), QStringLiteral("提醒场景"));
    EXPECT_EQ(rows().headerData(3, Qt::Horizontal).toString(), QStringLiteral("声音"));
    for (int row = 0; row < 5; ++row) {
        const SSettingsRemindRow& expected = kSettingsRemindRows[row];
        SCOPED_TRACE(expected.name);
        const SVZSettingItem& item = rows().item(row);
        EXPECT_EQ(item.name, QString::fromUtf8(expected.name));
        EXPECT_EQ(item.soundPath.toStdString(), (stored.*expected.path)());
        EXPECT_EQ(item.has(SVZSettingItem::kRemindWindowOn), (stored.*expected.remindWindow)() != 0);
        EXPECT_EQ(item.has(SVZSettingItem::kSoundOn), (stored.*expected.soundOn)() != 0);
    }

    // All five rows in sight, no scroll bar.
    window->show();
    window->tabPageChange(CVZSystemSettingWindow::RemindPage);
    QApplication::processEvents();
    EXPECT_TRUE(table().viewport()->rect().contains(table().visualRect(rows().index(4, 3))));
    EXPECT_FALSE(table().verticalScrollBar()->isVisible());
}

TEST_F(SettingsRemindPage, ChangesInTheTableReachTheirEventsFieldsSurviveThePagesAndAreApplied)
{
    const CVZSystemSetting stored = storedSettings();
    window->setSystemSetting(stored);
    window->show();
    QTest::mousePress(window->tabPanel()->tabButton(CVZSystemSettingWindow::RemindPage), Qt::LeftButton);
    for (int row = 0; row < 5; ++row) {
        const SSettingsRemindRow& r = kSettingsRemindRows[row];
        SCOPED_TRACE(r.name);
        clickCell(row, CVZSettingItemModel::kBubbleColumn, &CVZSettingDelegate::bubbleCheckBoxRect);
        clickCell(row, CVZSettingItemModel::kSoundColumn, &CVZSettingDelegate::soundCheckBoxRect);
        table().emitSoundPath(row, QStringLiteral("/home/clerk/提示%1.wav").arg(row));
        const CVZSystemSetting& copy = window->systemSetting();
        EXPECT_NE((copy.*r.remindWindow)(), (stored.*r.remindWindow)());
        EXPECT_NE((copy.*r.soundOn)(), (stored.*r.soundOn)());
        EXPECT_EQ((copy.*r.path)(), QStringLiteral("/home/clerk/提示%1.wav").arg(row).toStdString());
        // The rows after it are untouched so far.
        for (int later = row + 1; later < 5; ++later) {
            const SSettingsRemindRow& l = kSettingsRemindRows[later];
            EXPECT_EQ((copy.*l.remindWindow)(), (stored.*l.remindWindow)()) << l.name;
            EXPECT_EQ((copy.*l.soundOn)(), (stored.*l.soundOn)()) << l.name;
            EXPECT_EQ((copy.*l.path)(), (stored.*l.path)()) << l.name;
        }
    }

    // Another page and back: the table is refilled from the copy, changes kept.
    QTest::mousePress(window->tabPanel()->tabButton(CVZSystemSettingWindow::GeneralPage), Qt::LeftButton);
    QTest::mousePress(window->tabPanel()->tabButton(CVZSystemSettingWindow::RemindPage), Qt::LeftButton);
    for (int row = 0; row < 5; ++row) {
        const SSettingsRemindRow& r = kSettingsRemindRows[row];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(rows().item(row).has(SVZSettingItem::kRemindWindowOn), (stored.*r.remindWindow)() == 0);
        EXPECT_EQ(rows().item(row).soundPath, QStringLiteral("/home/clerk/提示%1.wav").arg(row));
    }

    QTest::mouseClick(window->okButton(), Qt::LeftButton);
    ASSERT_EQ(core->applied.size(), 1u);
    for (int row = 0; row < 5; ++row) {
        const SSettingsRemindRow& r = kSettingsRemindRows[row];
        SCOPED_TRACE(r.name);
        EXPECT_EQ((lastApplied().*r.remindWindow)(), (stored.*r.remindWindow)() != 0 ? 0 : 1);
        EXPECT_EQ((lastApplied().*r.soundOn)(), (stored.*r.soundOn)() != 0 ? 0 : 1);
        EXPECT_EQ((lastApplied().*r.path)(), QStringLiteral("/home/clerk/提示%1.wav").arg(row).toStdString());
    }
}

TEST_F(SettingsWindow, TheTitleBarDragMovesTheWindowExceptFromTheOrigin)
{
    window->move(0, 0);
    window->moveWindow(30, 40);
    EXPECT_EQ(window->pos(), QPoint(0, 0));
    window->move(100, 120);
    window->moveWindow(30, -40);
    EXPECT_EQ(window->pos(), QPoint(130, 80));
}

} // namespace
