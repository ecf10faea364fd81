// The window-bound timer on virtual time: periods, re-starts, one-shots,
// self-deletion inside onTimer and the registry.
#include "VZTimer.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using vzplat::HWND;
using vzplat::ManualTimerClock;

namespace {

class RecordingTimer : public CVZTimer
{
public:
    explicit RecordingTimer(ManualTimerClock& clock) : m_clock(clock) {}
    std::vector<std::int64_t> fired;
    std::function<void(RecordingTimer&)> then;

    void onTimer() override
    {
        fired.push_back(m_clock.now());
        if (then) {
            then(*this);
        }
    }

private:
    ManualTimerClock& m_clock;
};

using Times = std::vector<std::int64_t>;

} // namespace

TEST(VZTimer, OwnsARegisteredHiddenWindow)
{
    ManualTimerClock clock(0);
    HWND window = 0;
    {
        RecordingTimer timer(clock);
        window = timer.window();
        ASSERT_NE(window, 0u);
        EXPECT_EQ(vzplat::windowTitle(window), "VZTIMER");
        EXPECT_EQ(timerRegistry().at(window), &timer);
        timer.stop(); // never started: nothing happens
        ASSERT_TRUE(timer.start(100));
    }
    EXPECT_EQ(timerRegistry().count(window), 0u);
    EXPECT_FALSE(vzplat::isWindow(window));
    clock.advance(1000); // a destroyed running timer fires no more
}

TEST(VZTimer, FiresEveryPeriodAndRestartReplacesThePeriod)
{
    ManualTimerClock clock(0);
    RecordingTimer timer(clock);
    ASSERT_TRUE(timer.start(1000));
    clock.advance(2100);
    EXPECT_EQ(timer.fired, (Times{1000, 2000}));
    ASSERT_TRUE(timer.start(250)); // at 2100
    clock.advance(800);
    EXPECT_EQ(timer.fired, (Times{1000, 2000, 2350, 2600, 2850}));
}

TEST(VZTimer, OnTimerChangesItsOwnPeriodOrStops)
{
    ManualTimerClock clock(0);
    // Retry pattern: first after 20 s, then every 25 s, stopped after the third.
    RecordingTimer retry(clock);
    retry.then = [](RecordingTimer& t) {
        if (t.fired.size() == 3) {
            t.stop();
        } else {
            t.start(25000);
        }
    };
    retry.start(20000);
    // One-shot.
    RecordingTimer once(clock);
    once.then = [](RecordingTimer& t) { t.stop(); };
    once.start(300000);
    clock.advance(600000);
    EXPECT_EQ(retry.fired, (Times{20000, 45000, 70000}));
    EXPECT_EQ(once.fired, (Times{300000}));
    // Stopped timers may be started again.
    once.start(100);
    clock.advance(100);
    EXPECT_EQ(once.fired, (Times{300000, 600100}));
}

TEST(VZTimer, OnTimerMayDeleteItsOwnTimer)
{
    struct SelfDeleting : CVZTimer
    {
        int* calls = nullptr;
        void onTimer() override
        {
            ++*calls;
            delete this; // the timer's last expiry ends it
        }
    };
    ManualTimerClock clock(0);
    int calls = 0;
    auto* timer = new SelfDeleting;
    timer->calls = &calls;
    const HWND window = timer->window();
    ASSERT_TRUE(timer->start(100));
    clock.advance(1000);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(timerRegistry().count(window), 0u);
    EXPECT_FALSE(vzplat::isWindow(window));
}

TEST(VZTimer, TimersFireIndependentlyAndMayDeleteEachOther)
{
    ManualTimerClock clock(0);
    RecordingTimer fast(clock), slow(clock);
    auto victim = std::make_unique<RecordingTimer>(clock);
    fast.start(100);
    slow.start(250);
    victim->start(300);
    slow.then = [&](RecordingTimer&) { victim.reset(); }; // at 250, before the victim's first expiry
    clock.advance(500);
    EXPECT_EQ(fast.fired, (Times{100, 200, 300, 400, 500}));
    EXPECT_EQ(slow.fired, (Times{250, 500}));
    EXPECT_EQ(victim, nullptr);
}

TEST(VZTimer, ExpiryForAnUnregisteredWindowIsIgnored)
{
    ManualTimerClock clock(0);
    RecordingTimer timer(clock);
    CVZTimer::timerProc(timer.window() + 1000000, CVZTimer::kTimerId);
    CVZTimer::timerProc(timer.window(), 99); // the id is not looked at
    EXPECT_EQ(timer.fired, (Times{0}));
}
