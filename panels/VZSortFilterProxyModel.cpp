#include "VZSortFilterProxyModel.h"

#include "VZFrequentSentenceKinds.h"

CVZSortFilterProxyModel::CVZSortFilterProxyModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    setDynamicSortFilter(true);
    setFilterKeyColumn(0);
}

void CVZSortFilterProxyModel::setFilterText(const QString& text)
{
    m_filterText = text;
    invalidateFilter();
}

bool CVZSortFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QModelIndex source = sourceModel()->index(sourceRow, 0, sourceParent);
    if (source.data(vzsentences::kKindRole).toInt() < vzsentences::kMySentence)
        return true;
    return m_filterText.isEmpty() ||
           source.data(Qt::DisplayRole).toString().contains(m_filterText, Qt::CaseInsensitive);
}
