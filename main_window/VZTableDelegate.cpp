#include "VZTableDelegate.h"

#include "VZTableWidget.h"
#include "VZVisitorKinds.h"
#include "VZVisitorTableModel.h"
#include "VZVisitorText.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QIcon>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace vztabledelegate {

const QSize kButtonSize(60, 18);

// An icon at its own size, centred in the cell: QIcon::paint would stretch a
// picture of twice the pixels (a high-DPI screen) up to the cell's height.
void paintIconCentred(QPainter* painter, const QIcon& icon, const QRect& cell)
{
    const QList<QSize> sizes = icon.availableSizes();
    if (sizes.isEmpty())
        return;
    const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
    const QSize size = (QSizeF(sizes.first()) / ratio).toSize().boundedTo(cell.size());
    icon.paint(painter, QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, cell), Qt::AlignCenter,
               QIcon::Normal, QIcon::Off);
}

// The visitor's check flag (the clerk may start a chat directly) and
// direct-chat flag (such a request is under way) are set when 1.
constexpr int kFlagSet = 1;

const QColor kSelectedBackground(155, 213, 254);
const QColor kCellText(102, 102, 102);
const QColor kPageTitleText(0, 102, 204);
const QColor kDirectChatText(70, 33, 90);
const QColor kOfflineText(140, 140, 140);
const QColor kInChatText(255, 0, 0);
const QColor kRefusedButtonText(255, 0, 0);
const QColor kInvitedButtonText(0, 128, 0);
const QColor kForbiddenButtonText(120, 120, 120);
const QColor kNormalButtonTop(226, 224, 254);
const QColor kNormalButtonLow(215, 234, 248);
const qreal kNormalButtonLowStop = 0.8;
const QColor kNormalButtonBorder(65, 130, 175);
const QColor kNormalButtonText(Qt::black);
const QColor kDisabledButtonFill(242, 242, 242);
const QColor kDisabledButtonBorder(160, 160, 160);
const QColor kDisabledButtonText(120, 120, 120);

const Qt::Alignment kCentred = Qt::AlignHCenter | Qt::AlignVCenter;

// The model behind the proxy an index belongs to; null when there is none.
CVZVisitorTableModel* visitorModelOf(const QAbstractItemModel* model)
{
    const auto* proxy = qobject_cast<const QAbstractProxyModel*>(model);
    return proxy ? qobject_cast<CVZVisitorTableModel*>(proxy->sourceModel()) : nullptr;
}

QModelIndex toSource(const QAbstractItemModel* model, const QModelIndex& index)
{
    return static_cast<const QAbstractProxyModel*>(model)->mapToSource(index);
}

// A 60 x 18 rectangle centred on a point as integer arithmetic centres it.
QRect buttonAt(const QPoint& centre)
{
    QRect rect(QPoint(0, 0), kButtonSize);
    rect.moveCenter(centre);
    return rect;
}

} // namespace vztabledelegate

CVZTableDelegate::CVZTableDelegate(QAbstractItemView* view, QObject* parent)
    : QItemDelegate(parent), m_view(view)
{
}

CVZTableDelegate::SVZButtonPlaces CVZTableDelegate::buttonPlaces(const QRect& cell, bool twoPlaces)
{
    const int middleRow = cell.center().y();
    if (!twoPlaces) {
        const QRect centred = vztabledelegate::buttonAt(cell.center());
        return {centred, centred};
    }
    const int half = cell.width() / 2;
    const QRect left(cell.left(), cell.top(), half, cell.height());
    const QRect right(cell.center().x(), cell.top(), half, cell.height());
    return {vztabledelegate::buttonAt(QPoint(left.center().x(), middleRow)),
            vztabledelegate::buttonAt(QPoint(right.center().x(), middleRow))};
}

CVZTableDelegate::SVZActionLook CVZTableDelegate::actionLook(const CVZVisitorInfo& visitor)
{
    SVZActionLook look;
    if (visitor.directChatFlag() == vztabledelegate::kFlagSet) {
        look.text = tr("请求对话中");
        look.textColour = vztabledelegate::kDirectChatText;
        return look;
    }
    const bool invitable = visitor.siteInviteEnabled();
    const auto disabledInvite = [&](const QString& text, const QColor& colour) {
        look.inviteButton = true;
        look.inviteLook = ButtonDisabled;
        look.inviteText = invitable ? text : tr("禁止邀请");
        look.inviteColour = invitable ? colour : vztabledelegate::kForbiddenButtonText;
    };
    switch (visitor.state()) {
    case VisitorOffline:
        look.text = tr("离线");
        look.textColour = vztabledelegate::kOfflineText;
        return look;
    case VisitorChatting:
        look.text = tr("对话中");
        look.textColour = vztabledelegate::kInChatText;
        return look;
    case VisitorBrowsing:
        if (invitable) {
            look.inviteButton = true;
            look.inviteText = tr("邀请");
            look.inviteColour = vztabledelegate::kNormalButtonText;
        } else {
            disabledInvite(QString(), QColor());
        }
        break;
    case VisitorRefused:
        disabledInvite(tr("已拒绝"), vztabledelegate::kRefusedButtonText);
        break;
    case VisitorInvited:
        disabledInvite(tr("已邀请"), vztabledelegate::kInvitedButtonText);
        break;
    default:
        return look;
    }
    look.twoPlaces = visitor.checkedFlag() == vztabledelegate::kFlagSet;
    look.chatButton = look.twoPlaces;
    return look;
}

void CVZTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, vztabledelegate::kSelectedBackground);
    const QAbstractItemModel* proxy = m_view ? m_view->model() : nullptr;
    CVZVisitorTableModel* model = vztabledelegate::visitorModelOf(proxy);
    if (!model)
        return;
    const QModelIndex source = vztabledelegate::toSource(proxy, index);
    const TVZVisitorRefer visitor = model->visitorAt(source);
    if (visitor->key().id == -1)
        return;

    painter->save();
    // The view's font, which a style sheet keeps from reaching the viewport.
    painter->setFont(option.font);
    painter->setPen(vztabledelegate::kCellText);
    const int column = source.column();
    switch (column) {
    case CVZVisitorTableModel::ColumnType:
        vztabledelegate::paintIconCentred(painter, model->visitorTypeIcon(visitor->key()), option.rect);
        break;
    case CVZVisitorTableModel::ColumnChannel:
        vztabledelegate::paintIconCentred(painter, model->visitorChannelIcon(visitor->key()), option.rect);
        break;
    case CVZVisitorTableModel::ColumnPage:
        paintTextCell(painter, option, model->cellText(visitor, column), vztabledelegate::kPageTitleText);
        break;
    case CVZVisitorTableModel::ColumnActions:
        paintActionCell(painter, option, *visitor);
        break;
    default:
        if (column > CVZVisitorTableModel::ColumnChannel && column <= CVZVisitorTableModel::ColumnWebsite)
            paintTextCell(painter, option, model->cellText(visitor, column), vztabledelegate::kCellText);
        break;
    }
    painter->restore();
}

void CVZTableDelegate::paintTextCell(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QString& text, const QColor& colour) const
{
    // paint() saved the painter's state around the cell.
    painter->setPen(colour);
    vzvisitortext::drawText(painter, option.rect, text, vztabledelegate::kCentred, &m_lines);
}

void CVZTableDelegate::paintActionCell(QPainter* painter, const QStyleOptionViewItem& option,
                                       const CVZVisitorInfo& visitor) const
{
    const SVZActionLook look = actionLook(visitor);
    if (!look.text.isEmpty()) {
        paintTextCell(painter, option, look.text, look.textColour);
        return;
    }
    const SVZButtonPlaces places = buttonPlaces(option.rect, look.twoPlaces);
    if (look.inviteButton)
        drawButton(painter, places.invite, look.inviteLook, look.inviteText, look.inviteColour, &m_lines);
    if (look.chatButton)
        drawButton(painter, places.chat, ButtonNormal, tr("对话"), QColor(), &m_lines);
}

QSize CVZTableDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return option.rect.size();
}

bool CVZTableDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                   const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
        return false;
    CVZVisitorTableModel* visitors = vztabledelegate::visitorModelOf(model);
    if (!visitors)
        return false;
    const QModelIndex source = vztabledelegate::toSource(model, index);
    const TVZVisitorRefer visitor = visitors->visitorAt(source);
    if (visitor->key().kind == CVZContact::KindNone)
        return false;

    if (source.column() == CVZVisitorTableModel::ColumnActions && event->type() == QEvent::MouseButtonPress) {
        const QPoint at = static_cast<QMouseEvent*>(event)->pos();
        const bool twoPlaces = visitor->checkedFlag() == vztabledelegate::kFlagSet;
        const SVZButtonPlaces places = buttonPlaces(option.rect, twoPlaces);
        auto* table = qobject_cast<CVZTableWidget*>(m_view);
        if (places.chat.contains(at) && twoPlaces) {
            if (table)
                emit table->activeVisitorChatting(visitor);
            return true;
        }
        if (places.invite.contains(at) && visitor->siteInviteEnabled() &&
            visitor->state() == VisitorBrowsing) {
            if (table)
                emit table->inviteVisitorChat(visitor);
            return true;
        }
    }
    return QItemDelegate::editorEvent(event, model, option, index);
}

void CVZTableDelegate::drawButton(QPainter* painter, const QRect& rect, EVZButtonLook look,
                                  const QString& text, const QColor& textColour,
                                  vzvisitortext::CVZLineCache* labels)
{
    painter->save();
    // The outline lies on the rectangle's own edge pixels, so the button
    // covers exactly the area that answers presses.
    const QRect outline = rect.adjusted(0, 0, -1, -1);
    if (look == ButtonDisabled) {
        painter->fillRect(rect, vztabledelegate::kDisabledButtonFill);
        painter->setPen(vztabledelegate::kDisabledButtonBorder);
    } else {
        const qreal middle = rect.center().x();
        QLinearGradient gradient(QPointF(middle, rect.top()), QPointF(middle, rect.bottom()));
        gradient.setColorAt(0, vztabledelegate::kNormalButtonTop);
        gradient.setColorAt(vztabledelegate::kNormalButtonLowStop, vztabledelegate::kNormalButtonLow);
        painter->fillRect(rect, gradient);
        painter->setPen(vztabledelegate::kNormalButtonBorder);
    }
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(outline);
    if (!text.isEmpty()) {
        QColor colour = textColour;
        if (!colour.isValid())
            colour = look == ButtonDisabled ? vztabledelegate::kDisabledButtonText
                                            : vztabledelegate::kNormalButtonText;
        painter->setPen(colour);
        painter->setRenderHint(QPainter::TextAntialiasing, true);
        const QRect inside = rect.adjusted(1, 1, -1, -1);
        if (labels != nullptr) {
            labels->drawLabel(painter, inside, text, vztabledelegate::kCentred, rect.width() - 2);
        } else {
            painter->drawText(inside, int(vztabledelegate::kCentred | Qt::TextSingleLine),
                              painter->fontMetrics().elidedText(text, Qt::ElideRight, rect.width() - 2,
                                                                Qt::TextSingleLine));
        }
    }
    painter->restore();
}

void CVZTableDelegate::drawElidedText(QPainter* painter, const QRect& rect, const QString& text,
                                      Qt::Alignment alignment)
{
    vzvisitortext::drawText(painter, rect, text, alignment);
}
