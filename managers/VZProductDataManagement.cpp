#include "VZProductDataManagement.h"

#include "VZDialogInterfaces.h"
#include "clerks/VZBaseVisitorInfo.h"
#include "sites/VZBaseProducts.h"

#include <algorithm>

void CVZProductDataManagement::checkoutProduct(int companyId)
{
    if (!m_module) {
        return;
    }
    m_module->writeLog(0, "call checkoutProduct");
    auto* entity = new vzrpc::CVZBaseProducts;
    entity->companyid = companyId;
    entity->signal_checkoutList.connect(m_guard.to(&CVZProductDataManagement::onCheckoutProduct));
    if (!entity->checkoutList(m_module->tokenKey())) {
        delete entity;
    }
}

void CVZProductDataManagement::onCheckoutProduct(vzrpc::CVZBaseProducts& entity, int& err,
                                                 std::vector<vzrpc::CVZBaseProducts>& products)
{
    std::unique_ptr<vzrpc::CVZBaseProducts> owned(&entity);
    if (!m_module) {
        return;
    }
    m_module->writeLog(err, "onCheckoutProduct");
    if (err != 0) {
        return;
    }
    m_companyProducts.clear();
    for (const vzrpc::CVZBaseProducts& product : products) {
        CVZProduct entry;
        entry.setId(product.id);
        entry.setName(product.name);
        m_companyProducts.push_back(entry);
    }
}

void CVZProductDataManagement::checkoutVisitorProduct(const SVZContactKey& visitor)
{
    if (!m_module) {
        return;
    }
    m_module->writeLog(0, "call checkoutVisitorProduct");
    auto* entity = new vzrpc::CVZBaseVisitorInfo;
    entity->visitorid = visitor.id;
    m_guard.attach(*entity, entity->signal_checkoutProductList,
                   &CVZProductDataManagement::onCheckoutVisitorProduct);
    if (!entity->checkoutProductList(m_module->tokenKey())) {
        delete entity;
    }
}

void CVZProductDataManagement::onCheckoutVisitorProduct(vzrpc::CVZBaseVisitorInfo& entity, int& err,
                                                        std::vector<vzrpc::CVZBaseProducts>& products)
{
    std::unique_ptr<vzrpc::CVZBaseVisitorInfo> owned(&entity);
    if (!m_module) {
        return;
    }
    m_module->writeLog(err, "onCheckoutVisitorProduct");
    if (err != 0) {
        return;
    }
    const SVZContactKey key(1, entity.visitorid);
    // A visitor without products gets no entry, unless it had one.
    auto it = m_visitorProducts.find(key);
    if (it != m_visitorProducts.end()) {
        it->second.clear();
    } else if (!products.empty()) {
        it = m_visitorProducts.emplace(key, std::vector<CVZProduct>()).first;
    }
    for (const vzrpc::CVZBaseProducts& product : products) {
        CVZProduct entry;
        entry.setId(product.id);
        entry.setName(product.name);
        it->second.push_back(std::move(entry));
    }
}

std::vector<CVZProduct> CVZProductDataManagement::getVisitorProducts(const SVZContactKey& visitor) const
{
    auto it = m_visitorProducts.find(visitor);
    return it == m_visitorProducts.end() ? std::vector<CVZProduct>() : it->second;
}

void CVZProductDataManagement::addVisitorProduct(const SVZContactKey& visitor, int productId)
{
    std::vector<CVZProduct>& list = m_visitorProducts[visitor];
    const bool present = std::any_of(
        list.begin(), list.end(), [productId](const CVZProduct& entry) { return entry.id() == productId; });
    if (!present) {
        CVZProduct entry;
        entry.setId(productId);
        list.push_back(entry);
    }
}

void CVZProductDataManagement::removeVisitorProduct(const SVZContactKey& visitor, int productId)
{
    auto it = m_visitorProducts.find(visitor);
    if (it == m_visitorProducts.end()) {
        return;
    }
    auto entry = std::find_if(it->second.begin(), it->second.end(),
                              [productId](const CVZProduct& product) { return product.id() == productId; });
    if (entry != it->second.end()) {
        it->second.erase(entry);
    }
}

void CVZProductDataManagement::modifyVisitorProduct(const SVZContactKey& visitor)
{
    if (!m_module) {
        return;
    }
    std::vector<vzrpc::CVZBaseProducts> list;
    for (const CVZProduct& product : getVisitorProducts(visitor)) {
        vzrpc::CVZBaseProducts element;
        element.id = product.id();
        list.push_back(element);
    }
    m_module->writeLog(0, "call modifyVisitorProduct");
    auto* entity = new vzrpc::CVZBaseVisitorInfo;
    entity->visitorid = visitor.id;
    entity->signal_bulksUpdateProducts.connect(m_guard.to(&CVZProductDataManagement::onModifyVisitorProduct));
    if (!entity->bulksUpdateProducts(m_module->tokenKey(), list)) {
        delete entity;
    }
}

void CVZProductDataManagement::onModifyVisitorProduct(vzrpc::CVZBaseVisitorInfo& entity, int& err)
{
    std::unique_ptr<vzrpc::CVZBaseVisitorInfo> owned(&entity);
    if (!m_module) {
        return;
    }
    m_module->writeLog(err, "onModifyVisitorProduct");
    if (err != 0 && m_module->mainDialog()) {
        m_module->mainDialog()->onModifyVisitorCardFailed(
            SVZContactKey(CVZContact::KindVisitor, entity.visitorid), err);
    }
}

void CVZProductDataManagement::clear()
{
    m_companyProducts.clear();
    m_visitorProducts.clear();
}
