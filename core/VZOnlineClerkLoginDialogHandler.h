#pragma once
// The login window's handler: hands the clerk's sign-in request, a cancel and
// the closing of the window to the controller. Its one decision is the
// password digest: sixteen asterisks for a saved account mean "the stored
// digest", anything else is hashed. Owned by the login window's dialog and
// deleted with it; the controller pointer is not owned. GUI thread only.

#include "VZDialogInterfaces.h"

class CVZOnlineClerkClient;

class CVZOnlineClerkLoginDialogHandler : public IVZOnlineClerkLoginDialogHandler
{
public:
    CVZOnlineClerkLoginDialogHandler() = default;
    // Tells the controller that its login window is gone.
    ~CVZOnlineClerkLoginDialogHandler() override;

    void setClient(CVZOnlineClerkClient* client) { m_client = client; }

    // 0, or -1 without a controller.
    int login(std::string account, std::string password, int state, bool rememberPassword,
              bool autoLogin) override;
    int cancelLogin() override;
    // The login window was closed.
    int closeLogin() override;
    std::string signUpUrl() override;
    std::string findPasswordUrl() override;
    std::string contactSupportUrl() override;
    std::string enterpriseUrl() override;
    std::string userCenterPageUrl() override;
    int forgetAccount(std::string account) override;

private:
    CVZOnlineClerkClient* m_client = nullptr;
};
