#include "VZWebsiteModel.h"

#include "VZVisitorText.h"

CVZWebsiteModel::CVZWebsiteModel(QObject* parent) : QAbstractListModel(parent)
{
}

void CVZWebsiteModel::setWebsites(std::vector<TVZWebsiteRefer> websites)
{
    beginResetModel();
    m_websites = std::move(websites);
    endResetModel();
}

int CVZWebsiteModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_websites.size());
}

QVariant CVZWebsiteModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole || index.row() >= rowCount())
        return QVariant();
    return vzvisitortext::plainLine(
        QString::fromStdString(m_websites[static_cast<size_t>(index.row())]->name()));
}
