// Shots of the reminder table as the settings window's 提醒 page lays it out:
// the five events with their choices mixed and a sound path too long for its
// cell, and the listen and open icons held down.
#include "ScreenshotRegistry.h"

#include "UntranslatedTexts.h"
#include "VZRemindPanel.h"
#include "VZSettingDelegate.h"
#include "VZSettingItemModel.h"
#include "VZSettingTableView.h"

#include <QApplication>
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
    // in the client's font and language for the desktop's locale.
    CVZRemindPanel page;
    CVZSettingTableView* view = page.tableView();
    CVZSettingItemModel* model = page.model();

    const SReminderShotRow rows[CVZSettingItemModel::kReminderRowCount] = {
        {"/opt/kwzkf/Sound/online.wav", false, true},
        {"/opt/kwzkf/Sound/dialogue.wav", true, true},
        {"/home/clerk/音乐/提醒声音/新消息提醒（客服部统一使用的版本）.wav", true, false},
        {"/opt/kwzkf/Sound/receivedfile.wav", true, true},
        {"", false, false},
    };
    // The names as the settings window hands them over.
    QStringList names;
    for (int row = 0; row < CVZSettingItemModel::kReminderRowCount; ++row) {
        names << CVZSettingItemModel::tr(CVZSettingItemModel::kRowNames[row]);
        model->setReminderRow(row, names.last(), QString::fromUtf8(rows[row].path), rows[row].remindWindow,
                              rows[row].soundOn);
    }
    if (pressed) {
        model->item(CVZSettingItemModel::kDialogueRow).set(SVZSettingItem::kPlayPressed, true);
        model->item(CVZSettingItemModel::kReceiveFileRow).set(SVZSettingItem::kOpenPressed, true);
    }
    page.show();
    QApplication::processEvents();
    auto picture = std::make_unique<QLabel>();
    picture->setPixmap(view->grab());
    keepShownTexts(picture.get(), view, names);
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
