#include "VZOnlineClerkModule.h"

#include "VZAppFolders.h"
#include "VZClerkCommands.h"
#include "VZClerkFileHandler.h"
#include "VZClerkWorkManagerSet.h"
#include "VZDialogInterfaces.h"
#include "VZEventWait.h"
#include "VZGlobalConfig.h"
#include "VZOnlineClerkMainDialogHandler.h"
#include "VZSqliteCodec.h"
#include "VZUserManagementClient.h"
#include "common/VZWebSiteClerkModule.h"

namespace {

const char* const kRemoteApiPath = "vzwebsiteclerkserver";
const char* const kClerkLogName = "ZJClerkLog.log";
const char* const kClerkDatabaseName = "VZ2ClerkData.db";
constexpr unsigned kRetryFirstDelayMs = CVZTimerRetryLoginOnlineClerkServer::kFirstPeriodMs;
// The chat notice kind of a failure.
constexpr int kLineNotSentNoticeKind = 2;

} // namespace

// ---------------------------------------------------------------- database

CVZClerkDatabase::~CVZClerkDatabase()
{
    close();
}

bool CVZClerkDatabase::open(const std::string& path, CVZLogFile& log)
{
    close();
    sqlite3* handle = nullptr;
    if (sqlite3_open(path.c_str(), &handle) != SQLITE_OK) {
        sqlite3_close(handle);
        log.write(501, "open the database false!");
        return false;
    }
    m_handle = handle;
    const std::string key = vzcodec::localDatabaseKey();
    if (sqlite3_key(m_handle, key.data(), static_cast<int>(key.size())) != SQLITE_OK) {
        log.write(503, "decrpyt the database false!");
        return false; // the handle stays, as the session keeps going
    }
    m_path = path;
    return true;
}

void CVZClerkDatabase::close()
{
    if (m_handle) {
        sqlite3_close(m_handle);
        m_handle = nullptr;
    }
    m_path.clear();
}

// ---------------------------------------------------------------- module

CVZOnlineClerkModule::CVZOnlineClerkModule()
{
    m_timers.setOwner(this);
    m_myClerk.setModule(this);
    m_pageRecords.setModule(this);
    m_receiver.setModule(this);
    // Neither may miss a message or a failed line while detached for a retry.
    m_dispatch.keepFailuresFor(this);
    m_dispatch.keepMessagesFor(&m_receiver);
    // Made once every member exists: the managers read the module at once.
    m_managers = std::make_unique<CVZClerkWorkManagers>(this);
}

CVZOnlineClerkModule::~CVZOnlineClerkModule()
{
    forgetWechatRequests();
    m_dispatch.removeHandler(this);
    m_dispatch.removeHandler(&m_receiver);
}

int CVZOnlineClerkModule::visitorRecords(const SVZContactKey& visitor, std::vector<SVZVisitorPageRecord>& out)
{
    const TVZVisitorRefer record = findVisitor(visitor);
    if (record->key().id < 1) {
        return -1;
    }
    m_pageRecords.collect(record->key().id, out);
    return 0;
}

void CVZOnlineClerkModule::setWorkManagers(std::unique_ptr<IVZClerkWorkManagers> managers)
{
    if (managers) {
        m_managers = std::move(managers);
        m_managers->setMainDialog(m_mainDialog);
    }
}

int CVZOnlineClerkModule::serverTime() const
{
    return static_cast<int>(vzplat::utcMilliseconds() / 1000);
}

void CVZOnlineClerkModule::setMainDialog(CVZOnlineClerkMainDialogBase* dialog)
{
    m_mainDialog = dialog;
    m_managers->setMainDialog(dialog);
}

int CVZOnlineClerkModule::setTrayIcon(CVZSystemTrayIconBase* tray)
{
    m_trayIcon = tray;
    return 0;
}

void CVZOnlineClerkModule::startSession(int moduleId)
{
    if (!m_controller) {
        return;
    }
    vzrpc::setServerUrl(CVZGlobalConfig::kefuRPCServer() + kRemoteApiPath);
    m_dispatchReady = m_dispatch.initialize(CVZGlobalConfig::onlineClerkMessageServer(),
                                            CVZGlobalConfig::onlineClerkMessagePort());
    m_pulseFailureCount = 0;
    // The log opens once per process; a later session keeps the open file.
    if (m_log.open(userFolder() + kClerkLogName)) {
        m_log.write(0, "VuriviRoded Log Run...");
    }
    m_moduleId = moduleId;
    m_clerkDatabase.open(userFolder() + kClerkDatabaseName, m_log);
    m_managers->startSession(m_controller->localDatabase());
    m_sessionStarted = true;
    m_signedInThisLogin = false;
    connectMessageServer();
}

int CVZOnlineClerkModule::connectMessageServer()
{
    if (!m_controller) {
        return -1;
    }
    m_dispatch.addHandler(this);
    m_dispatch.addHandler(&m_receiver);
    m_dispatch.setSelf(m_userInfo.key());
    m_dispatch.setSignInText(m_tokenKey);
    // What came while detached goes to the handlers before anything newer.
    m_dispatch.releaseKeptEvents();
    m_log.write(0, "connectMessageServer call signIn");
    m_dispatch.signIn();
    return 0;
}

void CVZOnlineClerkModule::OnSignIn(int code, int64_t)
{
    if (!m_controller) {
        return;
    }
    m_log.write(code, "OnlineClerkModule OnSignIn");
    m_lastSignInCode = code;
    if (code == 0) {
        // Only a session that had worked was shown as lost.
        const bool wasRetrying = m_sessionState == kRetrying;
        const bool wasLost = wasRetrying && m_signedInThisLogin;
        // Signed in before anyone hears of it: the state chosen at login is
        // told with the session that carries it.
        m_sessionState = kSignedIn;
        m_retriesGaveUp = false;
        m_timers.stopRetrySignIn();
        const int accepted = m_controller->onSignedIn(0);
        m_signInFailureCount = 0;
        m_everSignedIn = true;
        m_signedInThisLogin = true;
        if (wasRetrying) {
            // The session is back: the record again, and the clerk's state.
            m_myClerk.checkoutClerkInfo(0);
            m_myClerk.resendCurrentState();
        }
        m_timers.startSessionTimers();
        if (wasRetrying) {
            // What failed to go up before or during the outage goes now, and
            // the minute's resends start again.
            m_managers->resendFailedChatRecord();
        }
        if (wasLost) {
            showSessionState();
        }
        if (accepted == 0 && m_sessionStarted) {
            m_myClerk.checkoutClerkInfo(0);
        }
        return;
    }
    if (code == kSignInCodeRetryLater) {
        beginRetrySeries();
        return;
    }
    if (m_sessionState == kRetrying) {
        return; // the retry timer makes the next try
    }
    const int failures = m_signInFailureCount++;
    if (failures >= kMaxFirstSignInFailures - 1) {
        m_signInFailureCount = 0;
        if (m_signedInThisLogin) {
            // A session that had worked is lost, not a login that failed.
            beginRetrySeries();
        } else {
            m_controller->onSignInFailed(code, std::string(), 0);
        }
        return;
    }
    if (!m_everSignedIn) {
        switchServerHost();
    }
    connectMessageServer();
}

void CVZOnlineClerkModule::switchServerHost()
{
    const std::string unicom = CVZGlobalConfig::onlineClerkUnicomServerIP();
    if (m_dispatch.getServerHost() != unicom) {
        m_dispatch.setServerHost(unicom);
    } else {
        m_dispatch.setServerHost(CVZGlobalConfig::onlineClerkMessageServerIP());
    }
}

void CVZOnlineClerkModule::beginRetrySeries()
{
    // A "try later" inside a running series restarts its wait, not its count.
    const bool newSeries = m_sessionState != kRetrying;
    stopSession();
    m_sessionState = kRetrying;
    m_retriesGaveUp = false;
    m_timers.startRetrySignIn(kRetryFirstDelayMs, newSeries);
    if (newSeries && m_signedInThisLogin) {
        // The service holds what the clerk is while the session is away.
        m_myClerk.reportOffline();
        showSessionState();
    }
}

void CVZOnlineClerkModule::onRetriesExhausted()
{
    m_retriesGaveUp = true;
    reportUnsentLines();
    if (m_mainDialog) {
        m_mainDialog->onConnectionLost();
    } else if (m_controller && !m_signedInThisLogin) {
        // A first login that only ever got "try later": the login fails
        // instead of waiting on its logging-in page for good.
        m_sessionState = kStopped;
        m_controller->onSignInFailed(m_lastSignInCode, std::string(), 0);
    }
}

void CVZOnlineClerkModule::onPulse(int code, int)
{
    switch (code) {
    case PulseNetworkError:
        if (m_pulseFailureCount < kTolerablePulseFailures && m_sessionState == kSignedIn) {
            ++m_pulseFailureCount;
            return;
        }
        m_log.write(3, "onPulse Error Network...");
        beginRetrySeries();
        break;
    case PulseInvalidSession:
        m_log.write(5, "onPulse Error Invalid Session...");
        m_dispatch.signIn();
        break;
    case PulseServerRebooted:
        m_log.write(6, "onPulse Error Server Reboot...");
        beginRetrySeries();
        break;
    default:
        m_log.write(code, "unknown Error...");
        break;
    }
    m_pulseFailureCount = 0;
}

void CVZOnlineClerkModule::onMessageResult(int code, const VZContactKey& receiver, bool, bool,
                                           const uint8_t* bytes, int length)
{
    if (code == 0 || !bytes || length <= 0) {
        return;
    }
    showLineNotSent(receiver, std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length)));
}

void CVZOnlineClerkModule::reportUnsentLines()
{
    // The lines refused while detached, and those still waiting for a
    // session, will not go.
    m_dispatch.releaseKeptEvents(this);
    for (const CVZMessageDispatchClient::SVZWaitingMessage& line : m_dispatch.takeWaitingMessages()) {
        showLineNotSent(line.receiver, line.plain);
    }
}

void CVZOnlineClerkModule::showLineNotSent(const VZContactKey& receiver, const std::string& command)
{
    const CVZCMDSendTextMessage line(command.data(), static_cast<int>(command.size()));
    if (!line.isParsed()) {
        return;
    }
    m_managers->unqueueChatMessage(receiver, line);
    if (!m_mainDialog) {
        return;
    }
    m_log.writef("line to %d not sent", receiver.id);
    m_mainDialog->showChatNotice(receiver.kind, receiver.id, kLineNotSentNoticeKind,
                                 CVZOnlineClerkMainDialogHandler::kNotSentNotice, std::string());
}

void CVZOnlineClerkModule::onReSign(std::string host)
{
    m_log.writef("onReSign HostAddr=%s", host.c_str());
    // The conversations go to the service before the session forgets them.
    settleChatRecords();
    endSession();
    if (m_mainDialog) {
        m_mainDialog->onLoggedInElsewhere(host);
    }
}

void CVZOnlineClerkModule::logout(int)
{
    m_log.write(0, "OnlineClerkModule logout!");
    m_sessionStarted = false;
    m_sessionState = kStopped;
    m_myClerk.reset();
    endSession();
}

// Leaves the server and forgets every trace of the session.
void CVZOnlineClerkModule::endSession()
{
    // Nothing of this account's session may reach the next login.
    reportUnsentLines();
    m_dispatch.dropKeptEvents();
    m_sessionState = kStopped;
    m_timers.stopAll();
    detachFromServer(true);
    clearManagers();
    resetUI();
    m_moduleId = 0;
    m_retriesGaveUp = false;
    m_signInFailureCount = 0;
    m_pulseFailureCount = 0;
    m_sessionStarted = false;
}

void CVZOnlineClerkModule::stopSession()
{
    m_sessionState = kStopped;
    m_timers.stopAll();
    // The clerk's work on its way to the service (chat records, handlings)
    // does not hang on the message session: it goes on.
    detachFromServer(false);
    m_managers->stopSession();
}

void CVZOnlineClerkModule::detachFromServer(bool cancelEverything)
{
    m_dispatch.removeHandler(this);
    m_dispatch.removeHandler(&m_receiver);
    if (m_dispatchReady) {
        m_dispatch.signOut();
    }
    if (cancelEverything) {
        vzrpc::g_webSiteClerkModule.cancelAllRequests();
    } else {
        vzrpc::g_webSiteClerkModule.cancelSessionRequests();
    }
}

void CVZOnlineClerkModule::clearManagers()
{
    m_managers->clear();
    m_pageRecords.clear();
}

void CVZOnlineClerkModule::resetUI()
{
    if (m_mainDialog) {
        m_mainDialog->clearAllData();
    }
    if (m_trayIcon) {
        m_trayIcon->setToolTip(std::string());
    }
}

// ---------------------------------------------------------------- forwarding

int CVZOnlineClerkModule::setClerkState(int state)
{
    if (!clerkUnreachable()) {
        m_myClerk.setState(state);
        return 0;
    }
    // Without a session nobody hears of the choice: it is told once the
    // sign-in succeeds.
    m_myClerk.chooseState(state);
    if (m_sessionState == kRetrying && m_retriesGaveUp && m_controller) {
        // The clerk wants to work again: a new series, its first try at once;
        // a running series keeps its rhythm.
        m_log.write(0, "sign in again on the clerk's request");
        m_retriesGaveUp = false;
        m_timers.startRetrySignIn(kRetryFirstDelayMs, true);
        connectMessageServer();
    }
    return 0;
}

int CVZOnlineClerkModule::shownState(int state) const
{
    return m_sessionState == kRetrying ? static_cast<int>(CVZClerkInfo::StateOffline) : state;
}

void CVZOnlineClerkModule::showSessionState()
{
    const int state = shownState(m_myClerk.currentState());
    if (m_mainDialog) {
        showHeadInfo(state);
    }
    if (m_trayIcon) {
        const CVZClerkInfo& clerk = m_myClerk.clerk();
        m_trayIcon->setStateIcon(state);
        m_trayIcon->setUserText(clerk.name(), sessionLost() ? std::string(kOfflineText) : clerk.nickName());
    }
}

void CVZOnlineClerkModule::showHeadInfo(int state)
{
    const CVZClerkInfo& clerk = m_myClerk.clerk();
    std::string nick = clerk.nickName();
    if (nick.empty()) {
        nick = m_userInfo.userName();
    }
    const std::wstring head = m_controller ? m_controller->headImagePath() : std::wstring();
    m_mainDialog->setClerkHeadInfo(head, state, nick);
}

// The tray shows the clerk whether or not a main window is there.
void CVZOnlineClerkModule::onClerkInfoReady(int code)
{
    if (code != 0) {
        return;
    }
    if (m_mainDialog) {
        showHeadInfo(shownState(m_myClerk.currentState()));
    }
    if (m_trayIcon) {
        const CVZClerkInfo& clerk = m_myClerk.clerk();
        m_trayIcon->setUserText(clerk.name(), sessionLost() ? std::string(kOfflineText) : clerk.nickName());
    }
}

void CVZOnlineClerkModule::onClerkStateChanged(int code, int state)
{
    if (code != 0) {
        return;
    }
    if (m_mainDialog) {
        showHeadInfo(shownState(state));
    }
    if (m_trayIcon) {
        m_trayIcon->setStateIcon(shownState(state));
    }
}

TVZVisitorRefer CVZOnlineClerkModule::findVisitor(const SVZContactKey& visitor)
{
    return m_managers->findVisitor(visitor);
}

TVZClerkRefer CVZOnlineClerkModule::findClerk(const SVZContactKey& clerk)
{
    return m_managers->findClerk(clerk);
}

void CVZOnlineClerkModule::onVisitorSignedIn(TVZVisitorRefer visitor)
{
    if (m_controller) {
        m_controller->onVisitorSignedIn(visitor->key());
    }
}

bool CVZOnlineClerkModule::localTableExists(const std::string& table)
{
    return m_controller && m_controller->chatLogTableExists(table);
}

void CVZOnlineClerkModule::onMessageRemind(TVZVisitorRefer visitor, int kind, std::string text)
{
    if (m_controller) {
        m_controller->onMessageRemind(visitor, kind, std::move(text));
    }
}

int CVZOnlineClerkModule::onChatMessage(const CVZCMDSendTextMessage& command)
{
    CVZOnlineClerkChattingManagement* chatting = m_managers->chattingManagement();
    if (!chatting) {
        return -1;
    }
    TVZChattingMsgRefer message;
    message->textType = static_cast<int32_t>(command.textType());
    message->sender = command.from();
    message->receiver = command.to();
    message->text = command.text();
    message->time = static_cast<int32_t>(command.time());
    return chatting->onChatMessage(command.from(), message);
}

namespace {

// The contact a list entry names: found (id above 0), unknown, or not a
// visitor or colleague at all.
enum class EVZListContact
{
    Found,
    Unknown,
    OtherKind
};

EVZListContact lookUpListContact(IVZClerkWorkManagers& managers, const SVZContactKey& contact)
{
    if (contact.kind == CVZContact::KindVisitor)
        return managers.findVisitor(contact)->key().id > 0 ? EVZListContact::Found : EVZListContact::Unknown;
    if (contact.kind == CVZContact::KindClerk)
        return managers.findClerk(contact)->key().id > 0 ? EVZListContact::Found : EVZListContact::Unknown;
    return EVZListContact::OtherKind;
}

} // namespace

int CVZOnlineClerkModule::openVisitorChat(const SVZContactKey& contact, int)
{
    switch (lookUpListContact(*m_managers, contact)) {
    case EVZListContact::Unknown:
        return -1;
    case EVZListContact::OtherKind:
        return 0;
    case EVZListContact::Found:
        break;
    }
    CVZOnlineClerkChattingManagement* chatting = m_managers->chattingManagement();
    return chatting ? chatting->openVisitorChat(contact) : -1;
}

int CVZOnlineClerkModule::selectContact(const SVZContactKey& contact, int)
{
    return lookUpListContact(*m_managers, contact) == EVZListContact::Unknown ? -1 : 0;
}

IVZClerkFileHandler* CVZOnlineClerkModule::fileHandler() const
{
    if (!m_mainDialog) {
        return nullptr;
    }
    return dynamic_cast<IVZClerkFileHandler*>(m_mainDialog->handler());
}

int CVZOnlineClerkModule::closeVisitorDialog(const SVZContactKey& key)
{
    const TVZVisitorRefer visitor = findVisitor(key);
    if (!visitor->key().isValid()) {
        return -1;
    }
    if (visitor->state() != 2 && visitor->receptionClerkId() != m_myClerk.clerk().clerkId()) {
        return -2;
    }
    if (visitor->chatMark() == kWechatChannel) {
        endWechatDialog(visitor);
    }
    CVZVistorCloseNotifyCommand command;
    command.setFrom(m_userInfo.key());
    command.setTo(visitor->key());
    command.setTime(serverTime());
    const std::vector<uint8_t> bytes = command.encoded();
    if (!m_dispatch.sendMessageTo(visitor->key(), 1, false, bytes.data(), static_cast<int>(bytes.size()))) {
        writeLog(-1, "dialogue end not sent to the visitor: not signed in");
    }
    m_managers->commitVisitorChat(visitor);
    if (findVisitor(key)->key().isValid()) {
        m_managers->changeVisitorState(visitor->key(), 1);
    } else if (CVZVisitorDataManagement* visitors = m_managers->visitorManagement()) {
        // The lists let the visitor go while the clerk handled the
        // conversation (the session was lost): the service still hears it ended.
        visitors->alterVisitorState(visitor->key(), 1);
    }
    if (m_managers->isCurrentChat(visitor->key()) && m_mainDialog) {
        m_mainDialog->onCloseVisitorSession(visitor->key());
    }
    m_managers->forgetRememberedChat(visitor->key());
    return 0;
}

int CVZOnlineClerkModule::countChatsTransferredToMe()
{
    const SVZContactKey own = m_myClerk.clerk().key();
    if (own.kind == CVZContact::KindNone) {
        return -2;
    }
    return m_managers->countChatsTransferredTo(own);
}

int CVZOnlineClerkModule::closeTransferredChats()
{
    const SVZContactKey own = m_myClerk.clerk().key();
    if (own.kind != CVZContact::KindNone) {
        m_managers->closeChatsTransferredTo(own);
    }
    return 0;
}

void CVZOnlineClerkModule::uploadAllChatMessages()
{
    m_managers->uploadAllChatMessages();
}

void CVZOnlineClerkModule::uploadAllChatMessages(IVZClerkWorkManagers::TVZChatUploadsSettled settled)
{
    m_managers->uploadAllChatMessages(std::move(settled));
}

int CVZOnlineClerkModule::settleChatRecords()
{
    return settleChatRecords(m_controller ? m_controller->chatUploadsBy()
                                          : QDeadlineTimer(IVZClerkModuleOwner::kChatUploadBoundMs));
}

int CVZOnlineClerkModule::settleChatRecords(QDeadlineTimer until)
{
    // Shared with the callback, which may come after this wait gave up.
    struct SVZWait
    {
        bool settled = false;
        int notUploaded = 0;
    };
    auto wait = std::make_shared<SVZWait>();
    m_managers->uploadAllChatMessages([wait](int notUploaded) {
        wait->settled = true;
        wait->notUploaded = notUploaded;
    });
    vzcore::runEventsUntil([&wait]() { return wait->settled; }, until);
    const int left = wait->settled ? wait->notUploaded : m_managers->unsentChatRecordCount();
    m_log.writef("chat records settled=%d not uploaded=%d", wait->settled ? 1 : 0, left);
    return left;
}

int CVZOnlineClerkModule::unsentChatRecordCount()
{
    return m_managers->unsentChatRecordCount();
}

void CVZOnlineClerkModule::pulse()
{
    m_dispatch.pulse();
}

int CVZOnlineClerkModule::checkTokenKey()
{
    if (!m_controller) {
        return -1;
    }
    if (IVZUserManagement* users = m_controller->userManagement()) {
        users->checkLogin(1);
    }
    return 0;
}

void CVZOnlineClerkModule::checkOutOfflineMessage()
{
    m_dispatch.checkOutOfflineMessage();
}
