#include "VZFrequentFileManagement.h"

#include "VZClerkRpcDataQueue.h"
#include "VZGlobalConfig.h"
#include "sites/VZBaseFreFileGroup.h"
#include "sites/VZBaseFreFileInfo.h"
#include "sites/VZBaseWebSite.h"

namespace {

} // namespace

bool CVZFrequentFileGroupManagement::checkoutFrequentFileGroupList(int websiteId)
{
    if (!m_module) {
        return false;
    }
    m_module->writeLog(0, "call checkoutFrequentFileGroupList");
    auto* site = new vzrpc::CVZWebSite;
    site->id = websiteId;
    site->signal_checkoutFreFileGroup.connect(
        m_guard.to(&CVZFrequentFileGroupManagement::oncheckoutFrequentFileGroupList));
    if (!site->checkoutFreFileGroup(m_module->tokenKey())) {
        delete site;
        return false;
    }
    return true;
}

void CVZFrequentFileGroupManagement::oncheckoutFrequentFileGroupList(
    vzrpc::CVZBaseWebSite& site, int& err, std::vector<vzrpc::CVZBaseFreFileGroup>& groups)
{
    std::unique_ptr<vzrpc::CVZBaseWebSite> owned(&site);
    if (!m_module) {
        return;
    }
    m_module->writeLog(err, "oncheckoutFrequentFileGroupList");
    if (m_report) {
        m_report(site.id, CVZClerkRpcDataQueue::KindFileGroups, err);
    }
    if (err != 0) {
        return;
    }
    for (const vzrpc::CVZBaseFreFileGroup& remote : groups) {
        TVZFrequentFileGroupRefer group;
        group->setId(remote.id);
        group->setName(remote.name);
        group->setWebsiteId(remote.websiteid);
        m_groups[remote.id] = group;
    }
}

std::map<int, TVZFrequentFileGroupRefer> CVZFrequentFileGroupManagement::copyToModel(int websiteId) const
{
    std::map<int, TVZFrequentFileGroupRefer> model;
    for (const auto& entry : m_groups) {
        if (entry.second->websiteId() == websiteId) {
            model.emplace(entry.second->id(), entry.second);
        }
    }
    return model;
}

bool CVZFrequentFileManagement::checkoutFrequentFileList(int websiteId)
{
    if (!m_module) {
        return false;
    }
    m_module->writeLog(0, "call checkoutFrequentFileList");
    auto* site = new vzrpc::CVZWebSite;
    site->id = websiteId;
    site->signal_checkoutFreFileList.connect(
        m_guard.to(&CVZFrequentFileManagement::onCheckoutFrequentFileList));
    if (!site->checkoutFreFileList(m_module->tokenKey())) {
        delete site;
        return false;
    }
    return true;
}

std::string CVZFrequentFileManagement::fileNameOf(const std::string& name, const std::string& url)
{
    const std::string::size_type dot = url.rfind('.');
    return dot == std::string::npos ? name : name + url.substr(dot);
}

void CVZFrequentFileManagement::onCheckoutFrequentFileList(vzrpc::CVZBaseWebSite& site, int& err,
                                                           std::vector<vzrpc::CVZBaseFreFileInfo>& files)
{
    std::unique_ptr<vzrpc::CVZBaseWebSite> owned(&site);
    if (!m_module) {
        return;
    }
    m_module->writeLog(err, "onCheckoutFrequentFileList");
    if (m_report) {
        m_report(site.id, CVZClerkRpcDataQueue::KindFiles, err);
    }
    if (err != 0) {
        return;
    }
    const std::string base = CVZGlobalConfig::kefuModuleURL();
    for (const vzrpc::CVZBaseFreFileInfo& remote : files) {
        TVZFrequentFileRefer file;
        file->setId(remote.id);
        file->setWebsiteId(remote.websiteid);
        file->setGroupId(remote.groupid);
        file->setFileName(fileNameOf(remote.filename, remote.fileurl));
        file->setFileUrl(base + remote.fileurl);
        m_files[remote.id] = file;
    }
}

std::map<int, TVZFrequentFileRefer> CVZFrequentFileManagement::copyToModel(int websiteId) const
{
    std::map<int, TVZFrequentFileRefer> model;
    for (const auto& entry : m_files) {
        if (entry.second->websiteId() == websiteId) {
            model.emplace(entry.second->id(), entry.second);
        }
    }
    return model;
}
