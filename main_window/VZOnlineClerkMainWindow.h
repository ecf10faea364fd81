#pragma once
// The clerk's main window after sign-in: a skinned frameless window with the
// main title bar and two pages behind its tabs, the work area (page 0) and
// the management page (page 1). It implements the core's main-window
// interface: most operations go to the work area (VZPlatformContent.h),
// which answers for the parts it holds; the window itself keeps its state,
// the pre-checks of invitations, the boxes that end or refuse a clerk's
// action, the page switch, the skin and the data-receiving window.
//
// Lifetime: made by the creator registered for the interface, destroyed by
// the core through the control part's close (closeControl deletes it once
// control is back in the event loop); the close button and close() only
// hide it through the handler. The handler is owned by the dialog part.
// Message boxes run through the modal runner; other operations may run
// while one is open. GUI thread only.

#include "VZDataRecvOwner.h"
#include "VZDialogInterfaces.h"
#include "VZWindow.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

class CDataRecvDialog;
class CVZManagementContent;
class CVZPlatformContent;
class CVZScrollBarSkin;
class QStackedWidget;

class QScreen;

class CVZOnlineClerkMainWindow : public CVZWindow,
                                 public CVZOnlineClerkMainDialogBase,
                                 public IVZDataRecvOwner
{
    Q_OBJECT

public:
    static constexpr int kMinimumWidth = 1055;
    static constexpr int kMinimumHeight = 700;

    explicit CVZOnlineClerkMainWindow(QWidget* parent = nullptr);
    ~CVZOnlineClerkMainWindow() override;

    IVZOnlineClerkMainDialogHandler* mainHandler() const;
    CVZPlatformContent* workArea() const;
    CVZManagementContent* managementPage() const { return m_managementPage; }
    QStackedWidget* pages() const { return m_pages; }
    CDataRecvDialog* dataRecvDialog() const { return m_dataRecvDialog; }
    int skinTextureId() const { return m_skinTextureId; }
    // The style sheet of the window's scroll bars.
    static QString scrollBarStyleSheet();

    // IVZDataRecvOwner: to the handler; -1 without one.
    int onBoundProcessData(const char* bytes, int length) override;

    // IVZUIControlBase: the core's close destroys the window.
    int closeControl() override;

    // CVZOnlineClerkMainDialogBase
    vzuibase::IVZUIControlBase* getUIControl() override { return this; }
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

public slots:
    void closeWindow() override;
    bool close();
    void clickSendData();
    void showSimple() override;
    void showSkinPreview() override;
    void setWindowSkin(int index) override;
    void onIntiveChattingEvent(TVZVisitorRefer visitor);
    int onIntiveChatting(const SVZContactKey& key) override;
    void onActiveChattingEvent(TVZVisitorRefer visitor);
    void onChangeTabEvent(int index);
    int onActiveChatting(const SVZContactKey& key) override;
    // Neither Escape nor a dialog's reject hides the main window: only its
    // close button does, through the core.
    void reject() override;

public:
    // Whether the desktop has a notification area; a test replaces it.
    using TVZTrayProbe = bool (*)();
    static TVZTrayProbe setTrayProbe(TVZTrayProbe probe);
    // The minimum size, never larger than the available area of the screen.
    void fitMinimumSizeToScreen();
    void setVisible(bool visible) override;

protected:
    void composeWindowPicture(QPainter& painter, const QSize& size) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void fitMinimumSizeTo(const QScreen* screen);
    class IVZChatPanel* chatPanel() const;
    class IVZFrequentPanel* frequentPanel() const;
    // The pre-checks of an invitation or a direct chat; true when it may go.
    bool checkChatStart(const SVZContactKey& key, const QString& action);
    void connectChatSignals();
    // The status button shows the state with the tray's picture.
    void showClerkState(int state);

    int m_skinTextureId = -1;
    QStackedWidget* m_pages = nullptr;
    CDataRecvDialog* m_dataRecvDialog = nullptr;
    // Null once the page is gone: the operations then answer as without it.
    QPointer<CVZPlatformContent> m_workArea;
    CVZManagementContent* m_managementPage = nullptr;
    bool m_destroying = false;
    bool m_screenWatched = false;
    // Gone before the widgets it watches.
    std::unique_ptr<CVZScrollBarSkin> m_scrollBarSkin;
};

// The creator main registers for CVZOnlineClerkMainDialogBase.
vzuibase::CVZDialogBase* createOnlineClerkMainWindow();
