#pragma once
// The clerk module's view of its work managers (visitors, colleagues, web
// sites, products, chat records, conversations, frequent content, block and
// transfer lists, the pending-fetch queue): the hooks the session runs at its
// start, stop and clear, and the few queries and requests that the clerk's
// own record, the timers and the module's forwarding operations make.
//
// The module owns one implementation, CVZClerkWorkManagers. Every operation
// is pure: a set that forgets one does not compile. GUI thread only.

#include "VZChatRecordTypes.h"
#include "VZReferObject.h"

#include <sqlite3.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

class CVZCMDSendTextMessage;
class CVZClerkDataManagement;
class CVZFrequentSentenceManagement;
class CVZOnlineClerkChattingManagement;
class CVZOnlineClerkMainDialogBase;
class CVZProductDataManagement;
class CVZTransferClerkNotifyCommand;
class CVZTransferredVisitorList;
class CVZVisitorDataManagement;

using SVZContactKey = CVZContact::SVZContactKey;

class IVZClerkWorkManagers
{
public:
    virtual ~IVZClerkWorkManagers() = default;

    // ---- session hooks ----
    // Session start: the per-user database goes to the block list and the
    // sentence stores and the chat records; the start steps run (block list
    // loaded, web-site values cleared, chat records that an earlier session
    // could not upload sent again).
    virtual void startSession(sqlite3* localDatabase) = 0;
    // Session stop before a retry: colleagues off line, visitors removed
    // (their pending chats uploaded), sentences and transfer list cleared.
    virtual void stopSession() = 0;
    // Everything cleared, in the managers' order; the pending-fetch queue emptied.
    virtual void clear() = 0;
    // The chatting management's main window (null when it goes).
    virtual void setMainDialog(CVZOnlineClerkMainDialogBase* dialog) = 0;

    // ---- what the own record and the timers need ----
    virtual std::vector<SVZContactKey> visitorKeys() = 0;
    virtual std::vector<SVZContactKey> colleagueKeys() = 0;
    virtual void setColleagueState(const SVZContactKey& clerk, int state) = 0;
    virtual std::vector<int> websiteIds() = 0;
    virtual void checkoutVisitorList(int websiteId) = 0;
    virtual void checkoutWebsiteList(int clerkId) = 0;
    virtual void checkoutProduct(int companyId) = 0;
    virtual void resendFailedChatRecord() = 0;
    // The working clock's beat: the chat records' working time is saved.
    virtual void workingClockTick() = 0;
    virtual void runNextFetch() = 0;
    virtual void changeVisitorState(const SVZContactKey& visitor, int state) = 0;
    virtual void refreshMarkedVisitor(const SVZContactKey& visitor) = 0;

    // ---- what the module's forwarding operations need ----
    // For an unknown key a handle to a new, empty visitor whose key is (-1, -1).
    virtual TVZVisitorRefer findVisitor(const SVZContactKey& visitor) = 0;
    virtual TVZClerkRefer findClerk(const SVZContactKey& clerk) = 0;
    // Ends the visitor's chat record (upload, then stored transfer commands).
    virtual void commitVisitorChat(TVZVisitorRefer visitor) = 0;
    virtual bool isCurrentChat(const SVZContactKey& visitor) = 0;
    // Forgets the chatting management's remembered key when it is this one.
    virtual void forgetRememberedChat(const SVZContactKey& visitor) = 0;
    // Transferred visitors whose target is `own`; -1 when the list cannot tell.
    virtual int countChatsTransferredTo(const SVZContactKey& own) = 0;
    virtual void closeChatsTransferredTo(const SVZContactKey& own) = 0;
    virtual void uploadAllChatMessages() = 0;

    // ---- the chat records ----
    // Keeps a copy of one "SDTXTMSG" of the conversation: the clerk's own
    // after it was sent, a visitor's when it arrived (not blocked).
    virtual void queueChatMessage(TVZVisitorRefer visitor, const CVZCMDSendTextMessage& message) = 0;
    // A line of the clerk that finally did not go leaves the record again,
    // so that the record says only what the visitor could read.
    virtual void unqueueChatMessage(const SVZContactKey& visitor, const CVZCMDSendTextMessage& message) = 0;
    // The controller's transfer: the command (receiver = the target clerk) is
    // held until the conversation's record was answered, then sent to the
    // target clerk and the visitor. Store it, then commitVisitorChat.
    virtual void storeTransferCommand(const CVZTransferClerkNotifyCommand& command) = 0;
    // The receiving clerk of a transfer: the visitor's last chat record is
    // fetched and shown as history. False when the request could not start.
    virtual bool downloadChatMessage(TVZVisitorRefer visitor) = 0;
    // What the conversation-handling dialog gave (clerk id = the own clerk id).
    virtual void setDealInfo(const SVZContactKey& visitor, const SVZChatDealInfo& info) = 0;
    // The visitor whose conversation the handling dialog is open for; kind
    // none while no dialog is open.
    virtual SVZContactKey conversationBeingHandled() = 0;
    virtual std::vector<SVZChatTypeItem> getChatTypes(int websiteId) = 0;
    virtual bool hasPendingMessages(const SVZContactKey& visitor) = 0;

    // ---- the chat records at the end of a session ----
    // Called once no chat-record upload waits for its reply any more; its
    // argument counts the records that are not on the service (failed, waiting
    // for the 60 s resend). Those are kept in VZ2Data.db and uploaded at the
    // next sign-in of this user, so a caller that stops waiting loses nothing.
    using TVZChatUploadsSettled = std::function<void(int notUploaded)>;
    // Every exit path (tray exit, signed in elsewhere, switching account,
    // closing the main window): uploads every pending conversation, then calls
    // settled, at once when nothing is in flight. A later call replaces a
    // settled not yet called. The caller bounds the wait.
    virtual void uploadAllChatMessages(TVZChatUploadsSettled settled) = 0;
    // Records not yet on the service: waiting for a reply, or failed.
    virtual int unsentChatRecordCount() = 0;

    // ---- the block list ----
    // 0 not blocked; any other value blocked.
    virtual int getBlockState(int visitorId) = 0;
    // True when stored.
    virtual bool setVisitorBlocked(int visitorId, int state) = 0;

    // ---- what the incoming commands need ----
    virtual void addVisitor(TVZVisitorRefer visitor) = 0;
    virtual void updateVisitor(TVZVisitorRefer visitor) = 0;
    virtual bool setVisitorTalkingWithMe(const SVZContactKey& visitor) = 0;
    // The conversation list (status: 0 seen, 1 dialogue request, 2 message,
    // 3 transfer, 4 file).
    virtual int addTalkingVisitor(const SVZContactKey& visitor, int status) = 0;
    // A visitor's sign-in notice, in this order: the record, then its four
    // value texts.
    virtual void applySignInNotify(TVZVisitorRefer visitor) = 0;
    virtual void applySignInVisitorInfo(const std::string& text) = 0;
    virtual void applySignInVisitCount(const std::string& text) = 0;
    virtual void applySignInVisitorState(const std::string& text) = 0;
    virtual void applySignInWebRecord(const std::string& text) = 0;
    // Fetch a colleague's or a visitor's record again.
    virtual void checkoutClerkInfo(const SVZContactKey& clerk) = 0;
    virtual void checkoutVisitorInfo(const SVZContactKey& visitor) = 0;

    // ---- what the sentence panel reaches through the controller ----
    // The frequent-sentence management; null while there is none.
    virtual CVZFrequentSentenceManagement* sentenceManagement() = 0;

    // ---- what the conversation operations need ----
    // The managers themselves; null where a set does not have them.
    virtual CVZOnlineClerkChattingManagement* chattingManagement() = 0;
    virtual CVZVisitorDataManagement* visitorManagement() = 0;
    virtual CVZProductDataManagement* productManagement() = 0;
    virtual CVZClerkDataManagement* clerkManagement() = 0;
    virtual CVZTransferredVisitorList* transferredVisitors() = 0;

    // ---- what the frequent-file panel reads ----
    // Copies of the frequent files and file groups kept for a web site.
    virtual std::map<int, TVZFrequentFileRefer> frequentFilesOf(int websiteId) = 0;
    virtual std::map<int, TVZFrequentFileGroupRefer> frequentFileGroupsOf(int websiteId) = 0;
};
