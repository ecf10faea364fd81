#include "VZModuleManagementClient.h"

#include "VZTextUtil.h"
#include "VZUserCentreProtocol.h"

#include <tinyxml.h>

#include <cstdint>

namespace {

constexpr std::size_t kReportedReplyBytes = 200;

std::string reportedReply(const CVZUserCentreReply& reply)
{
    return maskReplySecrets(reply.text()).substr(0, kReportedReplyBytes);
}

} // namespace

bool readWebAppModule(const TiXmlElement* element, const std::string& token, CVZWebAppModule& module)
{
    using vzuc::hasAttribute;
    using vzuc::numberAttribute;
    using vzuc::textAttribute;
    if (!hasAttribute(element, "cmodule_id") || !hasAttribute(element, "module_id"))
        return false;
    module.cmodule_id = numberAttribute(element, "cmodule_id");
    module.module_id = numberAttribute(element, "module_id");
    module.cmodule_name = textAttribute(element, "cmodule_name");
    module.version_id = textAttribute(element, "version_id");
    module.default_http = textAttribute(element, "default_http");
    module.default_api = textAttribute(element, "default_api");
    module.small_icon = textAttribute(element, "small_icon");
    module.isadmin = hasAttribute(element, "isadmin") && numberAttribute(element, "isadmin") == 1 ? 1 : 0;
    module.module_status =
        hasAttribute(element, "module_status")
            ? int(static_cast<int16_t>(static_cast<uint16_t>(numberAttribute(element, "module_status"))))
            : 1;
    const std::string miniSite = textAttribute(element, "mini_site");
    const std::size_t separator = miniSite.find("://");
    module.schemeText = separator == std::string::npos ? miniSite : miniSite.substr(0, separator);
    module.url = miniSite;
    if (compareNoCase(module.schemeText, "http") == 0 || compareNoCase(module.schemeText, "https") == 0) {
        // The module opens signed in with the token; its address comes from
        // the user centre itself.
        module.url += "?cfgid=" + std::to_string(module.cmodule_id) + "&tokenkey=" + urlEncode(token);
    }
    return true;
}

// ---- CVZModuleManagementClient ----

CVZModuleManagementClient::~CVZModuleManagementClient()
{
    cancelAllRequests();
}

std::string CVZModuleManagementClient::textKey()
{
    return userCentreTextKey();
}

std::string CVZModuleManagementClient::makeSign(std::string text)
{
    return userCentreSign(text);
}

void CVZModuleManagementClient::getModules(int mcfgid)
{
    if (m_userId == -1) {
        fireModuleList(VZUC_REFUSED, {}, "");
        return;
    }
    CVZUserCentreForm form(textKey());
    form.addHead("getmodule", mcfgid);
    form.addUrlEncoded("key", m_tokenKey);
    form.addSign();
    auto* request = new CVZCheckOutUseableModuleInfoRequest(this, m_userId);
    request->setUrl(getUrl());
    request->setPostData(form.body());
    submitRequest(request);
}

bool CVZModuleManagementClient::openModule(std::string url)
{
    auto* request = new CVZOpenClerkModuleRequest(this);
    request->setUrl(url);
    if (!submitRequest(request)) {
        delete request;
        return false;
    }
    return true;
}

void CVZModuleManagementClient::fireModuleList(int code, std::vector<CVZWebAppModule*> modules,
                                               std::string message)
{
    fire([&](IVZModuleManagementClientHandler& h) { h.onModuleList(code, modules, message); });
}

void CVZModuleManagementClient::fireOpenModule(int code, int cfgid, std::string message)
{
    fire([&](IVZModuleManagementClientHandler& h) { h.onOpenModule(code, cfgid, message); });
}

// ---- the module list ----

void CVZCheckOutUseableModuleInfoRequest::onCancel(int)
{
    delete this;
}

void CVZCheckOutUseableModuleInfoRequest::onResponse(int code, CVZHttpResponse response)
{
    // Without a client the owner is gone (destroyed with us in flight).
    if (!client()) {
        delete this;
        return;
    }
    CVZModuleManagementClient* owner = m_owner;
    CVZUserCentreReply reply;
    const int checked = reply.check(code, response);
    if (checked != VZUC_OK) {
        owner->fireModuleList(checked, {}, reply.failureText());
        delete this;
        return;
    }
    reply.decipher(response, CVZModuleManagementClient::textKey());
    if (!reply.parse()) {
        owner->fireModuleList(VZUC_BAD_REPLY, {}, reportedReply(reply));
        delete this;
        return;
    }
    if (TiXmlElement* first = reply.child("getmodule")) {
        const std::string token = owner->tokenKey();
        std::vector<CVZWebAppModule> read;
        for (TiXmlElement* e = first; e; e = e->NextSiblingElement("getmodule")) {
            CVZWebAppModule module;
            if (readWebAppModule(e, token, module))
                read.push_back(std::move(module));
        }
        std::vector<CVZWebAppModule*> modules;
        for (CVZWebAppModule& module : read)
            modules.push_back(&module);
        owner->fireModuleList(VZUC_OK, modules, "");
    } else if (TiXmlElement* error = reply.child("errorInfo")) {
        owner->fireModuleList(VZUC_REFUSED, {}, vzuc::textAttribute(error, "message"));
    } else {
        owner->fireModuleList(VZUC_BAD_REPLY, {}, reportedReply(reply));
    }
    delete this;
}

// ---- opening a module ----

void CVZOpenClerkModuleRequest::onCancel(int)
{
    delete this;
}

void CVZOpenClerkModuleRequest::reportResult(int code, std::string message)
{
    m_owner->fireOpenModule(code, m_cfgid, std::move(message));
}

void CVZOpenClerkModuleRequest::onResponse(int code, CVZHttpResponse response)
{
    if (!client()) {
        delete this;
        return;
    }
    CVZUserCentreReply reply;
    const int checked = reply.check(code, response);
    if (checked != VZUC_OK) {
        reportResult(checked, "");
        delete this;
        return;
    }
    reply.usePlainText(response);
    TiXmlElement* error = reply.parse() ? reply.child("errorInfo") : nullptr;
    if (!error || !vzuc::hasAttribute(error, "no")) {
        reportResult(VZUC_BAD_REPLY, "");
    } else if (const int no = vzuc::numberAttribute(error, "no")) {
        reportResult(no, vzuc::textAttribute(error, "message"));
    } else if (vzuc::hasAttribute(error, "cfgid")) {
        m_cfgid = vzuc::numberAttribute(error, "cfgid");
        reportResult(VZUC_OK, "");
    } else {
        reportResult(VZUC_BAD_REPLY, "");
    }
    delete this;
}
