#include "VZSettingTableView.h"

#include "VZModalRunner.h"
#include "VZSettingItemModel.h"
#include "VZSkinnedMessageBox.h"
#include "VZSoundPlayer.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>

namespace vzsettingtable {

const char* const kChooseCaption = "请选择音频文件";
const char* const kChooseFilter = "%1(*.wav)";
const char* const kChooseFilterName = "音频文件";
const char* const kTooLargeTitle = "提示信息";
const char* const kTooLargeText = "该文件大小超过4MB限制，不能设置为声音。";
const char* const kNoSoundTitle = "提示";
const char* const kNoSoundText = "本机没有可以播放声音的程序（paplay、pw-play 或 aplay），无法试听。"
                                 "请安装 pulseaudio-utils、pipewire-bin 或 alsa-utils 后重新打开本程序。";
const char* const kPlayableSuffix = "wav";
const char* const kHeaderStyle = "QHeaderView::section{padding-left:0px;padding-right:0px;}";

} // namespace vzsettingtable

CVZSettingTableView::CVZSettingTableView(QWidget* parent) : QTableView(parent)
{
    setMouseTracking(true);
    horizontalHeader()->setFixedHeight(kHeaderHeight);
    // "冒泡窗口" and "试听" fill their narrow columns: no side padding, which
    // a style sheet on the table would otherwise give them.
    horizontalHeader()->setStyleSheet(QString::fromLatin1(vzsettingtable::kHeaderStyle));
    connect(this, &CVZSettingTableView::signalOpenFilder, this, &CVZSettingTableView::onOpenFilder);
    connect(this, &CVZSettingTableView::signalPlaySound, this, &CVZSettingTableView::onPlaySound);
}

CVZSettingItemModel* CVZSettingTableView::settingModel() const
{
    return qobject_cast<CVZSettingItemModel*>(model());
}

void CVZSettingTableView::emitBubbleWin(int row, bool on)
{
    switch (row) {
    case CVZSettingItemModel::kSignInRow:
        emit signalSignInBubbleWin(on);
        break;
    case CVZSettingItemModel::kDialogueRow:
        emit signalDialogueBubbleWin(on);
        break;
    case CVZSettingItemModel::kMessageRow:
        emit signalMessageBubbleWin(on);
        break;
    case CVZSettingItemModel::kReceiveFileRow:
        emit signalReceiveFileBubbleWin(on);
        break;
    case CVZSettingItemModel::kTransferRow:
        emit signalTransferBubbleWin(on);
        break;
    default:
        break;
    }
}

void CVZSettingTableView::emitSoundEnabled(int row, bool on)
{
    switch (row) {
    case CVZSettingItemModel::kSignInRow:
        emit signalSignInSoundEnabled(on);
        break;
    case CVZSettingItemModel::kDialogueRow:
        emit signalDialogueSoundEnabled(on);
        break;
    case CVZSettingItemModel::kMessageRow:
        emit signalMessageSoundEnabled(on);
        break;
    case CVZSettingItemModel::kReceiveFileRow:
        emit signalReceiveFileSoundEnabled(on);
        break;
    case CVZSettingItemModel::kTransferRow:
        emit signalTransferSoundEnabled(on);
        break;
    default:
        break;
    }
}

void CVZSettingTableView::emitSoundPath(int row, const QString& path)
{
    switch (row) {
    case CVZSettingItemModel::kSignInRow:
        emit signalSignInSoundPath(path);
        break;
    case CVZSettingItemModel::kDialogueRow:
        emit signalDialogueSoundPath(path);
        break;
    case CVZSettingItemModel::kMessageRow:
        emit signalMessageSoundPath(path);
        break;
    case CVZSettingItemModel::kReceiveFileRow:
        emit signalRecevieFileSoundPath(path);
        break;
    case CVZSettingItemModel::kTransferRow:
        emit signalTransferSoundPath(path);
        break;
    default:
        break;
    }
}

void CVZSettingTableView::onOpenFilder(QModelIndex index)
{
    CVZSettingItemModel* rows = settingModel();
    if (rows == nullptr || !index.isValid())
        return;
    const int row = index.row();
    // Starts in the clerk's home folder, not at the file system's root.
    QFileDialog dialog(
        this, tr(vzsettingtable::kChooseCaption), QDir::homePath(),
        QString::fromLatin1(vzsettingtable::kChooseFilter).arg(tr(vzsettingtable::kChooseFilterName)));
    dialog.setObjectName("chooseSoundDialog");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const QString chosen =
        runModal(dialog) == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    if (!chosen.isEmpty()) {
        const QString path = QDir::toNativeSeparators(chosen);
        if (QFileInfo(path).size() < kMaxSoundFileBytes) {
            rows->item(row).soundPath = path;
            emitSoundPath(row, path);
        } else {
            CVZMessageBox box(tr(vzsettingtable::kTooLargeTitle), tr(vzsettingtable::kTooLargeText),
                              CVZMessageBox::kOk, nullptr);
            box.exec();
        }
    }
    rows->item(row).set(SVZSettingItem::kOpenPressed, false);
    rows->rowChanged(row);
}

void CVZSettingTableView::onPlaySound(QModelIndex index)
{
    CVZSettingItemModel* rows = settingModel();
    if (rows == nullptr || !index.isValid())
        return;
    const QFileInfo file(rows->item(index.row()).soundPath);
    if (!file.exists() || file.suffix() != QLatin1String(vzsettingtable::kPlayableSuffix))
        return;
    if (!vzSoundPlayer().canPlay()) {
        if (m_toldNoSoundCommand)
            return;
        m_toldNoSoundCommand = true;
        CVZMessageBox box(tr(vzsettingtable::kNoSoundTitle), tr(vzsettingtable::kNoSoundText),
                          CVZMessageBox::kOk, nullptr);
        box.exec();
        return;
    }
    vzSoundPlayer().play(file.filePath());
}
