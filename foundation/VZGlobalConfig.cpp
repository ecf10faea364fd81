#include "VZGlobalConfig.h"
#include "VZXmlDocument.h"

#include "VZAppFolders.h"
#include "VZAutoStart.h"
#include "VZConfigText.h"
#include "VZGlobalConfigState.h"
#include "VZMessageBox.h"
#include "VZTextUtil.h"

#include <cstring>
#include <tinyxml.h>
#include <utility>

SVZGlobalConfigState& globalConfigState()
{
    static SVZGlobalConfigState state;
    return state;
}

CVZGlobalConfig g_globalConfig;

namespace {

const char kAutoUpdate[] = "AutoUpdate";
const char kLeft[] = "MainWindowLeft";
const char kRight[] = "MainWindowRight";
const char kTop[] = "MainWindowTop";
const char kBottom[] = "MainWindowBottom";
const char kCustomServer[] = "CustomServer";

// Product names hold at most 99 UTF-16 units.
constexpr int kNameUnits = 99;

} // namespace

CVZGlobalConfig::CVZGlobalConfig() = default;

CVZGlobalConfig::~CVZGlobalConfig() = default;

void CVZGlobalConfig::load()
{
    m_database.open();
    m_database.createSchema();
    m_database.getBool(kAutoUpdate, &m_autoUpdate);
    m_database.getInt(kLeft, &m_left);
    m_database.getInt(kRight, &m_right);
    m_database.getInt(kTop, &m_top);
    m_database.getInt(kBottom, &m_bottom);
    globalConfigState().g_customServer = m_database.getValue(kCustomServer);
    m_database.loadLoginList(&CVZGlobalConfig::readLoginRow, this);
    m_database.close();
}

void CVZGlobalConfig::save()
{
    m_database.open();
    m_database.createSchema();
    m_database.setInt(kAutoUpdate, m_autoUpdate ? 1 : 0);
    m_database.setInt(kLeft, m_left);
    m_database.setInt(kRight, m_right);
    m_database.setInt(kTop, m_top);
    m_database.setInt(kBottom, m_bottom);
    m_database.setValue(kCustomServer, globalConfigState().g_customServer);
    m_database.close();
}

int CVZGlobalConfig::readLoginRow(void* config, int columnCount, char** values, char** columnNames)
{
    auto* self = static_cast<CVZGlobalConfig*>(config);
    if (self == nullptr || columnNames == nullptr || values == nullptr)
        return 0;
    SVZUserLoginInfo info;
    for (int i = 0; i < columnCount; ++i) {
        const char* name = columnNames[i];
        const char* value = values[i];
        if (name == nullptr)
            continue;
        if (std::strcmp(name, "UserName") == 0)
            info.setUserName(value != nullptr ? value : "NULL");
        else if (std::strcmp(name, "Password") == 0)
            info.setPassword(value != nullptr ? value : "NULL");
        else if (std::strcmp(name, "RememberPassword") == 0)
            info.setRememberPassword(vzconfig::strtol32(value != nullptr ? value : "0") != 0);
        else if (std::strcmp(name, "AutoLogin") == 0)
            info.setAutoLogin(vzconfig::strtol32(value != nullptr ? value : "0") != 0);
        else if (std::strcmp(name, "LoginStatus") == 0)
            info.setLoginStatus(static_cast<int>(vzconfig::strtol32(value != nullptr ? value : "0")));
        else if (std::strcmp(name, "LastLoginTime") == 0)
            info.setLastLoginTime(vzconfig::strtol32(value != nullptr ? value : "0"));
    }
    self->m_loginList.push_back(info);
    // Equal times do not count: the first row of the newest time wins.
    int64_t& newest = globalConfigState().newestLoginTime;
    if (info.lastLoginTime() > newest) {
        newest = info.lastLoginTime();
        self->m_lastLoginUser = info.userName();
    }
    return 0;
}

void CVZGlobalConfig::saveLoginUser(SVZUserLoginInfo info)
{
    deleteLoginUser(info);
    m_lastLoginUser = info.userName();
    m_loginList.insert(m_loginList.begin(), info);
    m_database.open();
    m_database.createSchema();
    m_database.saveLoginList(m_loginList);
    m_database.close();
}

void CVZGlobalConfig::deleteLoginUser(SVZUserLoginInfo info)
{
    const std::string name = info.userName();
    for (auto it = m_loginList.begin(); it != m_loginList.end(); ++it) {
        if (compareNoCase(it->userName(), name) == 0) {
            m_database.open();
            m_database.deleteLoginUser(name);
            m_database.close();
            m_loginList.erase(it);
            return;
        }
    }
}

void CVZGlobalConfig::saveLoginList()
{
    m_database.open();
    m_database.createSchema();
    m_database.saveLoginList(m_loginList);
    m_database.close();
}

void CVZGlobalConfig::setLastLoginUser(std::string userName)
{
    m_lastLoginUser = std::move(userName);
}

void CVZGlobalConfig::setWindowRect(int left, int top, int right, int bottom)
{
    m_left = left;
    m_top = top;
    m_right = right;
    m_bottom = bottom;
}

std::string CVZGlobalConfig::getValue(std::string key)
{
    m_database.open();
    std::string value = m_database.getValue(key);
    m_database.close();
    return value;
}

void CVZGlobalConfig::setValue(std::string key, std::string value)
{
    m_database.open();
    m_database.setValue(key, value);
    m_database.close();
}

bool CVZGlobalConfig::loadAppNames()
{
    const std::string path = programFolder() + "config.xml";
    TiXmlDocument document;
    if (!loadXmlFile(document, path)) {
        showMessageBox("file config.xml load fail!");
        return false;
    }
    const TiXmlElement* root = document.FirstChildElement("vzkt");
    if (root == nullptr) {
        showMessageBox("file config.xml format incorrect!");
        return false;
    }
    SVZGlobalConfigState& state = globalConfigState();
    const TiXmlElement* element = root->FirstChildElement("AppName");
    if (element != nullptr && element->GetText() != nullptr && element->GetText()[0] != '\0')
        state.productName = vzconfig::limitUtf16Units(element->GetText(), kNameUnits);
    element = root->FirstChildElement("AppNameEn");
    if (element != nullptr && element->GetText() != nullptr && element->GetText()[0] != '\0')
        state.productShortName = vzconfig::limitUtf16Units(element->GetText(), kNameUnits);
    return true;
}

std::string CVZGlobalConfig::productName()
{
    return globalConfigState().productName;
}

std::string CVZGlobalConfig::productShortName()
{
    return globalConfigState().productShortName;
}

std::string CVZGlobalConfig::installPath()
{
    return vzautostart::readAppPath(productName(), "Path");
}

bool CVZGlobalConfig::isAutoRun()
{
    std::string program;
    if (!vzautostart::readEntry(productName(), program))
        return false;
    const size_t slash = program.rfind('/');
    if (slash == std::string::npos)
        return false;
    const std::string fileName = program.substr(slash + 1);
    if (fileName.empty())
        return false;
    return compareNoCase(fileName, programFileName()) == 0 ||
           compareNoCase(fileName, launcherFileName()) == 0;
}

void CVZGlobalConfig::setAutoRun(bool on)
{
    if (!on) {
        vzautostart::removeEntry(productName());
        return;
    }
    if (isAutoRun())
        return;
    std::string program = installPath();
    if (program.empty())
        program = programPath();
    vzautostart::writeEntry(productName(), program);
}

int CVZGlobalConfig::writeVersion(std::string version)
{
    const size_t dot = version.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return -1;
    return vzautostart::writeAppPathValues(productName(), version.substr(0, dot), version.substr(dot + 1))
               ? 0
               : -1;
}
