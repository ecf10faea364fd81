#include "VZWebSiteClerkModule.h"

#include <cstdlib>
#include <new>

namespace vzrpc {

namespace {

// Storage that is ready before any dynamic initialisation runs; the client is
// built in it on first use, so initialisation order between translation units
// does not matter.
union ModuleStorage {
    constexpr ModuleStorage() : unused() {}
    ~ModuleStorage() {}
    char unused;
    WebSiteClerkModule module;
};

ModuleStorage s_storage;
bool s_constructed = false;

void destroyModule()
{
    s_storage.module.~WebSiteClerkModule();
}

} // namespace

WebSiteClerkModule& g_webSiteClerkModule = s_storage.module;

WebSiteClerkModule::~WebSiteClerkModule() = default;

void initWebSiteClerkModule()
{
    if (s_constructed)
        return;
    s_constructed = true;
    new (&s_storage.module) WebSiteClerkModule;
    std::atexit(&destroyModule);
}

void setServerUrl(const std::string& url)
{
    g_webSiteClerkModule.setServerUrl(url);
}

namespace {
int s_keptScopes = 0; // GUI thread only, as every submission
} // namespace

CVZKeptAcrossSessions::CVZKeptAcrossSessions()
{
    ++s_keptScopes;
}

CVZKeptAcrossSessions::~CVZKeptAcrossSessions()
{
    --s_keptScopes;
}

bool submitRequest(CVZHttpAPIRequest* request)
{
    if (request)
        request->setKeptAcrossSessions(s_keptScopes > 0);
    return g_webSiteClerkModule.submitRequest(request);
}

} // namespace vzrpc
