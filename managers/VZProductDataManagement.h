#pragma once
// The company's product catalogue and, per visitor, the products the visitor
// is interested in (edited on the visitor card and sent back as a whole).
// GUI thread only.

#include "VZClerkModuleContext.h"
#include "VZRemoteCall.h"

#include <unordered_map>
#include <vector>

namespace vzrpc {
class CVZBaseProducts;
class CVZBaseVisitorInfo;
} // namespace vzrpc

class CVZProductDataManagement
{
public:
    CVZProductDataManagement() : m_guard(this) {}

    void setModule(IVZClerkModuleContext* module) { m_module = module; }

    void checkoutProduct(int companyId);
    std::vector<CVZProduct> companyProducts() const { return m_companyProducts; }
    void checkoutVisitorProduct(const SVZContactKey& visitor);
    std::vector<CVZProduct> getVisitorProducts(const SVZContactKey& visitor) const;
    std::vector<CVZProduct> getVisitorProductsById(int visitorId) const
    {
        return getVisitorProducts(SVZContactKey(CVZContact::KindVisitor, visitorId));
    }
    bool hasProductEntry(const SVZContactKey& visitor) const { return m_visitorProducts.count(visitor) > 0; }
    void addVisitorProduct(const SVZContactKey& visitor, int productId);
    void removeVisitorProduct(const SVZContactKey& visitor, int productId);
    void modifyVisitorProduct(const SVZContactKey& visitor);
    void onCheckoutVisitorProduct(vzrpc::CVZBaseVisitorInfo& entity, int& err,
                                  std::vector<vzrpc::CVZBaseProducts>& products);
    void clear();

private:
    void onCheckoutProduct(vzrpc::CVZBaseProducts& entity, int& err,
                           std::vector<vzrpc::CVZBaseProducts>& products);
    void onModifyVisitorProduct(vzrpc::CVZBaseVisitorInfo& entity, int& err);

    // Looked up only, never walked: its order reaches nothing.
    std::unordered_map<SVZContactKey, std::vector<CVZProduct>, CVZContact::SVZContactKeyHash>
        m_visitorProducts;
    std::vector<CVZProduct> m_companyProducts;
    IVZClerkModuleContext* m_module = nullptr; // not owned
    TVZReplyGuard<CVZProductDataManagement> m_guard;
};
