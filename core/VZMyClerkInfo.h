#pragma once
// The signed-in clerk's own record: the clerk's data as the remote API knows
// it, the presence state the server last confirmed, the mobile-chat setting
// and the visitors in conversation. It fetches the record and the upload
// setting, keeps the server's clerk-state record current, and tells visitors
// and colleagues about state changes ("CLESTATU").
//
// Clerk states: 0 off line, 1 on line, 2 busy, 3 away; 6 (on the mobile
// phone) is sent in place of 0 while the mobile-chat setting is on.
//
// A state asked for before the clerk id is known (the state chosen at login
// arrives before the record) is kept and sent once the record arrives. A
// state change the server refuses is retried at once up to three times,
// then every 30 s by the clerk-state timer until the server takes it or
// another state is asked for.
//
// Nobody hears that the clerk works (on line, busy, away) while the clerk
// cannot be reached: without a message-server session every state record
// goes to the server as off line, and no working state goes to visitors or
// colleagues. The state the clerk chose is kept and told again once the
// session is back. Only the newest state record counts: a reply to an older
// one is neither retried nor taken as the clerk's state, and one stored
// after the newest was confirmed has the newest sent again.
//
// Owned by the clerk module, which hands itself over with setModule; remote
// entities are allocated per call and freed by their reply handler. GUI
// thread only.

#include "VZClerkModuleContext.h"
#include "VZRecords.h"
#include "common/VZSigc.h"

#include <memory>

#include <set>

class CVZOnlineClerkModule;

namespace vzrpc {
class CVZBaseClerkInfo;
class CVZBaseClerkState;
class CVZBaseClerkUploadInfo;
} // namespace vzrpc

class CVZMyClerkInfo : public IVZOwnClerk
{
public:
    static constexpr int kImmediateStateRetries = 3;

    CVZMyClerkInfo();
    CVZMyClerkInfo(const CVZMyClerkInfo&) = delete;
    CVZMyClerkInfo& operator=(const CVZMyClerkInfo&) = delete;
    virtual ~CVZMyClerkInfo();

    void setModule(CVZOnlineClerkModule* module) { m_module = module; }

    // refresh 0: fetch the clerk record (and then web sites, setting, state,
    // products); non-zero: fetch the online visitors of every web site.
    void checkoutClerkInfo(int refresh);
    // Tells every visitor, then asks the server to store the state.
    void setState(int state);
    // Logout: state 0 to visitors, server (twice) and colleagues; record emptied.
    void reset();
    // A session that came back: the state the clerk chose to visitors and
    // server again, unless a state chosen at login still waits for the record.
    void resendCurrentState();
    // The state the clerk chose while the session was lost: kept, told once
    // the session is back.
    void chooseState(int state) { m_chosenState = state; }
    int chosenState() const { return m_chosenState; }
    // The session is lost: the server hears that the clerk is off line.
    void reportOffline();
    // The clerk-state timer's tick: the refused state change once more.
    void resendFailedState();

    // IVZOwnClerk
    const CVZClerkInfo& clerk() const override { return m_clerk; }
    int currentState() const override { return m_currentState; }
    void addChatVisitor(const SVZContactKey& visitor) override;
    void removeChatVisitor(const SVZContactKey& visitor) override;
    void sendStatusNotifyToClerk(SVZContactKey contact) override;
    void addInviteRecord() override;
    void onInviteReply();

    bool mobileChatting() const { return m_mobileChatting; }
    // The state kept for the server until the clerk id is known; -1 none.
    int pendingState() const { return m_pendingState; }

private:
    // A reply slot: the handler while this record lives; afterwards the
    // entity is only freed.
    template <class Entity, class... Outputs>
    auto replyTo(void (CVZMyClerkInfo::*handler)(Entity&, Outputs&...))
    {
        std::shared_ptr<CVZMyClerkInfo*> self = m_self;
        return [self, handler](Entity& entity, Outputs&... outputs) {
            if (*self) {
                ((*self)->*handler)(entity, outputs...);
            } else {
                delete &entity;
            }
        };
    }

    void oncheckoutClerkInfo(vzrpc::CVZBaseClerkInfo& record, int& err, int& state);
    void checkoutClerkSetting();
    void oncheckoutClerkSetting(vzrpc::CVZBaseClerkUploadInfo& record, int& err);
    void onAlterClerkSetting(vzrpc::CVZBaseClerkUploadInfo& record, int& err);
    void alterClerkState();
    void sendClerkState(int state);
    // A new state record (it supersedes every earlier one).
    void sendStateRecord(int state, int visitorCount);
    void postStateRecord(int state, int visitorCount, int serial);
    void onAlterClerkState(vzrpc::CVZBaseClerkState& record, int& err, int serial);
    // Whether the clerk can be reached: a working state may be told.
    bool reachable() const;
    void notifyVisitors(int state);
    void notifyColleagues();
    void sendStatusNotify(const SVZContactKey& contact, int state);
    void requestVisitCount(const SVZContactKey& visitor);
    void requestInviteRecord(int which);
    void log(int code, const char* text);

    CVZClerkInfo m_clerk;
    std::set<int> m_chatVisitors;
    bool m_mobileChatting = false;
    int m_stateRetryCount = 0;
    CVZOnlineClerkModule* m_module = nullptr; // not owned: the module owns us
    int m_currentState = 0;
    int m_pendingState = -1;
    // The last state record the server refused: resent by the retries.
    int m_failedState = -1;
    int m_failedVisitorCount = 0;
    // The state the clerk chose (at login or in a menu); 0 none.
    int m_chosenState = 0;
    // The newest state record: its number, what it said, and the number of
    // the newest one the server confirmed.
    int m_stateSerial = 0;
    int m_confirmedSerial = 0;
    int m_newestState = 0;
    int m_newestVisitorCount = 0;
    // Points to this record until it is destroyed; shared with reply slots.
    std::shared_ptr<CVZMyClerkInfo*> m_self;
};
