#pragma once
// The visitor table's web-site filter: a row is shown when its visitor's
// web-site id is the one chosen (12 does not match 1); kAllWebsites shows
// every row. It reads the visitor's number, not a visible column, so a pass
// over thousands of rows builds no text per row. GUI thread only.

#include <QSortFilterProxyModel>

class CVZSortFilterProxyVisitorModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    static constexpr int kAllWebsites = -1;

    using QSortFilterProxyModel::QSortFilterProxyModel;

    // Also sets the filter string to the id in decimal (empty for all).
    void setWebsiteFilter(int websiteId);
    int websiteFilter() const { return m_websiteId; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    int m_websiteId = kAllWebsites;
};
