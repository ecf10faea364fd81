#include "VZSortFilterProxyVisitorModel.h"

#include "VZVisitorTableModel.h"

bool CVZSortFilterProxyVisitorModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    auto* model = qobject_cast<CVZVisitorTableModel*>(sourceModel());
    if (!model)
        return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
    if (m_websiteId == kAllWebsites)
        return true;
    return sourceRow >= 0 && sourceRow < model->rowCount(sourceParent) &&
           model->websiteIdAt(sourceRow) == m_websiteId;
}

void CVZSortFilterProxyVisitorModel::setWebsiteFilter(int websiteId)
{
    m_websiteId = websiteId;
    setFilterFixedString(websiteId == kAllWebsites ? QString() : QString::number(websiteId));
}
