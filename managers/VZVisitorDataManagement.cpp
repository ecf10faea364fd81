#include "VZVisitorDataManagement.h"

#include "VZClerkCommands.h"
#include "VZClerkWorkManagerSet.h"
#include "VZHttpRequestAsync.h"
#include "VZMemory.h"
#include "clerks/VZBaseVisitorInfo.h"
#include "common/VZVisitorSignInTexts.h"
#include "messages/VZBaseVisitCount.h"
#include "messages/VZBaseWebRecord.h"
#include "records/VZBaseVisitorState.h"
#include "sites/VZBaseWebSite.h"

#include <algorithm>

namespace {

constexpr int kStateOffline = 0;
constexpr int kStateBrowsing = 1;
constexpr int kStateTalking = 2;
constexpr int kStateRefused = 3;
constexpr int kStateInvited = 4;
constexpr int kTakenByOtherClerk = 20;
constexpr int kIdentityPurpose = 3;
constexpr int kIdentityMember = 4;
// Listed visitors whose notice and reads go out in one turn of the event loop.
constexpr std::size_t kListFollowUpSlice = 100;
constexpr vzplat::UINT kRunListFollowUps = vzplat::WM_USER + 1;
// Requests waiting for a worker above which no further slice goes out: the
// rest waits here, where the next list of its site replaces it, instead of in
// the HTTP queue, where a refresh would queue the same reads a second time.
constexpr std::size_t kFollowUpQueueBound = 2 * 2 * kListFollowUpSlice;
// Listed visitors after which the allocator holds much freed memory (the
// replies and their reads); it goes back once the reads are over.
constexpr std::size_t kLargeListing = 1000;
constexpr vzplat::UINT_PTR kReleaseMemoryTimer = 1;
constexpr unsigned kReleaseMemoryCheckMs = 1000;

int chatMarkOf(int ischat)
{
    return ischat == 5 ? 1 : ischat == 6 ? 2 : 0;
}

// Code 2 of the detail reads is read like success.
bool detailSucceeded(int err)
{
    return err == 0 || err == 2;
}

} // namespace

CVZVisitorDataManagement::~CVZVisitorDataManagement()
{
    if (m_followUpWindow) {
        vzplat::destroyWindow(m_followUpWindow); // drops a slice still posted
    }
}

int CVZVisitorDataManagement::ownClerkId() const
{
    return m_module->ownClerk().clerk().clerkId();
}

TVZVisitorRefer CVZVisitorDataManagement::findVisitor(const SVZContactKey& key) const
{
    const TVZVisitorRefer* held = m_visitors.find(key);
    return held ? *held : TVZVisitorRefer();
}

int CVZVisitorDataManagement::getVisitorState(const SVZContactKey& key) const
{
    const TVZVisitorRefer* held = m_visitors.find(key);
    return held ? (*held)->state() : kStateOffline;
}

std::map<SVZContactKey, TVZVisitorRefer> CVZVisitorDataManagement::visitorsOfWebsite(int websiteId) const
{
    std::map<SVZContactKey, TVZVisitorRefer> found;
    for (const auto& entry : m_visitors) {
        if (entry.second->websiteId() == websiteId) {
            found.emplace(entry.first, entry.second);
        }
    }
    return found;
}

std::vector<SVZContactKey> CVZVisitorDataManagement::visitorKeys() const
{
    std::vector<SVZContactKey> keys;
    for (const auto& entry : m_visitors) {
        keys.push_back(entry.first);
    }
    return keys;
}

void CVZVisitorDataManagement::storeNew(TVZVisitorRefer visitor)
{
    visitor->setStateChecked(true);
    // A visitor added by key has no site yet: its flag follows its card.
    if (visitor->websiteId() != -1 && !m_managers->websites().isMiniWindowEnabled(visitor->websiteId())) {
        visitor->setCheckedFlag(0);
    }
    m_visitors.assign(visitor->key(), visitor);
    m_managers->ui().addVisitor(visitor);
    m_module->ownClerk().sendStatusNotifyToClerk(visitor->key());
    checkoutVisitorInfo(visitor->key());
}

TVZVisitorRefer CVZVisitorDataManagement::addVisitorByKey(const SVZContactKey& key)
{
    TVZVisitorRefer visitor;
    if (!m_module) {
        return visitor;
    }
    visitor->setKey(key);
    visitor->setName(std::to_string(key.id));
    storeNew(visitor);
    return visitor;
}

void CVZVisitorDataManagement::addVisitor(TVZVisitorRefer visitor)
{
    if (m_module) {
        storeNew(visitor);
    }
}

void CVZVisitorDataManagement::removeVisitor(TVZVisitorRefer visitor)
{
    if (m_module) {
        m_managers->ui().deleteVisitor(visitor);
        // A visitor who leaves ends the conversation: its record goes up. One
        // whose handling the clerk is entering right now goes up with it,
        // once the clerk submits.
        CVZChatRecordManagement& records = m_managers->chatRecords();
        if (records.hasPendingMessages(visitor->key()) &&
            records.conversationBeingHandled() != visitor->key()) {
            records.uploadChatMessage(visitor);
        }
    }
}

void CVZVisitorDataManagement::removeAllVisitors()
{
    if (!m_module) {
        return;
    }
    const std::map<SVZContactKey, TVZVisitorRefer> visitors = m_visitors.ordered();
    for (const auto& entry : visitors) {
        const TVZVisitorRefer& visitor = entry.second;
        const bool mine = talkingWithMe(*visitor);
        visitor->setState(kStateOffline);
        if (mine) {
            m_module->ownClerk().removeChatVisitor(entry.first);
        }
        removeVisitor(visitor);
    }
    m_visitors.clear();
    m_listFollowUps.clear();
}

void CVZVisitorDataManagement::clear()
{
    m_visitors.clear();
    m_listFollowUps.clear();
    m_pendingAlter.forgetAll();
    m_pendingState.forgetAll();
    m_pendingInfo.forgetAll();
    m_pendingCount.forgetAll();
    m_infoReads.clear();
    m_stateChanges.clear();
    m_altersInFlight.clear();
    m_stateReadsAt.clear();
    m_rereadAfterAlter.clear();
}

template <class Entity, class Base, class Signal, class Handler, class... Args>
bool CVZVisitorDataManagement::request(const char* what, std::unique_ptr<Entity> entity, Signal Base::*signal,
                                       Handler handler, bool (Base::*op)(std::string, Args...), Args... args)
{
    if (!m_module) {
        return false;
    }
    m_module->writeLog(0, what);
    m_guard.attach(*entity, (*entity).*signal, handler);
    if (!((*entity).*op)(m_module->tokenKey(), args...)) {
        return false;
    }
    entity.release(); // deletes itself through its reply handler
    return true;
}

bool CVZVisitorDataManagement::replyLogged(int err, const char* what) const
{
    if (!m_module) {
        return false;
    }
    m_module->writeLog(err, what);
    return true;
}

bool CVZVisitorDataManagement::talkingWithMe(const CVZVisitor& visitor) const
{
    return visitor.state() == kStateTalking && visitor.receptionClerkId() == ownClerkId();
}

bool CVZVisitorDataManagement::checkoutVisitorList(int websiteId)
{
    auto site = std::make_unique<vzrpc::CVZWebSite>();
    site->id = websiteId;
    return request(
        "call checkoutVisitorList", std::move(site), &vzrpc::CVZBaseWebSite::signal_checkOnlientVisitor,
        &CVZVisitorDataManagement::onCheckoutVisitorList, &vzrpc::CVZBaseWebSite::checkOnlientVisitor, 0);
}

void CVZVisitorDataManagement::copyCard(CVZVisitor& visitor, const vzrpc::CVZBaseVisitorInfo& info)
{
    visitor.setName(info.name);
    visitor.setTelephone(info.telephonenumber);
    visitor.setMobilePhone(info.mobilephone);
    visitor.setFaxNumber(info.faxnumber);
    visitor.setQq(info.qq);
    visitor.setMsn(info.msn);
    visitor.setEmail(info.email);
    visitor.setAddress(info.address);
    visitor.setCompany(info.company);
    visitor.setRemarks(info.remarks);
}

void CVZVisitorDataManagement::fillFromInfo(CVZVisitor& visitor, const vzrpc::CVZBaseVisitorInfo& info,
                                            bool withChatMark) const
{
    visitor.setWebsiteId(info.websiteid);
    visitor.setMemberName(info.membername);
    visitor.setIdentity(info.identity);
    if (withChatMark) {
        visitor.setChatMark(chatMarkOf(info.ischat));
    }
    TVZWebsiteRefer site = m_managers->websites().findWebsite(info.websiteid);
    visitor.setSiteInviteEnabled(site->inviteEnabled());
    visitor.setSiteAutoInviteEnabled(site->autoInviteEnabled());
    copyCard(visitor, info);
    if (!m_managers->websites().isMiniWindowEnabled(info.websiteid)) {
        visitor.setCheckedFlag(0);
    }
}

void CVZVisitorDataManagement::onCheckoutVisitorList(vzrpc::CVZBaseWebSite& site, int& err,
                                                     std::vector<vzrpc::CVZBaseVisitorInfo>& list)
{
    std::unique_ptr<vzrpc::CVZBaseWebSite> owned(&site);
    if (!replyLogged(err, "onCheckoutVisitorList")) {
        return;
    }
    m_managers->dataQueue().onResult(site.id, CVZClerkRpcDataQueue::KindOnlineVisitors, err);
    if (err != 0) {
        return;
    }
    // Each record is built once, in the handle that will be stored.
    std::unordered_map<SVZContactKey, TVZVisitorRefer, CVZContact::SVZContactKeyHash> listed;
    listed.reserve(list.size());
    std::vector<SVZContactKey> order;
    order.reserve(list.size());
    for (const vzrpc::CVZBaseVisitorInfo& info : list) {
        TVZVisitorRefer record;
        record->setKey(CVZContact::KindVisitor, info.visitorid);
        fillFromInfo(*record, info, true);
        record->setState(kStateBrowsing);
        // A key listed twice keeps its last record, at the place of its first.
        auto placed = listed.emplace(record->key(), record);
        if (placed.second) {
            order.push_back(record->key());
        } else {
            placed.first->second = record;
        }
    }
    // The site's visitors the list lacks leave in key order, taken before
    // the first leaves.
    std::vector<std::pair<SVZContactKey, TVZVisitorRefer>> leaving;
    for (const auto& entry : m_visitors) {
        if (entry.second->websiteId() == site.id && !listed.count(entry.first)) {
            leaving.emplace_back(entry);
        }
    }
    for (const auto& entry : leaving) {
        removeVisitor(entry.second);
        m_visitors.erase(entry.first);
    }
    // A visitor known already (under this site or another one) keeps its
    // record: its state and serving clerk are newer than the list's.
    for (const SVZContactKey& key : order) {
        if (!m_visitors.contains(key)) {
            const TVZVisitorRefer& visitor = listed[key];
            m_visitors.insert(key, visitor);
            m_managers->ui().addVisitor(visitor);
        }
    }
    m_listedSinceRelease += list.size();
    queueListFollowUps(site.id, order);
}

void CVZVisitorDataManagement::queueListFollowUps(int websiteId, const std::vector<SVZContactKey>& keys)
{
    m_listFollowUps.erase(
        std::remove_if(m_listFollowUps.begin(), m_listFollowUps.end(),
                       [websiteId](const SListFollowUp& f) { return f.websiteId == websiteId; }),
        m_listFollowUps.end());
    for (const SVZContactKey& key : keys) {
        m_listFollowUps.push_back({websiteId, key});
    }
    // Not in the turn of the reply, which has just merged the whole list.
    postListFollowUps();
}

void CVZVisitorDataManagement::runListFollowUps(std::size_t limit)
{
    for (std::size_t done = 0; done < limit && !m_listFollowUps.empty() && m_module; ++done) {
        const SListFollowUp next = m_listFollowUps.front();
        m_listFollowUps.pop_front();
        const TVZVisitorRefer* held = m_visitors.find(next.key);
        if (!held || (*held)->websiteId() != next.websiteId) {
            continue;
        }
        m_module->ownClerk().sendStatusNotifyToClerk(next.key);
        checkoutVisitCount(next.key);
        m_managers->products().checkoutVisitorProduct(next.key);
    }
}

bool CVZVisitorDataManagement::createFollowUpWindow()
{
    if (!m_followUpWindow) {
        m_followUpWindow = vzplat::createWindow(
            [this](vzplat::HWND window, vzplat::UINT message, vzplat::WPARAM wParam, vzplat::LPARAM lParam) {
                if (message != kRunListFollowUps) {
                    return vzplat::defWindowProc(window, message, wParam, lParam);
                }
                m_followUpPosted = false;
                runFollowUpSlice();
                return vzplat::LRESULT(0);
            });
    }
    return m_followUpWindow != 0;
}

void CVZVisitorDataManagement::runFollowUpSlice()
{
    if (CVZHttpRequestAsync::waitingCount() >= kFollowUpQueueBound) {
        // The slice message comes back once the workers have taken enough
        // of the queue.
        m_followUpPosted = true;
        CVZHttpRequestAsync::postWhenWaitingBelow(kFollowUpQueueBound, m_followUpWindow, kRunListFollowUps);
        return;
    }
    runListFollowUps(kListFollowUpSlice);
    postListFollowUps();
}

void CVZVisitorDataManagement::postListFollowUps()
{
    if (!m_module || m_followUpPosted) {
        return;
    }
    if (m_listFollowUps.empty()) {
        releaseMemoryWhenIdle();
        return;
    }
    m_followUpPosted =
        createFollowUpWindow() && vzplat::postMessage(m_followUpWindow, kRunListFollowUps, 0, 0);
    if (!m_followUpPosted) {
        runListFollowUps(m_listFollowUps.size()); // nothing can come back later: now rather than never
    }
}

void CVZVisitorDataManagement::releaseMemoryWhenIdle()
{
    if (m_listedSinceRelease < kLargeListing || !createFollowUpWindow()) {
        return;
    }
    // The reads just queued are still to come: wait until no transfer is left.
    vzplat::setTimer(m_followUpWindow, kReleaseMemoryTimer, kReleaseMemoryCheckMs,
                     [this](vzplat::HWND window, vzplat::UINT_PTR id) {
                         if (CVZHttpRequestAsync::freeSlots() < HTTPREQ_SLOTS ||
                             CVZHttpRequestAsync::waitingCount() > 0) {
                             return;
                         }
                         vzplat::killTimer(window, id);
                         m_listedSinceRelease = 0;
                         vzplat::releaseFreedMemoryInBackground();
                     });
}

bool CVZVisitorDataManagement::setStateLocally(const SVZContactKey& key, int state)
{
    if (!m_module) {
        return false;
    }
    const TVZVisitorRefer* held = m_visitors.find(key);
    if (!held) {
        return false;
    }
    TVZVisitorRefer visitor = *held;
    if (visitor->state() == state && visitor->receptionClerkId() == ownClerkId()) {
        return false;
    }
    if (state == kStateTalking) {
        m_module->ownClerk().addChatVisitor(key);
    } else if (state == kStateBrowsing && visitor->state() == kStateTalking) {
        m_module->ownClerk().removeChatVisitor(key);
    } else if (state == kStateRefused) {
        visitor->setRefuseCount(visitor->refuseCount() + 1);
    }
    visitor->setState(state);
    m_managers->ui().updateVisitor(visitor);
    return true;
}

bool CVZVisitorDataManagement::changeVisitorState(const SVZContactKey& key, int state)
{
    const bool changed = setStateLocally(key, state);
    if (changed) {
        alterVisitorState(key, state);
    }
    return changed;
}

bool CVZVisitorDataManagement::alterVisitorState(const SVZContactKey& key, int state)
{
    auto entity = std::make_unique<vzrpc::CVZBaseVisitorState>();
    entity->state = state;
    entity->visitorid = key.id;
    ++m_stateChanges[key.id];
    const bool started =
        request("call alterVisitorState", std::move(entity), &vzrpc::CVZBaseVisitorState::signal_updateState,
                &CVZVisitorDataManagement::onAlterVisitorState, &vzrpc::CVZBaseVisitorState::updateState);
    if (started) {
        ++m_altersInFlight[key.id];
    }
    return started;
}

void CVZVisitorDataManagement::alterEnded(int visitorId)
{
    ++m_stateChanges[visitorId];
    auto it = m_altersInFlight.find(visitorId);
    if (it == m_altersInFlight.end() || --it->second > 0) {
        return;
    }
    m_altersInFlight.erase(it);
    if (m_rereadAfterAlter.erase(visitorId) > 0) {
        checkoutVisitorState(SVZContactKey(CVZContact::KindVisitor, visitorId));
    }
}

unsigned CVZVisitorDataManagement::changesOf(int visitorId) const
{
    // Only visitors the clerk changed are counted: the reads of the others add nothing.
    auto it = m_stateChanges.find(visitorId);
    return it == m_stateChanges.end() ? 0 : it->second;
}

bool CVZVisitorDataManagement::stateReadIsStale(const vzrpc::CVZBaseVisitorState& entity)
{
    auto read = m_stateReadsAt.find(&entity);
    const bool startedBeforeChange =
        read != m_stateReadsAt.end() && read->second != changesOf(entity.visitorid);
    if (read != m_stateReadsAt.end()) {
        m_stateReadsAt.erase(read);
    }
    return startedBeforeChange || m_altersInFlight.count(entity.visitorid) > 0;
}

template <class Entity>
bool CVZVisitorDataManagement::retried(TVZPendingRequests<Entity>& pending, Entity& entity, int err,
                                       bool (Entity::*op)(std::string))
{
    if (pending.registerFailure(&entity, err) && (entity.*op)(m_module->tokenKey())) {
        return true;
    }
    finish(pending, entity);
    return false;
}

template <class Entity>
bool CVZVisitorDataManagement::replyAccepted(TVZPendingRequests<Entity>& pending, Entity& entity, int err,
                                             bool succeeded, const char* what,
                                             bool (Entity::*op)(std::string))
{
    if (!m_module || pending.takeOrphan(&entity)) {
        delete &entity;
        return false;
    }
    pending.report(&entity, succeeded);
    m_module->writeLog(err, what);
    if (!succeeded) {
        retried(pending, entity, err, op);
        return false;
    }
    return true;
}

template <class Entity>
bool CVZVisitorDataManagement::detailAccepted(TVZPendingRequests<Entity>& pending, Entity& entity, int err,
                                              const char* what)
{
    return replyAccepted(pending, entity, err, detailSucceeded(err), what, &Entity::checkout);
}

template <class Entity>
void CVZVisitorDataManagement::finish(TVZPendingRequests<Entity>& pending, Entity& entity)
{
    pending.remove(&entity);
    delete &entity;
}

template <class Entity, class Handler>
void CVZVisitorDataManagement::checkoutDetail(std::unique_ptr<Entity> entity, const char* what,
                                              Handler handler)
{
    request(what, std::move(entity), &Entity::signal_checkout, handler, &Entity::checkout);
}

template <class Entity, class Handler>
void CVZVisitorDataManagement::checkoutDetail(int visitorId, const char* what, Handler handler)
{
    auto entity = std::make_unique<Entity>();
    entity->visitorid = visitorId;
    checkoutDetail(std::move(entity), what, handler);
}

void CVZVisitorDataManagement::onAlterVisitorState(vzrpc::CVZBaseVisitorState& entity, int& err)
{
    const int visitorId = entity.visitorid;
    const vzrpc::CVZBaseVisitorState* const sent = &entity;
    if (!replyAccepted(m_pendingAlter, entity, err, err == 0, "onAlterVisitorState",
                       &vzrpc::CVZBaseVisitorState::updateState)) {
        // Still on its way when it was issued again; otherwise it ended here.
        if (m_module && !m_pendingAlter.contains(const_cast<vzrpc::CVZBaseVisitorState*>(sent))) {
            alterEnded(visitorId);
        }
        return;
    }
    m_managers->clerks().notifyVisitorChanged(SVZContactKey(CVZContact::KindVisitor, visitorId));
    finish(m_pendingAlter, entity);
    alterEnded(visitorId);
}

bool CVZVisitorDataManagement::setVisitorTalkingWithMe(const SVZContactKey& key)
{
    if (!m_module) {
        return false;
    }
    const TVZVisitorRefer* held = m_visitors.find(key);
    if (!held) {
        return false;
    }
    TVZVisitorRefer visitor = *held;
    if (talkingWithMe(*visitor)) {
        return false;
    }
    m_module->ownClerk().addChatVisitor(key);
    visitor->setState(kStateTalking);
    visitor->setReceptionClerkId(ownClerkId());
    m_managers->ui().updateVisitor(visitor);
    if (m_managers->chatting().isCurrentChat(key) && m_module->mainDialog()) {
        m_module->mainDialog()->onVisitorTalkingWithMe(key);
    }
    alterVisitorState(key, kStateTalking);
    return true;
}

void CVZVisitorDataManagement::inviteVisitor(const SVZContactKey& key)
{
    if (!m_module || getVisitorState(key) == kStateTalking) {
        return;
    }
    if (setStateLocally(key, kStateInvited)) {
        alterVisitorState(key, kStateInvited);
        m_module->ownClerk().addInviteRecord();
    }
    if (IVZMessageDispatch* dispatch = m_module->messageDispatch()) {
        CVZClerkInviteNotifyCommand command;
        command.setFrom(m_module->userKey());
        command.setTo(key);
        command.setTime(m_module->serverTime());
        const std::vector<uint8_t> bytes = command.encoded();
        if (!dispatch->sendMessageTo(key, 1, false, bytes.data(), static_cast<int>(bytes.size()))) {
            m_module->writeLog(-1, "invitation not sent: not signed in");
        }
    }
    openChat(key);
}

void CVZVisitorDataManagement::openChat(const SVZContactKey& key)
{
    if (!m_managers->chatting().isTalking(key)) {
        m_managers->chatting().addTalkingVisitor(key, 0);
    }
    m_managers->chatting().setCurrentChat(key);
}

void CVZVisitorDataManagement::directChatVisitor(const SVZContactKey& key)
{
    if (!m_module) {
        return;
    }
    const TVZVisitorRefer* held = m_visitors.find(key);
    if (!held) {
        return;
    }
    TVZVisitorRefer visitor = *held;
    if (!m_managers->websites().isMiniWindowEnabled(visitor->websiteId())) {
        return;
    }
    if (talkingWithMe(*visitor)) {
        return;
    }
    visitor->setDirectChatFlag(1);
    m_managers->ui().updateVisitor(visitor);
    checkoutDirectChatting(key);
    openChat(key);
}

void CVZVisitorDataManagement::checkoutDirectChatting(const SVZContactKey& key)
{
    if (!m_module) {
        return;
    }
    m_module->clerkTimers().startDirectUpdate(key);
    auto entity = std::make_unique<vzrpc::CVZBaseVisitCount>();
    entity->visitorid = key.id;
    entity->recepclerkid = ownClerkId();
    request("call checkoutDirectChatting", std::move(entity),
            &vzrpc::CVZBaseVisitCount::signal_DirectChatting,
            &CVZVisitorDataManagement::onCheckoutDirectChatting, &vzrpc::CVZBaseVisitCount::DirectChatting);
}

void CVZVisitorDataManagement::onCheckoutDirectChatting(vzrpc::CVZBaseVisitCount& entity, int& err,
                                                        int& otherClerkId)
{
    std::unique_ptr<vzrpc::CVZBaseVisitCount> owned(&entity);
    const SVZContactKey key(1, entity.visitorid);
    const TVZVisitorRefer* held = m_visitors.find(key);
    TVZVisitorRefer visitor = held ? *held : TVZVisitorRefer();
    const bool known = held != nullptr;
    if (known) {
        visitor->setDirectChatFlag(0);
    }
    if (!m_module) {
        return;
    }
    m_module->writeLog(0, "call onCheckoutDirectChatting");
    if (err == 0 || err == kTakenByOtherClerk) {
        if (known) {
            visitor->setState(kStateTalking);
            visitor->setReceptionClerkId(otherClerkId);
        }
        if (err == kTakenByOtherClerk) {
            if (known) {
                m_managers->ui().updateVisitor(visitor);
            }
            return;
        }
        m_managers->clerks().notifyVisitorChanged(key);
        if (m_managers->chatting().isCurrentChat(key)) {
            if (m_module->mainDialog()) {
                m_module->mainDialog()->onVisitorTalkingWithMe(key);
            }
        } else if (known) {
            m_managers->ui().updateVisitor(visitor);
        }
    } else if (err == VZRPC_ERR_HTTP && known) {
        m_managers->ui().updateVisitor(visitor);
    }
}

void CVZVisitorDataManagement::refreshMarkedVisitor(const SVZContactKey& key)
{
    const TVZVisitorRefer* held = m_visitors.find(key);
    if (!m_module || !held || (*held)->directChatFlag() == 0) {
        return;
    }
    const TVZVisitorRefer visitor = *held; // the window may change the store
    visitor->setDirectChatFlag(0);
    m_managers->ui().updateVisitor(visitor);
}

void CVZVisitorDataManagement::alterVisitorPurposeIdentity(const SVZContactKey& key)
{
    const TVZVisitorRefer* held = m_visitors.find(key);
    if (!m_module || !held) {
        return;
    }
    TVZVisitorRefer visitor = *held;
    if (visitor->identity() == kIdentityMember || visitor->identity() == kIdentityPurpose) {
        return;
    }
    visitor->setIdentity(kIdentityPurpose);
    m_managers->ui().updateVisitor(visitor);
    auto entity = std::make_unique<vzrpc::CVZBaseVisitorInfo>();
    entity->visitorid = key.id;
    entity->websiteid = visitor->websiteId();
    entity->identity = kIdentityPurpose;
    request("call alterVisitorPurposeIdentity", std::move(entity),
            &vzrpc::CVZBaseVisitorInfo::signal_AlterIdentity, &CVZVisitorDataManagement::onAlterVisitorInfo,
            &vzrpc::CVZBaseVisitorInfo::AlterIdentity);
}

void CVZVisitorDataManagement::onAlterVisitorInfo(vzrpc::CVZBaseVisitorInfo& entity, int& err)
{
    std::unique_ptr<vzrpc::CVZBaseVisitorInfo> owned(&entity);
    if (!replyLogged(err, "onAlterVisitorInfo")) {
        return;
    }
    if (err == 0) {
        m_managers->clerks().notifyVisitorChanged(SVZContactKey(CVZContact::KindVisitor, entity.visitorid));
    }
}

void CVZVisitorDataManagement::modifyVisitorCard(const SVZContactKey& key, std::string name,
                                                 std::string telephone, std::string mobilePhone,
                                                 std::string fax, std::string qq, std::string msn,
                                                 std::string email, std::string address, std::string company,
                                                 std::string remarks)
{
    const TVZVisitorRefer* held = m_visitors.find(key);
    if (!m_module || !held) {
        return;
    }
    TVZVisitorRefer visitor = *held;
    auto entity = std::make_unique<vzrpc::CVZBaseVisitorInfo>();
    entity->visitorid = key.id;
    entity->websiteid = visitor->websiteId();
    entity->name = std::move(name);
    entity->telephonenumber = std::move(telephone);
    entity->mobilephone = std::move(mobilePhone);
    entity->faxnumber = std::move(fax);
    entity->qq = std::move(qq);
    entity->msn = std::move(msn);
    entity->email = std::move(email);
    entity->address = std::move(address);
    entity->company = std::move(company);
    entity->remarks = std::move(remarks);
    copyCard(*visitor, *entity);
    m_managers->ui().updateVisitor(visitor);
    request("call modifyVisitorCard", std::move(entity), &vzrpc::CVZBaseVisitorInfo::signal_Alter,
            &CVZVisitorDataManagement::onModifyVisitorCardInfo, &vzrpc::CVZBaseVisitorInfo::Alter);
}

void CVZVisitorDataManagement::onModifyVisitorCardInfo(vzrpc::CVZBaseVisitorInfo& entity, int& err)
{
    std::unique_ptr<vzrpc::CVZBaseVisitorInfo> owned(&entity);
    if (!replyLogged(err, "onModifyVisitorCardInfo")) {
        return;
    }
    const SVZContactKey key(1, entity.visitorid);
    if (err != 0) {
        if (m_module->mainDialog()) {
            m_module->mainDialog()->onModifyVisitorCardFailed(key, err);
        }
        return;
    }
    m_managers->products().modifyVisitorProduct(key);
    m_managers->clerks().notifyVisitorChanged(key);
}

// ---- the detail reads ----

void CVZVisitorDataManagement::show(const TVZVisitorRefer& visitor, int visitorId)
{
    if (visitor->key().kind == CVZContact::KindNone) {
        visitor->setKey(CVZContact::KindVisitor, visitorId);
        addVisitor(visitor);
    } else {
        m_managers->ui().updateVisitor(visitor);
    }
}

void CVZVisitorDataManagement::checkoutVisitorInfo(const SVZContactKey& key)
{
    if (m_module && m_infoReads.begin(key)) {
        startInfoRead(key);
    }
}

void CVZVisitorDataManagement::startInfoRead(const SVZContactKey& key)
{
    auto entity = std::make_unique<vzrpc::CVZBaseVisitorInfo>();
    entity->visitorid = key.id;
    // Tagged first: the reply may run before the start returns.
    const void* tagged = entity.get();
    m_infoReads.tag(tagged, key);
    if (!request("call checkoutVisitorInfo", std::move(entity), &vzrpc::CVZBaseVisitorInfo::signal_checkout,
                 &CVZVisitorDataManagement::onCheckoutVisitorInfo, &vzrpc::CVZBaseVisitorInfo::checkout)) {
        m_infoReads.untag(tagged);
        infoReadEnded(key);
    }
}

void CVZVisitorDataManagement::infoReadEnded(const SVZContactKey& key)
{
    if (m_module && m_infoReads.end(key)) {
        startInfoRead(key);
    }
}

void CVZVisitorDataManagement::onCheckoutVisitorInfo(vzrpc::CVZBaseVisitorInfo& entity, int& err)
{
    const void* tagged = &entity;
    if (!detailAccepted(m_pendingInfo, entity, err, "onCheckoutVisitorInfo")) {
        // Unless a retry carries on with it, the entity is gone and so is its read.
        if (!m_pendingInfo.contains(&entity)) {
            if (const std::optional<SVZContactKey> read = m_infoReads.untag(tagged)) {
                infoReadEnded(*read);
            }
        }
        return;
    }
    const SVZContactKey key(1, entity.visitorid);
    TVZVisitorRefer visitor = findVisitor(key);
    fillFromInfo(*visitor, entity, true);
    show(visitor, entity.visitorid);
    checkoutVisitCount(key);
    m_managers->products().checkoutVisitorProduct(key);
    finish(m_pendingInfo, entity);
    if (const std::optional<SVZContactKey> read = m_infoReads.untag(tagged)) {
        infoReadEnded(*read);
    }
}

void CVZVisitorDataManagement::checkoutVisitCount(const SVZContactKey& key)
{
    checkoutDetail<vzrpc::CVZBaseVisitCount>(key.id, "call checkoutVisitCount",
                                             &CVZVisitorDataManagement::onCheckoutVisitCount);
}

void CVZVisitorDataManagement::onCheckoutVisitCount(vzrpc::CVZBaseVisitCount& entity, int& err,
                                                    std::vector<vzrpc::CVZBaseWebRecord>&)
{
    if (!detailAccepted(m_pendingCount, entity, err, "onCheckoutVisitCount")) {
        return;
    }
    applyVisitCount(entity, true);
    checkoutVisitorState(SVZContactKey(CVZContact::KindVisitor, entity.visitorid));
    finish(m_pendingCount, entity);
}

void CVZVisitorDataManagement::checkoutVisitorState(const SVZContactKey& key)
{
    auto entity = std::make_unique<vzrpc::CVZBaseVisitorState>();
    entity->visitorid = key.id;
    const vzrpc::CVZBaseVisitorState* const read = entity.get();
    m_stateReadsAt[read] = changesOf(key.id);
    if (!request("call checkoutVisitorState", std::move(entity), &vzrpc::CVZBaseVisitorState::signal_checkout,
                 &CVZVisitorDataManagement::onCheckoutVisitorState, &vzrpc::CVZBaseVisitorState::checkout)) {
        m_stateReadsAt.erase(read);
    }
}

void CVZVisitorDataManagement::onCheckoutVisitorState(vzrpc::CVZBaseVisitorState& entity, int& err)
{
    const vzrpc::CVZBaseVisitorState* const read = &entity;
    if (!detailAccepted(m_pendingState, entity, err, "onCheckoutVisitorState")) {
        if (!m_pendingState.contains(const_cast<vzrpc::CVZBaseVisitorState*>(read))) {
            m_stateReadsAt.erase(read);
        }
        return;
    }
    std::unique_ptr<vzrpc::CVZBaseVisitorState> owned(&entity);
    m_pendingState.remove(&entity);
    const SVZContactKey key(1, entity.visitorid);
    if (stateReadIsStale(entity)) {
        m_module->writeLog(0, "onCheckoutVisitorState: read before the clerk's own change, read again");
        if (m_altersInFlight.count(entity.visitorid) > 0) {
            m_rereadAfterAlter.insert(entity.visitorid);
        } else {
            checkoutVisitorState(key);
        }
        return;
    }
    applyVisitorState(entity);
}

void CVZVisitorDataManagement::applyVisitorLeft(const SVZContactKey& key)
{
    if (!m_module) {
        return;
    }
    vzrpc::CVZBaseVisitorState left;
    left.visitorid = key.id;
    left.state = kStateOffline;
    applyVisitorState(left);
}

void CVZVisitorDataManagement::applyVisitorState(const vzrpc::CVZBaseVisitorState& entity)
{
    const SVZContactKey key(1, entity.visitorid);
    const TVZVisitorRefer* held = m_visitors.find(key);
    if (!held) {
        return; // the state of a visitor not held is ignored
    }
    TVZVisitorRefer visitor = *held;
    const int state = entity.state;
    const int old = visitor->state();
    const TVZClerkRefer* colleague = m_managers->clerks().heldClerkByClerkId(visitor->receptionClerkId());
    if (old == kStateTalking && state != kStateTalking) {
        visitor->setStateChecked(true);
    }
    if (state == kStateTalking) {
        m_managers->setTransferTarget(key, colleague ? (*colleague)->key() : SVZContactKey());
    } else {
        m_managers->removeTransferred(key);
        if (m_module->mainDialog()) {
            m_module->mainDialog()->onVisitorStateChecked(visitor, colleague ? *colleague : TVZClerkRefer());
        }
    }
    if ((old == kStateTalking && state == kStateOffline) ||
        (state == kStateTalking && visitor->receptionClerkId() != ownClerkId())) {
        m_module->ownClerk().removeChatVisitor(key);
    }
    visitor->setState(state);
    relistChecked(visitor);
    if (state == kStateOffline) {
        endVisit(*visitor);
        if (m_managers->chatting().isCurrentChat(key) && m_module->mainDialog()) {
            m_module->mainDialog()->onVisitorStateRefreshed(key);
        }
        removeVisitor(visitor);
        return;
    }
    m_managers->ui().updateVisitor(visitor);
    if (visitor->hasVisitRecord()) {
        checkoutVisitRecord(entity.visitorid, visitor->signInValue());
    }
}

void CVZVisitorDataManagement::relistChecked(const TVZVisitorRefer& visitor)
{
    if (visitor->stateChecked() && visitor->state() != kStateOffline) {
        m_managers->ui().addVisitor(visitor);
    }
    visitor->setStateChecked(false);
}

void CVZVisitorDataManagement::endVisit(CVZVisitor& visitor) const
{
    visitor.setPageTitle(std::string());
    visitor.setOnlineTime(0);
    visitor.setOutTime(m_module->serverTime());
    visitor.setRefuseCount(0);
}

void CVZVisitorDataManagement::checkoutVisitRecord(int visitorId, int recordId)
{
    auto entity = std::make_unique<vzrpc::CVZBaseWebRecord>();
    entity->visitorid = visitorId;
    entity->id = recordId;
    checkoutDetail(std::move(entity), "call checkoutVisitRecord",
                   &CVZVisitorDataManagement::onCheckoutVisitRecord);
}

void CVZVisitorDataManagement::onCheckoutVisitRecord(vzrpc::CVZBaseWebRecord& entity, int& err)
{
    std::unique_ptr<vzrpc::CVZBaseWebRecord> owned(&entity);
    if (!replyLogged(err, "onCheckoutVisitRecord") || err != 0) {
        return;
    }
    TVZVisitorRefer visitor = applyWebRecord(entity);
    if (visitor->hasVisitRecord()) {
        visitor->setHasVisitRecord(false);
        if (!visitor->visitRecordLoaded()) {
            visitor->setVisitRecordLoaded(true);
            m_managers->onVisitorSignedIn(visitor->key());
        }
    }
}

TVZVisitorRefer CVZVisitorDataManagement::applyWebRecord(const vzrpc::CVZBaseWebRecord& record)
{
    TVZVisitorRefer visitor = findVisitor(SVZContactKey(CVZContact::KindVisitor, record.visitorid));
    visitor->setVisitRecordId(record.keywordusercount);
    visitor->setPageTitle(record.webname.empty() ? record.weburl : record.webname);
    visitor->setPageUrl(record.weburl);
    visitor->setOnlineTime(record.inserttime);
    show(visitor, record.visitorid);
    return visitor;
}

void CVZVisitorDataManagement::applyVisitCount(const vzrpc::CVZBaseVisitCount& count, bool fromReply)
{
    TVZVisitorRefer visitor = findVisitor(SVZContactKey(CVZContact::KindVisitor, count.visitorid));
    visitor->setChatTimes(count.comtimes);
    visitor->setVisitTimes(count.vistimes);
    visitor->setInTime(count.intime);
    visitor->setOnlineTime(count.intime);
    visitor->setVisitorIp(count.visitorip);
    visitor->setArea(count.area1);
    visitor->setReferrer(count.referece);
    visitor->setKeyword(count.keyword);
    visitor->setPageTitle(count.pagename.empty() ? count.visitpage : count.pagename);
    if (fromReply) {
        visitor->setPageUrl(count.visitpage);
    }
    visitor->setLastClerkId(count.recepclerkid);
    if (visitor->key().kind == CVZContact::KindNone) {
        show(visitor, count.visitorid);
    } else {
        takeReceptionClerk(visitor, count.recepclerkid, fromReply);
    }
    visitor->setReceptionClerkId(count.recepclerkid);
}

// A known visitor's serving clerk from its visit count: the colleague's name,
// the conversation set when it was this clerk's, then the list row.
void CVZVisitorDataManagement::takeReceptionClerk(const TVZVisitorRefer& visitor, int receptionClerkId,
                                                  bool fromReply)
{
    // Most visitors have no serving clerk: no fresh record is made for them
    // unless a window is to be told.
    const TVZClerkRefer* colleague = m_managers->clerks().heldClerkByClerkId(receptionClerkId);
    const bool colleagueKnown = colleague && (*colleague)->key().kind != CVZContact::KindNone;
    const bool changed = visitor->receptionClerkId() != receptionClerkId;
    if ((fromReply || changed) && colleagueKnown) {
        visitor->setReceptionClerkName((*colleague)->nickName());
    }
    if (changed) {
        if (visitor->receptionClerkId() == ownClerkId()) {
            m_module->ownClerk().removeChatVisitor(visitor->key());
        }
        visitor->setReceptionClerkId(receptionClerkId);
        if (fromReply && m_module->mainDialog()) {
            m_module->mainDialog()->onVisitCountChecked(visitor, colleague ? *colleague : TVZClerkRefer());
        }
    }
    m_managers->ui().updateVisitor(visitor);
}

template <class Entity>
bool CVZVisitorDataManagement::decode(const std::string& text, Entity& out, const char* what)
{
    std::optional<Entity> entity;
    std::string why;
    if (!vzrpc::decodeSignInText(text, entity, &why)) {
        m_module->writeLog(-1, std::string("sign-in ") + what + " skipped: " + why);
        return false;
    }
    if (!entity) {
        return false; // no text, or no visitor named
    }
    out = *entity;
    return true;
}

void CVZVisitorDataManagement::applySignInNotify(TVZVisitorRefer visitor)
{
    if (!m_module) {
        return;
    }
    visitor->setStateChecked(true);
    if (!m_managers->websites().isMiniWindowEnabled(visitor->websiteId())) {
        visitor->setCheckedFlag(0);
    }
    m_visitors.assign(visitor->key(), visitor);
}

void CVZVisitorDataManagement::applySignInVisitorInfo(const std::string& text)
{
    vzrpc::CVZBaseVisitorInfo info;
    if (!m_module || !decode(text, info, "visitor card")) {
        return;
    }
    TVZVisitorRefer visitor = findVisitor(SVZContactKey(CVZContact::KindVisitor, info.visitorid));
    fillFromInfo(*visitor, info, false);
    show(visitor, info.visitorid);
    m_managers->products().checkoutVisitorProduct(SVZContactKey(CVZContact::KindVisitor, info.visitorid));
}

void CVZVisitorDataManagement::applySignInVisitCount(const std::string& text)
{
    vzrpc::CVZBaseVisitCount count;
    if (!m_module || !decode(text, count, "visit count")) {
        return;
    }
    applyVisitCount(count, false);
}

void CVZVisitorDataManagement::applySignInVisitorState(const std::string& text)
{
    vzrpc::CVZBaseVisitorState entity;
    if (!m_module || !decode(text, entity, "visitor state")) {
        return;
    }
    const SVZContactKey key(1, entity.visitorid);
    TVZVisitorRefer visitor = findVisitor(key);
    const int old = visitor->state();
    const int state = entity.state;
    if (old == kStateTalking && state != kStateTalking) {
        visitor->setStateChecked(true);
    }
    if (old == kStateTalking && state == kStateOffline) {
        m_module->ownClerk().removeChatVisitor(key);
    }
    visitor->setState(state);
    if (visitor->key().kind == CVZContact::KindNone) {
        show(visitor, entity.visitorid);
        return;
    }
    relistChecked(visitor);
    if (state != kStateOffline) {
        m_managers->ui().updateVisitor(visitor);
        return;
    }
    endVisit(*visitor);
    removeVisitor(visitor);
}

void CVZVisitorDataManagement::applySignInWebRecord(const std::string& text)
{
    vzrpc::CVZBaseWebRecord record;
    if (!m_module || !decode(text, record, "visited page")) {
        return;
    }
    applyWebRecord(record)->setHasVisitRecord(false);
}
