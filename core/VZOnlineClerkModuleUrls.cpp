// The web-API addresses the clerk module builds: token URLs (the URL-encoded
// login token and the module id), the signed URL of the personal phrases,
// and the pages whose templates server.xml holds. Templates from server.xml
// go through the checked filler; a template that does not fit its arguments
// gives an empty address and one log line naming the setting (never the
// token). Also the signed WeChat posts.

#include "VZApiSigning.h"
#include "VZGlobalConfig.h"
#include "VZOnlineClerkModule.h"
#include "VZServiceRequests.h"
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

// The owner of the WeChat requests: one object for the process, since a
// request deletes itself after its reply and may outlive the module that
// started it; it leads to the module that is current, or to nothing.
class CVZWechatOwner : public IVZServiceRequestOwner
{
public:
    static CVZWechatOwner& instance()
    {
        static CVZWechatOwner owner;
        return owner;
    }
    void attach(CVZOnlineClerkModule* module) { m_module = module; }
    void detach(const CVZOnlineClerkModule* module)
    {
        if (m_module == module) {
            m_module = nullptr;
        }
    }

    CVZOnlineClerkMainDialogBase* mainDialog() override
    {
        return m_module ? m_module->mainDialog() : nullptr;
    }
    std::int64_t serverTime() override { return m_module ? m_module->serverTime() : 0; }
    std::string advertUrl() override { return std::string(); }
    std::string spreadInfoUrl() override { return std::string(); }
    IVZWebsiteMiniWinSettings* websiteManagement() override { return nullptr; }

private:
    CVZOnlineClerkModule* m_module = nullptr;
};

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

int CVZOnlineClerkModule::sendWechatMessage(TVZVisitorRefer visitor, const char* text)
{
    if (visitor->key().id == -1) {
        return -1;
    }
    return startWechatRequest(visitor, 0,
                              vzcore::wechatMessageBody(m_myClerk.clerk().clerkId(), companyId(),
                                                        visitor->key().id, visitor->websiteId(),
                                                        text ? text : ""));
}

int CVZOnlineClerkModule::endWechatDialog(TVZVisitorRefer visitor)
{
    if (visitor->key().id == -1) {
        return -1;
    }
    return startWechatRequest(visitor, 1,
                              vzcore::wechatEndDialogBody(m_myClerk.clerk().clerkId(), companyId(),
                                                          visitor->key().id, visitor->websiteId()));
}

int CVZOnlineClerkModule::startWechatRequest(const TVZVisitorRefer& visitor, int quiet,
                                             const std::string& body)
{
    m_log.write(0, std::string(quiet ? "call endWechatDialog " : "call sendWechatMessage ") +
                       std::to_string(visitor->key().id));
    vzcore::CVZWechatOwner::instance().attach(this);
    // Deletes itself after its reply (or its cancel).
    auto* request = new CVZWechatMessageRequest;
    request->setOwner(&vzcore::CVZWechatOwner::instance());
    request->setQuiet(quiet);
    request->setUrl(wechatUrl());
    request->setPostData(body);
    request->start();
    return 0;
}

void CVZOnlineClerkModule::forgetWechatRequests()
{
    vzcore::CVZWechatOwner::instance().detach(this);
}
