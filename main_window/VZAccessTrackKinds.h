#pragma once
// The item roles and row kinds of the access track list, shared by its view,
// sort model and delegate.

#include <Qt>

namespace vzaccesstrack {

enum EVZRole
{
    RoleKind = Qt::UserRole + 1,
    RoleSortKey = Qt::UserRole + 2,
    RoleUrl = Qt::UserRole + 3,
};

enum EVZRowKind
{
    KindReceptionClerk = 2,
    KindEntryTime = 3,
    KindCurrentPageLabel = 4,
    KindCurrentPage = 5,
    KindVisitedLabel = 6,
    KindDay = 7,
    KindVisitedPage = 8,
};

// The sort keys of the fixed rows; days and pages sort by calendar seconds.
enum EVZFixedSortKey
{
    SortReceptionClerk = -3,
    SortEntryTime = -4,
    SortCurrentPageLabel = -5,
    SortCurrentPage = -6,
    SortVisitedLabel = -7,
};

// Rows that carry a page address and open it.
inline bool isPageKind(int kind)
{
    return kind == KindCurrentPage || kind == KindVisitedPage;
}

} // namespace vzaccesstrack
