#include "VZDataModule.h"

#include "VZClerkDataInterface.h"
#include "VZSkinObject.h"
#include "VZVisitorDataInterface.h"
#include "VZVisitorKinds.h"

#include <algorithm>

namespace {

int groupIdOf(const TVZClerkGroupRefer& group)
{
    return group->id();
}

// Present states the service may report besides online; shown as online.
constexpr int kFirstOtherPresentStatus = 4;
constexpr int kLastOtherPresentStatus = CVZClerkInfo::StateMobile;

} // namespace

CVZDataModule* CVZDataModule::instance()
{
    // Lives until the process ends: views registered with it may outlive any
    // owner we could give it.
    static CVZDataModule* store = new CVZDataModule;
    return store;
}

CVZDataModule::CVZDataModule() : m_skin(CVZSkinObject::instance())
{
}

void CVZDataModule::addListener(int kind, vzuibase::CVZObject* view)
{
    if (view != nullptr)
        m_listeners[kind].insert(view);
}

void CVZDataModule::removeListener(vzuibase::CVZObject* view)
{
    for (auto& entry : m_listeners) {
        if (entry.second.erase(view) > 0)
            return;
    }
}

CVZDataMonitorBase::Listeners CVZDataModule::listeners(int kind) const
{
    const auto found = m_listeners.find(kind);
    return found == m_listeners.end() ? Listeners() : found->second;
}

bool CVZDataModule::isListening(int kind, vzuibase::CVZObject* view) const
{
    const auto found = m_listeners.find(kind);
    return found != m_listeners.end() && found->second.count(view) > 0;
}

template <class Interface, class Tell> void CVZDataModule::notify(int kind, Tell tell)
{
    // A view may remove (and delete) another during its call: a pointer of
    // the copy that has left the registry is not touched again.
    const Listeners pass = listeners(kind);
    for (vzuibase::CVZObject* view : pass) {
        if (!isListening(kind, view))
            continue;
        if (auto* target = dynamic_cast<Interface*>(view))
            tell(*target);
    }
}

// ---- visitors

int CVZDataModule::addVisitor(TVZVisitorRefer visitor)
{
    const int result = m_visitors.emplace(visitor->key(), visitor).second ? 0 : -1;
    if (result == 0)
        tally(visitor->key(), visitor->websiteId(), visitor->state(), 1);
    notify<CVZVisitorDataInterface>(ListenerVisitors,
                                    [&](CVZVisitorDataInterface& view) { view.onAddVisitor(visitor); });
    return result;
}

int CVZDataModule::deleteVisitor(TVZVisitorRefer visitor)
{
    const int result = m_visitors.erase(visitor->key()) > 0 ? 0 : -1;
    untally(visitor->key());
    notify<CVZVisitorDataInterface>(ListenerVisitors,
                                    [&](CVZVisitorDataInterface& view) { view.onDeleteVisitor(visitor); });
    return result;
}

int CVZDataModule::updateVisitor(TVZVisitorRefer visitor)
{
    int result = -1;
    const auto found = m_visitors.find(visitor->key());
    if (found != m_visitors.end()) {
        if (visitor->state() == VisitorOffline) {
            untally(found->first);
            m_visitors.erase(found);
        } else {
            found->second = visitor;
            // Most updates (a visit count, the products) leave the counts as they are.
            const auto counted = m_tallied.find(found->first);
            if (counted == m_tallied.end() ||
                counted->second != std::make_pair(visitor->websiteId(), visitor->state())) {
                untally(found->first);
                tally(visitor->key(), visitor->websiteId(), visitor->state(), 1);
            }
        }
        result = 0;
    }
    notify<CVZVisitorDataInterface>(ListenerVisitors,
                                    [&](CVZVisitorDataInterface& view) { view.onUpdateVisitor(visitor); });
    return result;
}

TVZVisitorRefer CVZDataModule::visitorByKey(const ContactKey& key) const
{
    const auto found = m_visitors.find(key);
    return found == m_visitors.end() ? TVZVisitorRefer() : found->second;
}

TVZVisitorRefer CVZDataModule::visitorAt(int index) const
{
    if (index < 0 || index >= visitorCount())
        return TVZVisitorRefer();
    return std::next(m_visitors.begin(), index)->second;
}

int CVZDataModule::visitorCount() const
{
    return static_cast<int>(m_visitors.size());
}

int CVZDataModule::countAll(int& talking, int& invited) const
{
    talking = m_tallyAll.talking;
    invited = m_tallyAll.invited;
    return 0;
}

int CVZDataModule::countForWebsite(int websiteId, int& visitors, int& talking, int& invited) const
{
    const auto found = m_tallyBySite.find(websiteId);
    const SVZVisitorTally counts = found != m_tallyBySite.end() ? found->second : SVZVisitorTally();
    visitors = counts.visitors;
    talking = counts.talking;
    invited = counts.invited;
    return 0;
}

void CVZDataModule::tally(const ContactKey& key, int websiteId, int state, int sign)
{
    const int talking = state == VisitorChatting ? sign : 0;
    const int invited = state == VisitorInvited ? sign : 0;
    for (SVZVisitorTally* counts : {&m_tallyBySite[websiteId], &m_tallyAll}) {
        counts->visitors += sign;
        counts->talking += talking;
        counts->invited += invited;
    }
    if (sign > 0)
        m_tallied[key] = {websiteId, state};
}

void CVZDataModule::untally(const ContactKey& key)
{
    const auto found = m_tallied.find(key);
    if (found == m_tallied.end())
        return;
    const std::pair<int, int> counted = found->second;
    m_tallied.erase(found);
    tally(key, counted.first, counted.second, -1);
    const auto site = m_tallyBySite.find(counted.first);
    if (site != m_tallyBySite.end() && site->second.visitors == 0)
        m_tallyBySite.erase(site);
}

// ---- clerks

int CVZDataModule::addClerk(TVZClerkRefer clerk)
{
    const int result = m_clerks.emplace(clerk->key(), clerk).second ? 0 : -1;
    notify<CVZClerkDataInterface>(ListenerClerks,
                                  [&](CVZClerkDataInterface& view) { view.onAddClerk(clerk); });
    return result;
}

int CVZDataModule::deleteClerk(TVZClerkRefer clerk)
{
    const int result = m_clerks.erase(clerk->key()) > 0 ? 0 : -1;
    notify<CVZClerkDataInterface>(ListenerClerks,
                                  [&](CVZClerkDataInterface& view) { view.onDeleteClerk(clerk); });
    return result;
}

int CVZDataModule::updateClerk(TVZClerkRefer clerk)
{
    int result = -1;
    const auto found = m_clerks.find(clerk->key());
    if (found != m_clerks.end()) {
        found->second = clerk;
        result = 0;
    }
    notify<CVZClerkDataInterface>(ListenerClerks,
                                  [&](CVZClerkDataInterface& view) { view.onUpdateClerk(clerk); });
    return result;
}

int CVZDataModule::updateClerkStatus(TVZClerkRefer clerk, int oldStatus)
{
    if (clerk->status() == oldStatus)
        return -1;
    int result = -1;
    const auto found = m_clerks.find(clerk->key());
    if (found != m_clerks.end()) {
        found->second->setStatus(clerk->status());
        result = 0;
    }
    notify<CVZClerkDataInterface>(
        ListenerClerks, [&](CVZClerkDataInterface& view) { view.onClerkStatusChange(clerk, oldStatus); });
    return result;
}

TVZClerkRefer CVZDataModule::clerkByKey(const ContactKey& key) const
{
    const auto found = m_clerks.find(key);
    return found == m_clerks.end() ? TVZClerkRefer() : found->second;
}

TVZClerkRefer CVZDataModule::clerkByClerkId(int clerkId) const
{
    for (const auto& entry : m_clerks) {
        if (entry.second->clerkId() == clerkId)
            return entry.second;
    }
    return TVZClerkRefer();
}

QString CVZDataModule::clerkNameById(int clerkId) const
{
    for (const auto& entry : m_clerks) {
        if (entry.second->clerkId() == clerkId)
            return QString::fromStdString(entry.second->nickName());
    }
    return QString();
}

// ---- clerk groups

int CVZDataModule::addClerkGroup(TVZClerkGroupRefer group)
{
    const int id = groupIdOf(group);
    const bool present = std::any_of(m_clerkGroups.begin(), m_clerkGroups.end(),
                                     [id](const TVZClerkGroupRefer& g) { return groupIdOf(g) == id; });
    if (present)
        return -1;
    m_clerkGroups.push_back(group);
    return 0;
}

int CVZDataModule::deleteClerkGroup(TVZClerkGroupRefer group)
{
    const int id = groupIdOf(group);
    const auto found = std::find_if(m_clerkGroups.begin(), m_clerkGroups.end(),
                                    [id](const TVZClerkGroupRefer& g) { return groupIdOf(g) == id; });
    if (found == m_clerkGroups.end())
        return 1;
    m_clerkGroups.erase(found);
    return 0;
}

int CVZDataModule::updateClerkGroup(TVZClerkGroupRefer group)
{
    const int id = groupIdOf(group);
    const auto found = std::find_if(m_clerkGroups.begin(), m_clerkGroups.end(),
                                    [id](const TVZClerkGroupRefer& g) { return groupIdOf(g) == id; });
    if (found == m_clerkGroups.end())
        return -1;
    *found = group;
    return 0;
}

std::vector<TVZClerkGroupRefer> CVZDataModule::clerkGroupsOfWebsite(int websiteId) const
{
    std::vector<TVZClerkGroupRefer> groups;
    for (const TVZClerkGroupRefer& group : m_clerkGroups) {
        if (group->websiteId() == websiteId)
            groups.push_back(group);
    }
    return groups;
}

// ---- web sites

int CVZDataModule::addWebsite(TVZWebsiteRefer website)
{
    return m_websites.emplace(website->id(), website).second ? 0 : 1;
}

int CVZDataModule::deleteWebsite(TVZWebsiteRefer website)
{
    return m_websites.erase(website->id()) > 0 ? 0 : 1;
}

int CVZDataModule::updateWebsite(TVZWebsiteRefer website)
{
    const auto found = m_websites.find(website->id());
    if (found == m_websites.end())
        return 1;
    found->second = website;
    return 0;
}

QString CVZDataModule::websiteName(int websiteId) const
{
    const auto found = m_websites.find(websiteId);
    return found == m_websites.end() ? QString() : QString::fromStdString(found->second->name());
}

void CVZDataModule::clear()
{
    m_visitors.clear();
    m_tallied.clear();
    m_tallyBySite.clear();
    m_tallyAll = SVZVisitorTally();
    m_clerkGroups.clear();
    m_clerks.clear();
    m_websites.clear();
}

// ---- icons

int CVZDataModule::visitorTypeSkinId(int identity)
{
    const int id = typeSkinId(identity);
    return id == SkinNone ? SkinVisitorNew : id;
}

int CVZDataModule::visitorChannelSkinId(int channel)
{
    switch (channel) {
    case ChannelComputer:
        return SkinChannelComputer;
    case ChannelMobile:
        return SkinChannelMobile;
    case ChannelWeChat:
        return SkinChannelWeChat;
    default:
        return SkinNone;
    }
}

int CVZDataModule::typeSkinId(int identity)
{
    switch (identity) {
    case IdentityNew:
        return SkinVisitorNew;
    case IdentityReturning:
        return SkinVisitorReturning;
    case IdentityPurpose:
        return SkinVisitorPurpose;
    case IdentityVip:
        return SkinVisitorVip;
    default:
        return SkinNone;
    }
}

int CVZDataModule::visitorTypeStateSkinId(int identity, int state)
{
    const bool offline = state == VisitorOffline;
    switch (identity) {
    case IdentityNew:
        return offline ? SkinVisitorNewOffline : SkinVisitorNew;
    case IdentityReturning:
        return offline ? SkinVisitorReturningOffline : SkinVisitorReturning;
    case IdentityPurpose:
        return offline ? SkinVisitorPurposeOffline : SkinVisitorPurpose;
    case IdentityVip:
        return offline ? SkinVisitorVipOffline : SkinVisitorVip;
    default:
        return SkinNone;
    }
}

int CVZDataModule::clerkStatusSkinId(int status)
{
    if (status >= kFirstOtherPresentStatus && status <= kLastOtherPresentStatus)
        return SkinClerkOnline;
    switch (status) {
    case CVZClerkInfo::StateOnline:
        return SkinClerkOnline;
    case CVZClerkInfo::StateBusy:
        return SkinClerkBusy;
    case CVZClerkInfo::StateAway:
        return SkinClerkAway;
    default:
        return SkinClerkOffline;
    }
}

QIcon CVZDataModule::skinIcon(int skinId) const
{
    if (skinId == SkinNone)
        return QIcon();
    return QIcon(m_skin->pixmap(skinId));
}

QIcon CVZDataModule::visitorTypeIcon(const TVZVisitorRefer& visitor) const
{
    return skinIcon(visitorTypeSkinId(visitor->identity()));
}

QIcon CVZDataModule::visitorChannelIcon(const TVZVisitorRefer& visitor) const
{
    return skinIcon(visitorChannelSkinId(visitor->chatMark()));
}

QIcon CVZDataModule::typeIcon(int identity) const
{
    return skinIcon(typeSkinId(identity));
}

QIcon CVZDataModule::typeIcon(const TVZVisitorRefer& visitor) const
{
    return typeIcon(visitor->identity());
}

QPixmap CVZDataModule::typePixmap(int identity) const
{
    const int id = typeSkinId(identity);
    return id == SkinNone ? QPixmap() : m_skin->pixmap(id);
}

QIcon CVZDataModule::visitorTypeStateIcon(const TVZVisitorRefer& visitor) const
{
    return skinIcon(visitorTypeStateSkinId(visitor->identity(), visitor->state()));
}

QIcon CVZDataModule::clerkStatusIcon(int status) const
{
    return skinIcon(clerkStatusSkinId(status));
}

QIcon CVZDataModule::clerkStatusIcon(const TVZClerkRefer& clerk) const
{
    return clerkStatusIcon(clerk->status());
}
