#pragma once
// The operator panel: stands in the chat panel's input stack in place of the
// input while the shown visitor is not in a conversation with this clerk. It
// names the visitor's state on the invite button and offers the invitation
// and the direct conversation; a click emits the visitor's key, and the chat
// panel carries it on. The buttons are children of the panel. GUI thread.

#include "VZContact.h"

#include <QColor>
#include <QFrame>
#include <QString>

class CVZPushButton;
class CVZSkinObject;

class CVZChatOperatorPanel : public QFrame
{
    Q_OBJECT

public:
    // What the panel shows; the chat panel picks it from the visitor record.
    enum EVZState
    {
        StateNothing = 0,
        StateOffline = 1,
        StateInvite = 2,
        StateWithOtherClerk = 3,
        StateRefused = 4,
        StateInvited = 5,
        StateInviteForbidden = 6,
        StateDirectChat = 7,
        StateAsksForChat = 8,
    };

    static constexpr int kButtonWidth = 110;
    static constexpr int kButtonHeight = 30;
    static constexpr int kButtonSpacing = 8;
    // The "button" skin picture: normal, pressed, hover, disabled.
    static constexpr int kButtonNormalId = 39;
    static constexpr int kButtonPressedId = 41;
    static constexpr int kButtonHoverId = 40;
    static constexpr int kButtonDisabledId = 42;

    explicit CVZChatOperatorPanel(QWidget* parent = nullptr);

    void setState(int state, const CVZContact::SVZContactKey& visitor, bool showDirectChat);

    int panelState() const { return m_panelState; }
    const CVZContact::SVZContactKey& visitorKey() const { return m_visitorKey; }
    CVZPushButton* inviteButton() const { return m_inviteButton; }
    CVZPushButton* directChatButton() const { return m_directChatButton; }

signals:
    void activeChatting(CVZContact::SVZContactKey key);
    void inviteChatting(CVZContact::SVZContactKey key);

public slots:
    void activeChattingButtonEvent();
    void inviteChattingButtonEvent();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // An invalid colour leaves the button's colour as it was.
    void setInviteButton(const QString& text, bool enabled, bool visible, const QColor& color = QColor());

    int m_panelState = StateNothing;
    CVZContact::SVZContactKey m_visitorKey;
    CVZPushButton* m_inviteButton = nullptr;
    CVZPushButton* m_directChatButton = nullptr;
    CVZSkinObject* m_skin = nullptr; // not owned
};
