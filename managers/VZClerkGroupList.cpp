#include "VZClerkGroupList.h"

#include "VZClerkWorkManagerSet.h"
#include "clerks/VZBaseClerkGroupInfo.h"
#include "sites/VZBaseWebSite.h"

namespace {

} // namespace

bool CVZClerkGroupList::checkoutClerkGroupList(int websiteId)
{
    if (!m_module) {
        return false;
    }
    m_module->writeLog(0, "call checkoutClerkGroupList");
    auto* site = new vzrpc::CVZWebSite;
    site->id = websiteId;
    site->signal_checkoutClerkGroupList.connect(m_guard.to(&CVZClerkGroupList::onCheckoutClerkGroupList));
    if (!site->checkoutClerkGroupList(m_module->tokenKey())) {
        delete site;
        return false;
    }
    return true;
}

void CVZClerkGroupList::onCheckoutClerkGroupList(vzrpc::CVZBaseWebSite& site, int& err,
                                                 std::vector<vzrpc::CVZBaseClerkGroupInfo>& groups)
{
    std::unique_ptr<vzrpc::CVZBaseWebSite> owned(&site);
    if (!m_module) {
        return;
    }
    m_module->writeLog(err, "onCheckoutClerkGroupList");
    m_managers->dataQueue().onResult(site.id, CVZClerkRpcDataQueue::KindClerkGroups, err);
    if (err != 0) {
        return;
    }
    for (const vzrpc::CVZBaseClerkGroupInfo& group : groups) {
        store(group.id, group.websiteid, group.name);
        m_managers->clerks().checkoutClerkList(group.id, group.websiteid);
    }
    addDefaultGroup(site.id);
    m_managers->clerks().checkoutNoGroupClerkList(site.id);
}

void CVZClerkGroupList::addDefaultGroup(int websiteId)
{
    store(-websiteId, websiteId, kDefaultGroupName);
}

void CVZClerkGroupList::store(int groupId, int websiteId, const std::string& name)
{
    // A group already held keeps its handle, so every view holding it sees
    // the new content.
    auto it = m_groups.find(groupId);
    TVZClerkGroupRefer group = it == m_groups.end() ? TVZClerkGroupRefer() : it->second;
    group->setId(groupId);
    group->setWebsiteId(websiteId);
    group->setName(name);
    m_groups[groupId] = group;
    if (m_module && m_managers) {
        m_managers->ui().addClerkGroup(group);
    }
}

int CVZClerkGroupList::defaultGroupIdOf(int websiteId) const
{
    for (const auto& entry : m_groups) {
        if (entry.second->websiteId() == websiteId && entry.first <= 0) {
            return entry.first;
        }
    }
    return 0;
}

TVZClerkGroupRefer CVZClerkGroupList::findGroup(int groupId) const
{
    auto it = m_groups.find(groupId);
    return it == m_groups.end() ? TVZClerkGroupRefer() : it->second;
}

std::vector<TVZClerkGroupRefer> CVZClerkGroupList::groups() const
{
    std::vector<TVZClerkGroupRefer> all;
    for (const auto& entry : m_groups) {
        all.push_back(entry.second);
    }
    return all;
}
