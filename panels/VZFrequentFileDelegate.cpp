#include "VZFrequentFileDelegate.h"

#include "VZFrequentFileView.h"
#include "VZVisitorText.h"

#include <QCoreApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace vzfrequentfiledelegate {

// Offsets from the row's left and right edges, inclusive coordinates.
constexpr int kFolderIconLeft = 8;
constexpr int kFolderIconRight = 26;
constexpr int kFolderNameLeft = 29;
constexpr int kFileIconLeft = 15;
constexpr int kFileIconRight = 33;
constexpr int kFileNameLeft = 36;
constexpr int kFileNameRightFromEnd = 48;
constexpr int kSendLeftFromEnd = 40;
constexpr int kSendRightFromEnd = 29;
constexpr int kDownloadLeftFromEnd = 21;
constexpr int kDownloadRightFromEnd = 10;

QRect span(int left, int right, const QRect& row)
{
    return QRect(QPoint(left, row.top()), QPoint(right, row.bottom()));
}

void drawPicture(QPainter* painter, const char* path, const QRect& box, QIcon::Mode mode)
{
    // An icon picks the picture drawn at twice the size on a scaled screen.
    QIcon(QString::fromLatin1(path)).paint(painter, box, Qt::AlignCenter, mode);
}

} // namespace vzfrequentfiledelegate

const QColor CVZFrequentFileDelegate::kSelectedColour(155, 213, 254);
const QColor CVZFrequentFileDelegate::kHoverColour(230, 240, 246);
const char* const CVZFrequentFileDelegate::kFolderPicture = ":/Skins/frequent_floder.png";
const char* const CVZFrequentFileDelegate::kFilePicture = ":/Skins/frequent_file.png";
const char* const CVZFrequentFileDelegate::kSendPicture = ":/Skins/send_frequent_file.png";
const char* const CVZFrequentFileDelegate::kDownloadPicture = ":/Skins/download_frequent_file.png";
const char* const CVZFrequentFileDelegate::kSendTip = "发送常用文件";
const char* const CVZFrequentFileDelegate::kDownloadTip = "下载常用文件";

CVZFrequentFileDelegate::CVZFrequentFileDelegate(CVZFrequentFileView* view, QObject* parent)
    : QItemDelegate(parent), m_view(view)
{
}

QRect CVZFrequentFileDelegate::folderIconBox(const QRect& row)
{
    using namespace vzfrequentfiledelegate;
    return span(row.left() + kFolderIconLeft, row.left() + kFolderIconRight, row);
}

QRect CVZFrequentFileDelegate::folderNameBox(const QRect& row)
{
    using namespace vzfrequentfiledelegate;
    return span(row.left() + kFolderNameLeft, row.right(), row);
}

QRect CVZFrequentFileDelegate::fileIconBox(const QRect& row)
{
    using namespace vzfrequentfiledelegate;
    return span(row.left() + kFileIconLeft, row.left() + kFileIconRight, row);
}

QRect CVZFrequentFileDelegate::fileNameBox(const QRect& row)
{
    using namespace vzfrequentfiledelegate;
    return span(row.left() + kFileNameLeft, row.right() - kFileNameRightFromEnd, row);
}

QRect CVZFrequentFileDelegate::sendBox(const QRect& row)
{
    using namespace vzfrequentfiledelegate;
    return span(row.right() - kSendLeftFromEnd, row.right() - kSendRightFromEnd, row);
}

QRect CVZFrequentFileDelegate::downloadBox(const QRect& row)
{
    using namespace vzfrequentfiledelegate;
    return span(row.right() - kDownloadLeftFromEnd, row.right() - kDownloadRightFromEnd, row);
}

QString CVZFrequentFileDelegate::sendTip()
{
    return QCoreApplication::translate("CVZFrequentFileDelegate", kSendTip);
}

QString CVZFrequentFileDelegate::downloadTip()
{
    return QCoreApplication::translate("CVZFrequentFileDelegate", kDownloadTip);
}

void CVZFrequentFileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    using vzfrequentfiledelegate::drawPicture;
    const QRect row = option.rect;
    const bool hovered =
        option.state.testFlag(QStyle::State_Active) && option.state.testFlag(QStyle::State_MouseOver);
    painter->save();
    if (option.state.testFlag(QStyle::State_Selected))
        painter->fillRect(row, kSelectedColour);
    else if (hovered)
        painter->fillRect(row, kHoverColour);
    if (!index.isValid()) {
        painter->restore();
        return;
    }

    const bool enabled = option.state.testFlag(QStyle::State_Enabled);
    const QIcon::Mode mode = enabled ? QIcon::Normal : QIcon::Disabled;
    painter->setPen(option.palette.color(enabled ? QPalette::Normal : QPalette::Disabled, QPalette::Text));
    painter->setFont(option.font);
    const QString text = index.data(Qt::DisplayRole).toString();
    switch (index.data(CVZFrequentFileView::RowKindRole).toInt()) {
    case CVZFrequentFileView::FolderRow:
        drawPicture(painter, kFolderPicture, folderIconBox(row), mode);
        drawElidedText(painter, folderNameBox(row), text);
        break;
    case CVZFrequentFileView::FileRow:
        drawPicture(painter, kFilePicture, fileIconBox(row), mode);
        drawElidedText(painter, fileNameBox(row), text);
        if (enabled && hovered) {
            drawPicture(painter, kSendPicture, sendBox(row), mode);
            drawPicture(painter, kDownloadPicture, downloadBox(row), mode);
        }
        break;
    default:
        break;
    }
    painter->restore();
}

void CVZFrequentFileDelegate::drawElidedText(QPainter* painter, const QRect& box, const QString& text) const
{
    // Names come from outside: one line, plain text, left to right.
    vzvisitortext::drawText(painter, box, text, Qt::AlignLeft | Qt::AlignVCenter);
}

QSize CVZFrequentFileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(kRowHeight, kRowHeight);
}

bool CVZFrequentFileDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                          const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const QRect row = option.rect;
    const bool fileRow = index.data(CVZFrequentFileView::RowKindRole).toInt() == CVZFrequentFileView::FileRow;
    switch (event->type()) {
    case QEvent::MouseButtonDblClick: {
        const QPoint at = static_cast<QMouseEvent*>(event)->pos();
        if (!row.contains(at))
            break;
        // The press before it already sent or downloaded from an icon: a
        // double click there must not send the file (again).
        if (!(fileRow && (sendBox(row).contains(at) || downloadBox(row).contains(at))))
            m_view->sendFileAt(index);
        return true;
    }
    case QEvent::MouseMove: {
        if (!fileRow)
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (sendBox(row).contains(mouse->pos())) {
            QToolTip::showText(mouse->globalPos(), sendTip());
            return true;
        }
        if (downloadBox(row).contains(mouse->pos())) {
            QToolTip::showText(mouse->globalPos(), downloadTip());
            return true;
        }
        break;
    }
    case QEvent::MouseButtonPress: {
        if (!fileRow)
            break;
        const QPoint at = static_cast<QMouseEvent*>(event)->pos();
        if (sendBox(row).contains(at)) {
            m_view->sendFileAt(index);
            return true;
        }
        if (downloadBox(row).contains(at)) {
            m_view->downFileAt(index);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QItemDelegate::editorEvent(event, model, option, index);
}
