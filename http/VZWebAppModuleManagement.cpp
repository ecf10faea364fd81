#include "VZWebAppModuleManagement.h"

#include "VZGlobalConfig.h"

namespace {
// One registration for the whole process, whichever management asks first.
bool g_registered = false;
} // namespace

CVZWebAppModuleManagement::CVZWebAppModuleManagement() = default;

CVZWebAppModuleManagement::~CVZWebAppModuleManagement()
{
    shutdown(false);
    m_client.removeHandler(this);
}

void CVZWebAppModuleManagement::resetRegistrationForTests()
{
    g_registered = false;
}

void CVZWebAppModuleManagement::init(std::string token, std::string)
{
    if (!g_registered) {
        g_registered = true;
        m_client.addHandler(this);
    }
    m_client.setTokenKey(std::move(token));
    m_client.setServerUrl(CVZGlobalConfig::apiURL());
}

int CVZWebAppModuleManagement::requestModules(int context)
{
    m_context = context;
    m_client.getModules(1);
    return 0;
}

int CVZWebAppModuleManagement::openModule(const std::string& url, int)
{
    m_client.openModule(url);
    return 0;
}

void CVZWebAppModuleManagement::shutdown(bool eraseAll)
{
    for (auto& entry : m_registry)
        entry.second->closing = true;
    m_client.cancelAllRequests();
    if (eraseAll)
        m_registry.clear();
}

void CVZWebAppModuleManagement::onModuleList(int code, std::vector<CVZWebAppModule*> modules,
                                             std::string message)
{
    if (!m_owner)
        return;
    if (code != 0)
        m_owner->onModuleListFailed(code, std::move(message), m_context);
    else
        m_owner->onModuleList(m_context, std::move(modules));
}

void CVZWebAppModuleManagement::onOpenModule(int code, int cfgid, std::string message)
{
    if (!m_owner)
        return;
    if (code != 0)
        m_owner->onModuleError(code, std::move(message), m_context);
    else
        m_owner->onModuleCreated(cfgid, m_context);
}
