#pragma once
// The application core's front to the module client: asks for the account's
// modules and creates the clerk module through a signed web-API address, and
// hands the results to its owner.

#include "VZModuleManagementClient.h"
#include "VZReferObject.h"

#include <map>
#include <string>
#include <vector>

// What the application controller implements to receive module results.
// Return values are ignored.
class IVZWebAppModuleOwner
{
public:
    virtual int onModuleList(int context, std::vector<CVZWebAppModule*> modules) = 0; // valid during the call
    virtual int onModuleListFailed(int code, std::string message, int context) = 0;
    virtual int onModuleError(int code, std::string message, int context) = 0;
    virtual int onModuleCreated(int cfgid, int context) = 0;

protected:
    ~IVZWebAppModuleOwner() = default; // never deleted through the interface
};

class CVZWebAppModuleManagement : public CVZModuleManagementClientHandlerDefault
{
public:
    CVZWebAppModuleManagement();
    ~CVZWebAppModuleManagement() override;
    CVZWebAppModuleManagement(const CVZWebAppModuleManagement&) = delete;
    CVZWebAppModuleManagement& operator=(const CVZWebAppModuleManagement&) = delete;

    void onModuleList(int code, std::vector<CVZWebAppModule*> modules, std::string message) override;
    void onOpenModule(int code, int cfgid, std::string message) override;

    void setOwner(IVZWebAppModuleOwner* owner) { m_owner = owner; }
    // Registers this management with its client on the first call in the
    // process; every call sets the client's token and its URL (the user-centre
    // endpoint). keyText is not used.
    void init(std::string token, std::string keyText);
    // Asks for the modules (mcfgid 1); results carry context. Returns 0.
    int requestModules(int context);
    // GET of url; the result carries the context of the last requestModules.
    // Returns 0.
    int openModule(const std::string& url, int context);
    // Marks held module clients closing and cancels pending requests (they end
    // without events); eraseAll empties the registry.
    void shutdown(bool eraseAll);

    CVZModuleManagementClient& client() { return m_client; }
    int context() const { return m_context; }

    // Test seam: forgets that some management registered itself already.
    static void resetRegistrationForTests();

private:
    std::map<int, TVZRefer<CVZWebAppModuleClient>> m_registry; // nothing adds entries
    CVZModuleManagementClient m_client;
    TVZRefer<CVZWebAppModuleClient> m_spare;
    IVZWebAppModuleOwner* m_owner = nullptr;
    int m_context = 0;
};
