#include "VZMyClerkInfo.h"

#include "VZClerkCommands.h"
#include "VZOnlineClerkModule.h"
#include "clerks/VZBaseClerkInfo.h"
#include "common/VZWebSiteClerkModule.h"
#include "messages/VZBaseClerkUploadInfo.h"
#include "messages/VZBaseInviteRecord.h"
#include "messages/VZBaseVisitCount.h"
#include "records/VZBaseClerkState.h"

namespace {

// The server's answer when the clerk has no upload setting yet.
constexpr int kErrNoSetting = 2;

enum EVZInviteCounter
{
    kReceptions,
    kInvitations,
    kAcceptances,
};

template <class Entity> void deleteEntity(Entity& entity, int&)
{
    delete &entity;
}

} // namespace

CVZMyClerkInfo::CVZMyClerkInfo() : m_self(std::make_shared<CVZMyClerkInfo*>(this))
{
}

CVZMyClerkInfo::~CVZMyClerkInfo()
{
    *m_self = nullptr; // replies still on their way only free their entity
}

void CVZMyClerkInfo::log(int code, const char* text)
{
    if (m_module) {
        m_module->writeLog(code, text);
    }
}

void CVZMyClerkInfo::checkoutClerkInfo(int refresh)
{
    if (!m_module) {
        return;
    }
    IVZClerkWorkManagers& managers = m_module->workManagers();
    if (refresh != 0) {
        for (int websiteId : managers.websiteIds()) {
            managers.checkoutVisitorList(websiteId);
        }
        return;
    }
    log(0, "call checkoutClerkInfo");
    auto* record = new vzrpc::CVZClerkInfo;
    record->userid = m_module->userKey().id;
    record->signal_checkoutInfoByUserId.connect(replyTo(&CVZMyClerkInfo::oncheckoutClerkInfo));
    if (!record->checkoutInfoByUserId(m_module->tokenKey())) {
        delete record;
    }
}

void CVZMyClerkInfo::oncheckoutClerkInfo(vzrpc::CVZBaseClerkInfo& record, int& err, int&)
{
    log(err, "oncheckoutClerkInfo");
    if (err != 0) {
        m_module->onClerkInfoReady(err);
        delete &record;
        return;
    }
    m_clerk.setKey(CVZContact::KindClerk, record.userid);
    m_clerk.setClerkId(record.id);
    m_clerk.setName(record.name);
    m_clerk.setNickName(record.nickname);
    m_clerk.setJobNumber(record.jobnumber);
    m_clerk.setEmail(record.email);
    m_clerk.setWebsiteId(record.websiteid);
    IVZClerkWorkManagers& managers = m_module->workManagers();
    managers.checkoutWebsiteList(record.id);
    checkoutClerkSetting();
    if (m_pendingState >= 0) {
        // The state chosen before the clerk id was known goes to the server now.
        const int state = m_pendingState;
        m_pendingState = -1;
        sendClerkState(state);
    } else if (m_chosenState > 0) {
        // The clerk's own choice, not the off line told while the session was lost.
        sendClerkState(m_chosenState);
    } else {
        sendClerkState(m_currentState != CVZClerkInfo::StateOffline
                           ? m_currentState
                           : static_cast<int>(CVZClerkInfo::StateOnline));
    }
    managers.checkoutProduct(m_module->companyId());
    m_module->onClerkInfoReady(0);
    delete &record;
}

void CVZMyClerkInfo::checkoutClerkSetting()
{
    log(0, "call checkoutClerkSetting");
    auto* record = new vzrpc::CVZBaseClerkUploadInfo;
    record->clerkid = m_clerk.clerkId();
    record->signal_checkout.connect(replyTo(&CVZMyClerkInfo::oncheckoutClerkSetting));
    if (!record->checkout(m_module->tokenKey())) {
        delete record;
    }
}

void CVZMyClerkInfo::oncheckoutClerkSetting(vzrpc::CVZBaseClerkUploadInfo& record, int& err)
{
    log(err, "oncheckoutClerkSetting");
    if (err == 0) {
        m_mobileChatting = record.isMobilPhoneChatting == 1;
    } else if (err == kErrNoSetting) {
        auto* setting = new vzrpc::CVZBaseClerkUploadInfo;
        setting->clerkid = m_clerk.clerkId();
        setting->isMobilPhoneChatting = 0;
        setting->signal_Add.connect(replyTo(&CVZMyClerkInfo::onAlterClerkSetting));
        if (!setting->Add(m_module->tokenKey())) {
            delete setting;
        }
    }
    delete &record;
}

void CVZMyClerkInfo::onAlterClerkSetting(vzrpc::CVZBaseClerkUploadInfo& record, int& err)
{
    log(err, "onAlterClerkSetting");
    if (err == 0) {
        m_mobileChatting = record.isMobilPhoneChatting != 0;
    }
    delete &record;
}

void CVZMyClerkInfo::setState(int state)
{
    if (!m_module) {
        return;
    }
    m_chosenState = state;
    notifyVisitors(state);
    if (m_clerk.clerkId() == -1) {
        m_pendingState = state; // sent when the clerk record arrives
        return;
    }
    m_pendingState = -1;
    sendClerkState(state);
}

void CVZMyClerkInfo::resendCurrentState()
{
    if (m_pendingState < 0) {
        setState(m_chosenState > 0 ? m_chosenState : m_currentState);
    }
}

void CVZMyClerkInfo::reportOffline()
{
    if (m_module) {
        sendClerkState(CVZClerkInfo::StateOffline);
    }
}

bool CVZMyClerkInfo::reachable() const
{
    return m_module && !m_module->clerkUnreachable();
}

void CVZMyClerkInfo::sendClerkState(int state)
{
    if (m_clerk.clerkId() == -1) {
        return;
    }
    const int visitorCount = state == CVZClerkInfo::StateOffline ? 0 : m_clerk.talkVisitorCount();
    const int sent = state == CVZClerkInfo::StateOffline && m_mobileChatting
                         ? static_cast<int>(CVZClerkInfo::StateMobile)
                         : state;
    sendStateRecord(sent, visitorCount);
}

void CVZMyClerkInfo::alterClerkState()
{
    if (!m_module || m_clerk.clerkId() == -1) {
        return;
    }
    log(0, "call alterClerkState");
    IVZClerkModuleOwner* controller = m_module->controller();
    const bool signedIn = controller && controller->isSignedIn();
    int visitorCount = m_clerk.talkVisitorCount();
    int state = m_currentState;
    if (m_mobileChatting && !signedIn) {
        state = CVZClerkInfo::StateMobile;
    } else if (!signedIn) {
        visitorCount = 0;
    }
    sendStateRecord(state, visitorCount);
}

namespace {

bool isWorkingState(int state)
{
    return state != CVZClerkInfo::StateOffline && state != CVZClerkInfo::StateMobile;
}

} // namespace

void CVZMyClerkInfo::sendStateRecord(int state, int visitorCount)
{
    m_failedState = -1; // a newer record replaces the one being retried
    m_newestState = state;
    m_newestVisitorCount = visitorCount;
    postStateRecord(state, visitorCount, ++m_stateSerial);
}

void CVZMyClerkInfo::postStateRecord(int state, int visitorCount, int serial)
{
    if (isWorkingState(state) && !reachable()) {
        // What the server holds is what the clerk is: nobody can reach the clerk.
        state = m_mobileChatting ? static_cast<int>(CVZClerkInfo::StateMobile)
                                 : static_cast<int>(CVZClerkInfo::StateOffline);
        visitorCount = m_mobileChatting ? visitorCount : 0;
    }
    auto* record = new vzrpc::CVZBaseClerkState;
    record->clerkid = m_clerk.clerkId();
    record->visitornum = visitorCount;
    record->state = state;
    std::shared_ptr<CVZMyClerkInfo*> self = m_self;
    record->signal_Alter.connect([self, serial](vzrpc::CVZBaseClerkState& entity, int& err) {
        if (*self) {
            (*self)->onAlterClerkState(entity, err, serial);
        } else {
            delete &entity;
        }
    });
    if (!record->Alter(m_module->tokenKey())) {
        delete record;
    }
}

void CVZMyClerkInfo::resendFailedState()
{
    if (!m_module) {
        return;
    }
    if (m_failedState < 0 || m_clerk.clerkId() == -1) {
        m_module->timerManager().stopStateRetry(); // nothing left to resend
        return;
    }
    // An off-line record went with no visitors; any other takes today's count.
    postStateRecord(m_failedState, m_failedVisitorCount == 0 ? 0 : m_clerk.talkVisitorCount(), m_stateSerial);
}

void CVZMyClerkInfo::onAlterClerkState(vzrpc::CVZBaseClerkState& record, int& err, int serial)
{
    log(err, "onAlterClerkState");
    const int state = record.state;
    if (err == VZRPC_ERR_CANCELLED) {
        // The session ended with the call in flight: nothing is retried.
        delete &record;
        return;
    }
    if (serial != m_stateSerial) {
        // A newer record is on its way or stored. One stored after the newest
        // was confirmed may have overwritten it: the newest goes again.
        if (err == 0 && m_confirmedSerial == m_stateSerial && state != m_newestState) {
            postStateRecord(m_newestState, m_newestVisitorCount, ++m_stateSerial);
        }
        delete &record;
        return;
    }
    if (err != 0) {
        m_failedState = state;
        m_failedVisitorCount = record.visitornum;
        if (m_stateRetryCount < kImmediateStateRetries) {
            ++m_stateRetryCount;
            resendFailedState();
        } else {
            m_module->timerManager().startStateRetry();
        }
        m_module->onClerkStateChanged(err, state);
    } else {
        m_confirmedSerial = serial;
        m_stateRetryCount = 0;
        m_failedState = -1;
        m_module->timerManager().stopStateRetry();
        m_currentState = state;
        m_module->onClerkStateChanged(0, state);
        m_module->workManagers().setColleagueState(m_clerk.key(), state);
        notifyColleagues();
    }
    delete &record;
}

void CVZMyClerkInfo::notifyVisitors(int state)
{
    for (const SVZContactKey& visitor : m_module->workManagers().visitorKeys()) {
        sendStatusNotify(visitor, state);
    }
}

void CVZMyClerkInfo::notifyColleagues()
{
    for (const SVZContactKey& colleague : m_module->workManagers().colleagueKeys()) {
        if (colleague != m_clerk.key()) {
            sendStatusNotifyToClerk(colleague);
        }
    }
}

void CVZMyClerkInfo::sendStatusNotifyToClerk(SVZContactKey contact)
{
    sendStatusNotify(contact, m_currentState);
}

void CVZMyClerkInfo::sendStatusNotify(const SVZContactKey& contact, int state)
{
    if (!m_module) {
        return;
    }
    if (isWorkingState(state) && !reachable()) {
        return; // nobody may think the clerk can be reached
    }
    const int value =
        state == CVZClerkInfo::StateOffline && m_mobileChatting && contact.kind == CVZContact::KindVisitor
            ? static_cast<int>(CVZClerkInfo::StateMobile)
            : state;
    const SVZContactKey self = m_module->userKey();
    CVZStatusNotifyCommand command;
    command.setFrom(self);
    command.setTo(contact);
    command.setTime(m_module->serverTime());
    command.setState(static_cast<uint32_t>(value));
    command.setContact(self);
    const std::vector<uint8_t> bytes = command.encoded();
    if (!m_module->messageDispatch()->sendMessageTo(contact, 1, false, bytes.data(),
                                                    static_cast<int>(bytes.size()))) {
        log(-1, "state notice not sent: not signed in");
    }
}

void CVZMyClerkInfo::addChatVisitor(const SVZContactKey& visitor)
{
    if (!m_chatVisitors.insert(visitor.id).second) {
        return;
    }
    m_clerk.setTalkVisitorCount(static_cast<int>(m_chatVisitors.size()));
    if (!m_module) {
        return;
    }
    requestVisitCount(visitor);
    requestInviteRecord(kReceptions);
    alterClerkState();
}

void CVZMyClerkInfo::removeChatVisitor(const SVZContactKey& visitor)
{
    if (m_chatVisitors.erase(visitor.id) == 0) {
        return;
    }
    m_clerk.setTalkVisitorCount(static_cast<int>(m_chatVisitors.size()));
    alterClerkState();
}

void CVZMyClerkInfo::requestVisitCount(const SVZContactKey& visitor)
{
    auto* record = new vzrpc::CVZBaseVisitCount;
    record->visitorid = visitor.id;
    record->recepclerkid = m_clerk.clerkId();
    record->signal_AddComTimes.connect(sigc::ptr_fun(&deleteEntity<vzrpc::CVZBaseVisitCount>));
    if (!record->AddComTimes(m_module->tokenKey())) {
        delete record;
    }
}

void CVZMyClerkInfo::requestInviteRecord(int which)
{
    auto* record = new vzrpc::CVZBaseInviteRecord;
    record->clerkid = m_clerk.clerkId();
    auto done = sigc::ptr_fun(&deleteEntity<vzrpc::CVZBaseInviteRecord>);
    bool started = false;
    const std::string token = m_module->tokenKey();
    switch (which) {
    case kReceptions:
        record->signal_updateRecepNum.connect(done);
        started = record->updateRecepNum(token);
        break;
    case kInvitations:
        record->signal_updateInviteNum.connect(done);
        started = record->updateInviteNum(token);
        break;
    default:
        record->signal_updateAcceptNum.connect(done);
        started = record->updateAcceptNum(token);
        break;
    }
    if (!started) {
        delete record;
    }
}

void CVZMyClerkInfo::addInviteRecord()
{
    if (m_module) {
        requestInviteRecord(kInvitations);
    }
}

void CVZMyClerkInfo::onInviteReply()
{
    if (m_module) {
        requestInviteRecord(kAcceptances);
    }
}

void CVZMyClerkInfo::reset()
{
    m_currentState = CVZClerkInfo::StateOffline;
    m_pendingState = -1;
    m_failedState = -1;
    m_chosenState = CVZClerkInfo::StateOffline;
    if (m_module) {
        notifyVisitors(CVZClerkInfo::StateOffline);
        sendClerkState(CVZClerkInfo::StateOffline);
        m_clerk.setTalkVisitorCount(0);
        sendClerkState(CVZClerkInfo::StateOffline);
        notifyColleagues();
    }
    m_chatVisitors.clear();
    m_mobileChatting = false;
    m_stateRetryCount = 0;
    m_clerk.reset();
    m_clerk.setName(std::string());
}
