#include "VZOnlineClerkChattingManagement.h"

namespace {

TVZContactRefer emptyContact()
{
    return TVZContactRefer();
}

} // namespace

CVZOnlineClerkChattingManagement::CVZOnlineClerkChattingManagement() : m_current(emptyContact())
{
}

CVZOnlineClerkChattingManagement::~CVZOnlineClerkChattingManagement()
{
    clear();
}

TVZVisitorRefer CVZOnlineClerkChattingManagement::findVisitor(const SVZContactKey& key) const
{
    return m_findVisitor ? m_findVisitor(key) : TVZVisitorRefer();
}

int CVZOnlineClerkChattingManagement::checkTargets() const
{
    if (!m_module) {
        return -1;
    }
    if (!m_mainDialog) {
        return -2;
    }
    return 0;
}

void CVZOnlineClerkChattingManagement::setLastActive(const SVZContactKey& key, TVZTalkListStatus status)
{
    m_lastActive = status != 0 ? key : SVZContactKey();
}

void CVZOnlineClerkChattingManagement::forgetLastActive(const SVZContactKey& key)
{
    if (m_lastActive == key) {
        m_lastActive = SVZContactKey();
    }
}

int CVZOnlineClerkChattingManagement::talkingTarget(const SVZContactKey& key, TVZVisitorRefer& visitor) const
{
    if (const int check = checkTargets()) {
        return check;
    }
    visitor = findVisitor(key);
    return visitor->key().id < 1 ? -3 : 0;
}

int CVZOnlineClerkChattingManagement::addTalkingVisitor(const SVZContactKey& key, TVZTalkListStatus status)
{
    TVZVisitorRefer visitor;
    if (const int check = talkingTarget(key, visitor)) {
        return check;
    }
    auto it = m_talking.find(key);
    if (it == m_talking.end()) {
        m_talking.emplace(key, status);
        m_mainDialog->addTalkingVisitor(visitor, status);
        if (m_talking.size() == 1) {
            setCurrentChat(key); // the first of an empty list comes to the front
        }
    } else {
        it->second = status;
        m_mainDialog->updateTalkingVisitor(visitor, status);
    }
    setLastActive(key, status);
    return 0;
}

int CVZOnlineClerkChattingManagement::updateTalkingStatus(const SVZContactKey& key, TVZTalkListStatus status)
{
    TVZVisitorRefer visitor;
    if (const int check = talkingTarget(key, visitor)) {
        return check;
    }
    auto it = m_talking.find(key);
    if (it == m_talking.end()) {
        return -4;
    }
    if (status != 0 && status <= it->second) {
        return -5;
    }
    it->second = status;
    m_mainDialog->updateTalkingVisitor(visitor, status);
    setLastActive(key, status);
    return 0;
}

int CVZOnlineClerkChattingManagement::removeTalkingVisitor(const SVZContactKey& key)
{
    if (const int check = checkTargets()) {
        return check;
    }
    auto it = m_talking.find(key);
    if (it == m_talking.end()) {
        return -1;
    }
    m_mainDialog->deleteTalkingVisitorByKey(key);
    m_talking.erase(it);
    forgetLastActive(key);
    if (m_talking.empty()) {
        m_mainDialog->closeChat(key);
        m_current = emptyContact();
    }
    return 0;
}

bool CVZOnlineClerkChattingManagement::isCurrentChat(const SVZContactKey& key) const
{
    return m_current->key() == key;
}

void CVZOnlineClerkChattingManagement::switchTo(const SVZContactKey& key, const TVZVisitorRefer& visitor)
{
    updateTalkingStatus(key, 0); // a visitor off the list is still switched to
    m_current = TVZContactRefer(visitor);
    m_mainDialog->switchChatVisitor(m_current);
    auto unread = m_unread.find(key);
    if (unread != m_unread.end()) {
        // Moved out first: a window call that comes back here finds it empty.
        std::list<TVZChattingMsgRefer> messages;
        messages.swap(unread->second);
        for (const TVZChattingMsgRefer& message : messages) {
            m_mainDialog->showChatRecord(m_current, message);
        }
    }
    auto offers = m_fileOffers.find(key);
    if (offers != m_fileOffers.end()) {
        std::list<TVZFileTransmiterRefer> transfers;
        transfers.swap(offers->second);
        for (const TVZFileTransmiterRefer& transfer : transfers) {
            m_mainDialog->onFileSendStart(m_current, transfer, std::string());
        }
    }
    m_mainDialog->showVisitorInputting(key, std::string());
}

int CVZOnlineClerkChattingManagement::setCurrentChat(const SVZContactKey& key)
{
    if (const int check = checkTargets()) {
        return check;
    }
    if (key.kind != CVZContact::KindVisitor) {
        return 0;
    }
    m_lastActive = SVZContactKey();
    TVZVisitorRefer visitor = findVisitor(key);
    if (visitor->key().id < 1) {
        return -3;
    }
    if (visitor->receptionClerkId() != m_module->ownClerk().clerk().clerkId()) {
        switchTo(key, visitor);
        return -4;
    }
    if (isCurrentChat(key)) {
        return 0;
    }
    switchTo(key, visitor);
    return 0;
}

int CVZOnlineClerkChattingManagement::onChatMessage(const SVZContactKey& sender, TVZChattingMsgRefer message)
{
    if (const int check = checkTargets()) {
        return check;
    }
    if (sender.kind != CVZContact::KindVisitor) {
        return 0;
    }
    TVZVisitorRefer visitor = findVisitor(sender);
    if (visitor->key().id < 1) {
        return -3;
    }
    if (isCurrentChat(sender)) {
        m_mainDialog->showChatRecord(TVZContactRefer(visitor), message);
        return 0;
    }
    m_unread[sender].push_back(message);
    return 0;
}

int CVZOnlineClerkChattingManagement::openVisitorChat(const SVZContactKey& key)
{
    if (const int check = checkTargets()) {
        return check;
    }
    if (key.kind != CVZContact::KindVisitor) {
        return 0;
    }
    TVZVisitorRefer visitor = findVisitor(key);
    if (visitor->key().id < 1) {
        return -3;
    }
    TVZContactRefer contact(visitor);
    auto it = m_unread.find(key);
    if (it != m_unread.end()) {
        const int result = m_mainDialog->openChat(contact, it->second);
        if (result != 0) {
            return result;
        }
        m_current = contact;
        it = m_unread.find(key); // the window may have changed the queues
        if (it != m_unread.end()) {
            it->second.clear();
        }
        m_mainDialog->updateUnreadMsgVisitor(visitor, 0);
        return 0;
    }
    m_unread.emplace(key, std::list<TVZChattingMsgRefer>());
    const int result = m_mainDialog->openChat(contact, std::list<TVZChattingMsgRefer>());
    if (result == 0) {
        m_current = contact;
    }
    return result;
}

int CVZOnlineClerkChattingManagement::addFileTransmitNotice(const SVZContactKey& key,
                                                            TVZFileTransmiterRefer transfer)
{
    updateTalkingStatus(key, 4);
    m_fileOffers[key].push_back(transfer);
    return 0;
}

void CVZOnlineClerkChattingManagement::clear()
{
    m_unread.clear();
    m_fileOffers.clear();
    m_talking.clear();
    m_current = emptyContact();
}

int CVZOnlineClerkChattingManagement::talkingStatus(const SVZContactKey& key) const
{
    auto it = m_talking.find(key);
    return it == m_talking.end() ? -1 : it->second;
}

std::size_t CVZOnlineClerkChattingManagement::unreadCount(const SVZContactKey& key) const
{
    auto it = m_unread.find(key);
    return it == m_unread.end() ? 0 : it->second.size();
}
