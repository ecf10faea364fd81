#include "VZOnlineClerkModuleUI.h"

void CVZOnlineClerkModuleUI::addWebsite(TVZWebsiteRefer website)
{
    if (m_mainDialog) {
        m_mainDialog->addWebsite(website);
    }
}

void CVZOnlineClerkModuleUI::clearWebsites()
{
    if (m_mainDialog) {
        m_mainDialog->clearWebsiteFilter();
    }
}

void CVZOnlineClerkModuleUI::deleteWebsite(TVZWebsiteRefer website)
{
    if (m_mainDialog) {
        m_mainDialog->deleteWebsite(website);
    }
}

void CVZOnlineClerkModuleUI::addVisitor(const TVZVisitorRefer& visitor)
{
    if (m_mainDialog) {
        m_mainDialog->addVisitor(visitor);
    }
}

void CVZOnlineClerkModuleUI::updateVisitor(const TVZVisitorRefer& visitor)
{
    if (!m_mainDialog) {
        return;
    }
    m_mainDialog->updateVisitor(visitor);
    if (isCurrentChat(visitor->key())) {
        m_mainDialog->updateVisitorInfo(visitor->key());
    }
}

void CVZOnlineClerkModuleUI::deleteVisitor(const TVZVisitorRefer& visitor)
{
    if (!m_mainDialog) {
        return;
    }
    m_mainDialog->deleteVisitor(visitor);
    if (isCurrentChat(visitor->key())) {
        m_mainDialog->updateVisitorInfo(visitor->key());
    }
}

void CVZOnlineClerkModuleUI::addClerkGroup(TVZClerkGroupRefer group)
{
    if (m_mainDialog) {
        m_mainDialog->addClerkGroup(group);
    }
}

void CVZOnlineClerkModuleUI::addClerk(TVZClerkRefer clerk)
{
    if (m_mainDialog) {
        m_mainDialog->addClerk(clerk);
    }
}

void CVZOnlineClerkModuleUI::updateClerk(TVZClerkRefer clerk)
{
    if (m_mainDialog) {
        m_mainDialog->updateClerk(clerk);
    }
}

void CVZOnlineClerkModuleUI::deleteClerk(TVZClerkRefer clerk)
{
    if (m_mainDialog) {
        m_mainDialog->deleteClerk(clerk);
    }
}

int CVZOnlineClerkModuleUI::updateClerkStatus(TVZClerkRefer clerk, int previousStatus)
{
    if (!m_mainDialog) {
        return -1;
    }
    return m_mainDialog->updateClerkStatus(clerk, previousStatus);
}

void CVZOnlineClerkModuleUI::resetUI()
{
    if (m_mainDialog) {
        m_mainDialog->clearAllData();
    }
    if (m_trayIcon) {
        m_trayIcon->setToolTip(std::string());
    }
}
