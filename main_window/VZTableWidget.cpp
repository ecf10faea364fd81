#include "VZTableWidget.h"

#include "VZTableDelegate.h"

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
