#pragma once
// The one UI-side store of the visitors, clerks, clerk groups and web sites
// that the core hands to the main window, and the place where the views meet:
// each operation changes the store first and then tells every view registered
// for its kind (visitor views, clerk views), walking a copy of the set, so a
// view that asks the store during the call sees the new content. The order in
// which views are told is not defined. A view removed during a pass is not
// told any more in it (it may be gone); a view added during a pass is told
// from the next one.
//
// One instance per process (instance()), built on first use and never
// deleted. The store shares the handles it keeps; it does not own the views.
// Results: 0 when the store changed, otherwise -1 or 1 as each operation says.
// GUI thread only.

#include "VZDataMonitorBase.h"
#include "VZReferObject.h"

#include <QIcon>
#include <QPixmap>
#include <QString>

#include <map>
#include <unordered_map>
#include <vector>

class CVZSkinObject;

class CVZDataModule : public CVZDataMonitorBase
{
public:
    // The pictures the store hands out, by skin id.
    enum EVZSkinId
    {
        SkinClerkOnline = 140,  // visitor_online
        SkinClerkOffline = 141, // visitor_offline
        SkinClerkBusy = 144,    // visitor_busy
        SkinClerkAway = 145,    // visitor_leave
        SkinVisitorNew = 171,
        SkinVisitorNewOffline = 172,
        SkinVisitorReturning = 173, // visitor_old
        SkinVisitorReturningOffline = 174,
        SkinVisitorVip = 175,
        SkinVisitorVipOffline = 176,
        SkinVisitorPurpose = 177,
        SkinVisitorPurposeOffline = 178,
        SkinChannelComputer = 179,
        SkinChannelMobile = 180,
        SkinChannelWeChat = 181,
        SkinNone = -1, // an empty icon
    };

    using ContactKey = CVZContact::SVZContactKey;

    static CVZDataModule* instance();

    void addListener(int kind, vzuibase::CVZObject* view) override;
    void removeListener(vzuibase::CVZObject* view) override;
    Listeners listeners(int kind) const override;

    // Visitors (views of ListenerVisitors are told in every case).
    int addVisitor(TVZVisitorRefer visitor);    // -1: the key is stored already
    int deleteVisitor(TVZVisitorRefer visitor); // -1: not stored
    // -1: not stored (and not added); state 0 removes the stored entry.
    int updateVisitor(TVZVisitorRefer visitor);
    // An empty handle (key -1, -1), not stored, when the key is not stored.
    TVZVisitorRefer visitorByKey(const ContactKey& key) const;
    // The n-th visitor in key order, or an empty handle.
    TVZVisitorRefer visitorAt(int index) const;
    int visitorCount() const;
    // Visitors in chat and invited visitors over the whole store; answers 0.
    int countAll(int& talking, int& invited) const;
    // The same over one web site, with the number of its visitors; answers 0.
    int countForWebsite(int websiteId, int& visitors, int& talking, int& invited) const;

    // Clerks (views of ListenerClerks are told in every case but a status
    // "change" to the same status).
    int addClerk(TVZClerkRefer clerk);
    int deleteClerk(TVZClerkRefer clerk);
    int updateClerk(TVZClerkRefer clerk);
    // The caller has set the new status on the clerk already.
    int updateClerkStatus(TVZClerkRefer clerk, int oldStatus);
    TVZClerkRefer clerkByKey(const ContactKey& key) const;
    // The first clerk in key order with that clerk id (not the user id).
    TVZClerkRefer clerkByClerkId(int clerkId) const;
    QString clerkNameById(int clerkId) const;

    // Clerk groups, in insertion order; no view is told.
    int addClerkGroup(TVZClerkGroupRefer group);    // -1: the id is there
    int deleteClerkGroup(TVZClerkGroupRefer group); // 1: no such id
    int updateClerkGroup(TVZClerkGroupRefer group); // -1: no such id
    std::vector<TVZClerkGroupRefer> clerkGroupsOfWebsite(int websiteId) const;

    // Web sites; no view is told. These answer 1 where the others answer -1.
    int addWebsite(TVZWebsiteRefer website);
    int deleteWebsite(TVZWebsiteRefer website);
    int updateWebsite(TVZWebsiteRefer website);
    QString websiteName(int websiteId) const;

    // Empties visitors, groups, clerks and web sites; the registry stays and
    // no view is told.
    void clear();

    // Icons from the skin.
    QIcon visitorTypeIcon(const TVZVisitorRefer& visitor) const;
    QIcon visitorChannelIcon(const TVZVisitorRefer& visitor) const;
    QIcon typeIcon(int identity) const;
    QIcon typeIcon(const TVZVisitorRefer& visitor) const;
    QPixmap typePixmap(int identity) const;
    QIcon visitorTypeStateIcon(const TVZVisitorRefer& visitor) const;
    QIcon clerkStatusIcon(int status) const;
    QIcon clerkStatusIcon(const TVZClerkRefer& clerk) const;

    // The skin ids behind the icons above (SkinNone: an empty icon).
    static int visitorTypeSkinId(int identity);
    static int visitorChannelSkinId(int channel);
    static int typeSkinId(int identity);
    static int visitorTypeStateSkinId(int identity, int state);
    static int clerkStatusSkinId(int status);

private:
    CVZDataModule();
    ~CVZDataModule() = default;

    QIcon skinIcon(int skinId) const;
    bool isListening(int kind, vzuibase::CVZObject* view) const;
    // Calls `tell` for every view of the kind that implements Interface.
    template <class Interface, class Tell> void notify(int kind, Tell tell);

    // The counters of the filter bar are asked after every change of a
    // visitor: they are kept per web site by the site and state each visitor
    // had when it was last stored, instead of a pass over every visitor.
    struct SVZVisitorTally
    {
        int visitors = 0;
        int talking = 0;
        int invited = 0;
    };
    void tally(const ContactKey& key, int websiteId, int state, int sign);
    void untally(const ContactKey& key);

    std::map<ContactKey, TVZVisitorRefer> m_visitors;
    std::unordered_map<ContactKey, std::pair<int, int>, CVZContact::SVZContactKeyHash>
        m_tallied; // web site, state
    std::map<int, SVZVisitorTally> m_tallyBySite;
    SVZVisitorTally m_tallyAll;
    std::vector<TVZClerkGroupRefer> m_clerkGroups;
    std::map<ContactKey, TVZClerkRefer> m_clerks;
    std::map<int, TVZWebsiteRefer> m_websites;
    CVZSkinObject* m_skin; // the process-wide skin manager
};
