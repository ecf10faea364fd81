#pragma once
// The clerk's web sites with their invitation settings and mini-window flags.
// The list reply is the root of the loading after sign-in: it fills the
// web-site filter ("全部网站", id -1, first) and queues each site's loads.
// GUI thread only.

#include "VZClerkModuleContext.h"
#include "VZFrequentSentences.h"
#include "VZRemoteCall.h"

#include <map>
#include <string>
#include <vector>

namespace vzrpc {
class CVZBaseClerkInfo;
class CVZBaseWebSite;
class CVZBaseInviteWdCfg;
} // namespace vzrpc

class CVZClerkWorkManagers;

class CVZWebsiteDataManagement
{
public:
    static constexpr const char* kAllWebsitesName = "全部网站";

    CVZWebsiteDataManagement() : m_guard(this) {}
    CVZWebsiteDataManagement(const CVZWebsiteDataManagement&) = delete;
    CVZWebsiteDataManagement& operator=(const CVZWebsiteDataManagement&) = delete;
    ~CVZWebsiteDataManagement();

    void setModule(IVZClerkModuleContext* module) { m_module = module; }
    void setManagers(CVZClerkWorkManagers* managers) { m_managers = managers; }
    // The frequent-sentence management (not owned; null while there is none).
    void setFrequentSentences(IVZFrequentSentences* sentences) { m_sentences = sentences; }

    void start() { m_allSitesAdded = false; }
    void checkoutWebsiteList(int clerkId);
    bool checkoutInviteWdCfg(int websiteId);
    TVZWebsiteRefer findWebsite(int websiteId) const;
    bool isMiniWindowEnabled(int websiteId) const;
    std::string websiteIdList() const;
    void setMiniWindowFlag(int websiteId, int flag) { m_miniWindowFlags[websiteId] = flag; }
    void onMiniWinSetInfo(int code, const std::string& message);
    std::vector<int> websiteIds() const;
    void clear();

private:
    void oncheckoutWebsiteList(vzrpc::CVZBaseClerkInfo& clerk, int& err,
                               std::vector<vzrpc::CVZBaseWebSite>& sites);
    void oncheckoutInviteWdCfg(vzrpc::CVZBaseWebSite& site, vzrpc::CVZBaseInviteWdCfg& config, int& err);
    void requestMiniWinSetInfo();
    void addAllSitesEntry();

    IVZClerkModuleContext* m_module = nullptr;  // not owned
    CVZClerkWorkManagers* m_managers = nullptr; // not owned: owns us
    std::map<int, TVZWebsiteRefer> m_websites;
    IVZFrequentSentences* m_sentences = nullptr; // not owned
    bool m_allSitesAdded = false;
    std::map<int, int> m_miniWindowFlags;
    TVZReplyGuard<CVZWebsiteDataManagement> m_guard;
};
