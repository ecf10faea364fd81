#include "VZTransferClerkProxyModel.h"

#include "VZRecords.h"
#include "VZTransferClerkListDataModule.h"

namespace {

int rank(const QModelIndex& index)
{
    const int status = index.data(RoleClerkStatus).toInt();
    return status == CVZClerkInfo::StateOffline ? CVZTransferClerkProxyModel::kOfflineRank : status;
}

} // namespace

CVZTransferClerkProxyModel::CVZTransferClerkProxyModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    setDynamicSortFilter(true);
    sort(0, Qt::AscendingOrder);
}

bool CVZTransferClerkProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const int a = rank(left);
    const int b = rank(right);
    if (a != b) {
        return a < b;
    }
    // Equal states keep the order of arrival (the sort is not stable on its own
    // once rows move).
    return left.row() < right.row();
}

void CVZTransferClerkProxyModel::setHiddenUserId(int userId)
{
    m_hiddenUserId = userId;
    invalidateFilter();
}

bool CVZTransferClerkProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (m_hiddenUserId == -1)
        return true;
    const QModelIndex row = sourceModel()->index(sourceRow, 0, sourceParent);
    return row.data(RoleClerkUserId).toInt() != m_hiddenUserId;
}
