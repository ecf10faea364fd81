#include "VZComboBox.h"

#include "VZSkinObject.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStylePainter>

namespace {
const QColor kSelectedText(155, 213, 254);
const QColor kSelectedIcon(206, 232, 249);
const QColor kText(6, 88, 144);
constexpr int kTextLeft = 8;
constexpr int kTextRight = 5;
constexpr int kLoginTextRight = 22;
const QSize kTextRow(24, 24);
const QSize kIconRow(18, 18);

CVZComboboxLoginItemDelegate::AccountRemover& remover()
{
    static CVZComboboxLoginItemDelegate::AccountRemover instance;
    return instance;
}
} // namespace

QString CVZComboBox::shownText() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return shownText(option);
}

QString CVZComboBox::shownText(const QStyleOptionComboBox& option) const
{
    QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The label leaves the icon and a gap of 4 before the text, and a pixel
    // on either side of it.
    if (!option.currentIcon.isNull())
        field.setLeft(field.left() + option.iconSize.width() + 4);
    return option.fontMetrics.elidedText(option.currentText, Qt::ElideRight, field.width() - 2);
}

void CVZComboBox::paintEvent(QPaintEvent* event)
{
    if (isEditable()) {
        QComboBox::paintEvent(event);
        return;
    }
    // As QComboBox paints itself, with the text elided.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    if (currentIndex() < 0 && !placeholderText().isEmpty()) {
        option.palette.setBrush(QPalette::ButtonText,
                                option.palette.brush(QPalette::ButtonText).color().lighter());
        option.currentText = placeholderText();
    }
    option.currentText = shownText(option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

CVZComboBox* createComboBox(QWidget* parent)
{
    return new CVZComboBox(parent);
}

void CVZComboBoxItemDelegate::paintTextRow(QPainter* painter, const QStyleOptionViewItem& option,
                                           const QModelIndex& index, int rightInset)
{
    if (option.state & QStyle::State_Selected) {
        painter->fillRect(option.rect, kSelectedText);
    }
    const QRect box = option.rect.adjusted(kTextLeft, 0, -rightInset, 0);
    const QString text = option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                       box.right() - box.left(), Qt::TextSingleLine);
    painter->save();
    painter->setPen(kText);
    painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter->restore();
}

void CVZComboBoxItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    paintTextRow(painter, option, index, kTextRight);
}

QSize CVZComboBoxItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return kTextRow;
}

void CVZComboBoxIconItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    if (option.state & QStyle::State_Selected) {
        painter->fillRect(option.rect, kSelectedIcon);
    }
    const QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
    icon.paint(painter, option.rect.adjusted(kTextLeft, 0, -kTextRight, 0), Qt::AlignCenter, QIcon::Normal,
               QIcon::Off);
}

QSize CVZComboBoxIconItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return kIconRow;
}

void CVZComboboxLoginItemDelegate::setAccountRemover(AccountRemover newRemover)
{
    remover() = std::move(newRemover);
}

CVZComboboxLoginItemDelegate::CVZComboboxLoginItemDelegate(QComboBox* owner)
    : CVZComboBoxItemDelegate(owner), m_owner(owner)
{
}

QRect CVZComboboxLoginItemDelegate::crossRect(const QRect& row)
{
    return QRect(QPoint(row.right() - 17, row.top() + 6), QPoint(row.right() - 6, row.top() + 17));
}

void CVZComboboxLoginItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    paintTextRow(painter, option, index, kLoginTextRight);
    if (option.state & QStyle::State_Selected) {
        const QPixmap cross = CVZSkinObject::loadPicture(QStringLiteral(":/Skins/item_close.png"));
        const QRect box = crossRect(option.rect);
        QRect target(QPoint(0, 0), CVZSkinObject::logicalSize(cross));
        target.moveCenter(box.center());
        painter->drawPixmap(target, cross);
    }
}

bool CVZComboboxLoginItemDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                               const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() == QEvent::MouseButtonPress &&
        crossRect(option.rect).contains(static_cast<QMouseEvent*>(event)->pos())) {
        const QString account = index.data(Qt::DisplayRole).toString().trimmed();
        m_owner->removeItem(index.row());
        if (remover()) {
            remover()(account.toUtf8().toStdString());
        }
        return true;
    }
    return CVZComboBoxItemDelegate::editorEvent(event, model, option, index);
}
