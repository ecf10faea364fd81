#include "VZOnlineClerkClient.h"

#include "VZAppFolders.h"
#include "VZCheckUpdateTimer.h"
#include "VZClientInfo.h"
#include "VZClientSettings.h"
#include "VZCrashReporter.h"
#include "VZFreeFile.h"
#include "VZGlobalConfig.h"
#include "VZHttpRequest.h"
#include "VZKFAsyncSocket.h"
#include "VZMD5.h"
#include "VZMessageRemindBoxHandler.h"
#include "VZMessageWindow.h"
#include "VZMyClerkInfo.h"
#include "VZNamedLock.h"
#include "VZOnlineClerkLoginDialogHandler.h"
#include "VZOnlineClerkMainDialogHandler.h"
#include "VZOnlineClerkModule.h"
#include "VZSystemSetting.h"
#include "VZSystemSettingWindowHandler.h"
#include "VZSystemTrayIconHandler.h"
#include "VZTextUtil.h"
#include "VZUpdateCheck.h"
#include "VZUserConfig.h"
#include "VZVisitorInNotifyBoxHandler.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <set>

const char* const CVZOnlineClerkClient::kDuplicateLoginText = "您已登录此帐号，不能重复登录。";
const char* const CVZOnlineClerkClient::kUnfilledServerXmlText =
    "server.xml 尚未填写（仍是 kf.company.example），请联系管理员。";
const char* const CVZOnlineClerkClient::kNoClerkModuleText = "您还未开通客服模块，请开通后再登录。";
const char* const CVZOnlineClerkClient::kLockUnavailableText = "无法确认此帐号是否已在本机登录，请稍后重试。";

namespace {

CVZOnlineClerkClient* g_instance = nullptr;

constexpr int kUpdatePeriodMs = 3600000;
// Error code of the refusal when the duplicate-login lock cannot be made.
constexpr int kLockUnavailableCode = -1;
constexpr int kUnfilledServerXmlCode = -2;

vzuibase::IVZUIControlBase* controlOf(vzuibase::CVZDialogBase* dialog)
{
    return dialog != nullptr ? dialog->getUIControl() : nullptr;
}

void showWindow(vzuibase::CVZDialogBase* dialog)
{
    if (vzuibase::IVZUIControlBase* control = controlOf(dialog))
        control->showControl();
}

void hideWindow(vzuibase::CVZDialogBase* dialog)
{
    if (vzuibase::IVZUIControlBase* control = controlOf(dialog))
        control->hideControl();
}

// The pointer is cleared first: closing may delete the window and its
// handler, which then tells the controller again.
template <class T> void closeAndForget(T*& dialog)
{
    T* closing = dialog;
    dialog = nullptr;
    if (vzuibase::IVZUIControlBase* control = controlOf(closing))
        control->closeControl();
}

} // namespace

CVZOnlineClerkClient::CVZOnlineClerkClient() : m_clerkModule(std::make_unique<CVZOnlineClerkModule>())
{
    g_instance = this;
    m_clerkModule->setController(this);
    // We are the guest of a binding: our pid and window title are known from
    // the start, so that a bound process finds the main window's
    // data-receiving window by the title "<pid>_ShareWnd".
    m_processBind.init(false);
    // Lines of the HTTP layer (a reply stopped at its bound) go to the clerk
    // log, or to the standard error before the log is open.
    setHttpLogSink([this](const std::string& line) {
        if (log(line.c_str()) != 0)
            std::fprintf(stderr, "%s\n", line.c_str());
    });
}

CVZOnlineClerkClient::~CVZOnlineClerkClient()
{
    if (m_checkUpdateTimer) {
        m_checkUpdateTimer->stop();
        m_checkUpdateTimer.reset();
    }
    closeAndForget(m_remindBox);
    closeAndForget(m_visitorInBox);
    closeAndForget(m_settingsWindow);
    removeTrayIcon();
    closeAndForget(m_loginDialog);
    closeAndForget(m_mainDialog);
    m_clerkModule->setMainDialog(nullptr);
    m_clerkModule->setTrayIcon(nullptr);
    releaseLoginMutex();
    setHttpLogSink(nullptr);
    g_instance = nullptr;
}

CVZOnlineClerkClient* CVZOnlineClerkClient::instance()
{
    return g_instance;
}

// ---- start-up ----

int CVZOnlineClerkClient::start(bool loginWindowLeads)
{
    return startWith(loginWindowLeads, nullptr);
}

int CVZOnlineClerkClient::startWithAccount(bool loginWindowLeads, std::string account, std::string password)
{
    SVZUserLoginInfo record;
    record.setUserName(account);
    record.setPassword(CVZMD5::hex(password));
    record.setLoginStatus(1);
    record.setAutoLogin(true);
    record.setRememberPassword(true);
    // The clear text goes no further than the digest.
    std::fill(password.begin(), password.end(), '\0');
    return startWith(loginWindowLeads, &record);
}

int CVZOnlineClerkClient::startWith(bool loginWindowLeads, const SVZUserLoginInfo* account)
{
    m_loginWindowLeads = loginWindowLeads;
    CVZClientInfo::instance().collect();
    applicationFolders();
    vzclient::loadClientSettings(programFolder() + "config.xml");
    g_globalConfig.load();
    if (!CVZGlobalConfig::loadServerXml())
        return -1;
    CVZGlobalConfig::loadAppNames();
    CVZGlobalConfig::resolveApiServer();
    registerAsyncSocketWindowClass();
    setUpdateServerEdition(CVZGlobalConfig::serverEdition());
    setUpdateUrl(CVZGlobalConfig::updateConfigURL());
    setUpdateCustomHost(CVZGlobalConfig::customServer());

    // The start's check line follows the windows' start, as it always has;
    // a check still digesting its package writes it when it ends.
    struct SStartCheck
    {
        bool logged = false; // the start reached its log line
        bool ended = false;
        int result = 0;
        std::wstring message;
    };
    const auto startCheck = std::make_shared<SStartCheck>();
    checkUpdate(
        [this, startCheck, alive = std::weak_ptr<char>(m_alive)](int result, const std::wstring& message) {
            if (alive.expired())
                return;
            if (startCheck->logged) {
                logUpdateCheck(result, message);
                return;
            }
            startCheck->ended = true;
            startCheck->result = result;
            startCheck->message = message;
        });

    createTrayIcon();
    if (loginWindowLeads) {
        if (createLoginDialog() != 0)
            return -2;
        if (account != nullptr) {
            g_globalConfig.saveLoginUser(*account);
            m_loginDialog->setUserLoginInfoList({*account});
        } else {
            m_loginDialog->setUserLoginInfoList(g_globalConfig.loginList());
        }
        showWindow(m_loginDialog);
    } else {
        if (createMainDialog() != 0)
            return -3;
        showWindow(m_mainDialog);
    }
    m_userCenter.init();
    m_userCenter.setOwner(this);

    startCheck->logged = true;
    if (startCheck->ended)
        logUpdateCheck(startCheck->result, startCheck->message);
    m_chatLogDatabase.setOwner(this);
    return 0;
}

// ---- windows ----

int CVZOnlineClerkClient::createLoginDialog()
{
    if (m_loginDialog != nullptr)
        return 0;
    auto* dialog = vzuibase::createObject<CVZOnlineClerkLoginDialogBase>();
    if (dialog == nullptr)
        return -1;
    auto* handler = new CVZOnlineClerkLoginDialogHandler;
    handler->setDialog(dialog);
    dialog->setHandler(handler); // the dialog owns it from here
    handler->setClient(this);
    m_loginDialog = dialog;
    return 0;
}

int CVZOnlineClerkClient::createMainDialog()
{
    if (m_mainDialog != nullptr)
        return 0;
    auto* dialog = vzuibase::createObject<CVZOnlineClerkMainDialogBase>();
    if (dialog == nullptr)
        return -1;
    setMainDialogPointer(dialog);
    auto* handler = new CVZOnlineClerkMainDialogHandler;
    handler->setClient(this);
    handler->setModule(m_clerkModule.get());
    handler->setDialog(dialog);
    dialog->setHandler(handler);
    dialog->createDataRecvDialog(
        QString::fromStdString(m_processBind.guestWindowName()).toStdWString().c_str());
    return 0;
}

int CVZOnlineClerkClient::createTrayIcon()
{
    if (m_trayIcon != nullptr)
        return 0;
    auto* tray = vzuibase::createObject<CVZSystemTrayIconBase>();
    if (tray == nullptr)
        return -1;
    m_trayIcon = tray;
    m_clerkModule->setTrayIcon(tray);
    auto* handler = new CVZSystemTrayIconHandler;
    handler->setClient(this);
    handler->setDialog(tray);
    tray->setHandler(handler);
    tray->showTrayIcon();
    return 0;
}

int CVZOnlineClerkClient::openSettingsWindow()
{
    if (m_settingsWindow != nullptr)
        return 0;
    auto* window = vzuibase::createObject<CVZSystemSettingWindowBase>();
    if (window == nullptr)
        return -1;
    auto* handler = new CVZSystemSettingWindowHandler;
    handler->setDialog(window);
    window->setHandler(handler);
    m_settingsWindow = window;
    window->setSystemSetting(systemSetting());
    showWindow(window);
    return 0;
}

int CVZOnlineClerkClient::destroyLoginDialog()
{
    closeAndForget(m_loginDialog);
    return 0;
}

int CVZOnlineClerkClient::destroyMainDialog()
{
    closeAndForget(m_mainDialog);
    m_clerkModule->setMainDialog(nullptr);
    return 0;
}

int CVZOnlineClerkClient::destroySettingsWindow()
{
    closeAndForget(m_settingsWindow);
    return 0;
}

int CVZOnlineClerkClient::destroyMessageRemindBox()
{
    closeAndForget(m_remindBox);
    return 0;
}

int CVZOnlineClerkClient::closeVisitorInNotifyBox()
{
    if (vzuibase::IVZUIControlBase* control = controlOf(m_visitorInBox))
        control->hideControl();
    return 0;
}

void CVZOnlineClerkClient::forgetWindow(const vzuibase::CVZDialogBase* window)
{
    if (window == nullptr)
        return;
    if (window == m_loginDialog)
        m_loginDialog = nullptr;
    if (window == m_mainDialog)
        setMainDialogPointer(nullptr);
    if (window == m_settingsWindow)
        m_settingsWindow = nullptr;
    if (window == m_visitorInBox)
        m_visitorInBox = nullptr;
    if (window == m_remindBox)
        m_remindBox = nullptr;
    if (window == m_trayIcon) {
        m_trayIcon = nullptr;
        m_clerkModule->setTrayIcon(nullptr);
    }
}

void CVZOnlineClerkClient::setMainDialogPointer(CVZOnlineClerkMainDialogBase* dialog)
{
    m_mainDialog = dialog;
    m_clerkModule->setMainDialog(dialog);
}

void CVZOnlineClerkClient::removeTrayIcon()
{
    if (m_trayIcon == nullptr)
        return;
    CVZSystemTrayIconBase* tray = m_trayIcon;
    m_trayIcon = nullptr;
    m_clerkModule->setTrayIcon(nullptr);
    tray->hideTrayIcon();
    tray->destroyTrayIcon();
    delete tray;
}

void CVZOnlineClerkClient::setLoginStateAndTell(int state)
{
    m_loginState = state;
    if (m_trayIcon != nullptr) {
        m_trayIcon->setLoginState(state);
        m_trayIcon->updateMenu();
    }
}

// ---- ends of a session ----

int CVZOnlineClerkClient::logout(int keepWindows)
{
    // Closing the main window, switching the account and every exit: the
    // conversations are uploaded before the session clears them.
    if (m_loginState == SignedIn)
        m_clerkModule->settleChatRecords();
    m_clerkModule->logout(0);
    m_userCenter.logout(0);
    m_chatLogDatabase.close();
    if (keepWindows == 0 && m_loginWindowLeads) {
        m_loginState = LoginIdle;
        hideWindow(m_mainDialog);
        if (m_loginDialog != nullptr)
            m_loginDialog->showLoginPanel();
    }
    releaseLoginMutex();
    return 0;
}

void CVZOnlineClerkClient::undoLogin()
{
    logout(0);
}

int CVZOnlineClerkClient::switchAccount(int)
{
    logout(1);
    closeAndForget(m_mainDialog);
    m_clerkModule->setMainDialog(nullptr);
    createLoginDialog();
    if (m_loginDialog != nullptr) {
        m_loginDialog->showLoginPanel();
        showWindow(m_loginDialog);
    }
    return 0;
}

int CVZOnlineClerkClient::close(int kind)
{
    // Every close leaves no window and no tray behind: the process ends.
    if (kind == CloseLogin || kind == CloseMain || kind == CloseExit) {
        startLeaving("exit");
        m_exited = true;
    }
    switch (kind) {
    case CloseLogin:
        if (m_loginState == LoggingIn)
            logout(0);
        destroyLoginDialog();
        break;
    case CloseMain:
        logout(1);
        destroyLoginDialog();
        destroyMainDialog();
        break;
    case CloseExit:
        if (m_loginState == LoginIdle) {
            destroyLoginDialog();
        } else if (m_loginState == LoggingIn) {
            logout(0);
            destroyLoginDialog();
        } else {
            logout(1);
            destroyLoginDialog();
            destroyMainDialog();
        }
        break;
    default:
        return -1;
    }
    removeTrayIcon();
    return 0;
}

int CVZOnlineClerkClient::countChatsTransferredToMe()
{
    return m_clerkModule->countChatsTransferredToMe();
}

int CVZOnlineClerkClient::closeTransferredChats()
{
    return m_clerkModule->closeTransferredChats();
}

void CVZOnlineClerkClient::uploadAllChatMessages()
{
    startLeaving("exit");
    m_clerkModule->settleChatRecords();
}

int CVZOnlineClerkClient::endChatsAndExit()
{
    if (m_exited)
        return 1;
    // On the tray's exit the clerk handles each conversation that ends here;
    // left unattended, nobody is asked and the clerk log names them.
    closeTransferredChats();
    if (m_exited)
        return 1; // ended meanwhile (the account signed in elsewhere)
    uploadAllChatMessages();
    return close(CloseExit);
}

// ---- the way out ----

void CVZOnlineClerkClient::leaveUnattended(const std::string& why, QDeadlineTimer leaveBy)
{
    if (m_leaving == LeavingUnattended)
        return;
    m_leaving = LeavingUnattended;
    startLeaving(why, leaveBy);
    log(("leaving without the clerk: " + why).c_str());
}

QDeadlineTimer CVZOnlineClerkClient::chatUploadsBy() const
{
    if (m_leaving == Staying)
        return QDeadlineTimer(kChatUploadBoundMs);
    // The sign-out keeps the rest of the bound, however long the uploads take.
    return m_leaveBy - kSignOutShareMs;
}

void CVZOnlineClerkClient::startLeaving(const std::string& why, QDeadlineTimer leaveBy)
{
    if (m_leaving == Staying)
        m_leaving = LeavingWithClerk;
    if (!m_leaveBy.isForever())
        return;
    m_leaveBy = leaveBy.isForever() ? QDeadlineTimer(kWayOutBoundMs) : leaveBy;
    log(("leaving: " + why).c_str());
    if (m_onLeaving)
        m_onLeaving();
    // However long the service takes now, the clerk sees the client leave;
    // nothing shows a window again (see the show operations).
    hideWindow(m_settingsWindow);
    hideWindow(m_remindBox);
    closeVisitorInNotifyBox();
    hideWindow(m_loginDialog);
    hideWindow(m_mainDialog);
    if (m_trayIcon != nullptr)
        m_trayIcon->hideTrayIcon();
}

// ---- login chain ----

int CVZOnlineClerkClient::login(std::string account, std::string passwordMd5, int flag)
{
    m_loginFlag = flag;
    // Every address would name the template's host, and the clerk would be
    // sent to the network help page: the installation is what is missing.
    if (CVZGlobalConfig::serverXmlUnfilled()) {
        std::fprintf(stderr,
                     "login: %sserver.xml is the installed template: replace kf.company.example in it with "
                     "the host of your service; no sign-in is tried\n",
                     programFolder().c_str());
        const bool inLoginWindow = m_loginWindowLeads && m_loginFlag == 0;
        showLoginResult(inLoginWindow ? LoginStepShowMessage : LoginStepUserInfo, flag,
                        kUnfilledServerXmlCode, kUnfilledServerXmlText, 0);
        return -1;
    }
    setLoginStateAndTell(flag == 0 ? LoggingIn : LoggingInFlagged);
    if (m_loginWindowLeads && m_loginDialog != nullptr)
        m_loginDialog->showLoginingPanel();
    return m_userCenter.login(std::move(account), std::move(passwordMd5), flag);
}

int CVZOnlineClerkClient::setLoginStatus(int state)
{
    m_loginStatus = state;
    return 0;
}

int CVZOnlineClerkClient::onUserCenterLogin(int context)
{
    m_loginFlag = context;
    if (m_loginWindowLeads && m_loginState != LoggingIn && m_loginState != LoggingInFlagged)
        return -1; // cancelled meanwhile
    const int lock = acquireLoginMutex(std::to_string(m_userCenter.userInfo().key().id));
    if (lock != 1) {
        setLoginStateAndTell(context != 0 ? LoginFailedFlagged : LoginIdle);
        // Undone first: the undo turns the login window back to its form,
        // which would hide a result shown before it.
        undoLogin();
        if (lock == 0) {
            // In the login window's form: the help page of code 1 is the one
            // of a wrong password.
            const bool inLoginWindow = m_loginWindowLeads && m_loginFlag == 0;
            showLoginResult(inLoginWindow ? LoginStepShowMessage : LoginStepUserInfo, context, 1,
                            kDuplicateLoginText, 0);
        } else {
            showLoginResult(LoginStepUserInfo, context, kLockUnavailableCode, kLockUnavailableText, 0);
        }
        return -2;
    }
    m_clerkModule->setUserInfo(m_userCenter.userInfo());
    return m_userCenter.getUserInfo(m_userCenter.userInfo().key().id, 1, m_loginFlag) == 0 ? 0 : -1;
}

int CVZOnlineClerkClient::acquireLoginMutex(const std::string& name)
{
    releaseLoginMutex();
    auto lock = std::make_unique<vzplat::CVZNamedLock>();
    switch (lock->acquire(name)) {
    case vzplat::CVZNamedLock::Acquired:
        m_loginMutex = std::move(lock);
        return 1;
    case vzplat::CVZNamedLock::AlreadyExists:
        return 0;
    default:
        return -1;
    }
}

void CVZOnlineClerkClient::releaseLoginMutex()
{
    m_loginMutex.reset();
}

bool CVZOnlineClerkClient::holdsLoginMutex() const
{
    return m_loginMutex && m_loginMutex->isHeld();
}

int CVZOnlineClerkClient::onUserCenterLoginFailed(int code, std::string message, int context)
{
    setLoginStateAndTell(context != 0 ? LoginFailedFlagged : LoginIdle);
    showLoginResult(LoginStepUserCentre, context, code, std::move(message), 0);
    return 0;
}

int CVZOnlineClerkClient::onUserInfo(int, int userId, CVZUserInfo* info, int context)
{
    CVZUserInfo& user = m_userCenter.userInfo();
    g_userConfig.setUser(user.userName());
    removeLeftReceivedParts();
    setCrashReportAccount(user.userName());
    CVZClientInfo::instance().setUserId(userId);
    CVZClientInfo::instance().setCompanyId(info != nullptr ? info->companyId() : user.companyId());
    openUserDatabase(0);

    SVZUserLoginInfo record;
    record.setUserName(m_userCenter.userName());
    record.setRememberPassword(m_rememberPassword);
    record.setPassword(m_rememberPassword ? m_userCenter.passwordMd5() : std::string());
    record.setAutoLogin(m_autoLogin);
    record.setLoginStatus(m_loginStatus);
    record.setLastLoginTime(vzplat::utcMilliseconds() / 1000);
    g_globalConfig.setLastLoginUser(record.userName());
    g_globalConfig.saveLoginUser(record);
    if (m_loginWindowLeads && m_loginDialog != nullptr)
        m_loginDialog->setUserLoginInfoList(g_globalConfig.loginList());

    m_clerkModule->setTokenKey(getTokenKey());
    checkUpdateAndLog();
    startCheckUpdateTimer();
    return startModuleManagement(context);
}

int CVZOnlineClerkClient::onUserInfoFailed(int code, std::string message, int context)
{
    setLoginStateAndTell(context != 0 ? LoginFailedFlagged : LoginIdle);
    showLoginResult(LoginStepUserInfo, context, code, std::move(message), 0);
    undoLogin();
    return 0;
}

void CVZOnlineClerkClient::removeLeftReceivedParts()
{
    // A run killed while files arrived left their part files; this user's
    // login lock is held, so no other run writes there. Once a process: a
    // download of an earlier sign-in may still be writing its own.
    static std::set<std::string> cleared;
    const std::string folder = ::receivedFilesFolder();
    if (!folder.empty() && cleared.insert(folder).second)
        removeLeftPartFiles(folder);
}

int CVZOnlineClerkClient::openUserDatabase(int)
{
    const std::string path = userFolder() + "VZ2Data.db";
    const int result = m_chatLogDatabase.open(path);
    m_userDatabaseResult = result;
    if (result == CVZLocalChatLogDB::Opened)
        return 0;
    if (result != CVZLocalChatLogDB::OpenedCurrentVersion)
        log(CVZLocalChatLogDB::openFailureText(result, path).c_str());
    return -1;
}

int CVZOnlineClerkClient::startModuleManagement(int context)
{
    m_webAppModules.setOwner(this);
    m_webAppModules.init(getTokenKey(), std::string());
    m_webAppModules.client().setUserId(m_userCenter.userInfo().key().id);
    return m_webAppModules.requestModules(context);
}

int CVZOnlineClerkClient::onModuleList(int context, std::vector<CVZWebAppModule*> modules)
{
    for (CVZWebAppModule* module : modules) {
        if (module != nullptr && compareNoCase(module->scheme(), "onlineclerk") == 0)
            return startClerkModule(module->cmodule_id);
    }
    if (m_loginWindowLeads) {
        if (context == 0) {
            if (m_loginDialog != nullptr)
                m_loginDialog->showLoginingPanel();
            m_loginState = LoginIdle;
        } else {
            m_loginState = LoginFailedFlagged;
        }
    } else {
        m_loginState = context != 0 ? LoginFailedFlagged : LoginIdle;
    }
    setLoginStateAndTell(m_loginState);
    showLoginResult(LoginStepNoClerkModule, context, 0, kNoClerkModuleText, 0);
    undoLogin();
    return 0;
}

int CVZOnlineClerkClient::onModuleListFailed(int code, std::string message, int context)
{
    setLoginStateAndTell(context != 0 ? LoginFailedFlagged : LoginIdle);
    showLoginResult(LoginStepModuleInfo, context, code, std::move(message), 0);
    undoLogin();
    return 0;
}

int CVZOnlineClerkClient::onModuleError(int, std::string, int)
{
    return 0;
}

int CVZOnlineClerkClient::onModuleCreated(int, int)
{
    return 0;
}

int CVZOnlineClerkClient::startClerkModule(int moduleId)
{
    m_clerkModule->setUserInfo(m_userCenter.userInfo());
    m_clerkModule->setTokenKey(getTokenKey());
    m_clerkModule->startSession(moduleId);
    return 0;
}

int CVZOnlineClerkClient::onSignedIn(int flag)
{
    if (isLeaving() || (m_loginWindowLeads && m_loginState != LoggingIn && m_loginState != LoggingInFlagged))
        return -1; // abandoned meanwhile
    // The clerk log is open from the session's start on.
    if (!m_standingUpdateLine.empty() && log(m_standingUpdateLine.c_str()) == 0) {
        m_standingUpdateLine.clear();
        m_standingUpdateLineWritten = true;
    }
    m_loginFlag = flag;
    setLoginStateAndTell(SignedIn);
    if (m_loginWindowLeads) {
        hideWindow(m_loginDialog);
        if (createMainDialog() != 0)
            return -3;
    }
    if (controlOf(m_mainDialog) != nullptr && g_userConfig.loginedAutoRunClerk())
        showWindow(m_mainDialog);
    if (m_mainDialog != nullptr)
        m_mainDialog->applyFontSetting();
    if (flag == 0) {
        CVZMyClerkInfo& me = m_clerkModule->myClerkInfo();
        if (m_mainDialog != nullptr)
            m_mainDialog->setClerkHeadInfo(headImagePath(), me.currentState(),
                                           m_userCenter.userInfo().userName());
        if (m_trayIcon != nullptr)
            m_trayIcon->setUserText(me.clerk().name(), me.clerk().nickName());
        setClerkState(m_loginStatus);
    }
    return 0;
}

int CVZOnlineClerkClient::onSignInFailed(int code, std::string message, int flag)
{
    setLoginStateAndTell(flag != 0 ? LoginFailedFlagged : LoginIdle);
    showLoginResult(LoginStepSignIn, flag, code, std::move(message), 0);
    return 0;
}

int CVZOnlineClerkClient::showLoginResult(int step, int flag, int errorCode, std::string message, int subCode)
{
    SVZLoginResult result;
    result.step = step;
    result.flag = flag;
    result.errorCode = errorCode;
    result.message = std::move(message);
    result.subCode = subCode;
    result.messagePort = CVZGlobalConfig::onlineClerkMessagePort();
    if (m_loginWindowLeads && m_loginFlag == 0) {
        if (m_loginDialog != nullptr)
            m_loginDialog->showLoginResult(result);
        return 0;
    }
    if (m_mainDialog != nullptr)
        return m_mainDialog->showLoginError(result);
    return 0;
}

void CVZOnlineClerkClient::checkUpdateAndLog()
{
    setUpdateCustomHost(CVZGlobalConfig::customServer());
    checkUpdate([this, alive = std::weak_ptr<char>(m_alive)](int result, const std::wstring& message) {
        if (!alive.expired())
            logUpdateCheck(result, message);
    });
}

void CVZOnlineClerkClient::logUpdateCheck(int result, const std::wstring& message)
{
    char line[2048];
    std::snprintf(line, sizeof line, "%d Check Update Return!ErrorMsg=%s", result,
                  QString::fromStdWString(message).toStdString().c_str());
    const bool standing = result == CVZUpdateCheck::kNoUpdateSource ||
                          result == CVZUpdateCheck::kInstallFolderNotOurs ||
                          result == CVZUpdateCheck::kRunsAsRoot;
    if (!standing) {
        log(line);
        return;
    }
    if (m_standingUpdateLineWritten)
        return;
    if (log(line) == 0) {
        m_standingUpdateLine.clear();
        m_standingUpdateLineWritten = true;
    } else {
        m_standingUpdateLine = line;
    }
}

int CVZOnlineClerkClient::startCheckUpdateTimer()
{
    CVZClientInfo::instance().setUserId(m_userCenter.userInfo().key().id);
    CVZClientInfo::instance().setCompanyId(m_userCenter.userInfo().companyId());
    if (m_checkUpdateTimer)
        m_checkUpdateTimer->stop();
    else
        m_checkUpdateTimer = std::make_unique<CVZCheckUpdateTimer>();
    m_checkUpdateTimer->start(kUpdatePeriodMs);
    return 0;
}

// ---- boxes for the clerk module ----

int CVZOnlineClerkClient::onVisitorSignedIn(const SVZContactKey& visitor)
{
    if (g_userConfig.signinRemind().remindWindow)
        showVisitorInNotify(visitor);
    if (g_userConfig.signinRemind().soundEnabled)
        vzuibase::fireEvent(6, 1);
    return 0;
}

int CVZOnlineClerkClient::showVisitorInNotify(const SVZContactKey& visitor)
{
    if (isLeaving())
        return -1;
    TVZVisitorRefer record = findVisitor(visitor);
    if (record->key().id < 1)
        return -1;
    if (m_visitorInBox == nullptr) {
        auto* box = vzuibase::createObject<CVZVisitorInNotifyBoxBase>();
        if (box == nullptr)
            return -1;
        auto* handler = new CVZVisitorInNotifyBoxHandler;
        handler->setDialog(box);
        box->setHandler(handler);
        m_visitorInBox = box;
    }
    m_visitorInBox->setVisitor(record);
    showWindow(m_visitorInBox);
    return 0;
}

int CVZOnlineClerkClient::onMessageRemind(TVZVisitorRefer visitor, int kind, std::string text)
{
    return showMessageRemind(visitor->key(), kind, std::move(text));
}

int CVZOnlineClerkClient::showMessageRemind(const SVZContactKey& visitor, int kind, std::string text)
{
    if (isLeaving())
        return -1;
    TVZVisitorRefer record = findVisitor(visitor);
    if (record->key().id < 1)
        return -1;
    if (m_remindBox == nullptr) {
        auto* box = vzuibase::createObject<CVZMessageRemindBoxBase>();
        if (box == nullptr)
            return -1;
        auto* handler = new CVZMessageRemindBoxHandler;
        handler->setDialog(box);
        box->setHandler(handler);
        m_remindBox = box;
    }
    m_remindBox->setMessage(TVZContactRefer(record), kind, std::move(text));
    showWindow(m_remindBox);
    return 0;
}

// ---- settings ----

CVZSystemSetting CVZOnlineClerkClient::systemSetting()
{
    CVZSystemSetting setting;
    const CVZUserConfig& config = g_userConfig;
    setting.setStartWithWindows(g_globalConfig.isAutoRun());
    setting.setWindowOnTop(config.windowOnTop());
    setting.setCtrlEnter(config.ctrlEnter());
    setting.setSoundRemindMsg(config.soundRemindMsg());
    setting.setDialogRemindNewMsg(config.dialogRemindNewMsg());
    setting.setDialogRemindVisitorOnline(config.dialogRemindVisitorOnline());
    setting.setRemindClassification(config.remindClassification());
    setting.setCustomShowMsgHotKey(config.customShowMsgHotKey());
    setting.setShowMsgKeyCode(config.showMsgKeyCode());
    setting.setShowMsgKeyMod(config.showMsgKeyMod());
    setting.setCustomCatchScreenHotKey(config.customCatchScreenHotKey());
    setting.setCatchScreenKeyCode(config.catchScreenKeyCode());
    setting.setCatchScreenKeyMod(config.catchScreenKeyMod());
    setting.setCatchScreenHotKeyString(config.catchScreenHotKeyString());
    setting.setLoginedAutoRunClerk(config.loginedAutoRunClerk());
    setting.setMessageSoundPath(config.messageRemind().soundPath);
    setting.setMessageSoundEnabled(config.messageRemind().soundEnabled);
    setting.setMessageRemindWin(config.messageRemind().remindWindow);
    setting.setDialogueSoundPath(config.dialogueRemind().soundPath);
    setting.setDialogueSoundEnabled(config.dialogueRemind().soundEnabled);
    setting.setDialogueRemindWin(config.dialogueRemind().remindWindow);
    setting.setSignInSoundPath(config.signinRemind().soundPath);
    setting.setSignInSoundEnabled(config.signinRemind().soundEnabled);
    setting.setSignInRemindWin(config.signinRemind().remindWindow);
    setting.setReceiveFileSoundPath(config.receiveFileRemind().soundPath);
    setting.setReceiveFileSoundEnabled(config.receiveFileRemind().soundEnabled);
    setting.setReceiveFileRemindWin(config.receiveFileRemind().remindWindow);
    setting.setTransferSoundPath(config.transferRemind().soundPath);
    setting.setTransferSoundEnabled(config.transferRemind().soundEnabled);
    setting.setTransferRemindWin(config.transferRemind().remindWindow);
    return setting;
}

void CVZOnlineClerkClient::applySystemSetting(const CVZSystemSetting& setting)
{
    g_globalConfig.setAutoRun(setting.startWithWindows() != 0);
    g_globalConfig.save();
    CVZUserConfig& config = g_userConfig;
    config.setWindowOnTop(setting.windowOnTop() != 0);
    config.setCustomShowMsgHotKey(setting.customShowMsgHotKey() != 0);
    config.setShowMsgKeyCode(setting.showMsgKeyCode());
    config.setShowMsgKeyMod(setting.showMsgKeyMod());
    config.setCustomCatchScreenHotKey(setting.customCatchScreenHotKey() != 0);
    config.setCatchScreenKeyCode(setting.catchScreenKeyCode());
    config.setCatchScreenKeyMod(setting.catchScreenKeyMod());
    config.setCtrlEnter(setting.ctrlEnter() != 0);
    config.setSoundRemindMsg(setting.soundRemindMsg() != 0);
    config.setDialogRemindVisitorOnline(setting.dialogRemindVisitorOnline() != 0);
    config.setDialogRemindNewMsg(setting.dialogRemindNewMsg() != 0);
    config.setRemindClassification(setting.remindClassification() != 0);
    config.setCatchScreenHotKeyString(setting.catchScreenHotKeyString());
    config.setLoginedAutoRunClerk(setting.loginedAutoRunClerk() != 0);
    config.setMessageSoundPath(setting.messageSoundPath());
    config.setMessageSoundEnabled(setting.messageSoundEnabled() != 0);
    config.setMessageRemindWin(setting.messageRemindWin() != 0);
    config.setDialogueSoundPath(setting.dialogueSoundPath());
    config.setDialogueSoundEnabled(setting.dialogueSoundEnabled() != 0);
    config.setDialogueRemindWin(setting.dialogueRemindWin() != 0);
    config.setReceiveFileSoundPath(setting.receiveFileSoundPath());
    config.setReceiveFileSoundEnabled(setting.receiveFileSoundEnabled() != 0);
    config.setReceiveFileRemindWin(setting.receiveFileRemindWin() != 0);
    config.setSigninSoundPath(setting.signInSoundPath());
    config.setSigninSoundEnabled(setting.signInSoundEnabled() != 0);
    config.setSigninRemindWin(setting.signInRemindWin() != 0);
    config.setTransferSoundPath(setting.transferSoundPath());
    config.setTransferSoundEnabled(setting.transferSoundEnabled() != 0);
    config.setTransferRemindWin(setting.transferRemindWin() != 0);
    config.save();
}

int CVZOnlineClerkClient::reloadSendKeySetting()
{
    if (m_mainDialog != nullptr)
        return m_mainDialog->reloadSendKeySetting();
    return 1;
}

SVZChatFont* CVZOnlineClerkClient::chatFont()
{
    return g_userConfig.chatFont();
}

void CVZOnlineClerkClient::setChatFont(const SVZChatFont& font)
{
    *g_userConfig.chatFont() = font;
    g_userConfig.save();
}

std::string CVZOnlineClerkClient::messageSoundPath()
{
    return g_userConfig.messageRemind().soundPath;
}

std::string CVZOnlineClerkClient::signInSoundPath()
{
    return g_userConfig.signinRemind().soundPath;
}

std::string CVZOnlineClerkClient::receiveFileSoundPath()
{
    return g_userConfig.receiveFileRemind().soundPath;
}

std::string CVZOnlineClerkClient::dialogueSoundPath()
{
    return g_userConfig.dialogueRemind().soundPath;
}

std::string CVZOnlineClerkClient::transferSoundPath()
{
    return g_userConfig.transferRemind().soundPath;
}

int CVZOnlineClerkClient::removeSavedAccount(std::string account)
{
    SVZUserLoginInfo info;
    info.setUserName(std::move(account));
    g_globalConfig.deleteLoginUser(info);
    return 0;
}

// ---- forwarding ----

std::string CVZOnlineClerkClient::getTokenKey()
{
    return m_userCenter.client().tokenKey();
}

std::string CVZOnlineClerkClient::getRequestKey()
{
    return CVZUserManagementClient::textKey();
}

std::string CVZOnlineClerkClient::getUserCenterUrl()
{
    return m_userCenter.client().getUrl();
}

CVZUserInfo* CVZOnlineClerkClient::userInfo()
{
    return &m_userCenter.userInfo();
}

CVZMyClerkInfo* CVZOnlineClerkClient::myClerkInfo()
{
    return &m_clerkModule->myClerkInfo();
}

int CVZOnlineClerkClient::setClerkState(int state)
{
    return m_clerkModule->setClerkState(state);
}

int CVZOnlineClerkClient::serverTime()
{
    return m_clerkModule->serverTime();
}

int CVZOnlineClerkClient::downloadFile(std::string url, std::string localPath)
{
    return m_userCenter.downloadFile(std::move(url), std::move(localPath));
}

int CVZOnlineClerkClient::log(const char* text)
{
    return m_clerkModule->clerkLog().write(0, text != nullptr ? text : "");
}

std::string CVZOnlineClerkClient::userEmotionsFolder()
{
    return userEmotionFolder();
}

std::string CVZOnlineClerkClient::receivedFilesFolder()
{
    return ::receivedFilesFolder();
}

std::wstring CVZOnlineClerkClient::headImagePath()
{
    const std::string path =
        headImagesFolder() + "H-" + std::to_string(m_clerkModule->userInfo().key().id) + "-1.bmp";
    return QString::fromStdString(path).toStdWString();
}

std::string CVZOnlineClerkClient::findPasswordUrl()
{
    return CVZGlobalConfig::findPasswordURL();
}

std::string CVZOnlineClerkClient::enterpriseUrl()
{
    return m_clerkModule->enterpriseUrl();
}

std::string CVZOnlineClerkClient::userCenterPageUrl()
{
    return m_clerkModule->userCenterPageUrl();
}

std::string CVZOnlineClerkClient::moduleLoginUrlWithFlag()
{
    return m_clerkModule->moduleLoginUrlWithFlag();
}

std::string CVZOnlineClerkClient::signUpUrl()
{
    return m_clerkModule->signUpUrl();
}

std::string CVZOnlineClerkClient::contactSupportUrl()
{
    return m_clerkModule->contactSupportUrl();
}

std::string CVZOnlineClerkClient::clerkListUrl()
{
    return m_clerkModule->clerkListUrl();
}

std::string CVZOnlineClerkClient::visitorPageUrl(const SVZContactKey& visitor)
{
    return m_clerkModule->visitorPageUrl(visitor);
}

sqlite3* CVZOnlineClerkClient::localDatabase()
{
    return m_chatLogDatabase.handle();
}

bool CVZOnlineClerkClient::chatLogTableExists(std::string table)
{
    return m_chatLogDatabase.isTableExist(table);
}

IVZUserManagement* CVZOnlineClerkClient::userManagement()
{
    return &m_userCenter.client();
}

TVZVisitorRefer CVZOnlineClerkClient::findVisitor(const SVZContactKey& visitor)
{
    return m_clerkModule->findVisitor(visitor);
}

int CVZOnlineClerkClient::visitorRecords(const SVZContactKey& visitor, std::vector<SVZVisitorPageRecord>& out)
{
    return m_clerkModule->visitorRecords(visitor, out);
}

int CVZOnlineClerkClient::isVisitorBlocked(int visitorId)
{
    return m_clerkModule->workManagers().getBlockState(visitorId);
}

int CVZOnlineClerkClient::setVisitorBlocked(int visitorId, int state)
{
    return m_clerkModule->workManagers().setVisitorBlocked(visitorId, state) ? 0 : 1;
}

bool CVZOnlineClerkClient::isMainWindowShown()
{
    CVZOnlineClerkMainDialogBase* main = m_clerkModule->mainDialog();
    return main != nullptr && main->isWindowShown() != 0;
}

int CVZOnlineClerkClient::toggleMainWindow()
{
    if (isLeaving())
        return 1;
    if (m_loginState != LoginIdle) {
        if (m_mainDialog == nullptr)
            return 1;
        // A minimised window is visible to the toolkit: showing its control
        // would leave it iconic. The window's own show restores and raises it.
        if (m_mainDialog->isWindowShown() != 0)
            hideWindow(m_mainDialog);
        else
            m_mainDialog->showWindow();
        return 0;
    }
    if (m_mainDialog != nullptr && m_mainDialog->isWindowShown() != 0)
        hideWindow(m_mainDialog);
    if (vzuibase::IVZUIControlBase* control = controlOf(m_loginDialog)) {
        if (control->isControlVisible())
            control->hideControl();
        else
            control->showControl();
    }
    return 0;
}

int CVZOnlineClerkClient::notifyUploadProgress(int, int, int, int, int, int)
{
    return 1;
}
