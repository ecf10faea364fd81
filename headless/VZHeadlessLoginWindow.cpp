#include "VZHeadlessLoginWindow.h"

#include "VZHeadlessRecorder.h"

#include <QCoreApplication>

namespace {

const char* const kLoginWindow = "login";
constexpr vzplat::UINT_PTR kAutoLoginTimer = 1;

void recordLogin(const char* operation, const std::string& arguments = std::string())
{
    CVZHeadlessRecorder::instance().record(kLoginWindow, operation, arguments);
}

} // namespace

CVZHeadlessLoginWindow::CVZHeadlessLoginWindow() : m_control(kLoginWindow, this)
{
    m_timerWindow = vzplat::createWindow(vzplat::defWindowProc, "headless-login");
}

CVZHeadlessLoginWindow::~CVZHeadlessLoginWindow()
{
    if (m_timerWindow != 0)
        vzplat::destroyWindow(m_timerWindow);
}

IVZOnlineClerkLoginDialogHandler* CVZHeadlessLoginWindow::loginHandler() const
{
    return dynamic_cast<IVZOnlineClerkLoginDialogHandler*>(handler());
}

void CVZHeadlessLoginWindow::setUserLoginInfoList(std::vector<SVZUserLoginInfo> accounts)
{
    std::string arguments = "n=" + std::to_string(accounts.size());
    if (!accounts.empty())
        arguments += ", first=" + quoted(accounts.front().userName()) +
                     ", auto=" + std::to_string(accounts.front().autoLogin() ? 1 : 0);
    recordLogin("setUserLoginInfoList", arguments);
    m_accounts = std::move(accounts);
    const bool firstFilling = !m_filled;
    m_filled = true;
    if (firstFilling && !m_accounts.empty() && m_accounts.front().autoLogin() && m_timerWindow != 0) {
        m_autoLoginPending = true;
        vzplat::setTimer(m_timerWindow, kAutoLoginTimer, kAutoLoginDelayMs,
                         [this](vzplat::HWND, vzplat::UINT_PTR) { onAutoLoginTimer(); });
    }
}

void CVZHeadlessLoginWindow::onAutoLoginTimer()
{
    vzplat::killTimer(m_timerWindow, kAutoLoginTimer);
    if (!m_autoLoginPending || m_accounts.empty())
        return;
    m_autoLoginPending = false;
    const SVZUserLoginInfo first = m_accounts.front();
    recordLogin("autoLogin", quoted(first.userName()));
    clickLogin(first.userName(),
               first.rememberPassword() ? IVZOnlineClerkLoginDialogHandler::kRememberedPasswordMark : "",
               first.loginStatus(), first.rememberPassword(), first.autoLogin());
}

void CVZHeadlessLoginWindow::showLoginPanel()
{
    recordLogin("showLoginPanel");
}

void CVZHeadlessLoginWindow::showLoginingPanel()
{
    recordLogin("showLoginingPanel");
}

int CVZHeadlessLoginWindow::openRegisterPage()
{
    recordLogin("openRegisterPage");
    return -1;
}

void CVZHeadlessLoginWindow::showLoginResult(SVZLoginResult result)
{
    // Code 3's help page names the message port.
    recordLogin("showLoginResult",
                "step=" + std::to_string(result.step) + ", code=" + std::to_string(result.errorCode) +
                    ", message=" + quoted(result.message) +
                    (result.errorCode == 3 ? ", port=" + std::to_string(result.messagePort) : std::string()));
}

int CVZHeadlessLoginWindow::clickLogin(std::string account, std::string password, int state, bool remember,
                                       bool autoLogin)
{
    // The clerk acted: a pending auto-login no longer starts.
    m_autoLoginPending = false;
    if (account.empty() || password.empty()) {
        recordLogin("refusedOnForm", quoted(account.empty() ? "account" : "password"));
        return -2;
    }
    IVZOnlineClerkLoginDialogHandler* target = loginHandler();
    if (target == nullptr)
        return -1;
    return target->login(std::move(account), std::move(password), state, remember, autoLogin);
}

int CVZHeadlessLoginWindow::clickCancel()
{
    IVZOnlineClerkLoginDialogHandler* target = loginHandler();
    return target != nullptr ? target->cancelLogin() : -1;
}

void CVZHeadlessLoginWindow::clickClose()
{
    recordLogin("closeButton");
    if (IVZOnlineClerkLoginDialogHandler* target = loginHandler())
        target->closeLogin();
    QCoreApplication::quit();
}

vzuibase::CVZDialogBase* createHeadlessLoginWindow()
{
    return new CVZHeadlessLoginWindow;
}
