#include "VZDelegateEditerWidget.h"

#include <QHBoxLayout>
#include <QPalette>
#include <QPushButton>

namespace vzroweditor {
const QColor kButtonText(0, 102, 204);
const char* const kInviteText = QT_TRANSLATE_NOOP("CVZDelegateEditerWidget", "邀请");
const char* const kChatText = QT_TRANSLATE_NOOP("CVZDelegateEditerWidget", "对话");
constexpr int kButtonSpacing = 5;
// The visitor's check flag when the clerk may start a chat directly.
constexpr int kDirectChatAllowed = 1;
} // namespace vzroweditor

CVZDelegateEditerWidget::CVZDelegateEditerWidget(QWidget* parent)
    : QFrame(parent), m_invite(new QPushButton(tr(vzroweditor::kInviteText), this)),
      m_chat(new QPushButton(tr(vzroweditor::kChatText), this))
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::ButtonText, vzroweditor::kButtonText);
    for (QPushButton* button : {m_invite, m_chat}) {
        button->setFlat(true);
        button->setPalette(palette);
    }
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(vzroweditor::kButtonSpacing);
    layout->addWidget(m_invite);
    layout->addWidget(m_chat);

    connect(m_invite, &QPushButton::clicked, this, &CVZDelegateEditerWidget::InviteChating);
    connect(m_chat, &QPushButton::clicked, this, &CVZDelegateEditerWidget::ActiveChating);
}

void CVZDelegateEditerWidget::setVisitor(TVZVisitorRefer visitor)
{
    const bool direct = visitor->checkedFlag() == vzroweditor::kDirectChatAllowed;
    m_chat->setVisible(direct);
    m_invite->setVisible(!direct);
}

void CVZDelegateEditerWidget::ActiveChating()
{
    m_action = ActionChat;
}

void CVZDelegateEditerWidget::InviteChating()
{
    m_action = ActionInvite;
}

CVZDelegateEditerWidget* createDelegateEditerWidget(QWidget* parent)
{
    return new CVZDelegateEditerWidget(parent);
}
