#pragma once
// The conversation panel of the work area, between the visitor table and the
// chat panel: two tabs, the conversation list ("对话列表") and the colleague
// tree ("客服"). The work area forwards the core's talking-list operations
// here and listens to two signals: a click on a conversation asks for that
// chat to become current (onDoubleTalkingClicked), a click on its close
// button asks for its end (talkingItemClose).
//
// Removing a conversation keeps the current one current when it is still
// listed; only when the current one went (or none was current) does row 0
// become current and its chat asked for.
//
// The panel owns the conversation model; the views belong to the tab widget;
// the colleague tree's model is the process-wide one. Object names:
// conversationPanel, conversationTabs, conversationList, colleagueTree.
// GUI thread only.

#include "VZDialogInterfaces.h"

#include <QFrame>
#include <QModelIndex>

#include <cstdint>
#include <memory>

class CVZClerkTreeModel;
class CVZClerkView;
class CVZTabPageWidget;
class CVZTalkingListView;
class CVZTalkingModel;

class CVZFriendContent : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 240;
    enum EVZTab
    {
        TalkingTab = 0,
        ClerkTab = 1,
    };

    explicit CVZFriendContent(QWidget* parent = nullptr);
    ~CVZFriendContent() override;

    // The work area that holds the panel; not owned, not called yet.
    void setWorkArea(QWidget* workArea) { m_workArea = workArea; }
    QWidget* workArea() const { return m_workArea; }

    // The current chat changed: the visitor's row stops blinking and becomes
    // current.
    void selectTalkingVisitor(const CVZContact::SVZContactKey& key);

    CVZTabPageWidget* tabs() const { return m_tabs; }
    CVZTalkingListView* talkingView() const { return m_talkingView; }
    CVZTalkingModel* talkingModel() const { return m_talkingModel.get(); }
    CVZClerkView* clerkView() const { return m_clerkView; }
    CVZClerkTreeModel* clerkModel() const { return m_clerkModel; }

signals:
    void onDoubleTalkingClicked(CVZContact::SVZContactKey key);
    // Declared for the work area; nothing emits it.
    void openVisitorWindow(CVZContact::SVZContactKey key);
    void talkingItemClose(CVZContact::SVZContactKey key);

public slots:
    // The panel keeps no unread list: these answer -1 and show nothing (the
    // conversation list's status icon and blinking show what is unseen).
    int onAddUnreadMsgVisitor(TVZVisitorRefer visitor, int32_t count);
    int onDeleteUnreadMsgVisitor(TVZVisitorRefer visitor);
    int onUpdateUnreadMsgVisitor(TVZVisitorRefer visitor, int32_t count);
    int onAddUnreadMsgClerk(TVZClerkRefer clerk, int32_t count);
    int onDeleteUnreadMsgClerk(TVZClerkRefer clerk);
    int onUpdateUnreadMsgClerk(TVZClerkRefer clerk, int32_t count);
    // The conversation list's results: 0 done, -1 not done.
    int onAddTalkingVisitor(TVZVisitorRefer visitor, TVZTalkListStatus status);
    int onUpdateTalkingVisitor(TVZVisitorRefer visitor, TVZTalkListStatus status);
    int onDeleteTalkingVisitor(TVZVisitorRefer visitor);
    int onDeleteTalkingVisitor(CVZContact::SVZContactKey key);
    // A double click on a colleague changes nothing.
    void onDoubleClerkList(const QModelIndex& index);

private:
    CVZTabPageWidget* m_tabs;
    CVZTalkingListView* m_talkingView;
    std::unique_ptr<CVZTalkingModel> m_talkingModel;
    CVZClerkView* m_clerkView;
    CVZClerkTreeModel* m_clerkModel; // process-wide
    QWidget* m_workArea = nullptr;
};
