// Message windows and window-bound timers: delivery order, drops after
// destruction, timer re-arming with virtual time, and a short real-clock run.
#include "VZMessageWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include "vztest_pump.h"

#include <mutex>
#include <thread>

using namespace vzplat;

using vztest::pumpFor;
using vztest::pumpUntil;

namespace {

struct Delivery
{
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Window whose procedure records what it receives.
struct Recorder
{
    std::vector<Delivery> got;
    HWND window = createWindow([this](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        got.push_back({w, m, wp, lp});
        return LRESULT(m) + 1;
    });
    ~Recorder() { destroyWindow(window); }
};

} // namespace

TEST(MessageWindow, PostedMessagesArriveInPostOrderFromSeveralThreads)
{
    Recorder r;
    ASSERT_NE(r.window, 0u);
    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    std::mutex order;
    LPARAM next = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                std::lock_guard<std::mutex> lock(order); // the lock fixes one global post order
                EXPECT_TRUE(postMessage(r.window, WM_USER + 1, WPARAM(t), next++));
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    ASSERT_TRUE(pumpUntil([&] { return r.got.size() == kThreads * kPerThread; }));
    for (size_t i = 0; i < r.got.size(); ++i) {
        ASSERT_EQ(r.got[i].lParam, LPARAM(i));
        ASSERT_EQ(r.got[i].message, WM_USER + 1);
        ASSERT_EQ(r.got[i].window, r.window);
    }
}

TEST(MessageWindow, DestroyedWindowDropsWhatIsQueuedForIt)
{
    Recorder gone;
    Recorder kept;
    postMessage(gone.window, 0x401, 1, 2);
    postMessage(kept.window, 0x401, 3, 4);
    postMessage(gone.window, 0x401, 5, 6);
    ASSERT_TRUE(destroyWindow(gone.window));
    EXPECT_FALSE(isWindow(gone.window));
    EXPECT_FALSE(destroyWindow(gone.window));
    ASSERT_TRUE(pumpUntil([&] { return kept.got.size() == 1; }));
    pumpFor(30);
    EXPECT_TRUE(gone.got.empty());
    EXPECT_EQ(sendMessage(gone.window, 0x401, 0, 0), 0);
    // Handles are not reused, so a new window never receives the old one's mail.
    Recorder fresh;
    EXPECT_NE(fresh.window, gone.window);
}

TEST(MessageWindow, ProcedureMayDestroyItsOwnWindow)
{
    int calls = 0;
    HWND self = 0;
    self = createWindow([&](HWND w, UINT, WPARAM, LPARAM) -> LRESULT {
        ++calls;
        destroyWindow(w);
        return 0;
    });
    postMessage(self, 0x8800, 0, 1);
    postMessage(self, 0x8800, 0, 2);
    pumpFor(30);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(isWindow(self));
}

TEST(MessageWindow, SendMessageCallsTheProcedureAtOnce)
{
    Recorder r;
    EXPECT_EQ(sendMessage(r.window, 0x10, 7, -8), 0x11);
    ASSERT_EQ(r.got.size(), 1u);
    EXPECT_EQ(r.got[0].wParam, 7u);
    EXPECT_EQ(r.got[0].lParam, -8);
    EXPECT_EQ(windowTitle(r.window), "");
    HWND titled = createWindow(defWindowProc, "VZTIMER");
    EXPECT_EQ(windowTitle(titled), "VZTIMER");
    destroyWindow(titled);
}

TEST(MessageWindow, PostToNoWindowFails)
{
    EXPECT_FALSE(postMessage(0, 1, 0, 0));
}

// ---- timers on virtual time ----

class ManualTimers : public ::testing::Test
{
protected:
    ManualTimerClock clock{0};
    HWND window = createWindow(defWindowProc);
    std::vector<std::pair<std::int64_t, UINT_PTR>> fired; // (virtual time, id)

    ~ManualTimers() override { destroyWindow(window); }

    TimerProc record()
    {
        return [this](HWND w, UINT_PTR id) {
            EXPECT_EQ(w, window);
            fired.emplace_back(clock.now(), id);
        };
    }
    std::vector<std::int64_t> times(UINT_PTR id) const
    {
        std::vector<std::int64_t> out;
        for (auto& f : fired) {
            if (f.second == id) {
                out.push_back(f.first);
            }
        }
        return out;
    }
};

TEST_F(ManualTimers, PeriodicTimerFiresAtEachPeriodWithoutSleeping)
{
    ASSERT_TRUE(setTimer(window, 30, 300000, record()));
    clock.advance(299999);
    EXPECT_TRUE(fired.empty());
    clock.advance(1);
    clock.advance(600000);
    EXPECT_EQ(times(30), (std::vector<std::int64_t>{300000, 600000, 900000}));
}

TEST_F(ManualTimers, ResettingReplacesThePeriodAndCountsFromTheCall)
{
    setTimer(window, 30, 1000, record());
    clock.advance(600);
    setTimer(window, 30, 250, record());
    clock.advance(800);
    EXPECT_EQ(times(30), (std::vector<std::int64_t>{850, 1100, 1350}));
}

TEST_F(ManualTimers, ProcedureMayReArmOrKillItsOwnTimer)
{
    // A first retry after 20 s, then every 25 s, given up after three tries.
    int tries = 0;
    setTimer(window, 30, 20000, [&](HWND w, UINT_PTR id) {
        fired.emplace_back(clock.now(), id);
        if (++tries == 3) {
            killTimer(w, id);
        } else {
            setTimer(w, id, 25000, [&](HWND w2, UINT_PTR id2) {
                fired.emplace_back(clock.now(), id2);
                if (++tries == 3) {
                    killTimer(w2, id2);
                }
            });
        }
    });
    clock.advance(200000);
    EXPECT_EQ(times(30), (std::vector<std::int64_t>{20000, 45000, 70000}));
}

// Ties go to the timer that was armed (or last fired) first.
TEST_F(ManualTimers, TimersFireInDueOrderAndTiesInArmingOrder)
{
    setTimer(window, 2, 100, record());
    setTimer(window, 1, 100, record());
    setTimer(window, 3, 150, record());
    clock.advance(300);
    std::vector<std::pair<std::int64_t, UINT_PTR>> expected{{100, 2}, {100, 1}, {150, 3}, {200, 2},
                                                            {200, 1}, {300, 3}, {300, 2}, {300, 1}};
    EXPECT_EQ(fired, expected);
}

TEST_F(ManualTimers, KillingAnotherDueTimerInsideAProcedureStopsIt)
{
    setTimer(window, 1, 100, [&](HWND w, UINT_PTR id) {
        fired.emplace_back(clock.now(), id);
        killTimer(w, 2);
    });
    setTimer(window, 2, 100, record());
    clock.advance(500);
    EXPECT_TRUE(times(2).empty());
    EXPECT_EQ(times(1).size(), 5u);
}

TEST_F(ManualTimers, DestroyingTheWindowEndsItsTimersEvenFromInsideTheProcedure)
{
    HWND other = createWindow(defWindowProc);
    int calls = 0;
    setTimer(other, 30, 100, [&](HWND w, UINT_PTR) {
        ++calls;
        destroyWindow(w);
    });
    setTimer(window, 30, 100, record());
    clock.advance(1000);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(times(30).size(), 10u);
    EXPECT_FALSE(setTimer(other, 30, 100, record()));
}

TEST_F(ManualTimers, KillAndBadArgumentsAreReported)
{
    EXPECT_FALSE(killTimer(window, 30));
    EXPECT_FALSE(setTimer(window, 30, 100, TimerProc()));
    EXPECT_FALSE(setTimer(0, 30, 100, record()));
    ASSERT_TRUE(setTimer(window, 30, 0, record())); // raised to the minimum period
    clock.advance(USER_TIMER_MINIMUM * 3);
    EXPECT_EQ(times(30).size(), 3u);
    EXPECT_TRUE(killTimer(window, 30));
    clock.advance(1000);
    EXPECT_EQ(times(30).size(), 3u);
}

TEST_F(ManualTimers, ClockGivesVirtualUtcTime)
{
    clock.setUtc(1700000000000);
    EXPECT_EQ(utcMilliseconds(), 1700000000000);
    clock.advance(1500);
    EXPECT_EQ(utcMilliseconds(), 1700000001500);
}

TEST(TimerClockSwitch, RunningTimersKeepTheirRemainingTime)
{
    HWND window = createWindow(defWindowProc);
    int calls = 0;
    setTimer(window, 30, 60000, [&](HWND, UINT_PTR) { ++calls; });
    {
        ManualTimerClock clock(0);
        clock.advance(59000);
        EXPECT_EQ(calls, 0);
        clock.advance(1000);
        EXPECT_EQ(calls, 1);
    }
    destroyWindow(window);
}

TEST(RealClockTimers, FireThroughTheEventLoop)
{
    HWND window = createWindow(defWindowProc);
    int calls = 0;
    QElapsedTimer elapsed;
    elapsed.start();
    ASSERT_TRUE(setTimer(window, 30, 20, [&](HWND, UINT_PTR) { ++calls; }));
    ASSERT_TRUE(pumpUntil([&] { return calls >= 2; }));
    EXPECT_GE(elapsed.elapsed(), 39);
    killTimer(window, 30);
    const int atKill = calls;
    pumpFor(60);
    EXPECT_EQ(calls, atKill);
    destroyWindow(window);
}
