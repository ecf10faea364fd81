// The signals that end a desktop program reach the event loop as calls; once
// the watcher has gone (the program is tearing down), they are ignored. The
// watchdog of the way out ends a process held past its bound.
#include "VZExitSignals.h"
#include "VZExitWatchdog.h"

#include "vztest_pump.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

sighandler_t dispositionOf(int signal)
{
    struct sigaction action;
    ::sigaction(signal, nullptr, &action);
    return action.sa_handler;
}

TEST(ExitSignals, EachSignalAndTheSessionsEndReachTheLoopByName)
{
    std::vector<std::string> heard;
    {
        vzapp::CVZExitSignals watcher([&heard](const char* why) { heard.push_back(why); });
        ASSERT_TRUE(watcher.isWatching());
        for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
            const size_t before = heard.size();
            ASSERT_EQ(::raise(signal), 0);
            ASSERT_TRUE(vztest::pumpUntil([&] { return heard.size() == before + 1; }, 60000));
        }
        watcher.onSessionEnd();
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"SIGTERM", "SIGINT", "SIGHUP", "session end"}));
}

// A logout sends a second signal while the program is already ending: during
// the exit (the watcher still there) it reaches the loop like the first, and
// after the watcher has gone (the teardown) it is ignored instead of killing
// the process. A watcher made later hears only what comes in its own time.
TEST(ExitSignals, SignalsDuringAndAfterTheExitNeverEndTheProcess)
{
    std::vector<std::string> heard;
    {
        vzapp::CVZExitSignals watcher([&heard](const char* why) { heard.push_back(why); });
        ASSERT_TRUE(watcher.isWatching());
        ASSERT_EQ(::raise(SIGTERM), 0);
        ASSERT_TRUE(vztest::pumpUntil([&] { return heard.size() == 1; }, 60000));
        for (int second : {SIGINT, SIGHUP, SIGTERM})
            ASSERT_EQ(::raise(second), 0);
        ASSERT_TRUE(vztest::pumpUntil([&] { return heard.size() == 4; }, 60000));
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"SIGTERM", "SIGINT", "SIGHUP", "SIGTERM"}));

    // The teardown: the handler is still the program's, and does nothing.
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        EXPECT_NE(dispositionOf(signal), SIG_DFL) << signal;
        ASSERT_EQ(::raise(signal), 0); // a default disposition would end the test here
    }

    std::vector<std::string> later;
    vzapp::CVZExitSignals next([&later](const char* why) { later.push_back(why); });
    ASSERT_TRUE(next.isWatching());
    ASSERT_EQ(::raise(SIGHUP), 0);
    ASSERT_TRUE(vztest::pumpUntil([&] { return !later.empty(); }, 60000));
    // Stray bytes would stand before it in the socket and come in the same read.
    EXPECT_EQ(later, (std::vector<std::string>{"SIGHUP"}));
}

// A GUI thread held by a page turns no loop: the signal still reaches the
// second function at once, on a thread of its own, and the loop hears it
// when it turns again. Once the watcher is gone, that function is not called.
TEST(ExitSignals, ASignalIsHeardOffTheHeldGuiThreadAtOnce)
{
    std::mutex mutex;
    std::condition_variable changed;
    int calls = 0;
    std::vector<std::string> heard;
    {
        vzapp::CVZExitSignals watcher([&heard](const char* why) { heard.push_back(why); },
                                      [&]() {
                                          std::lock_guard<std::mutex> lock(mutex);
                                          ++calls;
                                          changed.notify_all();
                                      });
        ASSERT_TRUE(watcher.isWatching());
        ASSERT_EQ(::raise(SIGTERM), 0);
        {
            // No event is processed here: this thread is the held GUI thread.
            std::unique_lock<std::mutex> lock(mutex);
            ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return calls == 1; }));
        }
        EXPECT_TRUE(heard.empty());
        ASSERT_TRUE(vztest::pumpUntil([&] { return heard.size() == 1; }, 60000));
        EXPECT_EQ(heard, (std::vector<std::string>{"SIGTERM"}));
    }
    ASSERT_EQ(::raise(SIGTERM), 0);
    vzapp::CVZExitSignals next([](const char*) {});
    ASSERT_TRUE(next.isWatching());
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(calls, 1);
}

// Started with nohup: closing the terminal must not end the clerk's client.
TEST(ExitSignals, AHangUpIgnoredAtTheStartStaysIgnored)
{
    const sighandler_t previous = ::signal(SIGHUP, SIG_IGN);
    {
        vzapp::CVZExitSignals watcher([](const char*) {});
        EXPECT_TRUE(watcher.isWatching());
        EXPECT_EQ(dispositionOf(SIGHUP), SIG_IGN);
        EXPECT_NE(dispositionOf(SIGTERM), SIG_DFL);
    }
    EXPECT_EQ(dispositionOf(SIGHUP), SIG_IGN);
    ::signal(SIGHUP, previous);
}

// Held past its time (a GUI thread that never comes back, as in a box's loop
// or a call that hangs), the process ends with the code given, and says so;
// of several times the earliest holds.
TEST(ExitWatchdog, EndsAProcessHeldPastItsTimeWithTheCodeGiven)
{
    const std::string style = ::testing::FLAGS_gtest_death_test_style;
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            vzapp::CVZExitWatchdog watchdog;
            const auto now = vzapp::CVZExitWatchdog::TClock::now();
            watchdog.arm(now + std::chrono::seconds(600), 5);
            watchdog.arm(now + std::chrono::milliseconds(100), 7);
            watchdog.arm(now + std::chrono::seconds(300), 9);
            for (;;)
                std::this_thread::sleep_for(std::chrono::seconds(1));
        },
        ::testing::ExitedWithCode(7), "the way out overran its bound");
    ::testing::FLAGS_gtest_death_test_style = style;
}

// A program that ends on its own disarms it: its thread ends at once (not an
// hour later), and a time given after that ends nothing.
TEST(ExitWatchdog, DisarmedItEndsItsThreadAndEndsTheProcessNoMore)
{
    vzapp::CVZExitWatchdog watchdog;
    watchdog.arm(vzapp::CVZExitWatchdog::TClock::now() + std::chrono::hours(1), 3);
    watchdog.disarm();
    watchdog.arm(vzapp::CVZExitWatchdog::TClock::now(), 4);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

} // namespace
