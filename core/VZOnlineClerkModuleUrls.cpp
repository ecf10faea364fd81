// The web-API addresses the clerk module builds: token URLs (the URL-encoded
// login token and the module id), the signed URL of the personal phrases,
// and the pages whose templates server.xml holds. Templates from server.xml
// go through the checked filler; a template that does not fit its arguments
// gives an empty address and one log line naming the setting (never the
// token).

#include "VZApiSigning.h"
#include "VZGlobalConfig.h"
#include "VZOnlineClerkModule.h"
#include "VZTextUtil.h"
#include "VZUrlTemplate.h"

namespace {

constexpr size_t kUrlBytes = 2048;
constexpr size_t kVisitorPageBytes = 1024;
constexpr int kBadTemplateLogCode = 801;

} // namespace

namespace vzcore {
namespace {

// A template of server.xml filled with its arguments; "" (and a log line)
// when it does not fit them.
std::string fillSetting(CVZLogFile& log, const char* setting, const std::string& format,
                        const std::vector<SVZTemplateArg>& args, size_t cap)
{
    std::optional<std::string> filled = fillTemplate(format, args);
    if (!filled) {
        log.write(kBadTemplateLogCode, std::string("server.xml ") + setting +
                                           ": the template does not fit its values; no address made");
        return std::string();
    }
    return capText(std::move(*filled), cap);
}

} // namespace
} // namespace vzcore

std::string CVZOnlineClerkModule::clerkListUrl() const
{
    return vzcore::capText(CVZGlobalConfig::kefuModuleURL() + "?c=ApiClient&a=getClerkList&tokenkey=" +
                               urlEncode(m_tokenKey) + "&cfgid=" + std::to_string(m_moduleId),
                           kUrlBytes);
}

std::string CVZOnlineClerkModule::websitePhraseUrl(int webId) const
{
    return vzcore::capText(CVZGlobalConfig::kefuModuleURL() + "?c=ApiClient&a=getFrequentPhrase&cfgid=" +
                               std::to_string(m_moduleId) + "&companyid=" + std::to_string(companyId()) +
                               "&webid=" + std::to_string(webId),
                           kUrlBytes);
}

std::string CVZOnlineClerkModule::miniWindowSettingUrl() const
{
    return vzcore::capText(CVZGlobalConfig::kefuModuleURL() + "?c=ApiClient&a=getMiniWinSetInfo&webidstr=",
                           kUrlBytes);
}

std::string CVZOnlineClerkModule::wechatUrl() const
{
    return vzcore::capText(CVZGlobalConfig::kefuModuleURL() + "/wechat/client.php", kUrlBytes);
}

std::string CVZOnlineClerkModule::enterpriseUrl() const
{
    return vzcore::fillSetting(m_log, "KefuModuleEnterpriseURL", CVZGlobalConfig::kefuModuleEnterpriseURL(),
                               {urlEncode(m_tokenKey)}, kUrlBytes);
}

std::string CVZOnlineClerkModule::userCenterPageUrl() const
{
    return vzcore::fillSetting(m_log, "KefuModuleUserCenterURL", CVZGlobalConfig::kefuModuleUserCenterURL(),
                               {urlEncode(m_tokenKey), "user"}, kUrlBytes);
}

std::string CVZOnlineClerkModule::moduleLoginUrlWithFlag() const
{
    return vzcore::fillSetting(m_log, "KefuModuleLoginURL",
                               CVZGlobalConfig::kefuModuleLoginURL() + "&dshd=%d",
                               {m_moduleId, urlEncode(m_tokenKey), 1}, kUrlBytes);
}

std::string CVZOnlineClerkModule::visitorPageUrl(const SVZContactKey& visitor)
{
    const TVZVisitorRefer found = findVisitor(visitor);
    if (found->key().id == -1) {
        return std::string();
    }
    return vzcore::fillSetting(m_log, "KefuModuleChatLogURL", CVZGlobalConfig::kefuModuleChatLogURL(),
                               {urlEncode(m_tokenKey), m_moduleId, found->key().id, found->websiteId(),
                                std::to_string(m_myClerk.clerk().clerkId())},
                               kVisitorPageBytes);
}

std::string CVZOnlineClerkModule::signUpUrl() const
{
    return vzcore::capText(CVZGlobalConfig::signUpURL() + "?c=RegClient", kUrlBytes);
}

std::string CVZOnlineClerkModule::contactSupportUrl() const
{
    return CVZGlobalConfig::contactSupportURL();
}

std::string CVZOnlineClerkModule::frequentPhraseUrl(const char* act) const
{
    const int time = serverTime();
    const int userId = m_userInfo.key().id;
    return vzcore::capText(CVZGlobalConfig::kefuModuleURL() +
                               "?c=ApiClient&a=userFrequentPhrase&userid=" + std::to_string(userId) +
                               "&companyid=" + std::to_string(companyId()) + "&time=" + std::to_string(time) +
                               "&signature=" + vzcore::frequentPhraseSignature(userId, companyId(), time) +
                               "&act=" + (act ? act : ""),
                           kUrlBytes);
}

std::string CVZOnlineClerkModule::apiSigningKey() const
{
    return vzcore::apiSigningKey();
}
