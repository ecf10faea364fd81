#include "VZProductListModel.h"

#include <algorithm>

QPointer<CVZProductListModel> CVZProductListModel::s_instance;

CVZProductListModel* CVZProductListModel::instance(QObject* parent)
{
    if (s_instance.isNull())
        s_instance = new CVZProductListModel(parent);
    return s_instance.data();
}

CVZProductListModel::CVZProductListModel(QObject* parent) : QAbstractListModel(parent)
{
}

void CVZProductListModel::clear()
{
    beginResetModel();
    m_products.clear();
    m_checkedProducts.clear();
    m_checkedIds.clear();
    endResetModel();
}

void CVZProductListModel::setProducts(const std::vector<CVZProduct>& company,
                                      const std::vector<CVZProduct>& visitor)
{
    beginResetModel();
    m_products.insert(m_products.end(), company.begin(), company.end());
    for (const CVZProduct& product : visitor) {
        m_checkedProducts.push_back(product);
        m_checkedIds.insert(product.id());
    }
    endResetModel();
}

int CVZProductListModel::rowCount(const QModelIndex&) const
{
    return static_cast<int>(m_products.size());
}

QVariant CVZProductListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() != 0)
        return QVariant();
    const CVZProduct& product = m_products[static_cast<size_t>(index.row())];
    if (role == Qt::CheckStateRole)
        return m_checkedIds.contains(product.id()) ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::DisplayRole) {
        const std::string name = product.name();
        return QString::fromUtf8(name.data(), static_cast<int>(name.size()));
    }
    return QVariant();
}

bool CVZProductListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole)
        return QAbstractListModel::setData(index, value, role);
    if (!index.isValid() || index.row() >= rowCount())
        return false;
    const int id = m_products[static_cast<size_t>(index.row())].id();
    const int state = value.toInt();
    if (state == Qt::Unchecked) {
        m_checkedIds.remove(id);
        const auto found = std::find_if(m_checkedProducts.begin(), m_checkedProducts.end(),
                                        [id](const CVZProduct& p) { return p.id() == id; });
        if (found != m_checkedProducts.end())
            m_checkedProducts.erase(found);
        emit dataChanged(index, index);
    } else if (state == Qt::Checked) {
        m_checkedIds.insert(id);
        m_checkedProducts.push_back(m_products[static_cast<size_t>(index.row())]);
        emit dataChanged(index, index);
    }
    return true;
}

Qt::ItemFlags CVZProductListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
}
