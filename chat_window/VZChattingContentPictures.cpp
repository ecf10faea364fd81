// The chat panel's pictures: a screenshot, a picture file the clerk chose and
// an image dropped or pasted into the input each become a file in the user's
// picture folder under a fresh name, with a "mini_" copy for the log, and go
// into the input under that name; the screenshot hot key.
#include "VZChattingContent.h"

#include "VZAppFolders.h"
#include "VZChatCenterToolBar.h"
#include "VZChatPictureName.h"
#include "VZChatingLogWidget.h"
#include "VZMessageWindow.h"
#include "VZModalRunner.h"
#include "VZRichEditWidget.h"
#include "VZShotScreen.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QPixmap>

#include <algorithm>

namespace {

const char* const kPicturesDefaultShotKey = "Alt+C";
const char* const kPicturesChooseTitle = "请选择要发送的图片";
const char* const kPicturesChooseFilter = "%1(*.bmp *.jpg *.jpeg *.gif *.png)";
const char* const kPicturesChooseFilterName = "图像文件";
const char* const kPicturesShotSuffix = "JPG";
const char* const kPicturesGifSuffix = "gif";
const char* const kPicturesMiniPrefix = "mini_";
constexpr int kPicturesLogMargin = 16; // the log's width less its scroll bar and padding
constexpr int kPicturesQuality = 80;
constexpr int kPicturesLogCopyQuality = 100;

// The user's picture folder, ending in "/"; empty when there is none.
QString picturesFolder()
{
    return QString::fromStdString(userEmotionFolder());
}

} // namespace

void CVZChattingContent::SShotScreenCleanup::cleanup(CVZShotScreen* screen)
{
    delete screen;
}

CVZShotScreen* CVZChattingContent::shotScreen()
{
    if (m_shotScreen.isNull())
        m_shotScreen.reset(new CVZShotScreen(nullptr));
    return m_shotScreen.data();
}

void CVZChattingContent::applyScreenShotShortcut(const QString& text)
{
    if (m_centerToolBar != nullptr)
        m_centerToolBar->setScreenShotShortcut(text.isEmpty() ? QString::fromLatin1(kPicturesDefaultShotKey)
                                                              : text);
}

void CVZChattingContent::insertInputPicture(const QString& name, const QString& path)
{
    if (m_input == nullptr)
        return;
    m_input->setFocus(Qt::OtherFocusReason);
    m_input->insertEmotion(name, path);
}

QString CVZChattingContent::newInputPictureName(const QString& folder, const QString& suffix) const
{
    const int64_t seconds = vzplat::timerClock().utcNow() / 1000;
    return vzchatpicture::newPictureName(folder, m_messageCounter, seconds, suffix);
}

int CVZChattingContent::logCopyWidth(int pictureWidth, int logWidth, qreal devicePixelRatio)
{
    // A log not laid out yet has no width to fit.
    if (logWidth <= 0)
        return 0;
    const int pixels = qRound(logWidth * std::max<qreal>(1, devicePixelRatio));
    return pixels < pictureWidth ? pixels : 0;
}

QPixmap CVZChattingContent::logCopyOf(const QPixmap& picture) const
{
    const int logWidth = m_chatLog != nullptr ? m_chatLog->width() - kPicturesLogMargin : 0;
    const qreal ratio = m_chatLog != nullptr ? m_chatLog->devicePixelRatioF() : 1;
    const int width = logCopyWidth(picture.width(), logWidth, ratio);
    if (width > 0)
        return picture.scaledToWidth(width, Qt::FastTransformation);
    return picture;
}

void CVZChattingContent::onScreenShotEvent()
{
    CVZShotScreen* shot = shotScreen();
    shot->grabScreen();
    if (runModal(*shot) != QDialog::Accepted)
        return;
    QClipboard* clipboard = QApplication::clipboard();
    if (clipboard == nullptr)
        return;
    const QPixmap picture = clipboard->pixmap(QClipboard::Clipboard);
    if (picture.isNull())
        return;
    const QString folder = picturesFolder();
    if (folder.isEmpty())
        return;
    const QString name = newInputPictureName(folder, QString::fromLatin1(kPicturesShotSuffix));
    if (!picture.save(folder + name, nullptr, kPicturesQuality))
        return;
    if (!logCopyOf(picture).save(folder + kPicturesMiniPrefix + name, nullptr, kPicturesLogCopyQuality))
        return;
    insertInputPicture(name, folder + name);
}

void CVZChattingContent::onSendPictureEvent()
{
    QFileDialog dialog(this, tr(kPicturesChooseTitle), QDir::homePath(),
                       QString::fromLatin1(kPicturesChooseFilter).arg(tr(kPicturesChooseFilterName)));
    dialog.setObjectName("choosePictureDialog");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (runModal(dialog) != QDialog::Accepted)
        return;
    const QString chosen = dialog.selectedFiles().value(0);
    if (!chosen.isEmpty())
        insertPictureFile(chosen);
}

bool CVZChattingContent::insertPictureFile(const QString& path)
{
    const QString folder = picturesFolder();
    // The suffix of the file's own name: a dot in a folder name gives none.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (folder.isEmpty() || suffix.isEmpty())
        return false;
    // The chosen file is only read once, here: what is shown and sent is our copy.
    const QString name = newInputPictureName(folder, suffix);
    const QString copy = folder + name;
    if (!QFile::copy(path, copy))
        return false;
    const QPixmap picture(copy);
    if (picture.isNull())
        return false;
    if (suffix != QLatin1String(kPicturesGifSuffix) &&
        !logCopyOf(picture).save(folder + kPicturesMiniPrefix + name, nullptr, kPicturesLogCopyQuality))
        return false;
    insertInputPicture(name, copy);
    return true;
}

void CVZChattingContent::onInsertExternalEmotion(const QMimeData* data)
{
    // Only the image itself is taken: a path or address the data names (a
    // visitor's, perhaps) is never opened.
    const QImage image = data != nullptr ? qvariant_cast<QImage>(data->imageData()) : QImage();
    if (image.isNull())
        return;
    const QString folder = picturesFolder();
    if (folder.isEmpty())
        return;
    const QString name = newInputPictureName(folder, QString::fromLatin1(kPicturesShotSuffix));
    if (!image.save(folder + name, nullptr, kPicturesQuality))
        return;
    if (!image.save(folder + kPicturesMiniPrefix + name, nullptr, kPicturesLogCopyQuality))
        return;
    insertInputPicture(name, folder + name);
}
