#pragma once
// Stand-in of the login window: records what the core shows, and acts as the
// window does in return. On the first filling of its account list, a first
// account with auto-login signs in by itself after 1500 ms (platform timer,
// so the injectable clock drives it) unless the driver acted first. A
// remembered password is "typed" as the sixteen asterisks. GUI thread only.

#include "VZDialogInterfaces.h"
#include "VZHeadlessControlPart.h"
#include "VZMessageWindow.h"

class CVZHeadlessLoginWindow : public CVZOnlineClerkLoginDialogBase
{
public:
    static constexpr unsigned kAutoLoginDelayMs = 1500;

    CVZHeadlessLoginWindow();
    ~CVZHeadlessLoginWindow() override;

    vzuibase::IVZUIControlBase* getUIControl() override { return &m_control; }
    void setUserLoginInfoList(std::vector<SVZUserLoginInfo> accounts) override;
    void showLoginPanel() override;
    void showLoginingPanel() override;
    int openRegisterPage() override;
    void showLoginResult(SVZLoginResult result) override;

    // ---- what the clerk does on the window ----
    // The login button; an empty account or password is refused on the form
    // (-2) without calling the handler; -1 without handler.
    int clickLogin(std::string account, std::string password, int state, bool remember, bool autoLogin);
    int clickCancel();
    // The close button: the handler's close, then the event loop quits.
    // The window may be gone when this returns.
    void clickClose();

    bool autoLoginPending() const { return m_autoLoginPending; }

private:
    IVZOnlineClerkLoginDialogHandler* loginHandler() const;
    void onAutoLoginTimer();

    CVZHeadlessControlPart m_control;
    std::vector<SVZUserLoginInfo> m_accounts;
    bool m_filled = false;
    bool m_autoLoginPending = false;
    vzplat::HWND m_timerWindow = 0;
};

vzuibase::CVZDialogBase* createHeadlessLoginWindow();
