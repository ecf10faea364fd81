#include "VZWebsiteDataManagement.h"

#include "VZClerkWorkManagerSet.h"
#include "VZServiceRequests.h"
#include "clerks/VZBaseClerkInfo.h"
#include "records/VZBaseInviteWdCfg.h"
#include "sites/VZBaseWebSite.h"

#include <set>

namespace {

constexpr int kAllSitesId = -1;

// The owner of the mini-window requests: a process-wide object, since a
// request may outlive the web-site management that started it; it forwards
// the reply to the management that is current, or drops it.
class CVZMiniWinOwner : public IVZServiceRequestOwner, public IVZWebsiteMiniWinSettings
{
public:
    static CVZMiniWinOwner& instance()
    {
        static CVZMiniWinOwner owner;
        return owner;
    }
    void attach(CVZWebsiteDataManagement* target) { m_target = target; }
    void detach(CVZWebsiteDataManagement* target)
    {
        if (m_target == target) {
            m_target = nullptr;
        }
    }

    CVZOnlineClerkMainDialogBase* mainDialog() override { return nullptr; }
    std::int64_t serverTime() override { return 0; }
    std::string advertUrl() override { return std::string(); }
    std::string spreadInfoUrl() override { return std::string(); }
    IVZWebsiteMiniWinSettings* websiteManagement() override { return m_target ? this : nullptr; }
    void setMiniWinEnabled(int websiteId, bool enabled) override
    {
        if (m_target) {
            m_target->setMiniWindowFlag(websiteId, enabled ? 1 : 0);
        }
    }
    void onMiniWinSetInfo(int code, std::string message) override
    {
        if (m_target) {
            m_target->onMiniWinSetInfo(code, message);
        }
    }

private:
    CVZWebsiteDataManagement* m_target = nullptr;
};

} // namespace

CVZWebsiteDataManagement::~CVZWebsiteDataManagement()
{
    CVZMiniWinOwner::instance().detach(this);
}

void CVZWebsiteDataManagement::checkoutWebsiteList(int clerkId)
{
    if (!m_module) {
        return;
    }
    m_module->writeLog(0, "call checkoutWebsiteList");
    auto* clerk = new vzrpc::CVZClerkInfo;
    clerk->id = clerkId;
    clerk->signal_checkoutWebSiteList.connect(m_guard.to(&CVZWebsiteDataManagement::oncheckoutWebsiteList));
    if (!clerk->checkoutWebSiteList(m_module->tokenKey())) {
        delete clerk;
    }
}

void CVZWebsiteDataManagement::addAllSitesEntry()
{
    TVZWebsiteRefer all;
    all->setId(kAllSitesId);
    all->setName(kAllWebsitesName);
    m_websites[kAllSitesId] = all;
    m_managers->ui().addWebsite(all);
    m_allSitesAdded = true;
}

void CVZWebsiteDataManagement::oncheckoutWebsiteList(vzrpc::CVZBaseClerkInfo& clerk, int& err,
                                                     std::vector<vzrpc::CVZBaseWebSite>& sites)
{
    std::unique_ptr<vzrpc::CVZBaseClerkInfo> owned(&clerk);
    if (!m_module) {
        return;
    }
    m_module->writeLog(err, "oncheckoutWebsiteList");
    if (err != 0) {
        return;
    }
    m_websites.clear();
    m_managers->ui().clearWebsites();
    // The filter was just emptied: "全部网站" goes first again, also on a
    // reconnect's second reply.
    addAllSitesEntry();
    if (m_sentences) {
        m_sentences->checkoutMyPhraseList();
    }
    for (const vzrpc::CVZBaseWebSite& site : sites) {
        CVZWebsite record;
        record.setCompanyId(site.companyid);
        record.setId(site.id);
        record.setName(site.name);
        record.setUrl(site.address);
        auto it = m_websites.find(site.id);
        TVZWebsiteRefer stored;
        if (it == m_websites.end()) {
            stored = TVZWebsiteRefer(record);
            m_websites.emplace(site.id, stored);
        } else {
            *it->second = record;
            stored = it->second;
        }
        if (m_sentences) {
            m_sentences->checkoutFrequentSentenceList(site.id);
        }
        m_managers->ui().addWebsite(stored);
        for (int kind : CVZClerkRpcDataQueue::kQueuedKinds) {
            m_managers->dataQueue().add(site.id, kind);
        }
    }
    m_managers->dataQueue().runNext();
    if (m_miniWindowFlags.empty()) {
        requestMiniWinSetInfo();
    }
}

bool CVZWebsiteDataManagement::checkoutInviteWdCfg(int websiteId)
{
    if (!m_module) {
        return false;
    }
    m_module->writeLog(0, "call checkoutInviteWdCfg");
    auto* site = new vzrpc::CVZWebSite;
    site->id = websiteId;
    site->signal_getInviteWdCfg.connect(m_guard.to(&CVZWebsiteDataManagement::oncheckoutInviteWdCfg));
    vzrpc::CVZBaseInviteWdCfg config;
    config.websiteid = websiteId;
    if (!site->getInviteWdCfg(config)) {
        delete site;
        return false;
    }
    return true;
}

void CVZWebsiteDataManagement::oncheckoutInviteWdCfg(vzrpc::CVZBaseWebSite& site,
                                                     vzrpc::CVZBaseInviteWdCfg& config, int& err)
{
    std::unique_ptr<vzrpc::CVZBaseWebSite> owned(&site);
    if (!m_module) {
        return;
    }
    m_module->writeLog(err, "oncheckoutInviteWdCfg");
    m_managers->dataQueue().onResult(site.id, CVZClerkRpcDataQueue::KindInviteConfig, err);
    if (err != 0) {
        return;
    }
    auto found = m_websites.find(site.id);
    if (found == m_websites.end()) {
        TVZWebsiteRefer fresh;
        fresh->setId(site.id);
        found = m_websites.emplace(site.id, fresh).first;
    }
    TVZWebsiteRefer entry = found->second;
    entry->setInviteEnabled(config.inviteway != 0);
    entry->setInviteTimes(config.invitetimes);
    entry->setAutoInviteEnabled(config.autoinviteway != 0);
    entry->setAutoInviteTimes(config.autoinvitetimes);
    for (const TVZVisitorRefer& visitor : m_managers->visitorsOfWebsite(site.id)) {
        visitor->setSiteInviteEnabled(config.inviteway != 0);
        visitor->setSiteAutoInviteEnabled(config.autoinviteway != 0);
        m_managers->ui().updateVisitor(visitor);
    }
}

TVZWebsiteRefer CVZWebsiteDataManagement::findWebsite(int websiteId) const
{
    auto it = m_websites.find(websiteId);
    return it == m_websites.end() ? TVZWebsiteRefer() : it->second;
}

std::vector<int> CVZWebsiteDataManagement::websiteIds() const
{
    std::vector<int> ids;
    for (const auto& entry : m_websites) {
        if (entry.first != kAllSitesId) {
            ids.push_back(entry.first);
        }
    }
    return ids;
}

std::string CVZWebsiteDataManagement::websiteIdList() const
{
    std::string list;
    for (int id : websiteIds()) {
        if (!list.empty()) {
            list += ",";
        }
        list += std::to_string(id);
    }
    return list;
}

void CVZWebsiteDataManagement::requestMiniWinSetInfo()
{
    if (!m_module || m_websites.empty()) {
        return;
    }
    CVZMiniWinOwner::instance().attach(this);
    // Deletes itself after its reply.
    auto* request = new CVZInitativeConfigRequest;
    request->setOwner(&CVZMiniWinOwner::instance());
    request->setUrl((m_module->miniWindowSettingUrl() + websiteIdList()).c_str());
    request->start();
}

bool CVZWebsiteDataManagement::isMiniWindowEnabled(int websiteId) const
{
    auto it = m_miniWindowFlags.find(websiteId);
    if (it == m_miniWindowFlags.end()) {
        return websiteId != kAllSitesId;
    }
    return it->second != 0;
}

void CVZWebsiteDataManagement::onMiniWinSetInfo(int code, const std::string&)
{
    if (!m_module || code != 0) {
        return;
    }
    for (const auto& flag : m_miniWindowFlags) {
        if (flag.second != 0) {
            continue;
        }
        for (const TVZVisitorRefer& visitor : m_managers->visitorsOfWebsite(flag.first)) {
            visitor->setCheckedFlag(0);
            m_managers->ui().updateVisitor(visitor);
        }
    }
}

void CVZWebsiteDataManagement::clear()
{
    m_websites.clear();
    m_miniWindowFlags.clear();
    m_allSitesAdded = false;
}
