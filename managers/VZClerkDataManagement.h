#pragma once
// The colleague clerks: one record per colleague for lookups and the
// "CLESTATU" broadcast, and one shown record per (group, colleague) pair,
// which the main window's colleague tree holds. Loaded group by group after
// the clerk groups of a site arrived; states are read and kept current.
// GUI thread only.

#include "VZClerkModuleContext.h"
#include "VZContactReads.h"
#include "VZRemoteCall.h"

#include <map>
#include <unordered_map>
#include <vector>

namespace vzrpc {
class CVZBaseWebSite;
class CVZBaseClerkGroupInfo;
class CVZBaseClerkInfo;
class CVZBaseClerkState;
} // namespace vzrpc

class CVZClerkWorkManagers;

class CVZClerkDataManagement
{
public:
    CVZClerkDataManagement() : m_guard(this) {}
    ~CVZClerkDataManagement() = default;

    void setModule(IVZClerkModuleContext* module) { m_module = module; }
    void setManagers(CVZClerkWorkManagers* managers) { m_managers = managers; }

    TVZClerkRefer findClerk(const SVZContactKey& key) const;
    TVZClerkRefer findClerkByClerkId(int clerkId) const;
    // The stored handle, or null: no fresh record for a clerk id not held.
    // Valid until the next clear.
    const TVZClerkRefer* heldClerkByClerkId(int clerkId) const;
    void checkoutClerkList(int groupId, int websiteId);
    void checkoutNoGroupClerkList(int websiteId);
    void checkoutClerkState(const SVZContactKey& key);
    // A colleague's record and then its state read again (a status notice):
    // one such read per colleague at a time, see CVZContactReads.
    void checkoutClerkInfo(const SVZContactKey& key);
    void setClerkState(const SVZContactKey& key, int state);
    void setAllClerksOffline();
    void addOrUpdateClerk(TVZClerkRefer clerk);
    void notifyVisitorChanged(const SVZContactKey& visitor);
    void clear();

    std::vector<SVZContactKey> clerkKeys() const;
    const std::vector<TVZClerkRefer>& shownClerks() const { return m_shown; }
    std::size_t pendingStateReads() const { return m_pendingStates.size(); }

private:
    void onCheckoutClerkList(vzrpc::CVZBaseClerkGroupInfo& group, int& err,
                             std::vector<vzrpc::CVZBaseClerkInfo>& clerks,
                             std::vector<vzrpc::CVZBaseClerkState>& states);
    void onCheckoutNoGroupClerkList(vzrpc::CVZBaseWebSite& site, int& err,
                                    std::vector<vzrpc::CVZBaseClerkInfo>& clerks);
    void oncheckoutClerkState(vzrpc::CVZBaseClerkState& entity, int& err);
    void onCheckoutClerkInfo(vzrpc::CVZBaseClerkInfo& entity, int& err, int& state);
    void startInfoRead(const SVZContactKey& key);
    // False when no request started; `refresh` is the colleague whose
    // refresh the read carries, if any.
    bool startStateRead(const SVZContactKey& key, const SVZContactKey* refresh);
    void refreshEnded(const SVZContactKey& key);
    void copyIntoMap(const CVZClerk& record);
    void showInGroup(const CVZClerk& record, int groupId);
    void rebuildClerkIdIndex() const;

    std::map<SVZContactKey, TVZClerkRefer> m_clerks;
    // Clerk id to the handle of the first key (map order) with that id: a
    // visit-count reply looks its colleague up by id, thousands of times per
    // refresh. Rebuilt on the next lookup after m_clerks gains a record or a
    // record is replaced; a record's id is never changed once it is in the
    // map, and no record leaves the map but all at once.
    mutable std::unordered_map<int, const TVZClerkRefer*> m_byClerkId;
    mutable bool m_byClerkIdStale = false;
    std::vector<TVZClerkRefer> m_shown;
    TVZPendingRequests<vzrpc::CVZBaseClerkState> m_pendingStates;
    CVZContactReads m_refreshes;
    IVZClerkModuleContext* m_module = nullptr;  // not owned
    CVZClerkWorkManagers* m_managers = nullptr; // not owned: owns us
    TVZReplyGuard<CVZClerkDataManagement> m_guard;
};
