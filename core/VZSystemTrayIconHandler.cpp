#include "VZSystemTrayIconHandler.h"

#include "VZOnlineClerkClient.h"

CVZSystemTrayIconHandler::~CVZSystemTrayIconHandler()
{
    if (CVZOnlineClerkClient* client = CVZOnlineClerkClient::instance())
        client->forgetWindow(dialog());
}

int CVZSystemTrayIconHandler::exit()
{
    return m_client != nullptr ? m_client->close(CVZOnlineClerkClient::CloseExit) : -1;
}

int CVZSystemTrayIconHandler::switchUser()
{
    return m_client != nullptr ? m_client->switchAccount(0) : -1;
}

int CVZSystemTrayIconHandler::openSettings()
{
    return m_client != nullptr ? m_client->openSettingsWindow() : -1;
}

int CVZSystemTrayIconHandler::setClerkState(int state)
{
    return m_client != nullptr ? m_client->setClerkState(state) : -1;
}

int CVZSystemTrayIconHandler::activate()
{
    return m_client != nullptr ? m_client->toggleMainWindow() : -1;
}

int CVZSystemTrayIconHandler::transferredChatCount()
{
    return m_client != nullptr ? m_client->countChatsTransferredToMe() : -1;
}

int CVZSystemTrayIconHandler::endChatsAndExit()
{
    // Deletes the tray icon and this handler.
    return m_client != nullptr ? m_client->endChatsAndExit() : -1;
}

int CVZSystemTrayIconHandler::isMainWindowShown()
{
    if (m_client == nullptr)
        return -1;
    return m_client->isMainWindowShown() ? 1 : 0;
}
