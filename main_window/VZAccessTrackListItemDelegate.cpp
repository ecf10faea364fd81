#include "VZAccessTrackListItemDelegate.h"

#include "VZAccessTrackKinds.h"
#include "VZVisitorText.h"

#include <QPainter>

using namespace vzaccesstrack;

const QColor CVZAccessTrackListItemDelegate::kSelectedBackground(155, 213, 254);
const QColor CVZAccessTrackListItemDelegate::kHoverBackground(230, 240, 246);
const QColor CVZAccessTrackListItemDelegate::kGrey(102, 102, 102);
const QColor CVZAccessTrackListItemDelegate::kLinkBlue(11, 136, 208);

CVZAccessTrackListItemDelegate::CVZAccessTrackListItemDelegate(QObject* parent) : QItemDelegate(parent)
{
}

void CVZAccessTrackListItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const
{
    painter->save();
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, kSelectedBackground);
    else if (option.state & QStyle::State_MouseOver)
        painter->fillRect(option.rect, kHoverBackground);

    const QRect textRect = option.rect.adjusted(kSideMargin, 0, -kSideMargin, 0);
    const QString text = vzvisitortext::plainLine(index.data(Qt::DisplayRole).toString());
    const int kind = index.data(RoleKind).toInt();
    const int blank = text.indexOf(QLatin1Char(' '));
    const bool split = kind == KindReceptionClerk || isPageKind(kind);
    const QFontMetrics metrics = painter->fontMetrics();
    const auto draw = [&](const QRect& rect, const QString& part, const QColor& colour) {
        painter->setPen(colour);
        vzvisitortext::drawText(painter, rect, part, Qt::AlignLeft | Qt::AlignVCenter);
    };

    if (split && blank > 0) {
        const QString head = text.left(blank);
        const QString tail = text.mid(blank);
        const int headWidth = metrics.horizontalAdvance(head);
        // The head is drawn whole: its rectangle has room to spare, the tail
        // starts right after the text.
        draw(QRect(textRect.left(), textRect.top(), headWidth + kSideMargin, textRect.height()), head, kGrey);
        const QRect tailRect(textRect.left() + headWidth, textRect.top(), textRect.width() - headWidth,
                             textRect.height());
        if (tailRect.width() > 0)
            draw(tailRect, tail, kLinkBlue);
    } else if (kind == KindReceptionClerk) {
        draw(QRect(textRect.left(), textRect.top(),
                   qMax(textRect.width(), metrics.horizontalAdvance(text) + 1), textRect.height()),
             text, kGrey);
    } else if (kind == KindCurrentPage) {
        draw(textRect, text, kLinkBlue);
    } else {
        draw(textRect, text, kGrey);
    }
    painter->restore();
}

QSize CVZAccessTrackListItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                               const QModelIndex& index) const
{
    QSize size = QItemDelegate::sizeHint(option, index);
    size.setHeight(kRowHeight);
    return size;
}
