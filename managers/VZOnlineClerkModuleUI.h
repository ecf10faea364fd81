#pragma once
// The work managers' one door to the main window and the tray for data
// changes: every changed record goes through here to the main-window
// interface. Without a main window the calls only release their handle.
// Neither window is owned. GUI thread only.

#include "VZDialogInterfaces.h"

#include <functional>

class CVZOnlineClerkModuleUI
{
public:
    using TVZCurrentChatTest = std::function<bool(const SVZContactKey&)>;

    CVZOnlineClerkModuleUI() = default;
    CVZOnlineClerkModuleUI(const CVZOnlineClerkModuleUI&) = delete;
    CVZOnlineClerkModuleUI& operator=(const CVZOnlineClerkModuleUI&) = delete;
    virtual ~CVZOnlineClerkModuleUI() = default;

    void setMainDialog(CVZOnlineClerkMainDialogBase* dialog) { m_mainDialog = dialog; }
    CVZOnlineClerkMainDialogBase* mainDialog() const { return m_mainDialog; }
    void setTrayIcon(CVZSystemTrayIconBase* tray) { m_trayIcon = tray; }
    // Asked whether a visitor is the one shown in the chat panel.
    void setCurrentChatTest(TVZCurrentChatTest test) { m_isCurrentChat = std::move(test); }

    void addWebsite(TVZWebsiteRefer website);
    void clearWebsites();
    void deleteWebsite(TVZWebsiteRefer website);
    void addVisitor(const TVZVisitorRefer& visitor);
    // The list first, then the chat title when the visitor is in front.
    void updateVisitor(const TVZVisitorRefer& visitor);
    void deleteVisitor(const TVZVisitorRefer& visitor);
    void addClerkGroup(TVZClerkGroupRefer group);
    void addClerk(TVZClerkRefer clerk);
    void updateClerk(TVZClerkRefer clerk);
    void deleteClerk(TVZClerkRefer clerk);
    // The clerk already carries the new status; -1 without a main window.
    virtual int updateClerkStatus(TVZClerkRefer clerk, int previousStatus);
    // Signed out: the main window emptied, the tray's tool tip cleared.
    void resetUI();

private:
    bool isCurrentChat(const SVZContactKey& key) const { return m_isCurrentChat && m_isCurrentChat(key); }

    CVZOnlineClerkMainDialogBase* m_mainDialog = nullptr; // not owned
    CVZSystemTrayIconBase* m_trayIcon = nullptr;          // not owned
    TVZCurrentChatTest m_isCurrentChat;
};
