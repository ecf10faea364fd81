#pragma once
// Paints every cell of the reminder table and turns the clerk's clicks into
// changes of the row records: column 1 the remind-window check box, column 2
// the play icon, column 3 the sound check box, the sound file's path and the
// open icon. Changes go out as the view's signals (row dispatch in
// CVZSettingTableView). The pictures are loaded once, in the constructor.
// Works only on a CVZSettingItemModel; on any other model it paints nothing
// and handles no event. The view does not own it. GUI thread.
//
// Geometry: R is the cell rectangle with inclusive right and bottom edges;
// centres are integer means.

#include <QColor>
#include <QItemDelegate>
#include <QPixmap>
#include <QRect>

class CVZSettingTableView;
class QFontMetrics;
class CVZSkinObject;

class CVZSettingDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kCellSize = 26;
    static constexpr int kCheckBoxSize = 15;
    static constexpr int kPlaySize = 16;
    static constexpr int kOpenWidth = 22;
    static constexpr int kOpenHeight = 19;
    static constexpr int kPlayNormalId = 191;
    static constexpr int kPlayPressedId = 192;
    static constexpr int kOpenNormalId = 194;
    static constexpr int kOpenPressedId = 195;
    static const QColor kNameColour;
    static const QColor kPathColour;

    CVZSettingDelegate(CVZSettingTableView* view, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // Column 1: the check box centred on the cell.
    static QRect bubbleCheckBoxRect(const QRect& cell);
    // Column 3: the check box centred in the strip from left to left + 18.
    static QRect soundCheckBoxRect(const QRect& cell);
    // Column 2: the play icon centred on the cell.
    static QRect playRect(const QRect& cell);
    // Column 3: the open icon at the cell's right end.
    static QRect openRect(const QRect& cell);
    // Column 3: the sound path, between the check box and the open icon.
    static QRect pathTextRect(const QRect& cell);
    // Column 0: the row's name.
    static QRect nameTextRect(const QRect& cell);
    // The sound path as column 3 shows it in width pixels: whole when it
    // fits, else "…" and the folder's last whole names that fit before the
    // file name, which stays whole; only a file name wider than the cell is
    // itself shortened in its middle.
    static QString shownSoundPath(const QFontMetrics& metrics, const QString& path, int width);

private:
    CVZSettingTableView* m_view;
    CVZSkinObject* m_skin;
    QPixmap m_playNormal;
    QPixmap m_playPressed;
    QPixmap m_openNormal;
    QPixmap m_openPressed;
    QPixmap m_checkBoxUnchecked;
    QPixmap m_checkBoxChecked;
};
