#include "VZClerkTimers.h"

#include "VZOnlineClerkModule.h"

void CVZTimerRetryLoginOnlineClerkServer::onTimer()
{
    // A series ends by itself once a sign-in succeeded or the session stopped.
    if (!m_owner || m_owner->sessionState() != CVZOnlineClerkModule::kRetrying) {
        m_tickCount = 0;
        stop();
        return;
    }
    const int n = m_tickCount++;
    if (n >= kMaxTries) {
        stop();
        m_owner->onRetriesExhausted();
        return;
    }
    m_owner->connectMessageServer();
    start(kPeriodMs);
}

void CVZClerkTimerPulse::onTimer()
{
    if (m_owner) {
        m_owner->pulse();
    }
}

void CVZClerkTimerCheckTokenKey::onTimer()
{
    if (m_owner) {
        m_owner->checkTokenKey();
    }
}

void CVZClerkTimerCheckOutOfflineMessage::onTimer()
{
    if (m_owner) {
        m_owner->checkOutOfflineMessage();
    }
    stop();
}

void CVZClerkTimerUpdate::onTimer()
{
    if (m_owner) {
        m_owner->myClerkInfo().checkoutClerkInfo(1);
    }
}

void CVZClerkTimerUploadChatLog::onTimer()
{
    if (m_owner) {
        m_owner->workManagers().resendFailedChatRecord();
    }
}

void CVZClerkTimerWorkingClock::onTimer()
{
    if (m_owner) {
        m_owner->workManagers().workingClockTick();
    }
}

void CVZClerkTimerCherkRPCData::onTimer()
{
    stop();
    if (m_owner) {
        m_owner->workManagers().runNextFetch();
    }
}

void CVZClerkStateTimer::onTimer()
{
    if (m_owner) {
        m_owner->myClerkInfo().resendFailedState();
    }
}

void CVZTimerChangeVisitorStatus::onTimer()
{
    stop();
    if (m_owner) {
        m_owner->workManagers().changeVisitorState(m_visitor, m_state);
    }
    m_manager->releaseOneShot(this); // deletes this timer
}

void CVZDirectUpdateTimer::onTimer()
{
    stop();
    if (m_owner) {
        m_owner->workManagers().refreshMarkedVisitor(m_visitor);
    }
    m_manager->releaseOneShot(this); // deletes this timer
}

// ---------------------------------------------------------------- manager

namespace {

template <class T> T& held(std::unique_ptr<T>& timer, CVZOnlineClerkModule* owner)
{
    if (!timer) {
        timer = std::make_unique<T>(owner);
    }
    return *timer;
}

} // namespace

CVZClerkTimerManager::~CVZClerkTimerManager()
{
    for (CVZTimer* timer : m_oneShots) {
        delete timer;
    }
}

bool CVZClerkTimerManager::startRetrySignIn(unsigned ms, bool newSeries)
{
    CVZTimerRetryLoginOnlineClerkServer& timer = held(m_retry, m_owner);
    if (newSeries) {
        timer.resetTickCount(); // every lost session gets a whole series
    }
    return timer.start(ms);
}

void CVZClerkTimerManager::stopRetrySignIn()
{
    if (m_retry) {
        m_retry->stop();
    }
}

void CVZClerkTimerManager::startSessionTimers()
{
    startPulse();
    startTokenCheck();
    startOfflineMessageCheck();
    held(m_update, m_owner).start(CVZClerkTimerUpdate::kPeriodMs);
}

void CVZClerkTimerManager::startPulse()
{
    held(m_pulse, m_owner).start(CVZClerkTimerPulse::kPeriodMs);
}

void CVZClerkTimerManager::startTokenCheck()
{
    held(m_tokenCheck, m_owner).start(CVZClerkTimerCheckTokenKey::kPeriodMs);
}

void CVZClerkTimerManager::startOfflineMessageCheck()
{
    held(m_offline, m_owner).start(CVZClerkTimerCheckOutOfflineMessage::kPeriodMs);
}

void CVZClerkTimerManager::startRpcDataRetry(int delayMs)
{
    held(m_rpcData, m_owner).start(delayMs);
}

void CVZClerkTimerManager::startStateRetry()
{
    CVZClerkStateTimer& timer = held(m_state, m_owner);
    if (!timer.running) { // a running series keeps its rhythm
        timer.running = timer.start(CVZClerkStateTimer::kPeriodMs);
    }
}

void CVZClerkTimerManager::stopStateRetry()
{
    if (m_state) {
        m_state->running = false;
        m_state->stop();
    }
}

bool CVZClerkTimerManager::startUploadChatLog()
{
    CVZClerkTimerUploadChatLog& timer = held(m_upload, m_owner);
    if (!timer.running) {
        timer.running = timer.start(CVZClerkTimerUploadChatLog::kPeriodMs);
        return timer.running;
    }
    return true;
}

void CVZClerkTimerManager::stopUploadChatLog()
{
    if (m_upload) {
        m_upload->running = false;
        m_upload->stop();
    }
}

void CVZClerkTimerManager::startWorkingClock()
{
    CVZClerkTimerWorkingClock& timer = held(m_workingClock, m_owner);
    if (!timer.running) {
        timer.running = timer.start(CVZClerkTimerWorkingClock::kPeriodMs);
    }
}

void CVZClerkTimerManager::stopWorkingClock()
{
    if (m_workingClock) {
        m_workingClock->running = false;
        m_workingClock->stop();
    }
}

void CVZClerkTimerManager::startChangeVisitorStatus(const SVZContactKey& visitor, int state)
{
    auto* timer = new CVZTimerChangeVisitorStatus(m_owner, this, visitor, state);
    m_oneShots.insert(timer);
    timer->start(CVZTimerChangeVisitorStatus::kPeriodMs);
}

void CVZClerkTimerManager::startDirectUpdate(const SVZContactKey& visitor)
{
    auto* timer = new CVZDirectUpdateTimer(m_owner, this, visitor);
    m_oneShots.insert(timer);
    timer->start(CVZDirectUpdateTimer::kPeriodMs);
}

void CVZClerkTimerManager::releaseOneShot(CVZTimer* timer)
{
    if (m_oneShots.erase(timer) != 0) {
        delete timer;
    }
}

void CVZClerkTimerManager::stopAll()
{
    if (m_pulse) {
        m_pulse->stop();
    }
    stopStateRetry();
    if (m_tokenCheck) {
        m_tokenCheck->stop();
    }
    if (m_offline) {
        m_offline->stop();
    }
    if (m_rpcData) {
        m_rpcData->stop();
    }
    if (m_update) {
        m_update->stop();
    }
    stopUploadChatLog();
    stopWorkingClock();
}
