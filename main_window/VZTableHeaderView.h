#pragma once
// The visitor table's column header. A style sheet gives the sections a
// border and padding that QHeaderView does not count when it shortens a
// label, so a label wider than its section ran into both edges. Here a label
// is shortened to the section less its border and padding and ends in "…",
// as the cells do. GUI thread only.

#include <QHeaderView>
#include <QString>

class CVZTableHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    explicit CVZTableHeaderView(Qt::Orientation orientation, QWidget* parent = nullptr);

    // The border plus padding of the style sheet's sections, on each side.
    void setLabelInset(int pixels);
    int labelInset() const { return m_labelInset; }

    // The label the section shows at its present size.
    QString shownLabel(int section) const;
    // The width in which a label shows whole.
    int labelWidthNeeded(const QString& label) const;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int section) const override;

private:
    int m_labelInset = 0;
};
