#pragma once
// The visitor table's column header. A style sheet gives the sections a
// border and padding that QHeaderView does not count, so a label wider than
// its section ran into both edges, cut mid-glyph. Here a label may take the
// padding when it must, and one that does not fit even so ends in "…", as
// the cells do. GUI thread only.

#include <QHeaderView>
#include <QString>

class CVZTableHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    explicit CVZTableHeaderView(Qt::Orientation orientation, QWidget* parent = nullptr);

    // On each side of a label: the style sheet's border plus padding, and
    // the least room a label leaves when it takes the padding.
    void setLabelInsets(int padded, int least);
    int labelInset() const { return m_labelInset; }
    int leastLabelInset() const { return m_leastLabelInset; }

    // The label the section shows at its present size.
    QString shownLabel(int section) const;
    // The width in which a label shows whole with its padding.
    int labelWidthNeeded(const QString& label) const;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int section) const override;

private:
    int m_labelInset = 0;
    int m_leastLabelInset = 0;
};
