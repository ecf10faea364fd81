#pragma once
// The visitor table's web-site filter: with a fixed filter string, a row is
// shown when its visitor's web-site id written in decimal is that string
// exactly (12 does not match "1"); an empty string shows every row. It reads
// the visitor, not a visible column. GUI thread only.

#include <QSortFilterProxyModel>

class CVZSortFilterProxyVisitorModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
};
