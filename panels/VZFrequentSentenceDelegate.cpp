#include "VZFrequentSentenceDelegate.h"

#include "VZFrequentSentenceKinds.h"
#include "VZFrequentSentenceView.h"
#include "VZSkinObject.h"
#include "VZVisitorText.h"

#include <QAbstractProxyModel>
#include <QPainter>
#include <QTreeView>

namespace {
// Skin pictures of the roots' and the groups' arrows.
constexpr int kSentenceRootOpenId = 187;
constexpr int kSentenceRootClosedId = 186;
constexpr int kSentenceGroupOpenId = 188;
constexpr int kSentenceGroupClosedId = 189;

const QColor kSentenceSelectedFill(155, 213, 254);
const QColor kSentenceHoverFill(230, 240, 246);
const QColor kSentenceRootPen(79, 79, 79);
const QColor kSentenceGroupPen(30, 162, 217);
const QColor kSentenceRowPen(103, 103, 103);
constexpr int kSentenceRootWeight = 75;

// Horizontal places from the row's left edge.
constexpr int kRootIconLeft = 5;
constexpr int kRootIconRight = 16;
constexpr int kRootTextLeft = 21;
constexpr int kGroupIconLeft = 21;
constexpr int kGroupIconTop = 4;
constexpr int kGroupIconSize = 11;
constexpr int kGroupTextLeft = 36;
// Under their group's name, as the group's arrow stands under the root's:
// each level one step in.
constexpr int kSentenceTextLeft = kGroupTextLeft;

void drawCentred(QPainter* painter, const QRect& area, const QPixmap& picture)
{
    if (picture.isNull())
        return;
    const QSize size = picture.size() / picture.devicePixelRatio();
    painter->drawPixmap(QRect(QPoint(area.x() + (area.width() - size.width()) / 2,
                                     area.y() + (area.height() - size.height()) / 2),
                              size),
                        picture);
}
} // namespace

CVZFrequentSentenceDelegate::CVZFrequentSentenceDelegate(QTreeView* view, QObject* parent)
    : QItemDelegate(parent), m_view(view), m_skin(CVZSkinObject::instance())
{
}

QString CVZFrequentSentenceDelegate::sentenceRowText(int row, const QString& text)
{
    return QStringLiteral("%1.%2").arg(row + 1, 2, 10, QLatin1Char('0')).arg(text);
}

QString CVZFrequentSentenceDelegate::shownSentenceText(const QString& text, const QString& content)
{
    return text.isEmpty() ? CVZFrequentSentenceView::mySentenceText(text, content) : text;
}

int CVZFrequentSentenceDelegate::sourceRow(const QModelIndex& index)
{
    if (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(index.model())) {
        const QModelIndex source = proxy->mapToSource(index);
        if (source.isValid())
            return source.row();
    }
    return index.row();
}

void CVZFrequentSentenceDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    const QRect r = option.rect;
    if (option.state & QStyle::State_Selected)
        painter->fillRect(r, kSentenceSelectedFill);
    else if (option.state & QStyle::State_MouseOver)
        painter->fillRect(r, kSentenceHoverFill);

    painter->save();
    const int kind = index.data(vzsentences::kKindRole).toInt();
    const bool expanded = m_view != nullptr && m_view->isExpanded(index);
    QRect textRect;
    QString text;
    if (kind < vzsentences::kMyGroup) {
        QFont font = painter->font();
        font.setWeight(kSentenceRootWeight);
        painter->setFont(font);
        drawCentred(
            painter,
            QRect(QPoint(r.left() + kRootIconLeft, r.top()), QPoint(r.left() + kRootIconRight, r.bottom())),
            m_skin->pixmap(expanded ? kSentenceRootOpenId : kSentenceRootClosedId));
        painter->setPen(kSentenceRootPen);
        textRect = QRect(QPoint(r.left() + kRootTextLeft, r.top()), r.bottomRight());
        text = index.data(Qt::DisplayRole).toString();
    } else if (kind < vzsentences::kMySentence) {
        drawCentred(painter,
                    QRect(r.left() + kGroupIconLeft, r.top() + kGroupIconTop, kGroupIconSize, kGroupIconSize),
                    m_skin->pixmap(expanded ? kSentenceGroupOpenId : kSentenceGroupClosedId));
        painter->setPen(kSentenceGroupPen);
        textRect = QRect(QPoint(r.left() + kGroupTextLeft, r.top()), r.bottomRight());
        text = index.data(Qt::DisplayRole).toString();
    } else {
        painter->setPen(kSentenceRowPen);
        textRect = QRect(QPoint(r.left() + kSentenceTextLeft, r.top()), r.bottomRight());
        // The place in the unfiltered group, so a search keeps the numbers.
        text = sentenceRowText(sourceRow(index),
                               shownSentenceText(index.data(vzsentences::kSentenceTextRole).toString(),
                                                 index.data(vzsentences::kNameOrContentRole).toString()));
    }
    vzvisitortext::drawText(painter, textRect, text, Qt::AlignLeft | Qt::AlignVCenter);
    painter->restore();
}

QSize CVZFrequentSentenceDelegate::sizeHint(const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const
{
    return QSize(QItemDelegate::sizeHint(option, index).width(), kRowHeight);
}
