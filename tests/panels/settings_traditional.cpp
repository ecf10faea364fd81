// The settings window on a Traditional Chinese desktop, with the catalogue
// the programs carry: the reminder table's header and rows, whose texts one
// class keeps and two others show, read in Traditional Chinese; so do the
// Apply button and the first tab, in Taiwan's words.

#include "settings_fixture.h"

#include "VZButton.h"
#include "VZRemindPanel.h"
#include "VZSettingItemModel.h"
#include "VZSettingTableView.h"
#include "VZSystemSettingTabPanel.h"
#include "VZTabButton.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTranslator>

namespace {

class TraditionalSettingsWindow : public vztest::SettingsWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_translator.load(QStringLiteral(":/Translations/language_tw.qm")));
        QCoreApplication::installTranslator(&m_translator);
        vztest::SettingsWindowTest::SetUp();
    }
    void TearDown() override
    {
        vztest::SettingsWindowTest::TearDown();
        QCoreApplication::removeTranslator(&m_translator);
    }

    QTranslator m_translator;
};

TEST_F(TraditionalSettingsWindow, TheReminderTableReadsInTraditionalChinese)
{
    window->setSystemSetting(vztest::storedSettings());
    window->tabPageChange(CVZSystemSettingWindow::RemindPage);
    const CVZSettingItemModel& rows = *window->remindPanel()->model();
    const QString header[] = {QStringLiteral("提醒場景"), QStringLiteral("彈出視窗"), QStringLiteral("試聽"),
                              QStringLiteral("聲音")};
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ(rows.headerData(column, Qt::Horizontal).toString(), header[column]);
    const QString names[] = {QStringLiteral("訪客進入網站"), QStringLiteral("訪客請求與我對話"),
                             QStringLiteral("訪客向我傳送訊息"), QStringLiteral("訪客向我傳送檔案"),
                             QStringLiteral("客服向我轉接訪客")};
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(const_cast<CVZSettingItemModel&>(rows).item(row).name, names[row]);

    // Longer than the Simplified texts in the desktop's font: each shows
    // whole in its column.
    window->show();
    QApplication::processEvents();
    const CVZSettingTableView& table = *window->remindPanel()->tableView();
    const QFontMetrics cells(table.font());
    const QFontMetrics heads(table.horizontalHeader()->font());
    for (const QString& name : names)
        EXPECT_LE(cells.horizontalAdvance(name) + 6, table.columnWidth(CVZSettingItemModel::kNameColumn))
            << name.toStdString();
    for (int column = 0; column < 3; ++column)
        EXPECT_LE(heads.horizontalAdvance(header[column]) + 4, table.columnWidth(column)) << column;
    EXPECT_GT(table.columnWidth(CVZSettingItemModel::kSoundColumn), 100) << "room for the sound file";
}

TEST_F(TraditionalSettingsWindow, TheButtonsAndTabsUseTaiwansWords)
{
    window->setSystemSetting(vztest::storedSettings());
    QStringList buttons;
    for (const char* name : {"settingsOk", "settingsCancel", "settingsApply"}) {
        const auto* button = window->findChild<CVZButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        buttons << button->buttonText();
    }
    EXPECT_EQ(buttons, QStringList({QStringLiteral("確定"), QStringLiteral("取消"), QStringLiteral("套用")}));
    QStringList tabs;
    for (int page : {CVZSystemSettingWindow::GeneralPage, CVZSystemSettingWindow::HotKeyPage,
                     CVZSystemSettingWindow::RemindPage})
        tabs << window->tabPanel()->tabButton(page)->text();
    EXPECT_EQ(tabs, QStringList({QStringLiteral("一般"), QStringLiteral("熱鍵"), QStringLiteral("提醒")}));
}

} // namespace
