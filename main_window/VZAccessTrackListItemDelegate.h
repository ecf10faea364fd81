#pragma once
// Paints the rows of the access track list on one line: the time or label in
// grey, the page after it in link blue, elided at the right. Page titles and
// addresses are outside text and are drawn as plain text (VZVisitorText.h).
// GUI thread only.

#include <QColor>
#include <QItemDelegate>

class CVZAccessTrackListItemDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    static constexpr int kRowHeight = 20;
    static constexpr int kSideMargin = 12;
    static const QColor kSelectedBackground;
    static const QColor kHoverBackground;
    static const QColor kGrey;
    static const QColor kLinkBlue;

    explicit CVZAccessTrackListItemDelegate(QObject* parent = nullptr);
    ~CVZAccessTrackListItemDelegate() override = default;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
