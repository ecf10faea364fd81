#include "VZAccessTrackListSortFilterModel.h"

#include "VZAccessTrackKinds.h"

using namespace vzaccesstrack;

CVZAccessTrackListSortFilterModel::CVZAccessTrackListSortFilterModel(QObject* parent)
    : QSortFilterProxyModel(parent)
{
    setDynamicSortFilter(true);
    setFilterKeyColumn(0);
    sort(0, Qt::AscendingOrder);
}

bool CVZAccessTrackListSortFilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const qint64 a = left.data(RoleSortKey).toLongLong();
    const qint64 b = right.data(RoleSortKey).toLongLong();
    if ((a < 0) != (b < 0))
        return a < 0;
    if (a != b)
        return a > b;
    // A page at a day's first second has the key of the day before's header:
    // it belongs to its own, later day, so it stays above that header.
    return left.data(RoleKind).toInt() == KindVisitedPage && right.data(RoleKind).toInt() == KindDay;
}
