#pragma once
// Paints the rows of the conversation list from the model's entries (type
// icon, name, area, what the visitor waits for, pin and close buttons, the
// selection, hover and attention colours) and turns a mouse release on a row
// into the view's signals or a pin. Rows are 25 px high; the buttons are
// 10 x 10 and their press boxes are where they are drawn, to the pixel.
// Visitor texts are drawn as plain text on one line (VZVisitorText.h).
// The view owns it. GUI thread only.

#include <QColor>
#include <QItemDelegate>
#include <QPixmap>
#include <QRect>

class CVZSkinObject;
class CVZTalkingListView;
class QAbstractItemView;
struct SVZTalkingItem;

class CVZListViewDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 25;
    // Skin ids of the buttons (strips of res_tool).
    static constexpr int kPinSkinId = 146;
    static constexpr int kCloseSkinId = 147;
    static const QColor kSelectedColour;
    static const QColor kHoverColour;
    static const QColor kAttentionColour;

    explicit CVZListViewDelegate(QAbstractItemView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The boxes of one row, in the coordinates of its rectangle's owner.
    static QRect iconBox(const QRect& row);
    static QRect nameBox(const QRect& row);
    static QRect areaBox(const QRect& row);
    static QRect statusBox(const QRect& row);
    static QRect pinBox(const QRect& row);
    static QRect closeBox(const QRect& row);
    // The compiled-in picture of a status; empty for 0 and unknown values.
    static QString statusIconPath(int status);
    // Its picture; a null pixmap for 0 and unknown values.
    static const QPixmap& statusPixmap(int status);
    // Whether the row paints the attention colour now.
    static bool paintsAttention(const SVZTalkingItem& entry);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    CVZTalkingListView* talkingView() const;

    QAbstractItemView* m_view;
    CVZSkinObject* m_skin;
};
