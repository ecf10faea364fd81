#pragma once
// Stand-in of the tray icon and its menu: records what the core shows and
// runs the menu's actions as the tray does. Exit asks for confirmation when
// visitors transferred to this clerk are still in conversation (the driver
// gives the answer), ends their chats, uploads the chat records, closes the
// controller through the handler and quits the event loop. The controller
// owns and deletes the tray icon. GUI thread only.

#include "VZDialogInterfaces.h"

class CVZHeadlessTrayIcon : public CVZSystemTrayIconBase
{
public:
    CVZHeadlessTrayIcon() = default;
    ~CVZHeadlessTrayIcon() override;

    vzuibase::IVZUIControlBase* getUIControl() override { return nullptr; }
    void showTrayIcon() override;
    void hideTrayIcon() override;
    void destroyTrayIcon() override;
    int updateMenu() override;
    void setStateIcon(int state) override;
    void setUserText(std::string name, std::string account) override;
    void startBlink(int value) override;
    void setToolTip(std::string text) override;
    void stopBlink() override;

    // ---- the menu ----
    // Exit; `confirm` answers the confirmation box. 0 when the client
    // closed (the tray icon is gone then), 1 declined, -1 without handler.
    int clickExit(bool confirm);
    int clickSwitchUser();
    int clickSettings();
    int clickState(int state);
    int clickIcon();

    // 2 signed-in menu (login states 3 to 5), 0 the other.
    int menuMode() const { return m_menuMode; }

private:
    IVZSystemTrayIconHandler* trayHandler() const;

    int m_menuMode = 0;
};

vzuibase::CVZDialogBase* createHeadlessTrayIcon();
