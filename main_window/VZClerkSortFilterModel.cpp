#include "VZClerkSortFilterModel.h"

#include "VZTransferClerkListDataModule.h"

CVZClerkSortFilterModel::CVZClerkSortFilterModel(QObject* parent) : QSortFilterProxyModel(parent)
{
}

void CVZClerkSortFilterModel::setHiddenUserId(int userId)
{
    m_hiddenUserId = userId;
    invalidateFilter();
}

bool CVZClerkSortFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QModelIndex row = sourceModel()->index(sourceRow, 0, sourceParent);
    if (m_hiddenUserId != -1 && row.data(RoleClerkUserId).toInt() == m_hiddenUserId)
        return false;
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
