// The chat panel's files: the clerk sends a local file or a frequent one,
// downloads a frequent file, and accepts, saves elsewhere or refuses a
// visitor's offer; each transfer of the current chat has one line in the log
// (the offer or the progress) until the core reports it done.
#include "VZChattingContent.h"

#include "VZAppFolders.h"
#include "VZChatingLogWidget.h"
#include "VZClerkFiles.h"
#include "VZFileReceiver.h"
#include "VZFileTransmiter.h"
#include "VZMessageWindow.h"
#include "VZModalRunner.h"
#include "VZReceivedFileName.h"
#include "VZScriptText.h"
#include "VZSkinnedMessageBox.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace {

const char* const kFilesChooseTitle = "请选择要发送文件";
const char* const kFilesChooseFilter = "%1(*.*)";
const char* const kFilesChooseFilterName = "文件";
const char* const kFilesNoticeTitle = "提示信息";
const char* const kFilesEmpty = "该文件大小为0字节,不能传输。";
const char* const kFilesTooLarge = "该文件大小超过2GB(包括2GB),不能传输。";
const char* const kFilesSaveTitle = "文件另存为";
const char* const kFilesSaveFilter = "%1(*.*);;%2(*.doc;*.docx;*.ppt;*.pptx;*.xls;*.xlsx;*.odf);;"
                                     "%3(*.png;*.jpg;*.jpeg;*.gif;*.bmp;*.tiff;*.psd);;"
                                     "%4(*.zip;*.rar;*.7z;*.gz;*.bz2;*.tgz)";
const char* const kFilesSaveAll = "全部文件";
const char* const kFilesSaveDocuments = "文档文件";
const char* const kFilesSavePictures = "图像文件";
const char* const kFilesSaveArchives = "压缩文件";
const char* const kFilesWriteErrorTitle = "文件写入错误";
const char* const kFilesWriteError = "该文件无法写入,请选择另外一个文件名!";
const char* const kFilesProgress = "%2<font color=\"#0488C5\">%1</font>%3...";
const char* const kFilesSending = "正在发送";
const char* const kFilesInFile = "文件中";
const char* const kFilesRefused = "您已拒绝";
const char* const kFilesRequest = "文件传输请求";
const char* const kFilesReceived = "您已成功接收";
const char* const kFilesSent = "您已成功发送";
const char* const kFilesFile = "文件";
const char* const kFilesTimeFormat = "hh:mm:ss";

// Patterns of one filter are separated by blanks for QFileDialog, not by ";".
QString filesDialogFilter(QString filter)
{
    return filter.replace(QStringLiteral(";*"), QStringLiteral(" *"));
}

} // namespace

QString CVZChattingContent::fileLineTime() const
{
    return QDateTime::fromMSecsSinceEpoch(vzplat::timerClock().utcNow())
        .toLocalTime()
        .toString(QString::fromLatin1(kFilesTimeFormat));
}

// ---- sending ----

void CVZChattingContent::onSendLocalFileEvent()
{
    IVZOnlineClerkMainDialogHandler* core = handler();
    if (core == nullptr)
        return;
    QFileDialog dialog(this, tr(kFilesChooseTitle), QDir::homePath(),
                       QString::fromLatin1(kFilesChooseFilter).arg(tr(kFilesChooseFilterName)));
    dialog.setObjectName("sendLocalFileDialog");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (runModal(dialog) != QDialog::Accepted)
        return;
    const QString path = dialog.selectedFiles().value(0);
    if (path.isEmpty())
        return;
    const qint64 size = QFileInfo(path).size();
    if (size == 0 || size > kMaxSendFileBytes) {
        CVZMessageBox box(tr(kFilesNoticeTitle), size == 0 ? tr(kFilesEmpty) : tr(kFilesTooLarge),
                          CVZMessageBox::kOk, this);
        box.exec();
        return;
    }
    core->sendFile(m_currentContact, QFile::encodeName(QDir::toNativeSeparators(path)).toStdString());
}

void CVZChattingContent::onFrequentFileClick(TVZFrequentFileRefer file)
{
    if (IVZOnlineClerkMainDialogHandler* core = handler())
        core->sendFileNotice(m_currentContact->key(), std::move(file));
}

void CVZChattingContent::onFrequentFileDownClick(TVZFrequentFileRefer file)
{
    IVZOnlineClerkMainDialogHandler* core = handler();
    if (core == nullptr)
        return;
    const QString path = askSavePath(QString::fromStdString(file->fileName()));
    if (path.isEmpty() || core->acceptFile(m_currentContact->key(), std::move(file), path.toStdString()) == 0)
        return;
    // The download gets no line: a download that cannot start is told here.
    CVZMessageBox box(tr(kFilesWriteErrorTitle), tr(kFilesWriteError), CVZMessageBox::kOk, this);
    box.exec();
}

int CVZChattingContent::onFileSent(const QString& fileName)
{
    showTipInfo(
        TipSucceed, currentServerTime(),
        QStringLiteral("%1 %2\"%3\"%4.").arg(fileLineTime(), tr(kFilesSent), fileName, tr(kFilesFile)),
        QStringList());
    return 0;
}

// ---- a visitor's offer ----

QString CVZChattingContent::askSavePath(const QString& name)
{
    QFileDialog dialog(this, tr(kFilesSaveTitle));
    dialog.setObjectName("saveFileAsDialog");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // A receiver never replaces a file: a taken name gets " (n)" instead.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(filesDialogFilter(QString::fromLatin1(kFilesSaveFilter)
                                               .arg(tr(kFilesSaveAll), tr(kFilesSaveDocuments),
                                                    tr(kFilesSavePictures), tr(kFilesSaveArchives))));
    dialog.setDirectory(QDir::homePath());
    dialog.selectFile(vzreceivedfile::safeFileName(name));
    if (runModal(dialog) != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

bool CVZChattingContent::transferOfElement(int element, int& id, TVZFileTransmiterRefer& transfer) const
{
    for (auto it = m_transferElements.constBegin(); it != m_transferElements.constEnd(); ++it) {
        if (it.value() != element)
            continue;
        const auto found = m_transfers.constFind(it.key());
        if (found == m_transfers.constEnd())
            return false;
        id = it.key();
        transfer = *found;
        return true;
    }
    return false;
}

void CVZChattingContent::receiveInto(int id, TVZFileTransmiterRefer& transfer, const QString& folder,
                                     const QString& name)
{
    IVZOnlineClerkMainDialogHandler* core = handler();
    int answer = OfferCannotWrite;
    // Without a folder the name alone would land wherever the process runs.
    if (core != nullptr && !folder.isEmpty()) {
        const QString path =
            QDir::toNativeSeparators(QDir(folder).filePath(vzreceivedfile::safeFileName(name)));
        // The core decides: one download per offer, however often the clerk presses.
        answer = core->acceptOffer(transfer, path.toStdString());
    }
    switch (answer) {
    case OfferArriving:
    case OfferWaiting:
        // A download that could not go to a worker has failed already, been
        // told and left its offer open again: its line stays as it is.
        if (transfer->state() == CVZFileTransmiter::kReceiving)
            showOfferComing(id, answer == OfferWaiting);
        break;
    case OfferAlreadyComing:
        break; // its line says so already
    default: {
        CVZMessageBox box(tr(kFilesWriteErrorTitle), tr(kFilesWriteError), CVZMessageBox::kOk, this);
        box.exec();
        break;
    }
    }
}

void CVZChattingContent::showOfferComing(int id, bool waiting)
{
    m_transfersComing.insert(id, waiting);
    showTransferLine(id);
}

void CVZChattingContent::showTransferLine(int id)
{
    const auto element = m_transferElements.constFind(id);
    const auto transfer = m_transfers.constFind(id);
    // Another chat's line changes in its page when that chat is shown again.
    if (m_chatLog == nullptr || element == m_transferElements.constEnd() ||
        transfer == m_transfers.constEnd() || m_transferVisitors.value(id) != m_currentContact->key())
        return;
    const QString name = vzreceivedfile::safeFileName(QString::fromStdString((*transfer)->fileName()));
    const auto coming = m_transfersComing.constFind(id);
    if (coming != m_transfersComing.constEnd())
        m_chatLog->showFileComing(*element, name, *coming);
    else if ((*transfer)->state() == CVZFileTransmiter::kOfferReceived)
        m_chatLog->showFileRequestAgain(*element, name);
}

void CVZChattingContent::onAcceptFileTransmit(int element)
{
    int id = 0;
    TVZFileTransmiterRefer transfer;
    if (!transferOfElement(element, id, transfer))
        return;
    receiveInto(id, transfer, QString::fromStdString(receivedFilesFolder()),
                QString::fromStdString(transfer->fileName()));
}

void CVZChattingContent::onFileSaveAsTransmit(int element)
{
    int id = 0;
    TVZFileTransmiterRefer transfer;
    // A file on its way has its target already: no second one is asked for.
    if (!transferOfElement(element, id, transfer) || m_transfersComing.contains(id))
        return;
    const QString chosen = askSavePath(QString::fromStdString(transfer->fileName()));
    if (chosen.isEmpty())
        return;
    const QFileInfo target(chosen);
    receiveInto(id, transfer, target.absolutePath(), target.fileName());
}

void CVZChattingContent::onRejectTransmit(int element)
{
    int id = 0;
    TVZFileTransmiterRefer transfer;
    if (m_chatLog == nullptr || !transferOfElement(element, id, transfer))
        return;
    m_chatLog->removeElement(element);
    showTipInfo(TipNotice, currentServerTime(),
                QStringLiteral("%1 %2\"%4\"%3.")
                    .arg(fileLineTime(), tr(kFilesRefused), tr(kFilesRequest),
                         vzreceivedfile::safeFileName(QString::fromStdString(transfer->fileName()))),
                QStringList());
    // A download already under way is stopped and leaves no file: a file
    // the clerk refused is not kept. The visitor is told nothing.
    if (auto* receiver = dynamic_cast<CVZClerkFileReceiver*>(transfer.get()))
        receiver->refuse();
    forgetTransfer(id);
}

void CVZChattingContent::forgetTransfer(int id)
{
    m_transfers.remove(id);
    m_transferElements.remove(id);
    m_transferVisitors.remove(id);
    m_transfersEndedAway.remove(id);
    m_transfersComing.remove(id);
}

void CVZChattingContent::forgetTransfersOf(const SVZContactKey& visitor)
{
    const QList<int> ids = m_transferVisitors.keys(visitor);
    for (const int id : ids)
        forgetTransfer(id);
}

// ---- what the core reports ----

int CVZChattingContent::onFileSendStart(const TVZContactRefer& contact, TVZFileTransmiterRefer transfer,
                                        const QString&)
{
    if (m_chatLog == nullptr || contact->key() != m_currentContact->key())
        return -1;
    const int id = transfer->id();
    m_transfers.insert(id, transfer);
    m_transferElements.insert(id, ++m_messageCounter);
    m_transferVisitors.insert(id, contact->key());
    if (transfer->state() == CVZFileTransmiter::kOfferReceived) {
        m_chatLog->showFileRequest(
            m_messageCounter, vzreceivedfile::safeFileName(QString::fromStdString(transfer->fileName())));
    } else {
        // The clerk's own file: its name is in the file system's encoding.
        const QString local = QFile::decodeName(QByteArray::fromStdString(transfer->fileName()));
        m_chatLog->createProgress(
            m_messageCounter,
            QString::fromLatin1(kFilesProgress).arg(htmlEscaped(local), tr(kFilesSending), tr(kFilesInFile)));
    }
    return 0;
}

int CVZChattingContent::setFileTransmitState(TVZFileTransmiterRefer transfer, int32_t state)
{
    const int id = transfer->id();
    const auto found = m_transfers.find(id);
    if (found == m_transfers.end())
        return 0;
    (*found)->setState(state);
    // An accepted offer's line follows its download: waiting, arriving, or
    // failed and open again.
    const auto coming = m_transfersComing.find(id);
    if (coming == m_transfersComing.end())
        return 0;
    if (state == CVZFileTransmiter::kReceiving && *coming) {
        *coming = false;
        showTransferLine(id);
    } else if (state == CVZFileTransmiter::kOfferReceived) {
        m_transfersComing.erase(coming);
        showTransferLine(id);
    }
    return 0;
}

bool CVZChattingContent::onFileTransmitFinished(TVZFileTransmiterRefer report, int32_t id)
{
    if (m_chatLog == nullptr || !m_transferElements.contains(id))
        return false;
    TVZFileTransmiterRefer transfer = m_transfers.value(id, report);
    // The report names where the receiver put the file: a download that
    // waited for a worker chose its name only when it began.
    if (!report->path().empty())
        transfer->setPath(report->path());
    // A transfer of a chat that is not shown ends there, not in this one.
    if (m_transferVisitors.value(id) != m_currentContact->key()) {
        m_transfersEndedAway.insert(id);
        return true;
    }
    showTransferEnd(id);
    return true;
}

void CVZChattingContent::showTransfersEndedAway(const SVZContactKey& visitor)
{
    // Lines of offers that changed while the chat was not shown.
    for (auto it = m_transferVisitors.constBegin(); it != m_transferVisitors.constEnd(); ++it) {
        if (it.value() == visitor && !m_transfersEndedAway.contains(it.key()))
            showTransferLine(it.key());
    }
    // In the order their lines stand in the log.
    QMap<int, int> ended;
    for (const int id : qAsConst(m_transfersEndedAway)) {
        if (m_transferVisitors.value(id) == visitor)
            ended.insert(m_transferElements.value(id), id);
    }
    for (const int id : qAsConst(ended))
        showTransferEnd(id);
}

void CVZChattingContent::showTransferEnd(int id)
{
    const auto element = m_transferElements.constFind(id);
    if (m_chatLog == nullptr || element == m_transferElements.constEnd())
        return;
    m_chatLog->removeElement(*element);
    const TVZFileTransmiterRefer transfer = m_transfers.value(id);
    const QString path = QString::fromStdString(transfer->path());
    switch (transfer->state()) {
    case CVZFileTransmiter::kReceived: {
        const QString saved = QFileInfo(path).fileName();
        showTipInfo(TipSucceed, currentServerTime(),
                    QStringLiteral("%1 %2\"%3\"%4.")
                        .arg(fileLineTime(), tr(kFilesReceived),
                             !saved.isEmpty()
                                 ? saved
                                 : vzreceivedfile::safeFileName(QString::fromStdString(transfer->fileName())),
                             tr(kFilesFile)),
                    QStringList());
        m_chatLog->showFileLinks(++m_messageCounter, path);
        break;
    }
    case CVZFileTransmiter::kSent:
        showTipInfo(TipSucceed, currentServerTime(),
                    QStringLiteral("%1 %2\"%3\"%4.")
                        .arg(fileLineTime(), tr(kFilesSent),
                             QFile::decodeName(QByteArray::fromStdString(transfer->fileName())),
                             tr(kFilesFile)),
                    QStringList());
        break;
    default:
        break;
    }
    forgetTransfer(id);
}
