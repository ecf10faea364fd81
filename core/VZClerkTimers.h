#pragma once
// The timers that keep the clerk session alive and repair it: the sign-in
// retry series after a lost session (20 s, then every 25 s, 16 tries), the
// pulse (15 s), the token check (5 min), the offline-message fetch (once,
// 5 s after a sign-in), the visitor refresh (5 min), the chat-record resend
// (1 min), the beat that keeps the chat records' working time (5 s), the
// data-fetch retry (500 ms, once), the clerk-state resend (30 s), and the
// short per-visitor timers.
//
// CVZClerkTimerManager is a member of the clerk module; it makes each
// long-lived timer on first use and keeps it for the module's life. The
// per-visitor timers delete themselves after their one tick; the manager
// still tracks them so that none outlives the module. Ticks come from the
// platform clock on the GUI thread (vzplat::ManualTimerClock in tests).

#include "VZClerkModuleContext.h"
#include "VZTimer.h"

#include <memory>
#include <set>

class CVZOnlineClerkModule;
class CVZClerkTimerManager;

// Base of the module's timers: a timer that knows its module (not owned).
class CVZClerkTimerBase : public CVZTimer
{
public:
    explicit CVZClerkTimerBase(CVZOnlineClerkModule* owner) : m_owner(owner) {}

protected:
    CVZOnlineClerkModule* m_owner;
};

class CVZTimerRetryLoginOnlineClerkServer : public CVZClerkTimerBase
{
public:
    static constexpr unsigned kFirstPeriodMs = 20000;
    static constexpr unsigned kPeriodMs = 25000;
    static constexpr int kMaxTries = 16;

    using CVZClerkTimerBase::CVZClerkTimerBase;
    void onTimer() override;
    int tickCount() const { return m_tickCount; }
    void resetTickCount() { m_tickCount = 0; }

private:
    int m_tickCount = 0;
};

class CVZClerkTimerPulse : public CVZClerkTimerBase
{
public:
    static constexpr unsigned kPeriodMs = 15000;
    using CVZClerkTimerBase::CVZClerkTimerBase;
    void onTimer() override;
};

class CVZClerkTimerCheckTokenKey : public CVZClerkTimerBase
{
public:
    static constexpr unsigned kPeriodMs = 300000;
    using CVZClerkTimerBase::CVZClerkTimerBase;
    void onTimer() override;
};

class CVZClerkTimerCheckOutOfflineMessage : public CVZClerkTimerBase
{
public:
    static constexpr unsigned kPeriodMs = 5000;
    using CVZClerkTimerBase::CVZClerkTimerBase;
    void onTimer() override;
};

class CVZClerkTimerUpdate : public CVZClerkTimerBase
{
public:
    static constexpr unsigned kPeriodMs = 300000;
    using CVZClerkTimerBase::CVZClerkTimerBase;
    void onTimer() override;
};

class CVZClerkTimerUploadChatLog : public CVZClerkTimerBase
{
public:
    static constexpr unsigned kPeriodMs = 60000;
    using CVZClerkTimerBase::CVZClerkTimerBase;
    void onTimer() override;
    bool running = false;
};

// Saves the chat records' working time while any upload waits, so that a
// kill loses at most one period of it.
class CVZClerkTimerWorkingClock : public CVZClerkTimerBase
{
public:
    static constexpr unsigned kPeriodMs = 5000;
    using CVZClerkTimerBase::CVZClerkTimerBase;
    void onTimer() override;
    bool running = false;
};

class CVZClerkTimerCherkRPCData : public CVZClerkTimerBase
{
public:
    static constexpr unsigned kPeriodMs = 500;
    using CVZClerkTimerBase::CVZClerkTimerBase;
    void onTimer() override;
};

// Resends a clerk-state change that the server refused three times.
class CVZClerkStateTimer : public CVZClerkTimerBase
{
public:
    static constexpr unsigned kPeriodMs = 30000;
    using CVZClerkTimerBase::CVZClerkTimerBase;
    void onTimer() override;
    bool running = false;
};

// One-shot: a visitor's state changes 5 s after an event. Deletes itself
// after its tick (through its manager).
class CVZTimerChangeVisitorStatus : public CVZClerkTimerBase
{
public:
    static constexpr unsigned kPeriodMs = 5000;
    CVZTimerChangeVisitorStatus(CVZOnlineClerkModule* owner, CVZClerkTimerManager* manager,
                                const SVZContactKey& visitor, int state)
        : CVZClerkTimerBase(owner), m_manager(manager), m_visitor(visitor), m_state(state)
    {
    }
    void onTimer() override;

private:
    CVZClerkTimerManager* m_manager;
    SVZContactKey m_visitor;
    int m_state;
};

// One-shot: a visitor marked for refresh is shown again 6 s later. Deletes
// itself after its tick (through its manager).
class CVZDirectUpdateTimer : public CVZClerkTimerBase
{
public:
    static constexpr unsigned kPeriodMs = 6000;
    CVZDirectUpdateTimer(CVZOnlineClerkModule* owner, CVZClerkTimerManager* manager,
                         const SVZContactKey& visitor)
        : CVZClerkTimerBase(owner), m_manager(manager), m_visitor(visitor)
    {
    }
    void onTimer() override;

private:
    CVZClerkTimerManager* m_manager;
    SVZContactKey m_visitor;
};

class CVZClerkTimerManager : public IVZClerkTimers
{
public:
    CVZClerkTimerManager() = default;
    CVZClerkTimerManager(const CVZClerkTimerManager&) = delete;
    CVZClerkTimerManager& operator=(const CVZClerkTimerManager&) = delete;
    ~CVZClerkTimerManager();

    void setOwner(CVZOnlineClerkModule* owner) { m_owner = owner; }

    // The next try after `ms`; a new series also counts its tries from 0.
    bool startRetrySignIn(unsigned ms, bool newSeries = true);
    void stopRetrySignIn();
    void startSessionTimers();
    void startPulse();
    void startTokenCheck();
    void startOfflineMessageCheck();
    void startStateRetry();
    void stopStateRetry();
    // Every held timer but the sign-in retry.
    void stopAll();

    // IVZClerkTimers
    void startRpcDataRetry(int delayMs) override;
    bool startUploadChatLog() override;
    void stopUploadChatLog() override;
    void startWorkingClock() override;
    void stopWorkingClock() override;
    void startChangeVisitorStatus(const SVZContactKey& visitor, int state) override;
    void startDirectUpdate(const SVZContactKey& visitor) override;

    // A per-visitor timer is done: it is destroyed.
    void releaseOneShot(CVZTimer* timer);

    // For tests.
    CVZTimerRetryLoginOnlineClerkServer* retryTimer() const { return m_retry.get(); }
    bool isStateRetryRunning() const { return m_state && m_state->running; }
    bool isWorkingClockRunning() const { return m_workingClock && m_workingClock->running; }
    size_t oneShotCount() const { return m_oneShots.size(); }

private:
    std::unique_ptr<CVZClerkTimerPulse> m_pulse;
    std::unique_ptr<CVZClerkTimerCheckOutOfflineMessage> m_offline;
    std::unique_ptr<CVZClerkTimerCherkRPCData> m_rpcData;
    std::unique_ptr<CVZTimerRetryLoginOnlineClerkServer> m_retry;
    std::unique_ptr<CVZClerkStateTimer> m_state;
    std::unique_ptr<CVZClerkTimerUpdate> m_update;
    std::unique_ptr<CVZClerkTimerUploadChatLog> m_upload;
    std::unique_ptr<CVZClerkTimerWorkingClock> m_workingClock;
    std::unique_ptr<CVZClerkTimerCheckTokenKey> m_tokenCheck;
    std::set<CVZTimer*> m_oneShots; // owned; each deleted after its tick or with the manager
    CVZOnlineClerkModule* m_owner = nullptr;
};
