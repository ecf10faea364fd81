// Shots of the login window: the form with the remembered accounts, the form
// with an error of the service, the running sign-in, the help page of a
// wrong password and that of an account of no enterprise.
#include "ScreenshotRegistry.h"

#include "VZDialogInterfaces.h"
#include "VZLoginPanel.h"
#include "VZOnlineClerkLoginWindow.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// Addresses of the help page's link; no core stands behind the window.
class CVZShotLoginHandler : public IVZOnlineClerkLoginDialogHandler
{
public:
    int login(std::string, std::string, int, bool, bool) override { return 0; }
    int cancelLogin() override { return 0; }
    int closeLogin() override { return 0; }
    std::string enterpriseUrl() override { return "https://uc.example.com/enterprise"; }
    std::string userCenterPageUrl() override { return "uc.example.com"; }
};

SVZUserLoginInfo shotAccount(const char* name, bool remember, int status)
{
    SVZUserLoginInfo row;
    row.setUserName(name);
    row.setRememberPassword(remember);
    row.setLoginStatus(status);
    return row;
}

std::unique_ptr<CVZOnlineClerkLoginWindow> loginShotWindow()
{
    auto window = std::make_unique<CVZOnlineClerkLoginWindow>();
    auto* handler = new CVZShotLoginHandler;
    handler->setDialog(window.get());
    window->setHandler(handler); // owned by the window
    window->setUserLoginInfoList({shotAccount("demo", true, 1), shotAccount("售后-小王", false, 2),
                                  shotAccount("support-team", true, 3)});
    return window;
}

std::unique_ptr<QWidget> loginShotResult(int step, int code, int subCode, const char* message)
{
    auto window = loginShotWindow();
    SVZLoginResult result;
    result.step = step;
    result.errorCode = code;
    result.subCode = subCode;
    result.message = message;
    window->showLoginResult(result);
    return window;
}

} // namespace

KWZKF_SCREENSHOT(login_form)
{
    return loginShotWindow();
}

KWZKF_SCREENSHOT(login_form_error)
{
    return loginShotResult(LoginStepUserCentre, 4, 0, "账号不存在或已被停用，请核对后重新输入");
}

KWZKF_SCREENSHOT(login_logging_in)
{
    auto window = loginShotWindow();
    window->showLoginingPanel();
    return window;
}

KWZKF_SCREENSHOT(login_help_wrong_password)
{
    return loginShotResult(LoginStepUserCentre, 1, 0, "");
}

// A company whose server.xml sets a message port of its own.
KWZKF_SCREENSHOT(login_help_server_unreachable)
{
    auto window = loginShotWindow();
    SVZLoginResult result;
    result.step = LoginStepSignIn;
    result.errorCode = 3;
    result.messagePort = 10443;
    window->showLoginResult(result);
    return window;
}

KWZKF_SCREENSHOT(login_help_no_enterprise)
{
    return loginShotResult(LoginStepNoEnterprise, 2, CVZOnlineClerkLoginWindow::kNoEnterpriseSubCode, "");
}
