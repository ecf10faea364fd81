#pragma once
// Paints the colleague tree's rows from their roles: a clerk row with its
// status icon, nick name and "(对话访客:N个)", a visitor row with its type
// icon, name and entry time; the selection and hover colours under both.
// Rows are 26 px high. Colleague and visitor texts are drawn as plain text on
// one line (VZVisitorText.h). The view owns it. GUI thread only.

#include <QColor>
#include <QItemDelegate>
#include <QRect>
#include <QString>

class CVZDataModule;

class CVZClerkViewDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 26;
    static const QColor kSelectedColour;
    static const QColor kHoverColour;
    static const QColor kNameColour;
    static const QColor kCountColour;
    static const QColor kBranchColour;

    CVZClerkViewDelegate();

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The text after a clerk's nick name: "(对话访客:3个)" for three.
    static QString countText(int visitors);
    // The boxes of a clerk row and of a visitor row.
    static QRect clerkIconBox(const QRect& row);
    static QRect clerkNameBox(const QRect& row);
    static QRect clerkCountBox(const QRect& row);
    static QRect visitorIconBox(const QRect& row);
    static QRect visitorNameBox(const QRect& row);
    static QRect visitorTimeBox(const QRect& row);

private:
    CVZDataModule* m_store;
};
