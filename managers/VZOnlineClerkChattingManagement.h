#pragma once
// The signed-in clerk's conversations: the talking list with each visitor's
// unseen event (1 chat request, 2 message, 3 transfer, 4 file offer; an event
// never lowers the status, only 0 clears it), the visitor shown in the chat
// panel, and the messages and file offers of visitors not in front, kept
// until the clerk switches to them.
//
// Results: 0 success, -1 no module, -2 no main window, -3 unknown visitor.
// Owned by the work managers; the module and the main window are not owned.
// GUI thread only.

#include "VZChattingMsg.h"
#include "VZClerkModuleContext.h"
#include "VZDialogInterfaces.h"
#include "VZFileTransmiter.h"

#include <functional>
#include <list>
#include <map>

class CVZOnlineClerkChattingManagement
{
public:
    using TVZVisitorLookup = std::function<TVZVisitorRefer(const SVZContactKey&)>;

    CVZOnlineClerkChattingManagement();
    CVZOnlineClerkChattingManagement(const CVZOnlineClerkChattingManagement&) = delete;
    CVZOnlineClerkChattingManagement& operator=(const CVZOnlineClerkChattingManagement&) = delete;
    virtual ~CVZOnlineClerkChattingManagement();

    void setModule(IVZClerkModuleContext* module) { m_module = module; }
    void setMainDialog(CVZOnlineClerkMainDialogBase* dialog) { m_mainDialog = dialog; }
    void setVisitorLookup(TVZVisitorLookup lookup) { m_findVisitor = std::move(lookup); }

    int addTalkingVisitor(const SVZContactKey& key, TVZTalkListStatus status);
    // -4 not listed, -5 the status would not rise.
    int updateTalkingStatus(const SVZContactKey& key, TVZTalkListStatus status);
    int removeTalkingVisitor(const SVZContactKey& key);
    bool isTalking(const SVZContactKey& key) const { return m_talking.count(key) > 0; }
    // -4 (after switching) when another clerk serves the visitor.
    int setCurrentChat(const SVZContactKey& key);
    bool isCurrentChat(const SVZContactKey& key) const;
    TVZContactRefer currentContact() const { return m_current; }
    int onChatMessage(const SVZContactKey& sender, TVZChattingMsgRefer message);
    int openVisitorChat(const SVZContactKey& key);
    int addFileTransmitNotice(const SVZContactKey& key, TVZFileTransmiterRefer transfer);
    void clear();
    SVZContactKey lastActiveKey() const { return m_lastActive; }
    // The visitor the clerk last wrote to becomes the last-active key.
    void setLastActiveKey(const SVZContactKey& key) { m_lastActive = key; }
    // Forgets the last-active key when it is this one.
    void forgetLastActive(const SVZContactKey& key);

    // For tests and the views: the status of a listed visitor, -1 when not listed.
    int talkingStatus(const SVZContactKey& key) const;
    std::size_t unreadCount(const SVZContactKey& key) const;

private:
    TVZVisitorRefer findVisitor(const SVZContactKey& key) const;
    int checkTargets() const;
    // 0 with the visitor filled in when the talking list may change for it, else the error code.
    int talkingTarget(const SVZContactKey& key, TVZVisitorRefer& visitor) const;
    void switchTo(const SVZContactKey& key, const TVZVisitorRefer& visitor);
    void setLastActive(const SVZContactKey& key, TVZTalkListStatus status);

    TVZContactRefer m_current;
    std::map<SVZContactKey, std::list<TVZChattingMsgRefer>> m_unread;
    std::map<SVZContactKey, std::list<TVZFileTransmiterRefer>> m_fileOffers;
    std::map<SVZContactKey, TVZTalkListStatus> m_talking;
    SVZContactKey m_lastActive;
    CVZOnlineClerkMainDialogBase* m_mainDialog = nullptr; // not owned
    IVZClerkModuleContext* m_module = nullptr;            // not owned
    TVZVisitorLookup m_findVisitor;
};
