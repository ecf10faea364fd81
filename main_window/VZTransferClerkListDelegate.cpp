#include "VZTransferClerkListDelegate.h"

#include "VZDataModule.h"
#include "VZTransferClerkListDataModule.h"
#include "VZVisitorText.h"

#include <QPainter>

const QColor CVZTransferClerkListDelegate::kSelectedBackground(155, 213, 254);
const QColor CVZTransferClerkListDelegate::kHoverBackground(230, 240, 246);
const QColor CVZTransferClerkListDelegate::kNickColor(246, 125, 50);

CVZTransferClerkListDelegate::CVZTransferClerkListDelegate(QObject* parent)
    : QItemDelegate(parent), m_store(CVZDataModule::instance())
{
}

void CVZTransferClerkListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    const QRect row = option.rect;
    painter->save();
    if (option.state & QStyle::State_Selected) {
        painter->fillRect(row, kSelectedBackground);
    } else if (option.state & QStyle::State_MouseOver) {
        painter->fillRect(row, kHoverBackground);
    }

    const QRect iconBox(QPoint(row.left() + kIconLeft, row.top()),
                        QPoint(row.left() + kIconRight, row.bottom()));
    m_store->clerkStatusIcon(index.data(RoleClerkStatus).toInt()).paint(painter, iconBox, Qt::AlignCenter);

    const QRect nameBox(QPoint(row.left() + kNameLeft, row.top()),
                        QPoint(row.left() + kNameRight, row.bottom()));
    vzvisitortext::drawText(painter, nameBox, index.data(RoleClerkName).toString(),
                            Qt::AlignLeft | Qt::AlignVCenter);

    // A colleague without a nick name shows no empty brackets.
    const QString nick = vzvisitortext::plainLine(index.data(RoleClerkNickName).toString());
    if (!nick.isEmpty()) {
        const QRect nickBox(QPoint(row.left() + kNickLeft, row.top()), QPoint(row.right(), row.bottom()));
        painter->setPen(kNickColor);
        vzvisitortext::drawText(painter, nickBox, QStringLiteral("(%1)").arg(nick),
                                Qt::AlignLeft | Qt::AlignVCenter);
    }
    painter->restore();
}

QSize CVZTransferClerkListDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(kRowWidth, kRowHeight);
}
