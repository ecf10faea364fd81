#pragma once
// Paints the rows of the frequent-sentence tree: the roots bold with an open
// or closed arrow, the groups with their own arrow in blue, the sentences
// numbered by their place in the unfiltered group ("01.", "02." ...), so a
// search keeps each sentence's number. Every text is drawn as plain text on
// one line, elided at the right. Rows are 20 pixels high. GUI thread.

#include <QItemDelegate>

class CVZSkinObject;
class QTreeView;

class CVZFrequentSentenceDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 20;

    CVZFrequentSentenceDelegate(QTreeView* view, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The text a sentence row shows: its number in its group (at least two
    // digits) and its sentence text.
    static QString sentenceRowText(int row, const QString& text);
    // The text a sentence row paints after its number: the sentence text,
    // or, for a sentence without one (a public sentence without a title),
    // the beginning of its content as an untitled own sentence shows it.
    static QString shownSentenceText(const QString& text, const QString& content);
    // The row of the index in the unfiltered model (its own row when the
    // proxy does not map it).
    static int sourceRow(const QModelIndex& index);

private:
    QTreeView* m_view; // the tree it paints for; it outlives the delegate
    CVZSkinObject* m_skin;
};
