#include "VZRemindPanel.h"

#include "VZSettingDelegate.h"
#include "VZSettingItemModel.h"
#include "VZSettingTableView.h"
#include "VZSystemSettingStyle.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace vzremindpage {

const char* const kCaption = "提醒设置";
const QMargins kPageMargins(18, 13, 18, 13);
constexpr int kPageSpacing = 10;
// The header takes what five rows leave of the table's fixed height, and
// its labels keep to their narrow columns: with the desktop's CJK fonts the
// usual six-pixel padding would clip them and push the last row out of
// sight behind a scroll bar.
constexpr int kTableBorder = 1;
constexpr int kHeaderPadding = 2; // the style sheet's
constexpr int kNameIndent = 3;    // the delegate's, on both sides
constexpr int kHeaderHeight = CVZSettingTableView::kTableHeight - 2 * kTableBorder -
                              CVZSettingItemModel::kReminderRowCount * CVZSettingTableView::kRowHeight;
const char* const kTableStyle =
    "QTableView{border:1px solid #ccd6df;}QHeaderView::section{background-color:rgb(248, "
    "248, 248); padding: 0px 2px;border: 1px solid #d8e3ee;}";

} // namespace vzremindpage

CVZRemindPanel::CVZRemindPanel(QWidget* parent) : QFrame(parent)
{
    using namespace vzremindpage;
    setObjectName(QStringLiteral("settingsRemindPage"));
    m_caption = new QLabel(vzsettingstyle::sectionCaption(tr(kCaption)), this);
    m_caption->setTextFormat(Qt::RichText);

    m_tableView = new CVZSettingTableView(this);
    m_tableView->setObjectName(QStringLiteral("settingsRemindTable"));
    m_tableView->setFixedSize(CVZSettingTableView::kTableWidth, CVZSettingTableView::kTableHeight);
    QHeaderView* columns = m_tableView->horizontalHeader();
    columns->setSectionsMovable(false);
    columns->setSectionsClickable(false);
    columns->setStretchLastSection(true);
    columns->setFixedHeight(kHeaderHeight);
    QHeaderView* rows = m_tableView->verticalHeader();
    rows->hide();
    rows->setDefaultSectionSize(CVZSettingTableView::kRowHeight);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    m_tableView->setShowGrid(false);
    m_tableView->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_delegate = new CVZSettingDelegate(m_tableView, this);
    m_tableView->setItemDelegate(m_delegate);
    m_model = new CVZSettingItemModel(this);
    QList<QString> labels;
    for (const char* text : CVZSettingItemModel::kHeaderTexts)
        labels.append(CVZSettingItemModel::tr(text));
    m_model->setHeaderLabels(labels);
    m_tableView->setModel(m_model);
    m_tableView->setStyleSheet(QString::fromLatin1(kTableStyle));
    // A translation or a larger desktop font may need more than the usual
    // widths: the names and the header labels show whole, and the sound
    // column, which stretches, gives way.
    const QFontMetrics cells(m_tableView->font());
    const QFontMetrics heads(columns->font());
    auto headWidth = [&](int column) {
        return heads.horizontalAdvance(labels.value(column)) + 2 * kHeaderPadding + 2 * kTableBorder;
    };
    int nameWidth =
        std::max(CVZSettingTableView::kNameColumnWidth, headWidth(CVZSettingItemModel::kNameColumn));
    for (const char* name : CVZSettingItemModel::kRowNames)
        nameWidth =
            std::max(nameWidth, cells.horizontalAdvance(CVZSettingItemModel::tr(name)) + 2 * kNameIndent);
    m_tableView->setColumnWidth(CVZSettingItemModel::kNameColumn, nameWidth);
    m_tableView->setColumnWidth(
        CVZSettingItemModel::kBubbleColumn,
        std::max(CVZSettingTableView::kBubbleColumnWidth, headWidth(CVZSettingItemModel::kBubbleColumn)));
    m_tableView->setColumnWidth(
        CVZSettingItemModel::kPlayColumn,
        std::max(CVZSettingTableView::kPlayColumnWidth, headWidth(CVZSettingItemModel::kPlayColumn)));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPageMargins);
    column->setSpacing(kPageSpacing);
    column->addWidget(m_caption);
    column->addWidget(m_tableView);
    column->addStretch();

    using V = CVZSettingTableView;
    using P = CVZRemindPanel;
    connect(m_tableView, &V::signalMessageBubbleWin, this, &P::signalMessageBubbleWin);
    connect(m_tableView, &V::signalMessageSoundPath, this, &P::signalMessageSoundPath);
    connect(m_tableView, &V::signalMessageSoundEnabled, this, &P::signalMessageSoundEnabled);
    connect(m_tableView, &V::signalDialogueBubbleWin, this, &P::signalDialogueBubbleWin);
    connect(m_tableView, &V::signalDialogueSoundPath, this, &P::signalDialogueSoundPath);
    connect(m_tableView, &V::signalDialogueSoundEnabled, this, &P::signalDialogueSoundEnabled);
    connect(m_tableView, &V::signalReceiveFileBubbleWin, this, &P::signalReceiveFileBubbleWin);
    connect(m_tableView, &V::signalRecevieFileSoundPath, this, &P::signalRecevieFileSoundPath);
    connect(m_tableView, &V::signalReceiveFileSoundEnabled, this, &P::signalReceiveFileSoundEnabled);
    connect(m_tableView, &V::signalSignInBubbleWin, this, &P::signalSignInBubbleWin);
    connect(m_tableView, &V::signalSignInSoundPath, this, &P::signalSignInSoundPath);
    connect(m_tableView, &V::signalSignInSoundEnabled, this, &P::signalSignInSoundEnabled);
    connect(m_tableView, &V::signalTransferSoundPath, this, &P::signalTransferSoundPath);
    connect(m_tableView, &V::signalTransferBubbleWin, this, &P::signalTransferBubbleWin);
    connect(m_tableView, &V::signalTransferSoundEnabled, this, &P::signalTransferSoundEnabled);
}

void CVZRemindPanel::setReminderRow(int row, const QString& name, const QString& soundPath, bool remindWindow,
                                    bool soundOn)
{
    if (m_model != nullptr)
        m_model->setReminderRow(row, name, soundPath, remindWindow, soundOn);
}
