#include "VZClerkViewDelegate.h"

#include "VZClerkTreeModel.h"
#include "VZDataModule.h"
#include "VZVisitorText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPainter>

namespace vzclerkdelegate {

// Offsets from the row's left (L) and right (R) edges, inclusive coordinates.
constexpr int kClerkIconLeft = 2;
constexpr int kClerkIconRight = 26;
constexpr int kClerkNameLeft = 31;
constexpr int kClerkNameRight = 121;
constexpr int kClerkCountLeft = 122;
constexpr int kVisitorIconLeft = 12;
// The branch line left of a visitor's icon.
constexpr int kBranchLeft = 6;
constexpr int kBranchRight = 10;
constexpr int kVisitorIconRight = 28;
constexpr int kVisitorNameLeft = 33;
constexpr int kVisitorNameRightFromEnd = 130;
constexpr int kVisitorTimeLeftFromEnd = 120;
constexpr int kVisitorTimeRightFromEnd = 5;

const char* const kCountFormat = "(%2:%1%3)";
const char* const kInConversation = "对话访客";
const char* const kVisitorsUnit = "个";
const char* const kTimeFormat = "hh:mm:ss";

QRect span(int left, int right, const QRect& row)
{
    return QRect(QPoint(left, row.top()), QPoint(right, row.bottom()));
}

} // namespace vzclerkdelegate

const QColor CVZClerkViewDelegate::kSelectedColour(155, 213, 254);
const QColor CVZClerkViewDelegate::kHoverColour(230, 240, 246);
const QColor CVZClerkViewDelegate::kNameColour(51, 52, 54);
const QColor CVZClerkViewDelegate::kCountColour(134, 134, 135);
const QColor CVZClerkViewDelegate::kBranchColour(196, 206, 216);

CVZClerkViewDelegate::CVZClerkViewDelegate() : QItemDelegate(nullptr), m_store(CVZDataModule::instance())
{
}

QString CVZClerkViewDelegate::countText(int visitors)
{
    // Our own texts: QString::arg is safe here.
    return QString::fromUtf8(vzclerkdelegate::kCountFormat)
        .arg(visitors)
        .arg(QCoreApplication::translate("CVZClerkViewDelegate", vzclerkdelegate::kInConversation))
        .arg(QCoreApplication::translate("CVZClerkViewDelegate", vzclerkdelegate::kVisitorsUnit));
}

QRect CVZClerkViewDelegate::clerkIconBox(const QRect& row)
{
    return vzclerkdelegate::span(row.left() + vzclerkdelegate::kClerkIconLeft,
                                 row.left() + vzclerkdelegate::kClerkIconRight, row);
}

QRect CVZClerkViewDelegate::clerkNameBox(const QRect& row)
{
    return vzclerkdelegate::span(row.left() + vzclerkdelegate::kClerkNameLeft,
                                 row.left() + vzclerkdelegate::kClerkNameRight, row);
}

QRect CVZClerkViewDelegate::clerkCountBox(const QRect& row)
{
    return vzclerkdelegate::span(row.left() + vzclerkdelegate::kClerkCountLeft, row.right(), row);
}

QRect CVZClerkViewDelegate::visitorIconBox(const QRect& row)
{
    return vzclerkdelegate::span(row.left() + vzclerkdelegate::kVisitorIconLeft,
                                 row.left() + vzclerkdelegate::kVisitorIconRight, row);
}

QRect CVZClerkViewDelegate::visitorNameBox(const QRect& row)
{
    return vzclerkdelegate::span(row.left() + vzclerkdelegate::kVisitorNameLeft,
                                 row.right() - vzclerkdelegate::kVisitorNameRightFromEnd, row);
}

QRect CVZClerkViewDelegate::visitorTimeBox(const QRect& row)
{
    return vzclerkdelegate::span(row.right() - vzclerkdelegate::kVisitorTimeLeftFromEnd,
                                 row.right() - vzclerkdelegate::kVisitorTimeRightFromEnd, row);
}

QSize CVZClerkViewDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(kRowHeight, kRowHeight);
}

void CVZClerkViewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    const QRect row = option.rect;
    if (option.state & QStyle::State_Selected)
        painter->fillRect(row, kSelectedColour);
    else if (option.state & QStyle::State_MouseOver)
        painter->fillRect(row, kHoverColour);

    painter->save();
    painter->setFont(option.font);
    const int kind = index.data(CVZClerkTreeModel::RowKindRole).toInt();
    const int status = index.data(CVZClerkTreeModel::StatusRole).toInt();
    const QString name = index.data(CVZClerkTreeModel::NameRole).toString();
    if (kind == CVZClerkTreeModel::ClerkRow) {
        m_store->clerkStatusIcon(status).paint(painter, clerkIconBox(row), Qt::AlignCenter);
        painter->setPen(kNameColour);
        vzvisitortext::drawText(painter, clerkNameBox(row), name, Qt::AlignLeft | Qt::AlignVCenter);
        painter->setPen(kCountColour);
        vzvisitortext::drawText(painter, clerkCountBox(row),
                                countText(index.data(CVZClerkTreeModel::CountRole).toInt()),
                                Qt::AlignLeft | Qt::AlignVCenter);
    } else {
        // A branch line from the clerk above to the visitor's icon: the
        // visitor stands only a little in from its clerk, and the line shows
        // whose it is. It goes on down while the clerk has more visitors.
        const int branchX = row.left() + vzclerkdelegate::kBranchLeft;
        const int middle = row.center().y();
        const bool more = index.sibling(index.row() + 1, index.column()).isValid();
        painter->setPen(kBranchColour);
        painter->drawLine(branchX, row.top(), branchX, more ? row.bottom() : middle);
        painter->drawLine(branchX, middle, row.left() + vzclerkdelegate::kBranchRight, middle);
        m_store->typeIcon(status).paint(painter, visitorIconBox(row), Qt::AlignCenter);
        painter->setPen(kNameColour);
        vzvisitortext::drawText(painter, visitorNameBox(row), name, Qt::AlignLeft | Qt::AlignVCenter);
        const qint64 entered = index.data(CVZClerkTreeModel::EntryTimeRole).toLongLong();
        vzvisitortext::drawText(painter, visitorTimeBox(row),
                                QDateTime::fromSecsSinceEpoch(entered).toString(
                                    QString::fromLatin1(vzclerkdelegate::kTimeFormat)),
                                Qt::AlignLeft | Qt::AlignVCenter);
    }
    painter->restore();
}
