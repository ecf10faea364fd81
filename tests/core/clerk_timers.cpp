// The clerk timers on the manual clock, and the module's forwarding
// operations that decide by what the managers know: per-visitor timers act
// once and go (also when the module goes first), the upload timer keeps its
// rhythm, one-shot timers fire once, and closing a dialogue checks whose
// visitor it is.

#include "VZMessageWindow.h"
#include "VZOnlineClerkModule.h"

#include "clerk_module_env.h"
#include "vztest_work_managers.h"

#include <gtest/gtest.h>

namespace {

class TimerRecordingManagers : public vztest::NullWorkManagers
{
public:
    void resendFailedChatRecord() override { ++resends; }
    void workingClockTick() override { ++clockTicks; }
    void runNextFetch() override { ++fetches; }
    void changeVisitorState(const SVZContactKey& visitor, int state) override
    {
        stateChanges.push_back({visitor.id, state});
    }
    void refreshMarkedVisitor(const SVZContactKey& visitor) override { refreshed.push_back(visitor.id); }
    TVZVisitorRefer findVisitor(const SVZContactKey& key) override
    {
        auto it = visitors.find(key.id);
        return it != visitors.end() && key.kind == 1 ? it->second : TVZVisitorRefer();
    }
    void commitVisitorChat(TVZVisitorRefer visitor) override { committed.push_back(visitor->key().id); }

    int resends = 0;
    int clockTicks = 0;
    int fetches = 0;
    std::vector<std::pair<int, int>> stateChanges;
    std::vector<int> refreshed;
    std::vector<int> committed;
    std::map<int, TVZVisitorRefer> visitors;
};

class ClerkTimers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto owned = std::make_unique<TimerRecordingManagers>();
        managers = owned.get();
        module->setWorkManagers(std::move(owned));
    }

    vzplat::ManualTimerClock clock;
    std::unique_ptr<CVZOnlineClerkModule> module = std::make_unique<CVZOnlineClerkModule>();
    TimerRecordingManagers* managers = nullptr; // owned by the module
};

TEST_F(ClerkTimers, PerVisitorTimersActOnceEachAndGo)
{
    CVZClerkTimerManager& timers = module->timerManager();
    // An invitation refused twice within 5 s: two timers, each sets the state once.
    timers.startChangeVisitorStatus(SVZContactKey(1, 7), 3);
    clock.advance(2000);
    timers.startChangeVisitorStatus(SVZContactKey(1, 7), 3);
    timers.startDirectUpdate(SVZContactKey(1, 8));
    EXPECT_EQ(timers.oneShotCount(), 3u);
    clock.advance(2999);
    EXPECT_TRUE(managers->stateChanges.empty());
    clock.advance(1);
    EXPECT_EQ(managers->stateChanges, (std::vector<std::pair<int, int>>{{7, 3}}));
    clock.advance(2000);
    EXPECT_EQ(managers->stateChanges, (std::vector<std::pair<int, int>>{{7, 3}, {7, 3}}));
    EXPECT_TRUE(managers->refreshed.empty());
    clock.advance(1000);
    EXPECT_EQ(managers->refreshed, std::vector<int>{8});
    EXPECT_EQ(timers.oneShotCount(), 0u);
    clock.advance(60000);
    EXPECT_EQ(managers->stateChanges.size(), 2u);
    EXPECT_EQ(managers->refreshed.size(), 1u);
}

TEST_F(ClerkTimers, PerVisitorTimersDoNotOutliveTheModule)
{
    module->timerManager().startChangeVisitorStatus(SVZContactKey(1, 7), 3);
    module->timerManager().startDirectUpdate(SVZContactKey(1, 8));
    module.reset();
    clock.advance(10000); // nothing may fire into the module that is gone
}

TEST_F(ClerkTimers, UploadTimerKeepsItsRhythmWhenStartedAgain)
{
    CVZClerkTimerManager& timers = module->timerManager();
    EXPECT_TRUE(timers.startUploadChatLog());
    clock.advance(40000);
    EXPECT_TRUE(timers.startUploadChatLog()); // another failed record: the period is not restarted
    clock.advance(20000);
    EXPECT_EQ(managers->resends, 1);
    clock.advance(60000);
    EXPECT_EQ(managers->resends, 2);
    timers.stopAll();
    clock.advance(120000);
    EXPECT_EQ(managers->resends, 2);
    EXPECT_TRUE(timers.startUploadChatLog()); // stopped: starts afresh
    clock.advance(60000);
    EXPECT_EQ(managers->resends, 3);
}

TEST_F(ClerkTimers, TheWorkingClockBeatsEveryFewSecondsUntilStopped)
{
    CVZClerkTimerManager& timers = module->timerManager();
    timers.startWorkingClock();
    clock.advance(CVZClerkTimerWorkingClock::kPeriodMs * 2 + 1000);
    EXPECT_EQ(managers->clockTicks, 2);
    timers.startWorkingClock(); // still waiting: the beat keeps its rhythm
    clock.advance(CVZClerkTimerWorkingClock::kPeriodMs - 1000);
    EXPECT_EQ(managers->clockTicks, 3);
    EXPECT_TRUE(timers.isWorkingClockRunning());
    timers.stopAll();
    EXPECT_FALSE(timers.isWorkingClockRunning());
    clock.advance(60000);
    EXPECT_EQ(managers->clockTicks, 3);
}

TEST_F(ClerkTimers, DataFetchRetryFiresOnce)
{
    module->timerManager().startRpcDataRetry(CVZClerkTimerCherkRPCData::kPeriodMs);
    clock.advance(499);
    EXPECT_EQ(managers->fetches, 0);
    clock.advance(1);
    EXPECT_EQ(managers->fetches, 1);
    clock.advance(5000);
    EXPECT_EQ(managers->fetches, 1);
}

TEST_F(ClerkTimers, RetryTickOutsideARetryStopsWithoutTrying)
{
    moduletest::FakeController controller;
    module->setController(&controller);
    CVZClerkTimerManager& timers = module->timerManager();
    ASSERT_TRUE(timers.startRetrySignIn(20000));
    clock.advance(20000); // the session never started: state 0
    EXPECT_EQ(timers.retryTimer()->tickCount(), 0);
    clock.advance(100000);
    EXPECT_EQ(timers.retryTimer()->tickCount(), 0);
    EXPECT_TRUE(controller.signInFailures.empty());
}

TEST_F(ClerkTimers, ClosingADialogueChecksWhoseVisitorItIs)
{
    struct Case
    {
        const char* what;
        int visitorState;
        int receptionClerk;
        int expected;
    } const cases[] = {
        {"in conversation", 2, 0, 0},
        {"neither", 1, 4242, -2},
    };
    int id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TVZVisitorRefer visitor;
        visitor->setKey(1, ++id);
        visitor->setState(c.visitorState);
        visitor->setReceptionClerkId(c.receptionClerk);
        managers->visitors[id] = visitor;
        managers->committed.clear();
        managers->stateChanges.clear();
        EXPECT_EQ(module->closeVisitorDialog(SVZContactKey(1, id)), c.expected);
        if (c.expected == 0) {
            EXPECT_EQ(managers->committed, std::vector<int>{id});
            EXPECT_EQ(managers->stateChanges, (std::vector<std::pair<int, int>>{{id, 1}}));
        } else {
            EXPECT_TRUE(managers->committed.empty());
            EXPECT_TRUE(managers->stateChanges.empty());
        }
    }
    EXPECT_EQ(module->closeVisitorDialog(SVZContactKey(1, 999)), -1) << "unknown visitor";
}

} // namespace
