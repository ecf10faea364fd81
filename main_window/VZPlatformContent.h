#pragma once
// The work area: page 0 of the main window, the clerk's working surface. It
// lays out the filter bar above the visitor table and, below, the
// conversation panel, the chat stack and the frequent-content panel's place;
// it wires their signals and receives the main window's forwarded operations,
// which it hands to the UI data store, the filter bar, the conversation
// panel and the two panels of the factory (VZWorkAreaPanelFactory.h). Each
// operation answers the caller's value for a missing part when the part it
// needs is not there. Clerk actions reach the core through the main window's
// handler. Child widgets belong to their Qt parents; the emoticon picker has
// no parent and is deleted here. GUI thread only.

#include "VZDialogInterfaces.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <list>

class CVZDataModule;
class CVZEmotionWidget;
class CVZFilterBar;
class CVZFriendContent;
class CVZOnlineClerkMainWindow;
class CVZSkinObject;
class CVZSplitter;
class CVZTableWidgetContent;
class IVZChatPanel;
class IVZFrequentPanel;
class QAction;
class QMenu;
class QPoint;
class QStackedWidget;

class CVZPlatformContent : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kChatStackMinimumWidth = 435;
    static constexpr int kSplitterHandleWidth = 4;
    static constexpr int kTopMargin = 4;
    static constexpr int kSpacing = 4;

    explicit CVZPlatformContent(QWidget* parent = nullptr);
    ~CVZPlatformContent() override;

    void setMainWindow(CVZOnlineClerkMainWindow* window) { m_mainWindow = window; }
    // The main window's handler; null without a main window or handler.
    IVZOnlineClerkMainDialogHandler* handlerOwner() const;

    int addVisitor(TVZVisitorRefer visitor);
    int deleteVisitor(TVZVisitorRefer visitor);
    int updateVisitor(TVZVisitorRefer visitor);
    int addClerk(TVZClerkRefer clerk);
    int deleteClerk(TVZClerkRefer clerk);
    int updateClerk(TVZClerkRefer clerk);
    int updateClerkStatus(TVZClerkRefer clerk, int32_t previousStatus);
    int addClerkGroup(TVZClerkGroupRefer group);
    int deleteClerkGroup(TVZClerkGroupRefer group);
    int updateClerkGroup(TVZClerkGroupRefer group);
    int addWebsite(TVZWebsiteRefer website);
    int deleteWebsite(TVZWebsiteRefer website);
    int updateWebsite(TVZWebsiteRefer website);
    int clearWebsiteFilter();

    int addUnreadMsgVisitor(TVZVisitorRefer visitor, int32_t count);
    int deleteUnreadMsgVisitor(TVZVisitorRefer visitor);
    int updateUnreadMsgVisitor(TVZVisitorRefer visitor, int32_t count);
    int addUnreadMsgClerk(TVZClerkRefer clerk, int32_t count);
    int deleteUnreadMsgClerk(TVZClerkRefer clerk);
    int updateUnreadMsgClerk(TVZClerkRefer clerk, int32_t count);
    int addTalkingVisitor(TVZVisitorRefer visitor, TVZTalkListStatus status);
    int updateTalkingVisitor(TVZVisitorRefer visitor, TVZTalkListStatus status);
    int deleteTalkingVisitor(TVZVisitorRefer visitor);
    int deleteTalkingVisitorByKey(const SVZContactKey& key);

    int openChat(TVZContactRefer contact, const std::list<TVZChattingMsgRefer>& queued);
    int disableChat(TVZContactRefer contact, int32_t value);
    int showChatRecord(TVZContactRefer sender, TVZChattingMsgRefer record);
    void setVisitorCard(int32_t value, TVZVisitorRefer visitor);
    void onPictureUploaded(int32_t status, const QString& pictureUrl, const QString& localPath,
                           TVZContactRefer contact);
    int showChatNotice(int32_t kind, int32_t id, int32_t noticeType, const QString& text,
                       const QString& extraText);
    int showTipInfo(int32_t type, int32_t time, const QString& format, const QStringList& texts);
    int switchChatVisitor(const TVZContactRefer& contact);
    int closeChat(const SVZContactKey& key);
    int setVisitorAccessTrack(TVZVisitorRefer visitor, const std::vector<SVZVisitorPageRecord>& pages);
    int updateVisitorInfo(const SVZContactKey& key);

    void setClerkHeadInfo(const QString& headImagePath, int32_t state, const QString& nickName);
    int clearAllData();
    // The filter bar's three counts for a web site (-1: every site).
    void refreshCounts(int websiteId);
    int showNewsWindow(const SVZSpreadInfo& page);

    int selectedWebsite() const { return m_selectedWebsite; }
    CVZFilterBar* filterBar() const { return m_filterBar; }
    CVZTableWidgetContent* visitorTable() const { return m_visitorTable; }
    CVZFriendContent* conversationPanel() const { return m_friendContent; }
    IVZChatPanel* chatPanel() const { return m_chatPanel; }
    IVZFrequentPanel* frequentPanel() const { return m_frequentPanel; }
    QMenu* statusMenu() const { return m_statusMenu; }
    CVZEmotionWidget* emotionPicker() const { return m_emotionWidget; }
    QStackedWidget* chatStack() const { return m_chatStack; }
    CVZSplitter* verticalSplitter() const { return m_verticalSplitter; }
    CVZSplitter* horizontalSplitter() const { return m_horizontalSplitter; }

public slots:
    void OpenVisitorChatWindowEvent(CVZContact::SVZContactKey key);
    void onDoubleTalkingWindowEvent(CVZContact::SVZContactKey key);
    void onAddVisitorToTalkingListEvent(TVZVisitorRefer visitor);
    void clerkStatusUpdate(int state);
    void onTalkingItemClose(CVZContact::SVZContactKey key);
    void onSystemMenuClicked(const QPoint& globalPos);
    void onMenuOnlineItemClick();
    void onMenuLeaveItemClick();
    void onMenuBusyItemClick();
    void onMenuSettingItemClick();
    void onMenuExitItemClick();
    void onMenuNewFeatureClick();
    void onChangeWebsiteEvent(int websiteId);

private:
    void buildStatusMenu();
    void markShownState();
    void connectPanels();

    int m_selectedWebsite = -1;
    QMenu* m_statusMenu = nullptr;
    QAction* m_onlineAction = nullptr;
    QAction* m_awayAction = nullptr;
    QAction* m_busyAction = nullptr;
    QAction* m_settingsAction = nullptr;
    int m_shownState = 0; // the clerk's state as the core last reported it
    CVZSplitter* m_verticalSplitter = nullptr;
    CVZSplitter* m_horizontalSplitter = nullptr;
    CVZFilterBar* m_filterBar = nullptr;
    CVZTableWidgetContent* m_visitorTable = nullptr;
    CVZFriendContent* m_friendContent = nullptr;
    IVZChatPanel* m_chatPanel = nullptr;
    IVZFrequentPanel* m_frequentPanel = nullptr;
    CVZEmotionWidget* m_emotionWidget = nullptr; // owned: no Qt parent
    CVZDataModule* m_store = nullptr;
    CVZSkinObject* m_skin = nullptr;
    CVZOnlineClerkMainWindow* m_mainWindow = nullptr;
    QStackedWidget* m_chatStack = nullptr;
};
