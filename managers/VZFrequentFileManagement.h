#pragma once
// The frequent files of the clerk's web sites and their groups, loaded one
// site at a time by the data queue (groups kind 3, files kind 4). Entries are
// added or replaced, never removed, until the managers are cleared; the
// frequent-file panel reads a site's share through copyToModel. GUI thread
// only.

#include "VZClerkModuleContext.h"
#include "VZRemoteCall.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vzrpc {
class CVZBaseWebSite;
class CVZBaseFreFileGroup;
class CVZBaseFreFileInfo;
} // namespace vzrpc

// Reports a queued load's end: site id, kind, code.
using TVZQueueReport = std::function<void(int, int, int)>;

class CVZFrequentFileGroupManagement
{
public:
    CVZFrequentFileGroupManagement() : m_guard(this) {}

    void setModule(IVZClerkModuleContext* module) { m_module = module; }
    void setQueueReport(TVZQueueReport report) { m_report = std::move(report); }
    bool checkoutFrequentFileGroupList(int websiteId);
    std::map<int, TVZFrequentFileGroupRefer> copyToModel(int websiteId) const;
    void clear() { m_groups.clear(); }

private:
    void oncheckoutFrequentFileGroupList(vzrpc::CVZBaseWebSite& site, int& err,
                                         std::vector<vzrpc::CVZBaseFreFileGroup>& groups);

    std::map<int, TVZFrequentFileGroupRefer> m_groups;
    IVZClerkModuleContext* m_module = nullptr; // not owned
    TVZQueueReport m_report;
    TVZReplyGuard<CVZFrequentFileGroupManagement> m_guard;
};

class CVZFrequentFileManagement
{
public:
    CVZFrequentFileManagement() : m_guard(this) {}

    void setModule(IVZClerkModuleContext* module) { m_module = module; }
    void setQueueReport(TVZQueueReport report) { m_report = std::move(report); }
    bool checkoutFrequentFileList(int websiteId);
    std::map<int, TVZFrequentFileRefer> copyToModel(int websiteId) const;
    void clear() { m_files.clear(); }

    // The shown name: the file's name with the extension of its address.
    static std::string fileNameOf(const std::string& name, const std::string& url);

private:
    void onCheckoutFrequentFileList(vzrpc::CVZBaseWebSite& site, int& err,
                                    std::vector<vzrpc::CVZBaseFreFileInfo>& files);

    std::map<int, TVZFrequentFileRefer> m_files;
    IVZClerkModuleContext* m_module = nullptr; // not owned
    TVZQueueReport m_report;
    TVZReplyGuard<CVZFrequentFileManagement> m_guard;
};
