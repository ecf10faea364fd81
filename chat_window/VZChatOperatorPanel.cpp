#include "VZChatOperatorPanel.h"

#include "VZPushButton.h"
#include "VZSkinObject.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {

const QColor kOperatorInviteColour(37, 101, 128);
const QColor kOperatorInvitedColour(0, 128, 0);
const char* const kOperatorPanelStyle = "CVZChatOperatorPanel{background-color : #808080;}";
// The panel's edges and the buttons' shadows on its grey: a darker line
// above, a lighter one below it, so the panel lies in the chat like a tray.
const QColor kOperatorTopEdge(0x66, 0x66, 0x66);
const QColor kOperatorTopLight(0x8e, 0x8e, 0x8e);
const QColor kOperatorButtonShadow(0, 0, 0, 60);

} // namespace

CVZChatOperatorPanel::CVZChatOperatorPanel(QWidget* parent)
    : QFrame(parent), m_skin(CVZSkinObject::instance())
{
    setObjectName("chatOperatorPanel");
    m_inviteButton =
        new CVZPushButton(this, kButtonNormalId, kButtonPressedId, kButtonHoverId, kButtonDisabledId);
    m_inviteButton->setObjectName("chatInviteButton");
    m_inviteButton->setFixedSize(kButtonWidth, kButtonHeight);
    m_directChatButton =
        new CVZPushButton(this, kButtonNormalId, kButtonPressedId, kButtonHoverId, kButtonDisabledId);
    m_directChatButton->setObjectName("chatDirectChatButton");
    m_directChatButton->setFixedSize(kButtonWidth, kButtonHeight);
    m_directChatButton->setButtonText(tr("直接对话"));
    m_directChatButton->hide();

    auto* layout = new QHBoxLayout(this);
    layout->addStretch();
    layout->addWidget(m_directChatButton);
    layout->addSpacing(kButtonSpacing);
    layout->addWidget(m_inviteButton);
    layout->addStretch();

    connect(m_inviteButton, &CVZPushButton::clicked, this, &CVZChatOperatorPanel::inviteChattingButtonEvent);
    connect(m_directChatButton, &CVZPushButton::clicked, this,
            &CVZChatOperatorPanel::activeChattingButtonEvent);
    setStyleSheet(kOperatorPanelStyle);
}

void CVZChatOperatorPanel::setInviteButton(const QString& text, bool enabled, bool visible,
                                           const QColor& color)
{
    if (color.isValid())
        m_inviteButton->setTextColor(color);
    m_inviteButton->setButtonText(text);
    m_inviteButton->setEnabled(enabled);
    m_inviteButton->setVisible(visible);
}

void CVZChatOperatorPanel::setState(int state, const CVZContact::SVZContactKey& visitor, bool showDirectChat)
{
    m_panelState = state;
    m_visitorKey = visitor;
    m_directChatButton->setVisible(showDirectChat);
    switch (state) {
    case StateNothing:
        m_directChatButton->hide();
        m_inviteButton->hide();
        break;
    case StateOffline:
        m_directChatButton->hide();
        setInviteButton(tr("已离线"), false, true);
        break;
    case StateInvite:
        setInviteButton(tr("邀请"), true, true, kOperatorInviteColour);
        break;
    case StateWithOtherClerk:
        m_directChatButton->hide();
        setInviteButton(tr("与其他客服对话中"), false, true);
        break;
    case StateRefused:
        setInviteButton(tr("已拒绝"), false, true);
        break;
    case StateInvited:
        setInviteButton(tr("已邀请"), false, true, kOperatorInvitedColour);
        break;
    case StateInviteForbidden:
        setInviteButton(tr("禁止邀请"), false, true);
        break;
    case StateDirectChat:
        m_directChatButton->setButtonText(tr("直接对话"));
        m_directChatButton->setEnabled(true);
        m_directChatButton->show();
        break;
    case StateAsksForChat:
        m_directChatButton->setButtonText(tr("请求对话中"));
        m_directChatButton->setEnabled(false);
        m_directChatButton->show();
        m_inviteButton->setEnabled(false);
        m_inviteButton->hide();
        break;
    default:
        break;
    }
}

void CVZChatOperatorPanel::activeChattingButtonEvent()
{
    emit activeChatting(m_visitorKey);
}

void CVZChatOperatorPanel::inviteChattingButtonEvent()
{
    emit inviteChatting(m_visitorKey);
}

void CVZChatOperatorPanel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width(), 1), kOperatorTopEdge);
    painter.fillRect(QRect(0, 1, width(), 1), kOperatorTopLight);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kOperatorButtonShadow);
    for (const CVZPushButton* button : {m_directChatButton, m_inviteButton}) {
        if (button->isVisible())
            painter.drawRoundedRect(QRectF(button->geometry()).translated(0, 2).adjusted(0.5, 0, -0.5, 0), 4,
                                    4);
    }
}
