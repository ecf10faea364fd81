#include "VZSortFilterProxyVisitorModel.h"

#include "VZVisitorTableModel.h"

bool CVZSortFilterProxyVisitorModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    auto* model = qobject_cast<CVZVisitorTableModel*>(sourceModel());
    if (!model)
        return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
    const QString pattern = filterRegExp().pattern();
    if (pattern.isEmpty())
        return true;
    const TVZVisitorRefer visitor = model->visitorAt(model->index(sourceRow, 0, sourceParent));
    return QString::number(visitor->websiteId()) == pattern;
}
