// The signals that end a desktop program reach the event loop as calls, and
// the program's own dispositions come back when the watcher goes.
#include "VZExitSignals.h"

#include "vztest_pump.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

sighandler_t dispositionOf(int signal)
{
    struct sigaction action;
    ::sigaction(signal, nullptr, &action);
    return action.sa_handler;
}

TEST(ExitSignals, EachSignalAndTheSessionsEndReachTheLoopByNameAndTheOldDispositionsReturn)
{
    const sighandler_t term = dispositionOf(SIGTERM);
    const sighandler_t interrupt = dispositionOf(SIGINT);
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
    EXPECT_EQ(dispositionOf(SIGTERM), term);
    EXPECT_EQ(dispositionOf(SIGINT), interrupt);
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

} // namespace
