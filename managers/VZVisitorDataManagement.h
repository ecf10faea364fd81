#pragma once
// The visitors of the clerk's web sites while the clerk is signed in: who is
// on a site, in which state (0 offline, 1 browsing, 2 in a conversation,
// 3 refused an invitation, 4 invited) and served by which clerk. Visitors come
// from each site's list (at load and every 300 s), from a message or transfer
// of a visitor not yet listed, and from the detail reads that fill a new
// record (card, then visit count, then state, then the visited page).
//
// A site's list adds the visitors not known yet and removes the site's
// visitors it lacks. It changes no record of a visitor already known, not
// even of one known under another site: what the session learnt since (a
// conversation, its clerk) is newer than the list. A visitor listed twice in
// one reply is added once, with its last record, the later entry of the
// service's list.
//
// The information, visit-count, state and state-change requests are retried
// at most three times at once; a cancelled one is never retried. Every change
// reaches the main window through the UI bridge. GUI thread only.

#include "VZClerkModuleContext.h"
#include "VZContactReads.h"
#include "VZKeyedRecords.h"
#include "VZMessageWindow.h"
#include "VZRemoteCall.h"

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

namespace vzrpc {
class CVZBaseWebSite;
class CVZBaseVisitorInfo;
class CVZBaseVisitCount;
class CVZBaseVisitorState;
class CVZBaseWebRecord;
} // namespace vzrpc

class CVZClerkWorkManagers;

class CVZVisitorDataManagement
{
public:
    CVZVisitorDataManagement() : m_guard(this) {}
    ~CVZVisitorDataManagement();

    void setModule(IVZClerkModuleContext* module) { m_module = module; }
    void setManagers(CVZClerkWorkManagers* managers) { m_managers = managers; }

    // A fresh record (key kind -1), not stored, for a key that is not listed.
    TVZVisitorRefer findVisitor(const SVZContactKey& key) const;
    int getVisitorState(const SVZContactKey& key) const;
    bool hasVisitor(const SVZContactKey&) const { return false; }
    TVZVisitorRefer addVisitorByKey(const SVZContactKey& key);
    void addVisitor(TVZVisitorRefer visitor);
    void removeVisitor(TVZVisitorRefer visitor);
    void removeAllVisitors();
    void clear();
    std::map<SVZContactKey, TVZVisitorRefer> visitorsOfWebsite(int websiteId) const;
    std::vector<SVZContactKey> visitorKeys() const;

    bool setVisitorTalkingWithMe(const SVZContactKey& key);
    bool changeVisitorState(const SVZContactKey& key, int state);
    bool alterVisitorState(const SVZContactKey& key, int state);
    void inviteVisitor(const SVZContactKey& key);
    void directChatVisitor(const SVZContactKey& key);
    void checkoutDirectChatting(const SVZContactKey& key);
    void refreshMarkedVisitor(const SVZContactKey& key);
    void alterVisitorPurposeIdentity(const SVZContactKey& key);
    void modifyVisitorCard(const SVZContactKey& key, std::string name, std::string telephone,
                           std::string mobilePhone, std::string fax, std::string qq, std::string msn,
                           std::string email, std::string address, std::string company, std::string remarks);
    bool checkoutVisitorList(int websiteId);

    // The detail reads. The card is read once per visitor at a time (status
    // notices come in bursts), see CVZContactReads.
    void checkoutVisitorInfo(const SVZContactKey& key);
    void checkoutVisitCount(const SVZContactKey& key);
    void checkoutVisitorState(const SVZContactKey& key);
    void checkoutVisitRecord(int visitorId, int recordId);

    // The data a visitor's sign-in command carries, in this order; a text that
    // is no struct of a visitor is skipped with a log line.
    void applySignInNotify(TVZVisitorRefer visitor);
    void applySignInVisitorInfo(const std::string& text);
    void applySignInVisitCount(const std::string& text);
    void applySignInVisitorState(const std::string& text);
    void applySignInWebRecord(const std::string& text);

    // A visitor the clerk held who left while the clerk was away: taken as
    // off line, as when the service's state says so; a conversation goes up.
    void applyVisitorLeft(const SVZContactKey& key);

    // The card fields a clerk can edit, from a visitor information record.
    static void copyCard(CVZVisitor& visitor, const vzrpc::CVZBaseVisitorInfo& info);

    // Listed visitors whose notice and reads have not gone out yet.
    std::size_t waitingFollowUps() const { return m_listFollowUps.size(); }
    std::size_t pendingRequests() const
    {
        return m_pendingAlter.size() + m_pendingState.size() + m_pendingInfo.size() + m_pendingCount.size();
    }

private:
    void onCheckoutVisitorList(vzrpc::CVZBaseWebSite& site, int& err,
                               std::vector<vzrpc::CVZBaseVisitorInfo>& list);
    void onAlterVisitorState(vzrpc::CVZBaseVisitorState& entity, int& err);
    void onCheckoutDirectChatting(vzrpc::CVZBaseVisitCount& entity, int& err, int& otherClerkId);
    void onAlterVisitorInfo(vzrpc::CVZBaseVisitorInfo& entity, int& err);
    void onModifyVisitorCardInfo(vzrpc::CVZBaseVisitorInfo& entity, int& err);
    void onCheckoutVisitorInfo(vzrpc::CVZBaseVisitorInfo& entity, int& err);
    void onCheckoutVisitCount(vzrpc::CVZBaseVisitCount& entity, int& err,
                              std::vector<vzrpc::CVZBaseWebRecord>&);
    void onCheckoutVisitorState(vzrpc::CVZBaseVisitorState& entity, int& err);
    // A visitor's state as the service gives it.
    void applyVisitorState(const vzrpc::CVZBaseVisitorState& entity);
    void onCheckoutVisitRecord(vzrpc::CVZBaseWebRecord& entity, int& err);

    void startInfoRead(const SVZContactKey& key);
    void infoReadEnded(const SVZContactKey& key);
    bool setStateLocally(const SVZContactKey& key, int state);
    void storeNew(TVZVisitorRefer visitor);
    void show(const TVZVisitorRefer& visitor, int visitorId);
    int ownClerkId() const;
    bool talkingWithMe(const CVZVisitor& visitor) const;
    void openChat(const SVZContactKey& key);
    // A visit count from a reply (with the page's address) or from a sign-in.
    void applyVisitCount(const vzrpc::CVZBaseVisitCount& count, bool fromReply);
    TVZVisitorRefer applyWebRecord(const vzrpc::CVZBaseWebRecord& record);
    void takeReceptionClerk(const TVZVisitorRefer& visitor, int receptionClerkId, bool fromReply);
    // After a state read: a visitor whose conversation ended is listed again.
    void relistChecked(const TVZVisitorRefer& visitor);
    void endVisit(CVZVisitor& visitor) const;
    template <class Entity> bool decode(const std::string& text, Entity& out, const char* what);
    void fillFromInfo(CVZVisitor& visitor, const vzrpc::CVZBaseVisitorInfo& info, bool withChatMark) const;
    // The status notice, visit count and products that every listed visitor
    // gets go out a slice per later turn of the event loop, so that a list of
    // thousands never holds the GUI thread for long.
    // A new list of the site replaces what its last list left queued; a
    // visitor no longer listed under the site when its turn comes is skipped.
    void queueListFollowUps(int websiteId, const std::vector<SVZContactKey>& keys);
    void runListFollowUps(std::size_t limit);
    void postListFollowUps();
    bool createFollowUpWindow();
    // Once a thousand visitors or more were listed and their reads are
    // queued, the heap's freed pages go back to the system (on a thread of
    // their own) as soon as no HTTP transfer runs or waits, checked every
    // second: a large load or refresh would otherwise leave its peak resident.
    void releaseMemoryWhenIdle();
    // The next slice of follow-ups, unless the HTTP queue is long already.
    void runFollowUpSlice();
    // Starts a request; the entity deletes itself through its reply handler,
    // one whose request does not start is freed here.
    template <class Entity, class Base, class Signal, class Handler, class... Args>
    bool request(const char* what, std::unique_ptr<Entity> entity, Signal Base::*signal, Handler handler,
                 bool (Base::*op)(std::string, Args...), Args... args);
    // The log line of a reply that nothing retries; false once the module is gone.
    bool replyLogged(int err, const char* what) const;
    template <class Entity>
    bool retried(TVZPendingRequests<Entity>& pending, Entity& entity, int err,
                 bool (Entity::*op)(std::string));
    // Drops an orphaned reply, logs it and retries a failed one; true when the reply is to be handled.
    template <class Entity>
    bool replyAccepted(TVZPendingRequests<Entity>& pending, Entity& entity, int err, bool succeeded,
                       const char* what, bool (Entity::*op)(std::string));
    // A detail read's reply: code 2 reads like success, a failure is read again.
    template <class Entity>
    bool detailAccepted(TVZPendingRequests<Entity>& pending, Entity& entity, int err, const char* what);
    // A handled reply's entity leaves the retry list and is freed.
    template <class Entity> static void finish(TVZPendingRequests<Entity>& pending, Entity& entity);
    template <class Entity, class Handler>
    void checkoutDetail(std::unique_ptr<Entity> entity, const char* what, Handler handler);
    template <class Entity, class Handler>
    void checkoutDetail(int visitorId, const char* what, Handler handler);

    // Key order reaches the windows (a site's departures, the sign-out).
    TVZKeyedRecords<TVZVisitorRefer> m_visitors;
    struct SListFollowUp
    {
        int websiteId;
        SVZContactKey key;
    };
    std::deque<SListFollowUp> m_listFollowUps;
    vzplat::HWND m_followUpWindow = 0; // the next slice is posted to it
    bool m_followUpPosted = false;
    // Visitors listed since the heap was last given back (releaseMemoryWhenIdle).
    std::size_t m_listedSinceRelease = 0;
    TVZPendingRequests<vzrpc::CVZBaseVisitorState> m_pendingAlter;
    TVZPendingRequests<vzrpc::CVZBaseVisitorState> m_pendingState;
    TVZPendingRequests<vzrpc::CVZBaseVisitorInfo> m_pendingInfo;
    TVZPendingRequests<vzrpc::CVZBaseVisitCount> m_pendingCount;
    // A state read answered before the clerk's own change of that visitor
    // reached the service would undo the change (a visitor who just accepted
    // an invitation would read as invited again): each visitor's changes are
    // counted, and a read that started before the last of them, or that ends
    // while one is still on its way, is dropped and made again once the
    // service has the change.
    bool stateReadIsStale(const vzrpc::CVZBaseVisitorState& entity);
    void alterEnded(int visitorId);
    unsigned changesOf(int visitorId) const;
    std::map<int, unsigned> m_stateChanges; // visitor id -> changes made
    std::map<int, int> m_altersInFlight;    // visitor id -> changes on their way
    std::unordered_map<const vzrpc::CVZBaseVisitorState*, unsigned>
        m_stateReadsAt; // read -> changes at its start
    std::set<int> m_rereadAfterAlter;
    CVZContactReads m_infoReads;
    IVZClerkModuleContext* m_module = nullptr;  // not owned
    CVZClerkWorkManagers* m_managers = nullptr; // not owned: owns us
    TVZReplyGuard<CVZVisitorDataManagement> m_guard;
};
