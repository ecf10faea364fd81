#pragma once
// Paints every cell of the visitor table and turns presses on the action
// column into the clerk's two actions: invite a browsing visitor, or open a
// chat with a visitor directly. The table view owns it; the view shows the
// visitor table model through a filter proxy, so every index is mapped to
// the model first, and the signals go out through the view
// (CVZTableWidget::inviteVisitorChat, activeVisitorChatting).
//
// Visitor texts are drawn as plain text on one line (VZVisitorText.h); the
// buttons are 60 x 18 and sit where the press areas are, to the pixel.
// GUI thread only.

#include "VZReferObject.h"
#include "VZVisitorText.h"

#include <QColor>
#include <QItemDelegate>
#include <QRect>
#include <QString>

class QAbstractItemView;
class CVZVisitorTableModel;

class CVZTableDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    enum EVZButtonLook
    {
        ButtonNormal = 0,
        ButtonDisabled = 2,
    };

    // Where the buttons of an action cell go: both centred in the cell (one
    // place), or the chat button in the left half and the invite button in
    // the right half (two places).
    struct SVZButtonPlaces
    {
        QRect chat;
        QRect invite;
    };

    // What the action cell of a visitor shows: a text alone, or the invite
    // button and possibly the chat button.
    struct SVZActionLook
    {
        QString text; // shown alone, centred, when not empty
        QColor textColour;
        bool twoPlaces = false;
        bool inviteButton = false;
        EVZButtonLook inviteLook = ButtonNormal;
        QString inviteText;
        QColor inviteColour; // invalid: the look's own text colour
        bool chatButton = false;
    };

    CVZTableDelegate(QAbstractItemView* view, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    static SVZButtonPlaces buttonPlaces(const QRect& cell, bool twoPlaces);
    static SVZActionLook actionLook(const CVZVisitorInfo& visitor);

    // textColour invalid: grey for a disabled button, black for a normal one.
    // With labels, the label is drawn through them (the same pixels).
    static void drawButton(QPainter* painter, const QRect& rect, EVZButtonLook look, const QString& text,
                           const QColor& textColour = QColor(),
                           vzvisitortext::CVZLineCache* labels = nullptr);
    // One line, elided at the right, as plain text (VZVisitorText.h).
    static void drawElidedText(QPainter* painter, const QRect& rect, const QString& text,
                               Qt::Alignment alignment);

private:
    void paintActionCell(QPainter* painter, const QStyleOptionViewItem& option,
                         const CVZVisitorInfo& visitor) const;
    void paintTextCell(QPainter* painter, const QStyleOptionViewItem& option, const QString& text,
                       const QColor& colour) const;

    QAbstractItemView* m_view;
    // The cells' texts and the buttons' labels drawn lately, laid out.
    mutable vzvisitortext::CVZLineCache m_lines;
};
