#include "VZClerkDataManagement.h"

#include "VZClerkCommands.h"
#include "VZClerkWorkManagerSet.h"
#include "clerks/VZBaseClerkGroupInfo.h"
#include "clerks/VZBaseClerkInfo.h"
#include "records/VZBaseClerkState.h"
#include "sites/VZBaseWebSite.h"

namespace {

CVZClerk recordOf(const vzrpc::CVZBaseClerkInfo& info, int websiteId, int groupId)
{
    CVZClerk record;
    record.setKey(CVZContact::KindClerk, info.userid);
    record.setWebsiteId(websiteId);
    record.setGroupId(groupId);
    record.setClerkId(info.id);
    record.setNickName(info.nickname.empty() ? info.name : info.nickname);
    record.setEmail(info.email);
    return record;
}

} // namespace

TVZClerkRefer CVZClerkDataManagement::findClerk(const SVZContactKey& key) const
{
    auto it = m_clerks.find(key);
    return it == m_clerks.end() ? TVZClerkRefer() : it->second;
}

TVZClerkRefer CVZClerkDataManagement::findClerkByClerkId(int clerkId) const
{
    const TVZClerkRefer* held = heldClerkByClerkId(clerkId);
    return held ? *held : TVZClerkRefer();
}

const TVZClerkRefer* CVZClerkDataManagement::heldClerkByClerkId(int clerkId) const
{
    if (m_byClerkIdStale) {
        rebuildClerkIdIndex();
    }
    auto id = m_byClerkId.find(clerkId);
    return id == m_byClerkId.end() ? nullptr : id->second;
}

void CVZClerkDataManagement::rebuildClerkIdIndex() const
{
    m_byClerkId.clear();
    for (const auto& entry : m_clerks) {
        m_byClerkId.emplace(entry.second->clerkId(), &entry.second); // the first key wins
    }
    m_byClerkIdStale = false;
}

std::vector<SVZContactKey> CVZClerkDataManagement::clerkKeys() const
{
    std::vector<SVZContactKey> keys;
    for (const auto& entry : m_clerks) {
        keys.push_back(entry.first);
    }
    return keys;
}

void CVZClerkDataManagement::copyIntoMap(const CVZClerk& record)
{
    auto it = m_clerks.find(record.key());
    if (it == m_clerks.end()) {
        m_clerks.emplace(record.key(), TVZClerkRefer(record));
    } else {
        *it->second = record;
    }
    m_byClerkIdStale = true;
}

void CVZClerkDataManagement::showInGroup(const CVZClerk& record, int groupId)
{
    for (const TVZClerkRefer& shown : m_shown) {
        if (shown->groupId() == groupId && shown->key() == record.key()) {
            setClerkState(record.key(), record.status());
            return;
        }
    }
    TVZClerkRefer shown(record);
    m_shown.push_back(shown);
    m_managers->ui().addClerk(shown);
    m_module->ownClerk().sendStatusNotifyToClerk(record.key());
}

void CVZClerkDataManagement::checkoutClerkList(int groupId, int websiteId)
{
    if (!m_module) {
        return;
    }
    m_module->writeLog(0, "call checkoutClerkList");
    auto* group = new vzrpc::CVZClerkGroupInfo;
    group->id = groupId;
    group->websiteid = websiteId;
    group->signal_checkoutClerkList.connect(m_guard.to(&CVZClerkDataManagement::onCheckoutClerkList));
    if (!group->checkoutClerkList(m_module->tokenKey())) {
        delete group;
    }
}

void CVZClerkDataManagement::onCheckoutClerkList(vzrpc::CVZBaseClerkGroupInfo& group, int& err,
                                                 std::vector<vzrpc::CVZBaseClerkInfo>& clerks,
                                                 std::vector<vzrpc::CVZBaseClerkState>& states)
{
    std::unique_ptr<vzrpc::CVZBaseClerkGroupInfo> owned(&group);
    if (!m_module) {
        return;
    }
    m_module->writeLog(err, "onCheckoutClerkList");
    if (err != 0) {
        return;
    }
    for (const vzrpc::CVZBaseClerkInfo& info : clerks) {
        CVZClerk record = recordOf(info, group.websiteid, group.id);
        for (const vzrpc::CVZBaseClerkState& state : states) {
            if (state.clerkid == record.clerkId()) {
                record.setTalkVisitorCount(state.visitornum);
                record.setStatus(state.state);
                break;
            }
        }
        copyIntoMap(record);
        showInGroup(record, group.id);
    }
}

void CVZClerkDataManagement::checkoutNoGroupClerkList(int websiteId)
{
    if (!m_module) {
        return;
    }
    m_module->writeLog(0, "call checkoutNoGroupClerkList");
    auto* site = new vzrpc::CVZWebSite;
    site->id = websiteId;
    site->signal_getNoGroupClerk.connect(m_guard.to(&CVZClerkDataManagement::onCheckoutNoGroupClerkList));
    if (!site->getNoGroupClerk(m_module->tokenKey())) {
        delete site;
    }
}

void CVZClerkDataManagement::onCheckoutNoGroupClerkList(vzrpc::CVZBaseWebSite& site, int& err,
                                                        std::vector<vzrpc::CVZBaseClerkInfo>& clerks)
{
    std::unique_ptr<vzrpc::CVZBaseWebSite> owned(&site);
    if (!m_module) {
        return;
    }
    m_module->writeLog(0, "onCheckoutNoGroupClerkList");
    if (err != 0) {
        return;
    }
    const int groupId = m_managers->clerkGroups().defaultGroupIdOf(site.id);
    for (const vzrpc::CVZBaseClerkInfo& info : clerks) {
        CVZClerk record = recordOf(info, site.id, groupId);
        copyIntoMap(record);
        checkoutClerkState(record.key());
        showInGroup(record, groupId);
    }
}

void CVZClerkDataManagement::checkoutClerkState(const SVZContactKey& key)
{
    if (m_module) {
        startStateRead(key, nullptr);
    }
}

bool CVZClerkDataManagement::startStateRead(const SVZContactKey& key, const SVZContactKey* refresh)
{
    m_module->writeLog(0, "call checkoutClerkState");
    auto it = m_clerks.find(key);
    if (it == m_clerks.end()) {
        return false;
    }
    auto* state = new vzrpc::CVZBaseClerkState;
    state->clerkid = it->second->clerkId();
    state->signal_checkout.connect(m_guard.to(&CVZClerkDataManagement::oncheckoutClerkState));
    // Tagged first: the reply may run before the start returns.
    if (refresh) {
        m_refreshes.tag(state, *refresh);
    }
    if (!state->checkout(m_module->tokenKey())) {
        m_refreshes.untag(state);
        delete state;
        return false;
    }
    return true;
}

void CVZClerkDataManagement::oncheckoutClerkState(vzrpc::CVZBaseClerkState& entity, int& err)
{
    // The entity's last completion: it is freed, and a refresh it carried ends.
    auto last = [this, &entity] {
        const std::optional<SVZContactKey> refresh = m_refreshes.untag(&entity);
        delete &entity;
        if (refresh && m_module) {
            refreshEnded(*refresh);
        }
    };
    if (!m_module || m_pendingStates.takeOrphan(&entity)) {
        last();
        return;
    }
    m_pendingStates.report(&entity, err == 0);
    m_module->writeLog(err, "oncheckoutClerkState");
    if (err != 0) {
        if (m_pendingStates.registerFailure(&entity, err) && entity.checkout(m_module->tokenKey())) {
            return; // the same completion runs again
        }
        m_pendingStates.remove(&entity);
        last();
        return;
    }
    for (const TVZClerkRefer& shown : m_shown) {
        if (shown->clerkId() != entity.clerkid) {
            continue;
        }
        shown->setTalkVisitorCount(entity.state != CVZClerkInfo::StateOffline ? entity.visitornum : 0);
        setClerkState(shown->key(), entity.state);
        shown->setStatus(entity.state);
    }
    if (entity.state != CVZClerkInfo::StateOffline) {
        for (const auto& entry : m_clerks) {
            if (entry.second->clerkId() == entity.clerkid) {
                entry.second->setTalkVisitorCount(entity.visitornum);
            }
        }
    }
    m_pendingStates.remove(&entity);
    last();
}

void CVZClerkDataManagement::setClerkState(const SVZContactKey& key, int state)
{
    if (!m_module) {
        return;
    }
    auto it = m_clerks.find(key);
    if (it != m_clerks.end()) {
        it->second->setStatus(state);
    }
    // A copy: the window may call back while the list is walked.
    const std::vector<TVZClerkRefer> shownList = m_shown;
    for (const TVZClerkRefer& shown : shownList) {
        if (shown->key() != key) {
            continue;
        }
        const int previous = shown->status();
        shown->setStatus(state);
        m_managers->ui().updateClerkStatus(shown, previous);
    }
}

void CVZClerkDataManagement::setAllClerksOffline()
{
    for (const SVZContactKey& key : clerkKeys()) {
        setClerkState(key, CVZClerkInfo::StateOffline);
    }
}

void CVZClerkDataManagement::addOrUpdateClerk(TVZClerkRefer clerk)
{
    auto it = m_clerks.find(clerk->key());
    if (it == m_clerks.end()) {
        m_clerks.emplace(clerk->key(), clerk);
        m_byClerkIdStale = true;
    } else {
        setClerkState(clerk->key(), clerk->status());
    }
}

void CVZClerkDataManagement::checkoutClerkInfo(const SVZContactKey& key)
{
    if (m_module && m_refreshes.begin(key)) {
        startInfoRead(key);
    }
}

void CVZClerkDataManagement::startInfoRead(const SVZContactKey& key)
{
    m_module->writeLog(0, "call checkoutClerkInfo");
    auto* info = new vzrpc::CVZClerkInfo;
    info->userid = key.id;
    info->signal_checkoutInfoByUserId.connect(m_guard.to(&CVZClerkDataManagement::onCheckoutClerkInfo));
    // The reply names the entity by its base.
    const vzrpc::CVZBaseClerkInfo* request = info;
    m_refreshes.tag(request, key);
    if (!info->checkoutInfoByUserId(m_module->tokenKey())) {
        m_refreshes.untag(request);
        delete info;
        refreshEnded(key);
    }
}

void CVZClerkDataManagement::refreshEnded(const SVZContactKey& key)
{
    if (m_refreshes.end(key)) {
        startInfoRead(key);
    }
}

void CVZClerkDataManagement::onCheckoutClerkInfo(vzrpc::CVZBaseClerkInfo& entity, int& err, int&)
{
    std::unique_ptr<vzrpc::CVZBaseClerkInfo> owned(&entity);
    // The refresh goes on with the state read of the colleague it was asked
    // for, whatever colleague the reply names.
    const std::optional<SVZContactKey> refresh = m_refreshes.untag(&entity);
    if (!m_module) {
        return;
    }
    m_module->writeLog(err, "onCheckoutClerkInfo");
    bool stateRead = false;
    if (err == 0) {
        for (const TVZClerkRefer& shown : m_shown) {
            if (shown->key().id == entity.userid) {
                shown->setNickName(entity.nickname);
                shown->setJobNumber(entity.jobnumber);
                shown->setEmail(entity.email);
            }
        }
        for (const SVZContactKey& key : clerkKeys()) {
            auto it = m_clerks.find(key);
            if (it == m_clerks.end() || key.id != entity.userid) {
                continue;
            }
            it->second->setNickName(entity.nickname);
            it->second->setJobNumber(entity.jobnumber);
            it->second->setEmail(entity.email);
            const bool carries = refresh && *refresh == key;
            if (startStateRead(key, carries ? &*refresh : nullptr) && carries) {
                stateRead = true;
            }
        }
    }
    if (refresh && !stateRead) {
        refreshEnded(*refresh);
    }
}

void CVZClerkDataManagement::notifyVisitorChanged(const SVZContactKey& visitor)
{
    if (!m_module || !m_module->messageDispatch()) {
        return;
    }
    const SVZContactKey self = m_module->userKey();
    for (const auto& entry : m_clerks) {
        CVZStatusNotifyCommand command;
        command.setFrom(self);
        command.setTo(entry.first);
        command.setTime(m_module->serverTime());
        command.setState(static_cast<uint32_t>(m_module->ownClerk().currentState()));
        command.setContact(visitor);
        const std::vector<uint8_t> bytes = command.encoded();
        if (!m_module->messageDispatch()->sendMessageTo(entry.first, 1, false, bytes.data(),
                                                        static_cast<int>(bytes.size()))) {
            m_module->writeLog(-1, "visitor change not told to colleagues: not signed in");
            return;
        }
    }
}

void CVZClerkDataManagement::clear()
{
    m_refreshes.clear();
    m_clerks.clear();
    m_byClerkId.clear();
    m_byClerkIdStale = false;
    m_shown.clear();
    m_pendingStates.forgetAll();
}
