#include "VZTableWidget.h"

#include "VZTableDelegate.h"

#include <QAccessible>
#include <QHeaderView>

#include <algorithm>

CVZTableWidget::CVZTableWidget(QWidget* parent)
    : QTableView(parent), m_delegate(std::make_unique<CVZTableDelegate>(this, nullptr))
{
    setItemDelegate(m_delegate.get());
    setMouseTracking(true);
}

CVZTableWidget::~CVZTableWidget()
{
    // The view must let go of the delegate before it goes.
    setItemDelegate(nullptr);
}

CVZTableWidget* createVisitorTable(QWidget* parent)
{
    return new CVZTableWidget(parent);
}

void CVZTableWidget::setModel(QAbstractItemModel* model)
{
    QTableView::setModel(model);
    // The header shows no cell of the model: a cell's change would only
    // repaint it whole.
    if (model != nullptr)
        disconnect(model, SIGNAL(dataChanged(QModelIndex, QModelIndex, QVector<int>)), horizontalHeader(),
                   SLOT(dataChanged(QModelIndex, QModelIndex, QVector<int>)));
}

void CVZTableWidget::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                 const QVector<int>& roles)
{
    // The cells have no editors (none is editable), so the cells' rectangle
    // is all there is to renew.
    // A screen reader hears of the change through Qt's own handling.
    if (!topLeft.isValid() || !bottomRight.isValid() || topLeft.parent() != rootIndex() ||
        bottomRight.parent() != rootIndex() || !isVisible() || QAccessible::isActive()) {
        QTableView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    const QRect shown = viewport()->rect();
    const int firstShown = rowAt(shown.top());
    if (firstShown < 0)
        return; // no row in sight
    const int lastShown =
        rowAt(shown.bottom()) < 0 ? model()->rowCount(rootIndex()) - 1 : rowAt(shown.bottom());
    const int top = std::max(topLeft.row(), firstShown);
    const int bottom = std::min(bottomRight.row(), lastShown);
    if (top > bottom)
        return;
    int left = shown.right() + 1;
    int right = shown.left();
    for (int column = topLeft.column(); column <= bottomRight.column(); ++column) {
        if (isColumnHidden(column))
            continue;
        const int x = columnViewportPosition(column);
        left = std::min(left, x);
        right = std::max(right, x + columnWidth(column));
    }
    const int y = rowViewportPosition(top);
    const QRect cells(QPoint(left, y),
                      QPoint(right - 1, rowViewportPosition(bottom) + rowHeight(bottom) - 1));
    viewport()->update(cells.intersected(shown));
}
