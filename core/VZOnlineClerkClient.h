#pragma once
// The application controller: one object per process, created by main after
// the application object and destroyed before it. It owns the clerk module,
// the user-centre management, the per-user database, the module list, the
// process binding, the update timer and the six windows (each paired with
// its handler), runs the login chain and the three ways a session ends.
//
// The windows are reached only through the dialog interfaces of
// VZDialogInterfaces.h. The controller never deletes a window: it closes it
// through its control part and forgets the pointer (a window deletes itself
// on close); the tray icon, which has no control part, is deleted here.
// Every pointer to a window is cleared before the window can go, so no call
// reaches a window that no longer exists.
//
// Handlers and the clerk module reach the one controller through instance().
// GUI thread only; no locks.

#include "VZClerkModuleOwner.h"
#include "VZDialogInterfaces.h"
#include "VZLocalChatLogDB.h"
#include "VZProcessBind.h"
#include "VZRecords.h"
#include "VZUserCenterManagement.h"
#include "VZWebAppModuleManagement.h"

#include <QDeadlineTimer>

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CVZCheckUpdateTimer;
class CVZMyClerkInfo;
class CVZOnlineClerkModule;
class CVZSystemSetting;
struct SVZChatFont;
namespace vzplat {
class CVZNamedLock;
}

class CVZOnlineClerkClient : public vzuibase::CVZObject,
                             public IVZWebAppModuleOwner,
                             public IVZClerkModuleOwner
{
public:
    // Login states.
    enum EVZLoginState
    {
        LoginIdle = 0,
        LoggingIn = 1,
        LoggingInFlagged = 2,
        SignedIn = 3,
        LoginFailedFlagged = 4
    };

    // The login chain's fixed texts.
    static const char* const kDuplicateLoginText; // "您已登录此帐号，不能重复登录。"
    // In the login window when server.xml is still the installed template.
    static const char* const kUnfilledServerXmlText;
    static const char* const kNoClerkModuleText;   // "您还未开通客服模块，请开通后再登录。"
    static const char* const kLockUnavailableText; // the duplicate check could not be made

    CVZOnlineClerkClient();
    ~CVZOnlineClerkClient() override;

    // The controller of this process, or null outside its lifetime.
    static CVZOnlineClerkClient* instance();

    // ---- start-up and shut-down ----

    // 0, or -1 server.xml unreadable, -2 login window, -3 main window not made.
    int start(bool loginWindowLeads);
    // start, with one saved account (auto-login) made from the arguments.
    int startWithAccount(bool loginWindowLeads, std::string account, std::string password);

    int createLoginDialog();
    int createMainDialog();
    int createTrayIcon();
    int openSettingsWindow();
    int destroyLoginDialog();
    int destroyMainDialog();
    int destroySettingsWindow();
    int destroyMessageRemindBox();
    int closeVisitorInNotifyBox();

    int logout(int keepWindows);
    int switchAccount(int ignored);
    // How the client is closed.
    enum EVZCloseKind
    {
        CloseLogin = 0, // the login window was closed
        CloseMain = 1,  // the main window was closed
        CloseExit = 2,  // exit: the tray menu, or the account signed in elsewhere
    };
    // 0, or -1 for a kind of no EVZCloseKind.
    int close(int kind);
    int countChatsTransferredToMe();
    int closeTransferredChats();
    // The program is about to end: every pending chat record goes up, and
    // the replies are waited for within the uploads' share of the way out's
    // bound, which starts here unless it runs already.
    void uploadAllChatMessages();
    // The way out of the tray's exit, for every way out (the tray, a signal,
    // the end of the desktop session): the chats transferred to this clerk
    // ended (on the tray's exit each with its handling dialog, as the clerk
    // answers it), then the way out's bound starts: every pending record
    // uploaded, then close with CloseExit. Once: 1 when a close already
    // happened. The caller quits.
    int endChatsAndExit();
    bool isSignedIn() const override { return m_loginState == SignedIn; }

    // ---- the way out ----
    //
    // Every way out ends within one bound from the moment it starts (the
    // signal, the end of the desktop session, the tray's exit once the clerk
    // has answered its questions): the uploads of the open conversations,
    // the sign-out at the message server and the user centre's logout all
    // fit in it, the sign-out keeping the last part of it however long the
    // uploads take. The windows go as the bound starts, so the clerk sees
    // at once that the client is leaving.
    static constexpr int kWayOutBoundMs = 5000;
    static constexpr int kSignOutShareMs = 1500;
    // The clerk is not there to answer (a signal, the end of the desktop
    // session): from here on no dialog opens and nothing waits for the
    // clerk. Starts the way out's bound unless it runs already; why goes to
    // the clerk log. The caller ends the event loop. leaveBy: the end of the
    // bound when it started before (a signal that came while the GUI thread
    // was held); forever: from now.
    void leaveUnattended(const std::string& why,
                         QDeadlineTimer leaveBy = QDeadlineTimer(QDeadlineTimer::Forever));
    bool isLeaving() const { return m_leaving != Staying; }
    // Runs once, as any way out starts (GUI thread): what no way out may
    // wait for is stopped then.
    void setOnLeaving(std::function<void()> onLeaving) { m_onLeaving = std::move(onLeaving); }
    bool clerkAnswers() const override { return m_leaving != LeavingUnattended; }
    // When the way out must be over; forever while the client stays.
    QDeadlineTimer leaveBy() const { return m_leaveBy; }
    QDeadlineTimer chatUploadsBy() const override;

    // ---- login chain ----

    int login(std::string account, std::string passwordMd5, int flag);
    int setLoginStatus(int state);
    void setRememberPassword(bool remember) { m_rememberPassword = remember; }
    void setAutoLogin(bool autoLogin) { m_autoLogin = autoLogin; }
    int onUserCenterLogin(int context);
    int onUserCenterLoginFailed(int code, std::string message, int context);
    int onUserInfo(int code, int userId, CVZUserInfo* info, int context);
    int onUserInfoFailed(int code, std::string message, int context);
    int onModuleList(int context, std::vector<CVZWebAppModule*> modules) override;
    int onModuleListFailed(int code, std::string message, int context) override;
    int onModuleError(int code, std::string message, int context) override;
    int onModuleCreated(int cfgid, int context) override;
    // From the clerk module: the message server accepted the clerk / gave up.
    int onSignedIn(int flag) override;
    int onSignInFailed(int code, std::string message, int flag) override;
    int showLoginResult(int step, int flag, int errorCode, std::string message, int subCode);
    int openUserDatabase(int ignored);
    void removeLeftReceivedParts();
    int startModuleManagement(int context);
    int startClerkModule(int moduleId);
    int startCheckUpdateTimer();
    // 1 acquired, 0 held by another login of the user, -1 the lock could not be made.
    int acquireLoginMutex(const std::string& name);

    // ---- process binding (VZOnlineClerkClientBinding.cpp) ----

    // Bytes another local process of this user sent to the main window's
    // data-receiving window: an "OCBIPCCF" confirm names the bound process
    // and its window, and is answered with ours. 0, -1 no user command, -2 a
    // malformed confirm (nothing changed, nothing answered); other commands 0.
    int onBoundProcessData(const char* bytes, int length);
    // To the bound process's window: 0, -2 no such window, -1 not taken.
    int sendToBoundProcess(const char* bytes, int length);
    const CVZProcessBind& processBind() const { return m_processBind; }

    // ---- services for the windows and the clerk module ----

    int onVisitorSignedIn(const SVZContactKey& visitor) override;
    int showVisitorInNotify(const SVZContactKey& visitor);
    // kind: 1 message, 2 dialogue request, 3 file, 4 transfer.
    int onMessageRemind(TVZVisitorRefer visitor, int kind, std::string text) override;
    int showMessageRemind(const SVZContactKey& visitor, int kind, std::string text);

    CVZSystemSetting systemSetting();
    void applySystemSetting(const CVZSystemSetting& setting);
    int reloadSendKeySetting();
    SVZChatFont* chatFont();
    void setChatFont(const SVZChatFont& font);
    std::string messageSoundPath();
    std::string signInSoundPath();
    std::string receiveFileSoundPath();
    std::string dialogueSoundPath();
    std::string transferSoundPath();
    int removeSavedAccount(std::string account);

    std::string getTokenKey();
    std::string getRequestKey();
    std::string getUserCenterUrl();
    CVZUserInfo* userInfo();
    CVZMyClerkInfo* myClerkInfo();
    int setClerkState(int state);
    int serverTime();
    int downloadFile(std::string url, std::string localPath);
    // One line of the clerk log with code 0.
    int log(const char* text);
    std::string userEmotionsFolder();
    std::string receivedFilesFolder();
    // <head-image folder>H-<user id>-1.bmp
    std::wstring headImagePath() override;
    std::string findPasswordUrl();
    // The clerk module's web-API addresses.
    std::string enterpriseUrl();
    std::string userCenterPageUrl();
    std::string moduleLoginUrlWithFlag();
    std::string signUpUrl();
    std::string contactSupportUrl();
    std::string clerkListUrl();
    std::string visitorPageUrl(const SVZContactKey& visitor);
    sqlite3* localDatabase() override;
    bool chatLogTableExists(std::string table) override;
    IVZUserManagement* userManagement() override;
    TVZVisitorRefer findVisitor(const SVZContactKey& visitor);
    // The pages the visitor visited (the clerk module's); -1 unknown visitor.
    int visitorRecords(const SVZContactKey& visitor, std::vector<SVZVisitorPageRecord>& out);
    // The frequent files and file groups kept for a web site (copies).
    std::map<int, TVZFrequentFileRefer> frequentFiles(int websiteId);
    std::map<int, TVZFrequentFileGroupRefer> frequentFileGroups(int websiteId);
    // The conversation-handling dialog's verdict on a visitor's conversation:
    // it goes up with the chat record, handled by this clerk; 0.
    int saveChatDeal(const SVZContactKey& visitor, int chatTypeId, int dealStatus, std::string remark);
    // The visitor whose ending conversation the handling dialog is open for.
    SVZContactKey conversationBeingHandled();
    // The block list: 0 not blocked. setVisitorBlocked gives 1 when the list
    // could not store the change, else 0.
    int isVisitorBlocked(int visitorId);
    int setVisitorBlocked(int visitorId, int state);
    bool isMainWindowShown();
    int toggleMainWindow();
    int notifyUploadProgress(int a, int b, int c, int d, int e, int f);

    // The frequent-sentence panel's reads and changes, passed to the sentence
    // management with its result (VZOnlineClerkClientSentences.cpp); texts
    // UTF-8. Without a session the lists are empty and nothing starts (-1 or false).
    std::list<TVZFrequentSentenceGroupRefer> websiteSentenceGroups(int websiteId);
    std::list<TVZFrequentSentenceRefer> websiteSentences(int groupId);
    std::list<TVZFrequentSentenceGroupRefer> personalSentenceGroups();
    std::list<TVZFrequentSentenceRefer> personalSentences(int groupId);
    int addFrequentSentence(int groupId, std::string title, std::string content);
    int addFrequentSentenceGroup(std::string name);
    bool updateFrequentSentenceGroup(int groupId, std::string name);
    bool deleteFrequentSentenceGroup(int groupId);
    bool updateFrequentSentence(int oldGroupId, int newGroupId, int sentenceId, std::string title,
                                std::string content);
    bool deleteFrequentSentence(int groupId, int sentenceId);
    int checkoutWebsiteSentences(int websiteId);
    int checkoutPersonalSentences();
    // The clerk consented to upload the local sentences: 0 started, -1 not.
    int synchronizeSentences();

    // ---- conversations (VZOnlineClerkClientChats.cpp) ----

    // Tip texts of the conversation operations.
    static const char* const kTransferRefusedTip;    // not this clerk's conversation
    static const char* const kTransferredToClerkTip; // "@@" visitor, "@@" colleague
    static const char* const kTransferredToOtherTip; // to a clerk the list does not know
    static const char* const kPictureFailedText;     // followed by "(code)。"

    TVZClerkRefer findClerk(const SVZContactKey& clerk);
    // A picture of a chat message goes to the user centre; 0, or -1 when the
    // file cannot be read.
    int uploadFile(std::string path, TVZContactRefer contact);
    int onUploadDone(int code, std::string localName, std::string filePath, TVZContactRefer contact);
    int onUploadFailed(int code, std::string localName, std::string filePath, TVZContactRefer contact);
    // The clerk closes the chat of a visitor: its chat record ends and the
    // visitor leaves the conversation list; 0.
    int closeVisitorChat(const SVZContactKey& visitor);
    // 0, or -1 when this clerk is not in conversation with the visitor.
    int transferVisitor(const SVZContactKey& toClerk, const SVZContactKey& visitor, std::string reason,
                        std::string clerkName);
    // A frequent file offered to a visitor; 0, -1 for an invalid key, 1 when
    // the session is down (the chat says it did not go).
    int sendFileNotice(const SVZContactKey& to, TVZFrequentFileRefer file);
    // Downloads an offered file. The file lands in the received-files folder
    // (or the folder of localPath) under the offer's bare name, never over an
    // existing file; 0, or -1 when the download could not start.
    int acceptFile(SVZContactKey visitor, TVZFrequentFileRefer file, std::string localPath);
    // Pop-up and main-window actions.
    int openChat(TVZVisitorRefer visitor);
    int openChatFromRemindBox(TVZContactRefer contact);
    int inviteFromArrivalBox(TVZVisitorRefer visitor);
    int directChatFromArrivalBox(TVZVisitorRefer visitor);
    // Called by the main window whenever it is shown.
    int showNextChat();
    void openChatWithClerk(TVZClerkRefer clerk);
    // No listener is ever registered: 1.
    int notifyVisitorListener(TVZContactRefer contact);
    std::vector<CVZProduct> companyProducts();
    std::vector<CVZProduct> visitorProducts(int visitorId);
    void chatTypeNames(int websiteId, std::map<int, std::string>& out);
    // The card goes to the service; products added and removed by their ids.
    int saveVisitorCard(const SVZContactKey& visitor, std::string name, std::string telephone,
                        std::string mobilePhone, std::string fax, std::string qq, std::string msn,
                        std::string email, std::string address, std::string company, std::string remarks,
                        const std::vector<CVZProduct>& products);

    // ---- state, for the handlers, the stand-ins and tests ----

    int loginState() const { return m_loginState; }
    int loginFlag() const { return m_loginFlag; }
    int loginStatus() const { return m_loginStatus; }
    bool loginWindowLeads() const { return m_loginWindowLeads; }
    bool holdsLoginMutex() const;
    // The result of the last open of VZ2Data.db (CVZLocalChatLogDB); kNeverOpened before.
    static constexpr int kNeverOpened = -100;
    int userDatabaseResult() const { return m_userDatabaseResult; }
    CVZOnlineClerkModule& clerkModule() { return *m_clerkModule; }
    CVZUserCenterManagement& userCenter() { return m_userCenter; }
    CVZLocalChatLogDB& chatLogDatabase() { return m_chatLogDatabase; }
    CVZOnlineClerkLoginDialogBase* loginDialog() const { return m_loginDialog; }
    CVZOnlineClerkMainDialogBase* mainDialog() const { return m_mainDialog; }
    CVZSystemTrayIconBase* trayIcon() const { return m_trayIcon; }
    CVZSystemSettingWindowBase* settingsWindow() const { return m_settingsWindow; }
    CVZVisitorInNotifyBoxBase* visitorInBox() const { return m_visitorInBox; }
    CVZMessageRemindBoxBase* remindBox() const { return m_remindBox; }

    // A window that went away on its own (its user closed it) tells the
    // controller, which forgets it; null-safe, unknown pointers are ignored.
    void forgetWindow(const vzuibase::CVZDialogBase* window);

private:
    // account: the one saved account of a start with command-line arguments.
    int startWith(bool loginWindowLeads, const SVZUserLoginInfo* account);
    void setLoginStateAndTell(int state);
    void undoLogin();
    void releaseLoginMutex();
    void removeTrayIcon();
    // Gives the clerk module the main window (or null) and keeps it.
    void setMainDialogPointer(CVZOnlineClerkMainDialogBase* dialog);
    // The update check, with the host of a privately hosted service as its
    // source (the probe may have chosen one since the last check); its line
    // goes to the clerk log when it ends.
    void checkUpdateAndLog();
    // "%d Check Update Return!ErrorMsg=%s". A result that holds for the whole
    // run (no update source, an install folder that is not ours, a client
    // run by root) is written once: kept until the clerk log is open, then
    // never again.
    void logUpdateCheck(int result, const std::wstring& message);

    enum EVZLeaving
    {
        Staying,
        LeavingWithClerk,
        LeavingUnattended,
    };
    // The way out's bound starts: the windows and the tray icon go.
    void startLeaving(const std::string& why,
                      QDeadlineTimer leaveBy = QDeadlineTimer(QDeadlineTimer::Forever));

    int m_leaving = Staying;
    QDeadlineTimer m_leaveBy{QDeadlineTimer::Forever};
    std::function<void()> m_onLeaving;
    int m_loginFlag = 0;
    int m_loginStatus = 1;
    int m_loginState = LoginIdle;
    std::unique_ptr<CVZOnlineClerkModule> m_clerkModule;
    CVZUserCenterManagement m_userCenter;
    CVZLocalChatLogDB m_chatLogDatabase;
    CVZWebAppModuleManagement m_webAppModules;
    CVZProcessBind m_processBind;
    CVZOnlineClerkLoginDialogBase* m_loginDialog = nullptr;
    CVZOnlineClerkMainDialogBase* m_mainDialog = nullptr;
    CVZSystemTrayIconBase* m_trayIcon = nullptr; // owned
    CVZSystemSettingWindowBase* m_settingsWindow = nullptr;
    CVZVisitorInNotifyBoxBase* m_visitorInBox = nullptr;
    CVZMessageRemindBoxBase* m_remindBox = nullptr;
    std::unique_ptr<CVZCheckUpdateTimer> m_checkUpdateTimer;
    bool m_rememberPassword = true;
    bool m_loginWindowLeads = false;
    bool m_autoLogin = true;
    std::unique_ptr<vzplat::CVZNamedLock> m_loginMutex;
    bool m_exited = false; // closed with CloseExit: the process is on its way out
    int m_userDatabaseResult = kNeverOpened;
    std::string m_standingUpdateLine; // waits for the clerk log
    bool m_standingUpdateLineWritten = false;
    // Seen by update checks that end after the controller.
    std::shared_ptr<char> m_alive = std::make_shared<char>();
};
