#pragma once
// The clerk's working session: signs the clerk in to the message server,
// keeps the session alive, recovers lost sessions, and tears everything down
// at logout or when the account signs in elsewhere. It owns the message-server
// session, the clerk's own record, the clerk timers, the work managers, the
// clerk log and the clerk database, and is the hub through which managers,
// windows and controller reach each other; it builds the web-API addresses.
//
// Session states: 0 never started, 2 signed in, 4 waiting for a retry,
// 8 stopped.
//   - First login: a refused sign-in is tried again at once; until the
//     process has once been signed in the host alternates between the Unicom
//     address and the message-server address of server.xml; the fourth
//     failure in a row ends the login through the controller.
//   - A lost session (sign-in code 12, four undelivered pulses, pulse answer
//     6 or 300 s without a good pulse answer, four failed sign-ins after a
//     session had succeeded) starts a retry series: 20 s, then every 25 s, at
//     most 16 tries, each series with a fresh count; then the main window
//     reports the lost connection. While the session is lost the clerk is
//     shown offline (head, status button, tray); once back, the clerk's own
//     state again. After a series gave up, the clerk's choice of a state
//     signs in again at once and starts a new series.
//   - Pulse answer 5 (invalid session) signs in again at once.
//   - No line is lost without a word across an outage: the module and the
//     command receiver hear what arrived while they were detached as soon as
//     they are attached again, and a clerk's line that finally did not go
//     (refused, or still waiting when the retries give up or the session
//     ends) is shown in its chat as not sent, once.
//
// The controller holds one module for the whole process and hands itself over
// with setController; nothing that needs the controller happens before. Every
// time put into a command or URL comes from the platform clock (serverTime).
// GUI thread only.

#include "VZClerkModuleContext.h"
#include "VZClerkModuleOwner.h"
#include "VZClerkTimers.h"
#include "VZClerkWorkManagers.h"
#include "VZLogFile.h"
#include "VZMessageDispatchClient.h"
#include "VZMessageReceiveClient.h"
#include "VZMyClerkInfo.h"
#include "VZRecords.h"
#include "VZVisitorPageRecords.h"

#include <QDeadlineTimer>

#include <sqlite3.h>

#include <memory>
#include <string>

class CVZCMDSendTextMessage;
class CVZOnlineClerkMainDialogBase;
class CVZSystemTrayIconBase;
class IVZClerkFileHandler;

// The clerk database VZ2ClerkData.db: opened and keyed at each session start,
// holds no table of its own.
class CVZClerkDatabase
{
public:
    CVZClerkDatabase() = default;
    CVZClerkDatabase(const CVZClerkDatabase&) = delete;
    CVZClerkDatabase& operator=(const CVZClerkDatabase&) = delete;
    ~CVZClerkDatabase();

    // Opens and keys the file (an earlier handle is closed first); false after
    // one log line (501 open failed, 503 key failed).
    bool open(const std::string& path, CVZLogFile& log);
    void close();
    const std::string& path() const { return m_path; }
    sqlite3* handle() const { return m_handle; }

private:
    std::string m_path; // set only after a successful open
    sqlite3* m_handle = nullptr;
};

class CVZOnlineClerkModule : public CVZMessageDispatchClientDefaultHandler, public IVZClerkModuleContext
{
public:
    enum EVZSessionState
    {
        kNeverStarted = 0,
        kSignedIn = 2,
        kRetrying = 4,
        kStopped = 8,
    };
    // The message server's answers to a pulse that the session acts on.
    enum EVZPulseAnswer
    {
        PulseNetworkError = 3,
        PulseInvalidSession = 5,
        PulseServerRebooted = 6,
    };
    static constexpr int kSignInCodeRetryLater = 12;
    static constexpr int kMaxFirstSignInFailures = 4;
    static constexpr int kTolerablePulseFailures = 3;

    // A visitor's channel mark for a visitor who came through WeChat.
    static constexpr int kWechatChannel = 2;

    CVZOnlineClerkModule();
    CVZOnlineClerkModule(const CVZOnlineClerkModule&) = delete;
    CVZOnlineClerkModule& operator=(const CVZOnlineClerkModule&) = delete;
    ~CVZOnlineClerkModule() override;
    // The pages the visitor has visited, in ascending time: 0, or -1 for a
    // visitor that is not known.
    virtual int visitorRecords(const SVZContactKey& visitor, std::vector<SVZVisitorPageRecord>& out);

    // ---- set up by the controller ----
    void setController(IVZClerkModuleOwner* controller) { m_controller = controller; }
    IVZClerkModuleOwner* controller() const { return m_controller; }
    void setTokenKey(std::string token) { m_tokenKey = std::move(token); }
    void setUserInfo(const CVZUserInfo& user) { m_userInfo = user; }
    const CVZUserInfo& userInfo() const { return m_userInfo; }
    // Main window and tray icon (null when they go); the module never owns them.
    void setMainDialog(CVZOnlineClerkMainDialogBase* dialog);
    int setTrayIcon(CVZSystemTrayIconBase* tray);
    CVZSystemTrayIconBase* trayIcon() const { return m_trayIcon; }

    // ---- session ----
    // Once per login, after the user, token and module id are known: remote-API
    // address, message server, clerk log and database, managers, sign-in.
    void startSession(int moduleId);
    // Registers the handlers and signs in; 0, or -1 without controller.
    int connectMessageServer();
    // Ends the session and clears everything (the argument is not used).
    void logout(int reason);
    // Ends the session before a retry; the UI and the module id are kept.
    void stopSession();
    int sessionState() const { return m_sessionState; }
    int moduleId() const { return m_moduleId; }
    bool everSignedIn() const { return m_everSignedIn; }

    // IVZMessageDispatchClientHandler
    void OnSignIn(int code, int64_t session) override;
    void onReSign(std::string host) override;
    void onPulse(int code, int value) override;
    // A clerk's line that finally did not go is shown in its chat as not sent.
    void onMessageResult(int code, const VZContactKey& receiver, bool receiptWanted, bool resend,
                         const uint8_t* bytes, int length) override;

    // ---- forwarding ----
    // The clerk picked a state (1 on line, 2 busy, 3 away); 0.
    int setClerkState(int state);
    void onClerkInfoReady(int code);
    void onClerkStateChanged(int code, int state);
    TVZVisitorRefer findVisitor(const SVZContactKey& visitor);
    TVZClerkRefer findClerk(const SVZContactKey& clerk);
    void onVisitorSignedIn(TVZVisitorRefer visitor) override;
    bool localTableExists(const std::string& table);
    void onMessageRemind(TVZVisitorRefer visitor, int kind, std::string text);
    // A visitor's line for the chatting management, which shows it when the
    // visitor is in front or keeps it as unread; its result.
    int onChatMessage(const CVZCMDSendTextMessage& command);
    // A visitor (kind 1) or colleague (kind 0) picked in the lists: its queued
    // lines go to the chat panel. -1 when not known, 0 for other kinds.
    int openVisitorChat(const SVZContactKey& contact, int flag);
    int selectContact(const SVZContactKey& contact, int flag);
    // The main window's handler, which reports file transfers in the chat;
    // null without main window.
    IVZClerkFileHandler* fileHandler() const;
    // The clerk ends a dialogue: "CLECLOSE" to the visitor, chat record ended,
    // visitor back to browsing. -1 unknown visitor, -2 not this clerk's.
    int closeVisitorDialog(const SVZContactKey& visitor) override;
    // For the exit from the tray menu: -2 while the own clerk is unknown.
    int countChatsTransferredToMe();
    int closeTransferredChats();
    void uploadAllChatMessages();
    // The exit paths' form: settled runs once no upload waits for its reply
    // (see IVZClerkWorkManagers::uploadAllChatMessages).
    void uploadAllChatMessages(IVZClerkWorkManagers::TVZChatUploadsSettled settled);
    int unsentChatRecordCount();
    // Every exit path: uploads every pending chat record and waits, turning
    // the event loop, until no upload waits for its reply or until passed.
    // Returns the records not on the service; those stay in the per-user
    // database for the next sign-in.
    int settleChatRecords(QDeadlineTimer until);
    // The same, until the controller's bound for the uploads (15 s; on the
    // way out, its share of the way out's bound).
    int settleChatRecords();
    // The pulse timer's tick.
    void pulse();
    // The token-check timer's tick: the login check at the user centre; -1
    // without controller.
    int checkTokenKey();
    void checkOutOfflineMessage();
    // The retry series gave up: the main window reports the lost connection;
    // without one (a first login that only heard "try later") the login fails.
    void onRetriesExhausted();
    // The state the clerk is shown: offline while the session is lost.
    int shownState(int state) const;
    bool sessionLost() const { return m_sessionState == kRetrying; }
    // A session was started and is not up (lost, or stopped): the clerk
    // cannot be reached, whatever state the clerk chose.
    bool clerkUnreachable() const { return m_sessionState == kRetrying || m_sessionState == kStopped; }
    // The tray's state text while the session is lost.
    static constexpr const char* kOfflineText = "离线";

    // ---- web-API addresses (see VZOnlineClerkModuleUrls.cpp) ----
    std::string clerkListUrl() const;
    std::string websitePhraseUrl(int webId) const override;
    std::string miniWindowSettingUrl() const override;
    std::string wechatUrl() const;
    std::string enterpriseUrl() const;
    std::string userCenterPageUrl() const;
    std::string moduleLoginUrlWithFlag() const;
    std::string visitorPageUrl(const SVZContactKey& visitor);
    std::string signUpUrl() const;
    std::string contactSupportUrl() const;
    // Personal frequent phrases: user id, company id, time and signature.
    std::string frequentPhraseUrl(const char* act) const override;
    std::string apiSigningKey() const;
    // A visitor who came through WeChat: the chat text, or the end of the
    // dialogue, as a signed form post to wechatUrl. Nothing is sent for an
    // unknown visitor (-1); 0 once the request started. A failed message (not
    // a failed end) shows a tip in the chat.
    int sendWechatMessage(TVZVisitorRefer visitor, const char* text);
    int endWechatDialog(TVZVisitorRefer visitor);

    // ---- parts ----
    CVZMyClerkInfo& myClerkInfo() { return m_myClerk; }
    CVZClerkTimerManager& timerManager() { return m_timers; }
    IVZClerkWorkManagers& workManagers() { return *m_managers; }
    // Replaces the work managers (the real ones, or a test's).
    void setWorkManagers(std::unique_ptr<IVZClerkWorkManagers> managers);
    CVZMessageDispatchClient& dispatchClient() { return m_dispatch; }
    CVZMessageReceiveClient& commandReceiver() { return m_receiver; }
    CVZVisitorPageRecords& visitorPageRecords() { return m_pageRecords; }
    CVZLogFile& clerkLog() { return m_log; }
    CVZClerkDatabase& clerkDatabase() { return m_clerkDatabase; }

    // IVZClerkModuleContext
    std::string tokenKey() const override { return m_tokenKey; }
    SVZContactKey userKey() const override { return m_userInfo.key(); }
    int companyId() const override { return m_userInfo.companyId(); }
    int serverTime() const override;
    IVZMessageDispatch* messageDispatch() override { return &m_dispatch; }
    CVZOnlineClerkMainDialogBase* mainDialog() const override { return m_mainDialog; }
    bool clerkAnswers() const override { return !m_controller || m_controller->clerkAnswers(); }
    IVZOwnClerk& ownClerk() override { return m_myClerk; }
    IVZClerkTimers& clerkTimers() override { return m_timers; }
    void writeLog(int code, std::string_view text) override { m_log.write(code, text); }

private:
    int startWechatRequest(const TVZVisitorRefer& visitor, int quiet, const std::string& body);
    // WeChat requests still under way lose their way to this module.
    void forgetWechatRequests();
    // cancelEverything false: the remote calls kept across sessions go on.
    void detachFromServer(bool cancelEverything);
    void endSession();
    void clearManagers();
    void resetUI();
    // A lost session: stopped, then a new retry series.
    void beginRetrySeries();
    void switchServerHost();
    void showHeadInfo(int state);
    // Head, status button and tray show what shownState says.
    void showSessionState();
    void showLineNotSent(const VZContactKey& receiver, const std::string& command);
    // At the end of a session or of the retries: each line that will not go
    // is shown as not sent.
    void reportUnsentLines();

    int m_pulseFailureCount = 0;
    int m_signInFailureCount = 0;
    bool m_sessionStarted = false;
    bool m_everSignedIn = false;
    // Signed in since the last startSession: decides whether four failures
    // end the login or start a retry series.
    bool m_signedInThisLogin = false;
    int m_lastSignInCode = 0;
    bool m_retriesGaveUp = false; // the last series ended without a session
    bool m_dispatchReady = false; // the session's socket exists
    std::unique_ptr<IVZClerkWorkManagers> m_managers;
    CVZClerkTimerManager m_timers;
    CVZOnlineClerkMainDialogBase* m_mainDialog = nullptr; // not owned
    CVZSystemTrayIconBase* m_trayIcon = nullptr;          // not owned
    CVZMessageDispatchClient m_dispatch;
    CVZMyClerkInfo m_myClerk;
    int m_moduleId = 0;
    int m_sessionState = kNeverStarted;
    mutable CVZLogFile m_log;                    // written from the const address builders too
    IVZClerkModuleOwner* m_controller = nullptr; // not owned: the controller owns us
    std::string m_tokenKey;
    CVZUserInfo m_userInfo;
    CVZClerkDatabase m_clerkDatabase;
    CVZVisitorPageRecords m_pageRecords;
    CVZMessageReceiveClient m_receiver; // the dispatch client's second handler
};
