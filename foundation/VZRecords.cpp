#include "VZRecords.h"

#include "VZTextUtil.h"

namespace {

std::string mailboxName(const std::string& email)
{
    const size_t at = email.find('@');
    return at == std::string::npos ? email : email.substr(0, at);
}

bool containsNoCase(const std::string& haystack, const std::string& needle)
{
    return findText(haystack, needle, true) != std::string::npos;
}

} // namespace

CVZClerkInfo::CVZClerkInfo()
{
    reset();
}

void CVZClerkInfo::reset()
{
    setKey(-1, -1);
    m_websiteId = -1;
    m_companyId = -1;
    m_clerkId = -1;
    m_talkVisitorCount = 0;
    m_nickName.clear();
    m_jobNumber.clear();
    m_email.clear();
    m_extraText.clear();
}

bool CVZClerkInfo::matches(std::string text) const
{
    return containsNoCase(std::to_string(key().id), text) || containsNoCase(m_nickName, text) ||
           containsNoCase(mailboxName(m_email), text) || containsNoCase(m_jobNumber, text) ||
           containsNoCase(m_extraText, text);
}

std::string CVZUserInfo::name() const
{
    const std::string id = "ID:" + std::to_string(key().id);
    if (!m_realName.empty())
        return m_realName + "(" + (m_userName.empty() ? id : m_userName) + ")";
    return m_userName.empty() ? id : m_userName;
}

bool CVZUserInfo::matches(std::string text) const
{
    return containsNoCase(std::to_string(key().id), text) || containsNoCase(m_userName, text) ||
           containsNoCase(mailboxName(m_email), text) || containsNoCase(m_realName, text);
}
