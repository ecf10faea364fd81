#pragma once
// The company's products for the visitor card's strip, each row with a check
// box: every product of the company in the order received, the products
// checked for the visitor (what the card saves) and the set of their ids,
// which decides a row's check mark. A checked product the company no longer
// lists stays among the checked ones, unseen, and is saved again.
//
// One model in the process (instance()); its Qt parent is the panel that
// first asked for it. When that parent goes the model goes with it and the
// next instance() call makes a new one. GUI thread only.

#include "VZRecords.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QSet>

#include <vector>

class CVZProductListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    // The existing model, or a new one with that parent.
    static CVZProductListModel* instance(QObject* parent);

    // Empties the three lists; views show an empty strip.
    void clear();
    // Appends the company's products and checks the visitor's ones; nothing
    // is cleared first.
    void setProducts(const std::vector<CVZProduct>& company, const std::vector<CVZProduct>& visitor);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const std::vector<CVZProduct>& products() const { return m_products; }
    const std::vector<CVZProduct>& checkedProducts() const { return m_checkedProducts; }
    // What the card hands over on save (owned by the model).
    std::vector<CVZProduct>* checkedProductsPointer() { return &m_checkedProducts; }
    const QSet<int>& checkedIds() const { return m_checkedIds; }

private:
    explicit CVZProductListModel(QObject* parent);

    std::vector<CVZProduct> m_products;
    std::vector<CVZProduct> m_checkedProducts;
    QSet<int> m_checkedIds;

    static QPointer<CVZProductListModel> s_instance;
};
