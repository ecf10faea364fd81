#pragma once
// The list of web modules an account may use ("getmodule" at the user
// centre), and the open-module request. Results reach every registered
// IVZModuleManagementClientHandler on the GUI thread; the module list handed
// to onModuleList lives only during the call.

#include "VZContact.h"
#include "VZHttpAPIClient.h"
#include "VZTriggerController.h"

#include <cstdint>
#include <string>
#include <vector>

class CVZWebAppModule : public CVZContact
{
public:
    CVZWebAppModule() = default;
    CVZWebAppModule(const CVZWebAppModule&) = default;
    CVZWebAppModule& operator=(const CVZWebAppModule&) = default;
    ~CVZWebAppModule() override = default;

    int cmodule_id = 0;
    std::string cmodule_name;
    int module_id = 0;
    std::string version_id;
    std::string default_http;
    std::string default_api;
    int isadmin = 0;
    std::string small_icon;
    std::string url;
    int module_status = 0;  // a 16-bit value
    std::string schemeText; // the part of "mini_site" before "://"

    std::string scheme() const { return schemeText; }
};

class CVZWebAppModuleClient : public CVZWebAppModule
{
public:
    std::string text;
    bool closing = false;
};

class IVZModuleManagementClientHandler
{
public:
    virtual ~IVZModuleManagementClientHandler() = default;
    virtual void onModuleList(int code, std::vector<CVZWebAppModule*> modules, std::string message) = 0;
    virtual void onOpenModule(int code, int cfgid, std::string message) = 0;
};

class CVZModuleManagementClientHandlerDefault : public IVZModuleManagementClientHandler
{
public:
    void onModuleList(int, std::vector<CVZWebAppModule*>, std::string) override {}
    void onOpenModule(int, int, std::string) override {}
};

class IVZModuleManagement
{
public:
    IVZModuleManagement() = default;
    IVZModuleManagement(const IVZModuleManagement&) = delete;
    IVZModuleManagement& operator=(const IVZModuleManagement&) = delete;
    virtual ~IVZModuleManagement() = default;

    virtual void getModules(int mcfgid) = 0;
    virtual void fireModuleList(int code, std::vector<CVZWebAppModule*> modules, std::string message) = 0;
    virtual void fireOpenModule(int code, int cfgid, std::string message) = 0;

protected:
    int m_userId = 0;
    std::string m_text1;
    std::string m_text2;
    std::string m_tokenKey;
};

class CVZModuleManagementClient : public IVZModuleManagement,
                                  public CVZTriggerController<IVZModuleManagementClientHandler>,
                                  public CVZHttpAPIClient
{
public:
    CVZModuleManagementClient() = default;
    // Pending requests end silently.
    ~CVZModuleManagementClient() override;

    void getModules(int mcfgid) override;
    void fireModuleList(int code, std::vector<CVZWebAppModule*> modules, std::string message) override;
    void fireOpenModule(int code, int cfgid, std::string message) override;

    // GET of url (the open-module request); the result of submitRequest.
    bool openModule(std::string url);

    int userId() const { return m_userId; }
    void setUserId(int userId) { m_userId = userId; } // -1 refuses requests locally
    std::string tokenKey() const { return m_tokenKey; }
    void setTokenKey(std::string token) { m_tokenKey = std::move(token); }

    static std::string textKey();
    static std::string makeSign(std::string text);
};

// Turns one "getmodule" element into a module; false (module untouched) when
// "cmodule_id" or "module_id" is missing. The token is appended to the
// module's address only when that address is on a service host.
bool readWebAppModule(const class TiXmlElement* element, const std::string& token, CVZWebAppModule& module);

class CVZCheckOutUseableModuleInfoRequest : public CVZHttpAPIRequest
{
public:
    CVZCheckOutUseableModuleInfoRequest(CVZModuleManagementClient* owner, int userId)
        : m_owner(owner), m_userId(userId)
    {
        setBodyBound(vzhttp::kModuleReplyBound);
    }
    void onResponse(int code, CVZHttpResponse response) override;
    void onCancel(int reason) override;
    int userId() const { return m_userId; } // the client's user id when the request was made

private:
    CVZModuleManagementClient* m_owner;
    int m_userId;
};

class CVZOpenClerkModuleRequest : public CVZHttpAPIRequest
{
public:
    explicit CVZOpenClerkModuleRequest(CVZModuleManagementClient* owner) : m_owner(owner)
    {
        setBodyBound(vzhttp::kModuleReplyBound);
    }
    void onResponse(int code, CVZHttpResponse response) override;
    void onCancel(int reason) override;
    void reportResult(int code, std::string message);

private:
    CVZModuleManagementClient* m_owner;
    int m_cfgid = 0;
};
