#include "VZRichEditWidget.h"

#include "VZSkinObject.h"

#include "VZEmotionSet.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMovie>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>

const char* const CVZRichEditWidget::kImageNameFormat = "emotion/imagename";
const char* const CVZRichEditWidget::kImageUrlFormat = "emotion/imageurl";
const char* const CVZRichEditWidget::kQtImageFormat = "application/x-qt-image";

namespace {
const char* const kRichEditStyle = "CVZRichEditWidget{border:1px solid #367b9c;border-top:none;}";
} // namespace

CVZRichEditWidget::CVZRichEditWidget(QWidget* parent) : QTextEdit(parent), m_menu(new QMenu(this))
{
    m_cutAction = new QAction(tr("剪 切"), this);
    m_copyAction = new QAction(tr("复 制"), this);
    m_pasteAction = new QAction(tr("粘 贴"), this);
    m_selectAllAction = new QAction(tr("全 选"), this);
    m_menu->addAction(m_cutAction);
    m_menu->addAction(m_copyAction);
    m_menu->addAction(m_pasteAction);
    m_menu->addAction(m_selectAllAction);
    connect(m_cutAction, &QAction::triggered, this, &QTextEdit::cut);
    connect(m_copyAction, &QAction::triggered, this, &QTextEdit::copy);
    connect(m_pasteAction, &QAction::triggered, this, &QTextEdit::paste);
    connect(m_selectAllAction, &QAction::triggered, this, &QTextEdit::selectAll);
    setStyleSheet(QString::fromLatin1(kRichEditStyle));
}

// The movies are children: they go with the widget.
CVZRichEditWidget::~CVZRichEditWidget() = default;

int CVZRichEditWidget::insertEmotion(const QString& name, const QString& file)
{
    // An image format, not markup: every name stays the image's whole name.
    QTextImageFormat image;
    image.setName(name);
    QTextCursor cursor = textCursor();
    cursor.insertImage(image);
    setTextCursor(cursor);
    return addAnimation(QUrl(name), file);
}

int CVZRichEditWidget::addAnimation(const QUrl& url, const QString& file)
{
    QFile reading(file);
    if (!reading.open(QIODevice::ReadOnly))
        return kAnimationFileUnreadable;
    if (m_animatedUrls.contains(url))
        return kAnimationAlreadyRunning;
    m_animatedUrls.append(url);
    // An emoticon is played from its twin on a screen of ratio 2.
    qreal ratio = 1;
    auto* movie = new QMovie(CVZSkinObject::animationFile(file, &ratio), QByteArray(), this);
    movie->setCacheMode(QMovie::CacheNone);
    m_movies.append(movie);
    m_movieUrls.insert(movie, url);
    m_movieRatios.insert(movie, ratio);
    connect(movie, &QMovie::frameChanged, this, &CVZRichEditWidget::animate);
    movie->start();
    return kAnimationStarted;
}

void CVZRichEditWidget::clearContent()
{
    m_animatedUrls.clear();
    qDeleteAll(m_movies);
    m_movies.clear();
    m_movieUrls.clear();
    m_movieRatios.clear();
    document()->clear();
    clear();
}

void CVZRichEditWidget::animate(int /*frame*/)
{
    auto* movie = qobject_cast<QMovie*>(sender());
    if (!movie || !m_movieUrls.contains(movie))
        return;
    QPixmap frame = movie->currentPixmap();
    frame.setDevicePixelRatio(m_movieRatios.value(movie, 1));
    document()->addResource(QTextDocument::ImageResource, m_movieUrls.value(movie), frame);
    // Setting the wrap width again lays the document out with the new frame.
    setLineWrapColumnOrWidth(lineWrapColumnOrWidth());
}

void CVZRichEditWidget::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->modifiers().testFlag(Qt::ControlModifier))
        event->setModifiers(event->modifiers() & ~Qt::ControlModifier);
    QTextEdit::keyPressEvent(event);
}

void CVZRichEditWidget::contextMenuEvent(QContextMenuEvent* event)
{
    const bool selected = textCursor().hasSelection();
    m_cutAction->setEnabled(selected);
    m_copyAction->setEnabled(selected);
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    m_pasteAction->setEnabled(clip && (clip->hasImage() || clip->hasText()));
    m_selectAllAction->setEnabled(true);
    m_menu->exec(event->globalPos());
}

bool CVZRichEditWidget::canInsertFromMimeData(const QMimeData* source) const
{
    if (source == nullptr)
        return false;
    const bool copiedPicture = source->hasFormat(QString::fromLatin1(kImageNameFormat)) &&
                               source->hasFormat(QString::fromLatin1(kImageUrlFormat));
    return copiedPicture || source->hasImage() || QTextEdit::canInsertFromMimeData(source);
}

void CVZRichEditWidget::insertFromMimeData(const QMimeData* source)
{
    if (!source)
        return;
    const QString nameFormat = QString::fromLatin1(kImageNameFormat);
    const QString urlFormat = QString::fromLatin1(kImageUrlFormat);
    if (source->hasFormat(nameFormat) && source->hasFormat(urlFormat)) {
        SVZEmotionItem item;
        if (CVZEmotionSet::findByPicPath(QString::fromUtf8(source->data(urlFormat)), item))
            insertEmotion(item.symbol(), item.picPath());
        else
            emit signalInsertExternalEmotion(source);
        return;
    }
    if (source->hasFormat(QString::fromLatin1(kQtImageFormat)) && source->hasImage()) {
        emit signalInsertExternalEmotion(source);
        return;
    }
    QTextEdit::insertFromMimeData(source);
}
