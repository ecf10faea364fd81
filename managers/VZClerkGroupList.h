#pragma once
// The clerk groups of every web site, by group id, each site with its default
// group "未分组" (id minus the site id) for clerks in no group. A site's
// group reply reports to the data queue (kind 1) before anything else, then
// shows each group and asks for its clerks. GUI thread only.

#include "VZClerkModuleContext.h"
#include "VZRemoteCall.h"

#include <map>
#include <vector>

namespace vzrpc {
class CVZBaseWebSite;
class CVZBaseClerkGroupInfo;
} // namespace vzrpc

class CVZClerkWorkManagers;

class CVZClerkGroupList
{
public:
    static constexpr const char* kDefaultGroupName = "未分组";

    CVZClerkGroupList() : m_guard(this) {}

    void setModule(IVZClerkModuleContext* module) { m_module = module; }
    void setManagers(CVZClerkWorkManagers* managers) { m_managers = managers; }

    // False when the request could not start.
    bool checkoutClerkGroupList(int websiteId);
    // Stores the site's "未分组" group (id minus the site id) and shows it.
    void addDefaultGroup(int websiteId);
    // The site's "未分组" group id (at most 0); 0 when the site has none.
    int defaultGroupIdOf(int websiteId) const;
    TVZClerkGroupRefer findGroup(int groupId) const;
    std::vector<TVZClerkGroupRefer> groups() const;
    void clear() { m_groups.clear(); }

private:
    void onCheckoutClerkGroupList(vzrpc::CVZBaseWebSite& site, int& err,
                                  std::vector<vzrpc::CVZBaseClerkGroupInfo>& groups);
    void store(int groupId, int websiteId, const std::string& name);

    std::map<int, TVZClerkGroupRefer> m_groups;
    IVZClerkModuleContext* m_module = nullptr;  // not owned
    CVZClerkWorkManagers* m_managers = nullptr; // not owned: owns us
    TVZReplyGuard<CVZClerkGroupList> m_guard;
};
