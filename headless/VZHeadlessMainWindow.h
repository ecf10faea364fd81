#pragma once
// Stand-in of the main window: records every operation of the main-window
// interface with its arguments and answers what the real window answers with
// its work area in place (the keys of its store are kept for that), and does
// what the window does in return:
// showing it makes the controller show the next chat, the close button only
// hides it, a lost connection and a sign-in elsewhere are "message boxes",
// and the latter uploads the chat records, closes the controller and quits
// the event loop. Its data-receiving window takes blocks from other local
// processes of the user and hands them to the handler. GUI thread only.

#include "VZDialogInterfaces.h"
#include "VZHeadlessControlPart.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>

class CVZHeadlessDataRecvWindow;

class CVZHeadlessMainWindow : public CVZOnlineClerkMainDialogBase
{
public:
    static const char* const kLostConnectionText;    // the lost-connection box
    static const char* const kSignedInElsewhereText; // followed by the user's name

    CVZHeadlessMainWindow();
    ~CVZHeadlessMainWindow() override;

    vzuibase::IVZUIControlBase* getUIControl() override { return &m_control; }
    int createDataRecvDialog(const wchar_t* title) override;
    int clearWebsiteFilter() override;
    void setClerkHeadInfo(std::wstring headImagePath, int32_t state, std::string nickName) override;
    int addVisitor(TVZVisitorRefer visitor) override;
    int deleteVisitor(TVZVisitorRefer visitor) override;
    int updateVisitor(TVZVisitorRefer visitor) override;
    int setVisitorAccessTrack(TVZVisitorRefer visitor,
                              const std::vector<SVZVisitorPageRecord>& pages) override;
    int reservedVisitorValue(TVZVisitorRefer visitor, int32_t value) override;
    int addClerkGroup(TVZClerkGroupRefer group) override;
    int deleteClerkGroup(TVZClerkGroupRefer group) override;
    int updateClerkGroup(TVZClerkGroupRefer group) override;
    int addClerk(TVZClerkRefer clerk) override;
    int deleteClerk(TVZClerkRefer clerk) override;
    int updateClerk(TVZClerkRefer clerk) override;
    int updateClerkStatus(TVZClerkRefer clerk, int32_t previousStatus) override;
    int addWebsite(TVZWebsiteRefer website) override;
    int deleteWebsite(TVZWebsiteRefer website) override;
    int updateWebsite(TVZWebsiteRefer website) override;
    int showChatRecord(TVZContactRefer sender, TVZChattingMsgRefer record) override;
    int addUnreadMsgVisitor(TVZVisitorRefer visitor, int32_t count) override;
    int deleteUnreadMsgVisitor(TVZVisitorRefer visitor) override;
    int updateUnreadMsgVisitor(TVZVisitorRefer visitor, int32_t count) override;
    int addUnreadMsgClerk(TVZClerkRefer clerk, int32_t count) override;
    int deleteUnreadMsgClerk(TVZClerkRefer clerk) override;
    int updateUnreadMsgClerk(TVZClerkRefer clerk, int32_t count) override;
    void setVisitorCard(int32_t value, TVZVisitorRefer visitor) override;
    int onVisitCountChecked(TVZVisitorRefer visitor, TVZClerkRefer clerk) override;
    int onVisitorStateChecked(TVZVisitorRefer visitor, TVZClerkRefer clerk) override;
    int openChat(TVZContactRefer contact, const std::list<TVZChattingMsgRefer>& queued) override;
    int disableChat(TVZContactRefer contact, int32_t value) override;
    int reservedQuery() override;
    int showChatNotice(int32_t kind, int32_t id, int32_t noticeType, std::string text,
                       std::string extraText) override;
    int showTipInfo(int32_t type, int32_t time, std::string format, ...) override;
    int showLoginError(SVZLoginResult result) override;
    void showConversationHandle(int32_t value) override;
    void onPictureUploaded(int32_t status, std::string pictureUrl, std::string localPath,
                           TVZContactRefer contact) override;
    void refreshVisitorState(const SVZContactKey& key) override;
    bool isWindowActive() override;
    int isWindowShown() override;
    int onIntiveChatting(const SVZContactKey& key) override;
    int onActiveChatting(const SVZContactKey& key) override;
    int setFileTransmitState(TVZFileTransmiterRefer transfer, int32_t state) override;
    bool onFileTransmitFinished(TVZFileTransmiterRefer transfer, int32_t value) override;
    int onFileSendDone(int32_t transferId) override;
    int reservedChatValueA(int32_t a, int32_t b) override;
    int reservedChatValueB(int32_t a, int32_t b) override;
    int reservedChatValueC(int32_t a, int32_t b) override;
    int onFileSendStart(const TVZContactRefer& contact, TVZFileTransmiterRefer transfer,
                        std::string fileName) override;
    int reservedPair(int32_t a, int32_t b) override;
    int reservedChatPair(int32_t a, int32_t b) override;
    int onFileHandlerEvent(const SVZContactKey& key, int32_t a, int32_t b, int32_t c) override;
    int reservedChatQuad(int32_t a, int32_t b, int32_t c, int32_t d) override;
    int onFileTransmitEvent(int32_t event, TVZFileTransmiterRefer transfer) override;
    int showVisitorInputting(const SVZContactKey& key, std::string text) override;
    int switchChatVisitor(const TVZContactRefer& contact) override;
    int flashWindow() override;
    int reservedSettingFlag(int32_t value) override;
    int reloadSendKeySetting() override;
    int onInviteReply(const SVZContactKey& key, std::string reply) override;
    int onVisitorTalkingWithMe(const SVZContactKey& key) override;
    int updateVisitorInfo(const SVZContactKey& key) override;
    int addTalkingVisitor(TVZVisitorRefer visitor, TVZTalkListStatus status) override;
    int updateTalkingVisitor(TVZVisitorRefer visitor, TVZTalkListStatus status) override;
    int deleteTalkingVisitorByKey(const SVZContactKey& key) override;
    int deleteTalkingVisitor(TVZVisitorRefer visitor) override;
    int onVisitorTransferred(const SVZContactKey& key) override;
    int refreshVisitorStateSpare(const SVZContactKey& key) override;
    int appendHistoryMessage(SVZChatHistoryRecord record) override;
    int showLastChatTip(std::string clerkName) override;
    int onCloseVisitorSession(const SVZContactKey& key) override;
    int onVisitorStateRefreshed(const SVZContactKey& key) override;
    int refreshVisitorStateExtra(const SVZContactKey& key) override;
    int onVisitorSessionClosed(const SVZContactKey& key) override;
    int onFileSent(std::string fileName) override;
    int onFrequentSentencesLoaded(int32_t websiteId) override;
    int onPublicSentenceError(int32_t websiteId, int32_t errorCode) override;
    int closeChat(const SVZContactKey& key) override;
    int showTipInfoCurrent(const SVZContactKey& key, int32_t time, std::string format, ...) override;
    std::string formatHistoryMessage(SVZChatHistoryRecord record) override;
    std::string formatLastChatTip(std::string clerkName) override;
    int appendMessageHtml(const SVZContactKey& key, std::string html, int32_t flag) override;
    int clearAllData() override;
    int onModifyVisitorCardFailed(const SVZContactKey& key, int32_t errorCode) override;
    int onConnectionLost() override;
    void applyFontSetting() override;
    void onLoggedInElsewhere(std::string host) override;
    int setAdvertInfo(const SVZAdvertInfo& advert) override;
    int showNewsWindow(const SVZSpreadInfo& page) override;
    int showWindow() override;
    void onFrequentSentenceError(int32_t operation, int32_t errorCode, const std::string& message) override;
    void onFrequentSentenceAdded(int32_t groupId, int32_t sentenceId, const std::string& title,
                                 const std::string& content) override;
    void onFrequentSentenceModified(int32_t groupId, int32_t sentenceId, const std::string& title,
                                    const std::string& content) override;
    void onFrequentSentenceDeleted(int32_t groupId, int32_t sentenceId) override;
    void onFrequentSentenceGroupAdded(int32_t groupId, const std::string& name) override;
    void onFrequentSentenceGroupModified(int32_t groupId, const std::string& name) override;
    void onFrequentSentenceGroupDeleted(int32_t groupId) override;
    void askSynchronizeSentences() override;
    int reloadFrequentSentences() override;

    // ---- what the clerk does on the window ----
    // The close button: the handler hides a shown window (0), else 1.
    int clickClose();
    bool isMinimized() const { return m_minimized; }
    // The handler the window reports the clerk's actions to (null before
    // the controller attached it).
    IVZOnlineClerkMainDialogHandler* chatHandler() const { return mainHandler(); }
    // A file offer or sending the window shows, by transfer id (empty when
    // none); the driver accepts offers through it.
    TVZFileTransmiterRefer transfer(int id) const;
    void setMinimized(bool minimized) { m_minimized = minimized; }
    // What the clerk enters in the handling dialog from now on, submitted
    // as the chat panel submits it (chat type id -1: none chosen); without
    // an answer the dialog is cancelled.
    struct SVZHandlingAnswer
    {
        int chatTypeId = -1;
        int dealStatus = 2;
        std::string remark;
    };
    void setHandlingAnswer(std::unique_ptr<SVZHandlingAnswer> answer) { m_handling = std::move(answer); }
    // Runs while the handling dialog is open, as long as the clerk leaves it
    // open; null: it is answered at once.
    void setHandlingHold(std::function<void()> whileOpen) { m_handlingHold = std::move(whileOpen); }
    // The data-receiving window, null until createDataRecvDialog made it.
    const CVZHeadlessDataRecvWindow* dataRecvWindow() const { return m_dataRecv.get(); }

private:
    void record(const char* operation, std::string_view arguments);
    IVZOnlineClerkMainDialogHandler* mainHandler() const;

    CVZHeadlessControlPart m_control;
    bool m_minimized = false;
    std::map<int, TVZFileTransmiterRefer> m_transfers;
    std::unique_ptr<CVZHeadlessDataRecvWindow> m_dataRecv;
    // What the window's store holds, by key, for its answers.
    std::unordered_set<SVZContactKey, CVZContact::SVZContactKeyHash> m_visitors;
    std::unordered_set<SVZContactKey, CVZContact::SVZContactKeyHash> m_clerks;
    std::set<int> m_clerkGroups;
    std::unique_ptr<SVZHandlingAnswer> m_handling;
    std::function<void()> m_handlingHold;
};

vzuibase::CVZDialogBase* createHeadlessMainWindow();
