#include "VZClerkSortFilterModel.h"

#include "VZTransferClerkListDataModule.h"

CVZClerkSortFilterModel::CVZClerkSortFilterModel(QObject* parent) : QSortFilterProxyModel(parent)
{
}

bool CVZClerkSortFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QModelIndex row = sourceModel()->index(sourceRow, 0, sourceParent);
    const QRegExp pattern = filterRegExp();
    const QString text = pattern.pattern();
    if (!text.isEmpty()) {
        if (row.data(RoleClerkNickName).toString().contains(text, pattern.caseSensitivity()) ||
            row.data(RoleClerkName).toString().contains(text, pattern.caseSensitivity())) {
            return true;
        }
    }
    // The rows carry no display text: this passes them only while the pattern is empty.
    return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
}
