#include "VZVisitorPageRecords.h"

#include "VZOnlineClerkModule.h"
#include "common/VZVisitorSignInTexts.h"

bool CVZVisitorPageRecords::addRecord(const SVZVisitorPageRecord& record)
{
    if (record.visitorId < 1) {
        return false;
    }
    return m_records[record.visitorId].emplace(record.insertTime, record).second;
}

void CVZVisitorPageRecords::onSignInWebRecord(const std::string& text)
{
    if (!m_module) {
        return;
    }
    // The text comes from the message server: the checked reader refuses
    // anything but one whole struct naming a visitor.
    std::optional<vzrpc::CVZBaseWebRecord> web;
    std::string why;
    if (!vzrpc::decodeSignInText(text, web, &why)) {
        m_module->writeLog(-1, "visited page skipped: " + why);
        return;
    }
    if (!web) {
        return;
    }
    SVZVisitorPageRecord record;
    record.setWebsiteId(web->websiteid);
    record.setVisitorId(web->visitorid);
    record.setInsertTime(web->inserttime);
    record.setWebName(web->webname);
    record.setWebUrl(web->weburl);
    addRecord(record);

    TVZVisitorRefer visitor = m_module->findVisitor(SVZContactKey(CVZContact::KindVisitor, web->visitorid));
    if (!visitor->key().isValid()) {
        return;
    }
    visitor->setOnlineTime(web->inserttime);
    visitor->setPageTitle(web->webname.empty() ? web->weburl : web->webname);
    m_module->workManagers().updateVisitor(visitor);
}

bool CVZVisitorPageRecords::collect(int visitorId, std::vector<SVZVisitorPageRecord>& out) const
{
    auto it = m_records.find(visitorId);
    if (it == m_records.end()) {
        return false;
    }
    for (const auto& entry : it->second) {
        out.push_back(entry.second);
    }
    return true;
}
