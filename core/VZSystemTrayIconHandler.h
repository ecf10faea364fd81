#pragma once
// The tray icon's handler: forwards the tray menu's actions to the
// controller. Owned by the tray icon's dialog; the controller pointer is not
// owned. Every operation returns -1 without a controller. GUI thread only.

#include "VZDialogInterfaces.h"

class CVZOnlineClerkClient;

class CVZSystemTrayIconHandler : public IVZSystemTrayIconHandler
{
public:
    CVZSystemTrayIconHandler() = default;
    ~CVZSystemTrayIconHandler() override;

    void setClient(CVZOnlineClerkClient* client) { m_client = client; }

    // Closes with CloseExit: exit from the tray menu.
    int exit() override;
    int switchUser() override;
    int openSettings() override;
    int setClerkState(int state) override;
    // A click on the icon: shows or hides the main (or login) window.
    int activate() override;
    int transferredChatCount() override;
    // Leaves nothing of this handler touched after the exit.
    int endChatsAndExit() override;
    int isMainWindowShown() override;

private:
    CVZOnlineClerkClient* m_client = nullptr;
};
