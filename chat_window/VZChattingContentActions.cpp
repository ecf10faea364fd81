// The chat panel's actions: opening a chat, notices, and what the clerk does
// to the shown visitor (transfer, card, invitation, direct chat, block).
#include "VZChattingContent.h"

#include "VZChattingMsg.h"

int CVZChattingContent::openChat(TVZContactRefer visitor, const std::list<TVZChattingMsgRefer>&)
{
    if (visitor.holder() != m_currentContact.holder())
        m_currentContact = visitor;
    setInputDisabled(false);
    showVisitorInTitle(m_currentContact->key());
    refreshVisitorState(m_currentContact->key());
    return 0;
}

int CVZChattingContent::showChatNotice(int32_t, int32_t, int32_t, const QString&, const QString&)
{
    return 0;
}

void CVZChattingContent::onTransferClerkEvent()
{
}

void CVZChattingContent::onShowVisitorCard()
{
}

void CVZChattingContent::setVisitorCard(int32_t, TVZVisitorRefer)
{
}

void CVZChattingContent::onActiveVisitorEvent(CVZContact::SVZContactKey)
{
}

void CVZChattingContent::onInviteVisitorEvent(CVZContact::SVZContactKey)
{
}

void CVZChattingContent::onShieldedVisitorEvent()
{
}

void CVZChattingContent::onEnabledVisitorEvent()
{
}

void CVZChattingContent::showConversationHandle(int32_t)
{
}

void CVZChattingContent::onHistoryClickEvent(bool)
{
}
