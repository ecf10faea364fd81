#include "VZListViewDelegate.h"

#include "VZSkinObject.h"
#include "VZTalkingListView.h"
#include "VZTalkingModel.h"
#include "VZVisitorText.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <array>

namespace vzlistdelegate {

// Offsets from the row's left (L) and right (R) edges, inclusive coordinates.
constexpr int kIconLeft = 8;
constexpr int kIconRight = 24;
constexpr int kNameLeft = 29;
constexpr int kNameRightFromEnd = 145;
constexpr int kTextMaxWidth = 180;
constexpr int kAreaGap = 5;
constexpr int kAreaRightFromEnd = 55;
constexpr int kStatusLeftFromEnd = 51;
constexpr int kStatusRightFromEnd = 35;
constexpr int kPinLeftFromEnd = 30;
constexpr int kCloseLeftFromEnd = 15;
constexpr int kButtonTop = 7;
constexpr int kButtonSize = 10;

// A text box from `left` to `right`, at most kTextMaxWidth wide.
QRect textBox(int left, int right, const QRect& row)
{
    const int capped = std::min(right, left + kTextMaxWidth);
    return QRect(QPoint(left, row.top()), QPoint(capped, row.bottom()));
}

} // namespace vzlistdelegate

const QColor CVZListViewDelegate::kSelectedColour(155, 213, 254);
const QColor CVZListViewDelegate::kHoverColour(230, 240, 246);
const QColor CVZListViewDelegate::kAttentionColour(255, 215, 120);

CVZListViewDelegate::CVZListViewDelegate(QAbstractItemView* view)
    : QItemDelegate(nullptr), m_view(view), m_skin(CVZSkinObject::instance())
{
}

CVZTalkingListView* CVZListViewDelegate::talkingView() const
{
    return qobject_cast<CVZTalkingListView*>(m_view);
}

QRect CVZListViewDelegate::iconBox(const QRect& row)
{
    return QRect(QPoint(row.left() + vzlistdelegate::kIconLeft, row.top()),
                 QPoint(row.left() + vzlistdelegate::kIconRight, row.bottom()));
}

QRect CVZListViewDelegate::nameBox(const QRect& row)
{
    return vzlistdelegate::textBox(row.left() + vzlistdelegate::kNameLeft,
                                   row.right() - vzlistdelegate::kNameRightFromEnd, row);
}

QRect CVZListViewDelegate::areaBox(const QRect& row)
{
    return vzlistdelegate::textBox(nameBox(row).right() + vzlistdelegate::kAreaGap,
                                   row.right() - vzlistdelegate::kAreaRightFromEnd, row);
}

QRect CVZListViewDelegate::statusBox(const QRect& row)
{
    return QRect(QPoint(row.right() - vzlistdelegate::kStatusLeftFromEnd, row.top()),
                 QPoint(row.right() - vzlistdelegate::kStatusRightFromEnd, row.bottom()));
}

QRect CVZListViewDelegate::pinBox(const QRect& row)
{
    return QRect(row.right() - vzlistdelegate::kPinLeftFromEnd, row.top() + vzlistdelegate::kButtonTop,
                 vzlistdelegate::kButtonSize, vzlistdelegate::kButtonSize);
}

QRect CVZListViewDelegate::closeBox(const QRect& row)
{
    return QRect(row.right() - vzlistdelegate::kCloseLeftFromEnd, row.top() + vzlistdelegate::kButtonTop,
                 vzlistdelegate::kButtonSize, vzlistdelegate::kButtonSize);
}

QString CVZListViewDelegate::statusIconPath(int status)
{
    switch (status) {
    case TalkChatRequest:
        return QStringLiteral(":/Skins/receive_activevisitor.png");
    case TalkNewMessage:
        return QStringLiteral(":/Skins/receive_message.png");
    case TalkTransferred:
        return QStringLiteral(":/Skins/receive_transfervisitor.png");
    case TalkFileOffer:
        return QStringLiteral(":/Skins/receive_file.png");
    default:
        return QString();
    }
}

// Decoded once: a row is painted at every blink tick.
const QPixmap& CVZListViewDelegate::statusPixmap(int status)
{
    static const std::array<QPixmap, TalkFileOffer + 1> pixmaps = [] {
        std::array<QPixmap, TalkFileOffer + 1> loaded;
        for (int value = TalkChatRequest; value <= TalkFileOffer; ++value)
            loaded[static_cast<size_t>(value)] = CVZSkinObject::loadPicture(statusIconPath(value));
        return loaded;
    }();
    static const QPixmap none;
    if (status < TalkChatRequest || status > TalkFileOffer)
        return none;
    return pixmaps[static_cast<size_t>(status)];
}

bool CVZListViewDelegate::paintsAttention(const SVZTalkingItem& entry)
{
    return entry.blinkPhase == SVZTalkingItem::PhaseAttention ||
           entry.blinkTicks > CVZTalkingListView::kFlashTicks;
}

QSize CVZListViewDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(kRowHeight, kRowHeight);
}

void CVZListViewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    const QRect row = option.rect;
    const bool hovered = option.state & QStyle::State_MouseOver;
    if (option.state & QStyle::State_Selected)
        painter->fillRect(row, kSelectedColour);
    else if (hovered)
        painter->fillRect(row, kHoverColour);

    const auto* talking = qobject_cast<const CVZTalkingModel*>(index.model());
    const SVZTalkingItem* entry = talking ? talking->entryAt(index.row()) : nullptr;
    if (!entry)
        return;
    if (paintsAttention(*entry))
        painter->fillRect(row, kAttentionColour);

    entry->icon.paint(painter, iconBox(row), Qt::AlignCenter);
    painter->setFont(option.font);
    vzvisitortext::drawText(painter, nameBox(row), entry->name, Qt::AlignLeft | Qt::AlignVCenter);
    if (!entry->area.isEmpty())
        vzvisitortext::drawText(painter, areaBox(row), entry->area, Qt::AlignLeft | Qt::AlignVCenter);

    const QPixmap& status = statusPixmap(entry->status);
    if (!status.isNull())
        painter->drawPixmap(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                                                CVZSkinObject::logicalSize(status), statusBox(row)),
                            status);

    bool showPin = entry->pinned != 0;
    if (!showPin && hovered && m_view) {
        const QPoint cursor = m_view->viewport()->mapFromGlobal(QCursor::pos());
        showPin = row.contains(cursor);
    }
    if (showPin)
        painter->drawPixmap(pinBox(row), m_skin->pixmap(kPinSkinId));
    painter->drawPixmap(closeBox(row), m_skin->pixmap(kCloseSkinId));
}

bool CVZListViewDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                      const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return QItemDelegate::editorEvent(event, model, option, index);
    auto* talking = qobject_cast<CVZTalkingModel*>(model);
    CVZTalkingListView* view = talkingView();
    const SVZTalkingItem* entry = talking ? talking->entryAt(index.row()) : nullptr;
    if (!entry || !view)
        return true;
    const QPoint at = static_cast<QMouseEvent*>(event)->pos();
    const CVZContact::SVZContactKey key = entry->key;
    if (pinBox(option.rect).contains(at)) {
        if (entry->pinned)
            talking->unpinEntry(index.row());
        else
            talking->pinEntry(index.row());
    } else if (closeBox(option.rect).contains(at)) {
        if (key.kind != CVZContact::KindNone && key.id != -1)
            emit view->talkingItemClose(key);
    } else if (key.kind != CVZContact::KindNone) {
        emit view->onDoubleClickTalking(key);
    }
    return true;
}
