// Shots of the reminder table as the settings window's 提醒 page lays it out:
// the five events with their choices mixed and a sound path too long for its
// cell, and the listen and open icons held down.
#include "ScreenshotRegistry.h"

#include "VZApplication.h"
#include "VZSettingDelegate.h"
#include "VZSettingItemModel.h"
#include "VZSettingTableView.h"

#include <QFont>
#include <QHeaderView>
#include <QList>

namespace {

const char* const kReminderShotStyle = "QTableView{border:1px solid #ccd6df;}QHeaderView::section{background-"
                                       "color:rgb(248, 248, 248); padding: 6px;border: 1px solid #d8e3ee;}";

struct SReminderShotRow
{
    const char* path;
    bool remindWindow;
    bool soundOn;
};

std::unique_ptr<QWidget> reminderShot(bool pressed)
{
    auto view = std::make_unique<CVZSettingTableView>();
    auto* model = new CVZSettingItemModel(view.get());
    QList<QString> labels;
    for (const char* text : CVZSettingItemModel::kHeaderTexts)
        labels << QString::fromUtf8(text);
    model->setHeaderLabels(labels);
    view->setItemDelegate(new CVZSettingDelegate(view.get(), view.get()));
    view->setModel(model);
    view->setFixedSize(CVZSettingTableView::kTableWidth, CVZSettingTableView::kTableHeight);
    view->horizontalHeader()->setSectionsMovable(false);
    view->horizontalHeader()->setSectionsClickable(false);
    view->horizontalHeader()->setStretchLastSection(true);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(CVZSettingTableView::kRowHeight);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->setShowGrid(false);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setStyleSheet(QString::fromLatin1(kReminderShotStyle));
    // The client's font for a Simplified Chinese desktop; the header has a
    // style sheet, so it takes the font itself.
    QFont font = view->font();
    font.setFamily(QString::fromUtf8(CVZApplication::kDefaultFontFamily));
    font.setPixelSize(CVZApplication::kDefaultFontPixels);
    view->setFont(font);
    view->horizontalHeader()->setFont(font);
    view->horizontalHeader()->viewport()->setFont(font);
    view->setColumnWidth(0, CVZSettingTableView::kNameColumnWidth);
    view->setColumnWidth(1, CVZSettingTableView::kBubbleColumnWidth);
    view->setColumnWidth(2, CVZSettingTableView::kPlayColumnWidth);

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
    return view;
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
