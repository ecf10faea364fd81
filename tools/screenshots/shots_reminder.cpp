// Shots of the reminder table as the settings window's 提醒 page lays it out:
// the five events with their choices mixed and a sound path too long for its
// cell, and the listen and open icons held down.
#include "ScreenshotRegistry.h"

#include "VZApplication.h"
#include "VZRemindPanel.h"
#include "VZSettingDelegate.h"
#include "VZSettingItemModel.h"
#include "VZSettingTableView.h"

#include <QApplication>
#include <QFont>
#include <QHeaderView>
#include <QLabel>

namespace {

struct SReminderShotRow
{
    const char* path;
    bool remindWindow;
    bool soundOn;
};

std::unique_ptr<QWidget> reminderShot(bool pressed)
{
    // The table as the 提醒 page builds it (its header's height included),
    // in the client's font for a Simplified Chinese desktop; the table and
    // its header have style sheets, so they take the font themselves.
    CVZRemindPanel page;
    QFont font = page.font();
    font.setFamily(QString::fromUtf8(CVZApplication::kDefaultFontFamily));
    font.setPixelSize(CVZApplication::kDefaultFontPixels);
    page.setFont(font);
    CVZSettingTableView* view = page.tableView();
    view->setFont(font);
    view->horizontalHeader()->setFont(font);
    view->horizontalHeader()->viewport()->setFont(font);
    CVZSettingItemModel* model = page.model();

    const SReminderShotRow rows[CVZSettingItemModel::kReminderRowCount] = {
        {"/opt/kwzkf/Sound/online.wav", false, true},
        {"/opt/kwzkf/Sound/dialogue.wav", true, true},
        {"/home/clerk/音乐/提醒声音/新消息提醒（客服部统一使用的版本）.wav", true, false},
        {"/opt/kwzkf/Sound/receivedfile.wav", true, true},
        {"", false, false},
    };
    for (int row = 0; row < CVZSettingItemModel::kReminderRowCount; ++row)
        model->setReminderRow(row, QString::fromUtf8(CVZSettingItemModel::kRowNames[row]),
                              QString::fromUtf8(rows[row].path), rows[row].remindWindow, rows[row].soundOn);
    if (pressed) {
        model->item(CVZSettingItemModel::kDialogueRow).set(SVZSettingItem::kPlayPressed, true);
        model->item(CVZSettingItemModel::kReceiveFileRow).set(SVZSettingItem::kOpenPressed, true);
    }
    page.show();
    QApplication::processEvents();
    auto picture = std::make_unique<QLabel>();
    picture->setPixmap(view->grab());
    page.hide();
    return picture;
}

} // namespace

KWZKF_SCREENSHOT(reminder_table)
{
    return reminderShot(false);
}

KWZKF_SCREENSHOT(reminder_table_pressed)
{
    return reminderShot(true);
}
