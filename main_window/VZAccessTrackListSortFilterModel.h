#pragma once
// Orders the access track list: the fixed rows on top in their order, then
// the days, newest first, each header directly above its own pages, newest
// first. GUI thread only.

#include <QSortFilterProxyModel>

class CVZAccessTrackListSortFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit CVZAccessTrackListSortFilterModel(QObject* parent = nullptr);
    ~CVZAccessTrackListSortFilterModel() override = default;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};
