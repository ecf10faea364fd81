#pragma once
// Paints the frequent-file tree's rows (24 px high): a folder row with its
// folder picture and name, a file row with its file picture and name and,
// while the pointer is over the row, the send and download icons at its
// right end; the selection and hover colours under both. Names are outside
// text and are drawn as plain text on one line, elided at the right. A
// disabled view shows its rows greyed and no icons.
//
// It also hit-tests the icons: a press on a file row's send or download
// icon, or a double click on a file row, becomes the view's sendFileAt or
// downFileAt; moving over an icon shows what it does. The view owns it (no
// QObject parent). GUI thread only.

#include <QColor>
#include <QItemDelegate>
#include <QRect>

class CVZFrequentFileView;

class CVZFrequentFileDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 24;
    static const QColor kSelectedColour;
    static const QColor kHoverColour;
    static const char* const kFolderPicture;
    static const char* const kFilePicture;
    static const char* const kSendPicture;
    static const char* const kDownloadPicture;
    static const char* const kSendTip;
    static const char* const kDownloadTip;

    CVZFrequentFileDelegate(CVZFrequentFileView* view, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // The boxes of a row (inclusive edges, the row's full height).
    static QRect folderIconBox(const QRect& row);
    static QRect folderNameBox(const QRect& row);
    static QRect fileIconBox(const QRect& row);
    static QRect fileNameBox(const QRect& row);
    static QRect sendBox(const QRect& row);
    static QRect downloadBox(const QRect& row);

    // The texts of the two icons' tips, translated.
    static QString sendTip();
    static QString downloadTip();

private:
    void drawElidedText(QPainter* painter, const QRect& box, const QString& text) const;

    CVZFrequentFileView* m_view; // not owned: the view owns this delegate
};
