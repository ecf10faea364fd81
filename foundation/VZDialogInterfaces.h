#pragma once
// The six window interfaces of the core and the handler interfaces through
// which the windows call back. Windows implement the dialog interfaces, the
// core implements the handlers; the operations stay in this order. A window
// reaches the core only through its handler: where one clerk action makes the
// core run a sequence, the handler offers it as one operation (after the
// operations in their order), so every window set runs the same sequence.

#include "VZContact.h"
#include "VZReferObject.h"
#include "VZUIBase.h"
#include "VZUserConfig.h"
#include "VZUserLoginInfo.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

// Types of the windows and the core that travel through these interfaces.
class CVZChattingMsg;
class CVZFileTransmiter;
class CVZFrequentSentence;
class CVZFrequentSentenceGroup;
class CVZSystemSetting;
struct SVZAdvertInfo;
struct SVZSpreadInfo;
struct SVZVisitorPageRecord;

using TVZChattingMsgRefer = TVZRefer<CVZChattingMsg>;
using TVZFileTransmiterRefer = TVZRefer<CVZFileTransmiter>;
using TVZFrequentSentenceRefer = TVZRefer<CVZFrequentSentence>;
using TVZFrequentSentenceGroupRefer = TVZRefer<CVZFrequentSentenceGroup>;

// Status of an entry of the conversation list: 0 seen, 1 dialogue request,
// 2 new message, 3 transferred to this clerk, 4 file offer.
using TVZTalkListStatus = int;

// What became of the clerk's accepting a visitor's file offer.
enum EVZOfferAnswer
{
    OfferCannotWrite = -1,  // no file can be made there: nothing started
    OfferArriving = 0,      // the download runs
    OfferAlreadyComing = 1, // it waits or runs already: nothing more started
    OfferWaiting = 2,       // the download waits for a file worker; no file yet
};

// The login step that failed.
enum EVZLoginStep
{
    LoginStepUserCentre = 0,    // user-centre login
    LoginStepUserInfo = 1,      // user information (and the duplicate-login check)
    LoginStepSignIn = 2,        // sign-in at the customer-service server
    LoginStepUserDatabase = 3,  // per-user database
    LoginStepModuleInfo = 4,    // module information
    LoginStepNoClerkModule = 5, // no right to the customer-service module
    LoginStepNoEnterprise = 6,  // account of no enterprise
    LoginStepShowMessage = 7,   // the message alone, in the login window's form
};

// A failed login step, shown by the login window or the main window.
struct SVZLoginResult
{
    int step = LoginStepUserCentre; // EVZLoginStep
    int flag = 0;
    int errorCode = 0;   // 0: nothing to report
    std::string message; // UTF-8
    int subCode = 0;
    // The message server's UDP port the session signs in at (server.xml),
    // which the help page of code 3 asks the network to let through.
    uint16_t messagePort = 10000;
};

// One message of an earlier conversation, as the chat log shows it.
struct SVZChatHistoryRecord
{
    std::string name;    // UTF-8 display name of the sender
    std::string content; // UTF-8
    int32_t time = 0;    // seconds since 1970
    int32_t type = 0;    // 1 to 3 are shown
};

using SVZContactKey = CVZContact::SVZContactKey;

// ---- login window ----

class CVZOnlineClerkLoginDialogBase : public vzuibase::CVZDialogBase
{
public:
    ~CVZOnlineClerkLoginDialogBase() override = default;
    // Latest first.
    virtual void setUserLoginInfoList(std::vector<SVZUserLoginInfo> accounts) = 0;
    virtual void showLoginPanel() = 0;
    virtual void showLoginingPanel() = 0;
    // -1 when there is no registration address.
    virtual int openRegisterPage() = 0;
    virtual void showLoginResult(SVZLoginResult result) = 0;
};

class IVZOnlineClerkLoginDialogHandler : public vzuibase::IVZHandler
{
public:
    ~IVZOnlineClerkLoginDialogHandler() override = default;
    // What the window shows in place of a remembered password; the handler
    // then signs in with the stored digest.
    static constexpr const char* kRememberedPasswordMark = "****************";

    virtual int login(std::string account, std::string password, int state, bool rememberPassword,
                      bool autoLogin) = 0;
    virtual int cancelLogin() = 0;
    virtual int closeLogin() = 0;

    // The window's links and the account list's delete cross. These answer
    // as a handler without a core does (no address, nothing forgotten) until
    // overridden. Addresses are UTF-8; the enterprise address carries the
    // login token: never log it.
    virtual std::string signUpUrl() { return std::string(); }
    virtual std::string findPasswordUrl() { return std::string(); }
    virtual std::string contactSupportUrl() { return std::string(); }
    virtual std::string enterpriseUrl() { return std::string(); }
    virtual std::string userCenterPageUrl() { return std::string(); }
    // Forgets a remembered account (UTF-8) with its stored digest: 0, or -1
    // without a core.
    virtual int forgetAccount(std::string /*account*/) { return -1; }
};

// ---- main window ----

class CVZOnlineClerkMainDialogBase : public vzuibase::CVZDialogBase
{
public:
    ~CVZOnlineClerkMainDialogBase() override = default;
    virtual int createDataRecvDialog(const wchar_t* title) = 0;
    virtual int clearWebsiteFilter() = 0;
    virtual void setClerkHeadInfo(std::wstring headImagePath, int32_t state, std::string nickName) = 0;
    virtual int addVisitor(TVZVisitorRefer visitor) = 0;
    virtual int deleteVisitor(TVZVisitorRefer visitor) = 0;
    virtual int updateVisitor(TVZVisitorRefer visitor) = 0;
    virtual int setVisitorAccessTrack(TVZVisitorRefer visitor,
                                      const std::vector<SVZVisitorPageRecord>& pages) = 0;
    virtual int reservedVisitorValue(TVZVisitorRefer visitor, int32_t value) = 0;
    virtual int addClerkGroup(TVZClerkGroupRefer group) = 0;
    virtual int deleteClerkGroup(TVZClerkGroupRefer group) = 0;
    virtual int updateClerkGroup(TVZClerkGroupRefer group) = 0;
    virtual int addClerk(TVZClerkRefer clerk) = 0;
    virtual int deleteClerk(TVZClerkRefer clerk) = 0;
    virtual int updateClerk(TVZClerkRefer clerk) = 0;
    virtual int updateClerkStatus(TVZClerkRefer clerk, int32_t previousStatus) = 0;
    virtual int addWebsite(TVZWebsiteRefer website) = 0;
    virtual int deleteWebsite(TVZWebsiteRefer website) = 0;
    virtual int updateWebsite(TVZWebsiteRefer website) = 0;
    virtual int showChatRecord(TVZContactRefer sender, TVZChattingMsgRefer record) = 0;
    virtual int addUnreadMsgVisitor(TVZVisitorRefer visitor, int32_t count) = 0;
    virtual int deleteUnreadMsgVisitor(TVZVisitorRefer visitor) = 0;
    virtual int updateUnreadMsgVisitor(TVZVisitorRefer visitor, int32_t count) = 0;
    virtual int addUnreadMsgClerk(TVZClerkRefer clerk, int32_t count) = 0;
    virtual int deleteUnreadMsgClerk(TVZClerkRefer clerk) = 0;
    virtual int updateUnreadMsgClerk(TVZClerkRefer clerk, int32_t count) = 0;
    virtual void setVisitorCard(int32_t value, TVZVisitorRefer visitor) = 0;
    virtual int onVisitCountChecked(TVZVisitorRefer visitor, TVZClerkRefer clerk) = 0;
    virtual int onVisitorStateChecked(TVZVisitorRefer visitor, TVZClerkRefer clerk) = 0;
    virtual int openChat(TVZContactRefer contact, const std::list<TVZChattingMsgRefer>& queued) = 0;
    virtual int disableChat(TVZContactRefer contact, int32_t value) = 0;
    virtual int reservedQuery() = 0;
    virtual int showChatNotice(int32_t kind, int32_t id, int32_t noticeType, std::string text,
                               std::string extraText) = 0;
    // The C-string arguments end with the text "end".
    virtual int showTipInfo(int32_t type, int32_t time, std::string format, ...) = 0;
    virtual int showLoginError(SVZLoginResult result) = 0;
    virtual void showConversationHandle(int32_t value) = 0;
    virtual void onPictureUploaded(int32_t status, std::string pictureUrl, std::string localPath,
                                   TVZContactRefer contact) = 0;
    virtual void refreshVisitorState(const SVZContactKey& key) = 0;
    virtual bool isWindowActive() = 0;
    virtual int isWindowShown() = 0;
    virtual int onIntiveChatting(const SVZContactKey& key) = 0;
    virtual int onActiveChatting(const SVZContactKey& key) = 0;
    virtual int setFileTransmitState(TVZFileTransmiterRefer transfer, int32_t state) = 0;
    virtual bool onFileTransmitFinished(TVZFileTransmiterRefer transfer, int32_t value) = 0;
    virtual int onFileSendDone(int32_t transferId) = 0;
    virtual int reservedChatValueA(int32_t a, int32_t b) = 0;
    virtual int reservedChatValueB(int32_t a, int32_t b) = 0;
    virtual int reservedChatValueC(int32_t a, int32_t b) = 0;
    virtual int onFileSendStart(const TVZContactRefer& contact, TVZFileTransmiterRefer transfer,
                                std::string fileName) = 0;
    virtual int reservedPair(int32_t a, int32_t b) = 0;
    virtual int reservedChatPair(int32_t a, int32_t b) = 0;
    virtual int onFileHandlerEvent(const SVZContactKey& key, int32_t a, int32_t b, int32_t c) = 0;
    virtual int reservedChatQuad(int32_t a, int32_t b, int32_t c, int32_t d) = 0;
    virtual int onFileTransmitEvent(int32_t event, TVZFileTransmiterRefer transfer) = 0;
    virtual int showVisitorInputting(const SVZContactKey& key, std::string text) = 0;
    virtual int switchChatVisitor(const TVZContactRefer& contact) = 0;
    virtual int flashWindow() = 0;
    virtual int reservedSettingFlag(int32_t value) = 0;
    virtual int reloadSendKeySetting() = 0;
    virtual int onInviteReply(const SVZContactKey& key, std::string reply) = 0;
    virtual int onVisitorTalkingWithMe(const SVZContactKey& key) = 0;
    virtual int updateVisitorInfo(const SVZContactKey& key) = 0;
    virtual int addTalkingVisitor(TVZVisitorRefer visitor, TVZTalkListStatus status) = 0;
    virtual int updateTalkingVisitor(TVZVisitorRefer visitor, TVZTalkListStatus status) = 0;
    virtual int deleteTalkingVisitorByKey(const SVZContactKey& key) = 0;
    virtual int deleteTalkingVisitor(TVZVisitorRefer visitor) = 0;
    virtual int onVisitorTransferred(const SVZContactKey& key) = 0;
    virtual int refreshVisitorStateSpare(const SVZContactKey& key) = 0;
    virtual int appendHistoryMessage(SVZChatHistoryRecord record) = 0;
    virtual int showLastChatTip(std::string clerkName) = 0;
    virtual int onCloseVisitorSession(const SVZContactKey& key) = 0;
    virtual int onVisitorStateRefreshed(const SVZContactKey& key) = 0;
    virtual int refreshVisitorStateExtra(const SVZContactKey& key) = 0;
    virtual int onVisitorSessionClosed(const SVZContactKey& key) = 0;
    virtual int onFileSent(std::string fileName) = 0;
    virtual int onFrequentSentencesLoaded(int32_t websiteId) = 0;
    virtual int onPublicSentenceError(int32_t websiteId, int32_t errorCode) = 0;
    virtual int closeChat(const SVZContactKey& key) = 0;
    // The C-string arguments end with the text "end".
    virtual int showTipInfoCurrent(const SVZContactKey& key, int32_t time, std::string format, ...) = 0;
    virtual std::string formatHistoryMessage(SVZChatHistoryRecord record) = 0;
    virtual std::string formatLastChatTip(std::string clerkName) = 0;
    virtual int appendMessageHtml(const SVZContactKey& key, std::string html, int32_t flag) = 0;
    virtual int clearAllData() = 0;
    virtual int onModifyVisitorCardFailed(const SVZContactKey& key, int32_t errorCode) = 0;
    virtual int onConnectionLost() = 0;
    virtual void applyFontSetting() = 0;
    virtual void onLoggedInElsewhere(std::string host) = 0;
    virtual int setAdvertInfo(const SVZAdvertInfo& advert) = 0;
    virtual int showNewsWindow(const SVZSpreadInfo& page) = 0;
    virtual int showWindow() = 0;
    virtual void onFrequentSentenceError(int32_t operation, int32_t errorCode,
                                         const std::string& message) = 0;
    virtual void onFrequentSentenceAdded(int32_t groupId, int32_t sentenceId, const std::string& title,
                                         const std::string& content) = 0;
    virtual void onFrequentSentenceModified(int32_t groupId, int32_t sentenceId, const std::string& title,
                                            const std::string& content) = 0;
    virtual void onFrequentSentenceDeleted(int32_t groupId, int32_t sentenceId) = 0;
    virtual void onFrequentSentenceGroupAdded(int32_t groupId, const std::string& name) = 0;
    virtual void onFrequentSentenceGroupModified(int32_t groupId, const std::string& name) = 0;
    virtual void onFrequentSentenceGroupDeleted(int32_t groupId) = 0;
    virtual void askSynchronizeSentences() = 0;
    virtual int reloadFrequentSentences() = 0;
};

class IVZOnlineClerkMainDialogHandler : public vzuibase::IVZHandler
{
public:
    ~IVZOnlineClerkMainDialogHandler() override = default;
    virtual int closeMainWindow() = 0;
    virtual int inviteVisitor(SVZContactKey visitor) = 0;
    virtual int directChatVisitor(SVZContactKey visitor) = 0;
    virtual int openChat(SVZContactKey contact, int flag) = 0;
    virtual int selectContact(SVZContactKey contact, int flag) = 0;
    virtual int endChat(const SVZContactKey& visitor) = 0;
    // Bytes another process sent to the data-receiving window.
    virtual int onBoundProcessData(const char* bytes, int length) = 0;
    virtual int sendTextMessage(SVZContactKey visitor, const char* chatXml) = 0;
    virtual int downloadFile(std::string url, std::string localPath) = 0;
    virtual int uploadPicture(std::string path, TVZContactRefer contact) = 0;
    virtual int visitorRecords(SVZContactKey visitor, std::vector<SVZVisitorPageRecord>& out) = 0;
    virtual int modifyVisitorCard(const SVZContactKey& visitor, std::string name, std::string telephone,
                                  std::string mobilePhone, std::string fax, std::string qq, std::string msn,
                                  std::string email, std::string address, std::string company,
                                  std::string remarks) = 0;
    virtual int refreshProducts(const SVZContactKey& visitor) = 0;
    virtual int setClerkState(int state) = 0;
    virtual std::map<int, TVZFrequentFileRefer> frequentFiles(int websiteId) = 0;
    virtual std::map<int, TVZFrequentFileGroupRefer> frequentFileGroups(int websiteId) = 0;
    virtual std::list<TVZFrequentSentenceGroupRefer> frequentSentencesById(int id) = 0;
    virtual std::list<TVZFrequentSentenceRefer> frequentSentencesByKey(int key) = 0;
    virtual std::list<TVZFrequentSentenceGroupRefer> frequentSentenceGroups() = 0;
    virtual std::list<TVZFrequentSentenceRefer> frequentSentencesOfGroup(int key) = 0;
    virtual int closeVisitorChat(const SVZContactKey& visitor) = 0;
    virtual int transferVisitor(const SVZContactKey& clerk, const SVZContactKey& visitor,
                                std::string reason) = 0;
    virtual int sendFileNotice(const SVZContactKey& visitor, TVZFrequentFileRefer file) = 0;
    virtual int sendFile(const TVZContactRefer& visitor, std::string path) = 0;
    virtual int setCurrentChat(const SVZContactKey& visitor) = 0;
    virtual int hideIfIdle() = 0;
    // The chat panel's settings and look-ups. The send key: true when
    // Ctrl+Enter sends, false when Enter sends; setting it stores the choice
    // in the settings at once.
    virtual bool ctrlEnterSends() = 0;
    virtual int setCtrlEnterSends(bool ctrlEnter) = 0;
    // The screenshot hot key's text when a custom key is set, else "".
    virtual std::string screenShotHotKey() = 0;
    virtual bool isVisitorBlocked(int visitorId) = 0;
    // One line (UTF-8) in the clerk log.
    virtual int writeClerkLog(const std::string& text) = 0;
    // The signed-in clerk's own state (1 online, 2 busy, 3 away) and clerk
    // id (-1 until the clerk's record arrived), for the window's pre-checks.
    virtual int ownClerkState() = 0;
    virtual int ownClerkId() = 0;
    // A copy of the listed visitor; its key is (-1, -1) when none is listed.
    virtual TVZVisitorRefer findVisitor(const SVZContactKey& visitor) = 0;
    // The management page's home address (the module's login address with
    // the desk flag), UTF-8.
    virtual std::string managementPageUrl() = 0;
    // Where an account of no enterprise creates one, and the user centre's
    // own address (the link's text), UTF-8.
    virtual std::string enterpriseUrl() = 0;
    virtual std::string userCenterPageUrl() = 0;
    // Opens the settings window; nothing when one is open.
    virtual int openSettingsWindow() = 0;
    // The clerk's chat font as the user configuration keeps it, and a changed
    // one stored there (saved before it returns; 0, or -1 without a core).
    virtual SVZChatFont chatFont() = 0;
    virtual int setChatFont(const SVZChatFont& font) = 0;
    // A copy of the signed-in clerk's own record, the sender of the clerk's
    // lines; key (-1, -1) until it arrived.
    virtual TVZContactRefer ownClerkContact() = 0;
    // The visitor enters the conversation list (seen) and becomes the
    // current chat: the table's double click.
    virtual int listAndOpenChat(const SVZContactKey& visitor) = 0;
    // A colleague's record, for the sender of a chat line; its key id is -1
    // when the clerk is unknown.
    virtual TVZClerkRefer findClerk(const SVZContactKey& clerk) = 0;
    // The service's time in seconds since 1970, for the chat log's tip lines.
    virtual int serverTime() = 0;
    // The clerk takes a file the visitor offered; path is where it goes (UTF-8).
    virtual int acceptFile(SVZContactKey visitor, TVZFrequentFileRefer offer, std::string path) = 0;
    // The clerk accepts the offer the window shows (接收 or 另存为) into path
    // (UTF-8), whose name is taken or numbered beside a taken one. One
    // download per offer: while it waits or runs, a further accept starts
    // nothing. An EVZOfferAnswer.
    virtual int acceptOffer(TVZFileTransmiterRefer offer, std::string path) = 0;

    // Each time the window is shown: the waiting conversation becomes current
    // and the tray icon stops blinking.
    virtual int windowShown() = 0;
    // The signed-in user's name (UTF-8), for the window's notices.
    virtual std::string signedInUserName() = 0;
    // The chat head's actions. A visitor's block (state 1) or its lifting
    // (0): 0 when the block list stored it, else 1.
    virtual int setVisitorBlocked(int visitorId, int state) = 0;
    // The visitor card's products: the company's list and, when the company
    // has any, those stored for the visitor (copies; empty until they
    // arrived). 0, or -1 without a core.
    virtual int visitorCardProducts(int visitorId, std::vector<CVZProduct>& company,
                                    std::vector<CVZProduct>& visitor) = 0;
    // The confirmed card (texts UTF-8): the visitor's products become the
    // checked ones, then the card goes to the service. 0, or -1 without a
    // core; a refusal comes later as onModifyVisitorCardFailed.
    virtual int saveVisitorCard(const SVZContactKey& visitor, std::string name, std::string telephone,
                                std::string mobilePhone, std::string fax, std::string qq, std::string msn,
                                std::string email, std::string address, std::string company,
                                std::string remarks, const std::vector<CVZProduct>& products) = 0;
    // The service page with the visitor's chat history (UTF-8; it carries
    // the login token: never log it); "" for an unknown visitor.
    virtual std::string visitorPageUrl(const SVZContactKey& visitor) = 0;
    // The conversation-handling dialog. The chat types of a web site, id to
    // name (UTF-8); empty for a site without any.
    virtual std::map<int, std::string> chatTypeNames(int websiteId) = 0;
    // The clerk's handling of the visitor's conversation (chat type id or -1;
    // state 1 handled, 2 not handled; remark UTF-8), uploaded with its chat
    // record. 0, or -1 without a core.
    virtual int saveChatDeal(const SVZContactKey& visitor, int chatTypeId, int state, std::string remark) = 0;
    // The setting that has the core open the dialog when a conversation ends;
    // setting it stores the settings at once (0, or -1 without a core).
    virtual bool remindClassification() = 0;
    virtual int setRemindClassification(bool on) = 0;
    // The visitor whose ending conversation the core asked the dialog for;
    // kind none when it asked for none (then the shown visitor's is meant).
    virtual SVZContactKey conversationBeingHandled() = 0;
    // The frequent-sentence panel's changes of the clerk's own sentences and
    // groups (texts UTF-8). Each only starts a request: the answer comes
    // later through the main-window interface (the changed record, or
    // onFrequentSentenceError with the operation). The adds answer -1 and the
    // others false when nothing could be sent.
    virtual int addFrequentSentence(int groupId, std::string title, std::string content) = 0;
    virtual int addFrequentSentenceGroup(std::string name) = 0;
    virtual bool updateFrequentSentenceGroup(int groupId, std::string name) = 0;
    virtual bool deleteFrequentSentenceGroup(int groupId) = 0;
    virtual bool updateFrequentSentence(int oldGroupId, int newGroupId, int sentenceId, std::string title,
                                        std::string content) = 0;
    virtual bool deleteFrequentSentence(int groupId, int sentenceId) = 0;
    // The web site's public sentences and the clerk's own asked for again;
    // the answers come as onFrequentSentencesLoaded and
    // reloadFrequentSentences. 0.
    virtual int checkoutWebsiteSentences(int websiteId) = 0;
    virtual int checkoutMySentences() = 0;
    // The clerk consented: the sentences kept on this computer go up once;
    // 0 started, -1 nothing to upload (or no core).
    virtual int uploadLocalSentences() = 0;
    // The account signed in elsewhere: every pending chat record uploaded,
    // then the client closed (exit). The window and this handler are closed
    // when it returns; the window then tells the clerk and quits.
    virtual int exitSignedInElsewhere() = 0;

    // The transfer dialog's company clerk list. These answer as a handler
    // without a core does (no address, nothing kept, no key) until overridden.
    // The list's address (UTF-8; it carries the login token: log it masked).
    virtual std::string clerkListUrl() { return std::string(); }
    // A clerk of that list: kept among the colleagues, or its status taken
    // over when the colleague is known. 0, or -1 without a core.
    virtual int addOrUpdateClerk(TVZClerkRefer /*clerk*/) { return -1; }
    // The signed-in user's key (kind 0, user id); (-1, -1) before the user
    // information arrived.
    virtual SVZContactKey signedInUserKey() { return SVZContactKey(); }
};

// ---- tray icon ----

class CVZSystemTrayIconBase : public vzuibase::CVZDialogBase
{
public:
    ~CVZSystemTrayIconBase() override = default;
    virtual void showTrayIcon() = 0;
    virtual void hideTrayIcon() = 0;
    virtual void destroyTrayIcon() = 0;
    // -1 without a menu; the signed-in form for login states 3 to 5.
    virtual int updateMenu() = 0;
    virtual void setStateIcon(int state) = 0;
    virtual void setUserText(std::string name, std::string account) = 0;
    virtual void startBlink(int value) = 0;
    virtual void setToolTip(std::string text) = 0;
    virtual void stopBlink() = 0;

    // Set by the core after every change of its login state.
    void setLoginState(int state) { m_loginState = state; }
    int loginState() const { return m_loginState; }

private:
    int m_loginState = 0;
};

class IVZSystemTrayIconHandler : public vzuibase::IVZHandler
{
public:
    ~IVZSystemTrayIconHandler() override = default;
    virtual int exit() = 0;
    virtual int switchUser() = 0;
    virtual int openSettings() = 0;
    virtual int setClerkState(int state) = 0;
    virtual int activate() = 0;

    // Visitors transferred to this clerk that are still listed (-1 or -2
    // when they cannot be counted); the menu's exit asks first when any are.
    virtual int transferredChatCount() = 0;
    // The menu's exit once agreed: the chats transferred to this clerk ended,
    // every pending chat record uploaded, then exit. Deletes the tray icon and
    // this handler; the window then quits.
    virtual int endChatsAndExit() = 0;
    // 1 while the main window is shown; 0 when it is hidden, minimised or
    // absent (before sign-in, after logout), and the tray blinks for news.
    virtual int isMainWindowShown() = 0;
};

// ---- settings window ----

class CVZSystemSettingWindowBase : public vzuibase::CVZDialogBase
{
public:
    ~CVZSystemSettingWindowBase() override = default;
    virtual int setSystemSetting(const CVZSystemSetting& setting) = 0;
};

class IVZSystemSettingWindowHandler : public vzuibase::IVZHandler
{
public:
    ~IVZSystemSettingWindowHandler() override = default;
    // Saves the setting and has the main window re-read its send key.
    virtual int apply(const CVZSystemSetting& setting) = 0;
    virtual int closed() = 0;
};

// ---- visitor-arrival box ----

class CVZVisitorInNotifyBoxBase : public vzuibase::CVZDialogBase
{
public:
    ~CVZVisitorInNotifyBoxBase() override = default;
    virtual int setVisitor(TVZVisitorRefer visitor) = 0;
    virtual int reserved(int value) = 0;
};

class TVZVisitorInNotifyBoxHandler : public vzuibase::IVZHandler
{
public:
    ~TVZVisitorInNotifyBoxHandler() override = default;
    virtual int invite(TVZVisitorRefer visitor) = 0;
    virtual int directChat(TVZVisitorRefer visitor) = 0;
    virtual int closed() = 0;
};

// ---- message-remind box ----

class CVZMessageRemindBoxBase : public vzuibase::CVZDialogBase
{
public:
    ~CVZMessageRemindBoxBase() override = default;
    // kind: 1 message, 2 dialogue request, 3 file, 4 transfer.
    virtual int setMessage(TVZContactRefer sender, int kind, std::string text) = 0;
};

class IVZMessageRemindBoxHandler : public vzuibase::IVZHandler
{
public:
    ~IVZMessageRemindBoxHandler() override = default;
    virtual int openChat(TVZVisitorRefer visitor) = 0;
    virtual int ignore(TVZVisitorRefer visitor) = 0;
    virtual int closed() = 0;
};
