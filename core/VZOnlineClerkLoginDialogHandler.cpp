#include "VZOnlineClerkLoginDialogHandler.h"

#include "VZGlobalConfig.h"
#include "VZMD5.h"
#include "VZOnlineClerkClient.h"

CVZOnlineClerkLoginDialogHandler::~CVZOnlineClerkLoginDialogHandler()
{
    if (CVZOnlineClerkClient* client = CVZOnlineClerkClient::instance())
        client->forgetWindow(dialog());
}

int CVZOnlineClerkLoginDialogHandler::login(std::string account, std::string password, int state,
                                            bool rememberPassword, bool autoLogin)
{
    if (m_client == nullptr)
        return -1;
    const SVZUserLoginInfo* saved = nullptr;
    const std::vector<SVZUserLoginInfo> accounts = g_globalConfig.loginList();
    for (const SVZUserLoginInfo& row : accounts) {
        if (row.userName() == account)
            saved = &row; // the last match counts
    }
    m_client->setLoginStatus(state);
    m_client->setRememberPassword(rememberPassword);
    m_client->setAutoLogin(autoLogin);
    std::string digest =
        (saved != nullptr && password == kRememberedPasswordMark) ? saved->password() : CVZMD5::hex(password);
    m_client->login(std::move(account), std::move(digest), 0);
    return 0;
}

int CVZOnlineClerkLoginDialogHandler::cancelLogin()
{
    return m_client != nullptr ? m_client->logout(0) : -1;
}

int CVZOnlineClerkLoginDialogHandler::closeLogin()
{
    return m_client != nullptr ? m_client->close(CVZOnlineClerkClient::CloseLogin) : -1;
}

std::string CVZOnlineClerkLoginDialogHandler::signUpUrl()
{
    return m_client != nullptr ? m_client->signUpUrl() : std::string();
}

std::string CVZOnlineClerkLoginDialogHandler::findPasswordUrl()
{
    return m_client != nullptr ? m_client->findPasswordUrl() : std::string();
}

std::string CVZOnlineClerkLoginDialogHandler::contactSupportUrl()
{
    return m_client != nullptr ? m_client->contactSupportUrl() : std::string();
}

std::string CVZOnlineClerkLoginDialogHandler::enterpriseUrl()
{
    return m_client != nullptr ? m_client->enterpriseUrl() : std::string();
}

std::string CVZOnlineClerkLoginDialogHandler::userCenterPageUrl()
{
    return m_client != nullptr ? m_client->userCenterPageUrl() : std::string();
}

int CVZOnlineClerkLoginDialogHandler::forgetAccount(std::string account)
{
    return m_client != nullptr ? m_client->removeSavedAccount(std::move(account)) : -1;
}
