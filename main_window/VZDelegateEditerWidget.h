#pragma once
// The two-button editor of a visitor row: 对话 (chat) and 邀请 (invite), flat
// link-coloured buttons side by side. A click records the chosen action for
// the view that opened the editor; the editor itself starts nothing. Nothing
// in the client opens it yet. GUI thread only.

#include "VZReferObject.h"

#include <QFrame>

class QPushButton;

class CVZDelegateEditerWidget : public QFrame
{
    Q_OBJECT
public:
    // The action a click chose; none until a button is clicked.
    enum EVZAction
    {
        ActionNone = 0,
        ActionChat = 1,
        ActionInvite = 2,
    };

    explicit CVZDelegateEditerWidget(QWidget* parent = nullptr);

    // Shows the one button the visitor allows: 对话 when the clerk may start
    // a chat with the visitor directly (check flag 1), else 邀请.
    void setVisitor(TVZVisitorRefer visitor);

    int action() const { return m_action; }
    QPushButton* inviteButton() const { return m_invite; }
    QPushButton* chatButton() const { return m_chat; }

public slots:
    void ActiveChating();
    void InviteChating();

private:
    int m_action = ActionNone;
    QPushButton* m_invite;
    QPushButton* m_chat;
};

CVZDelegateEditerWidget* createDelegateEditerWidget(QWidget* parent);
