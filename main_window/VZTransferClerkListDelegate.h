#pragma once
// Paints one clerk row of the transfer dialog's list and of the clerk
// search's pop-up: the state icon, the name and, in orange, the nick name in
// brackets, each on one line and elided inside a fixed box. Names are drawn
// as plain text. Owned by whoever builds it; GUI thread only.

#include <QColor>
#include <QItemDelegate>

class CVZDataModule;

class CVZTransferClerkListDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 26;
    static constexpr int kRowWidth = 26;
    // Boxes, as offsets from the row's left edge.
    static constexpr int kIconLeft = 6;
    static constexpr int kIconRight = 30;
    static constexpr int kNameLeft = 36;
    static constexpr int kNameRight = 116;
    static constexpr int kNickLeft = 118;
    static const QColor kSelectedBackground; // rgb(155, 213, 254)
    static const QColor kHoverBackground;    // rgb(230, 240, 246)
    static const QColor kNickColor;          // rgb(246, 125, 50)

    explicit CVZTransferClerkListDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    CVZDataModule* m_store; // source of the state icons
};
