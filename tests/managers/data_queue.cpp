// The per-site data queue: one request at a time in kind order and ascending
// site id, the bounded HTTP retries with their growing delay, requests that
// refuse to start, and reports that do not belong to the running request.

#include "managers_env.h"

#include <gtest/gtest.h>

using managertest::FakeModule;

namespace {

class DataQueue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        queue.setModule(&module);
        queue.setStarter([this](int kind, int id) {
            started.emplace_back(kind, id);
            return refuse.count({kind, id}) == 0;
        });
    }
    // Reports the running request with a code.
    void finish(int code)
    {
        ASSERT_FALSE(started.empty());
        queue.onResult(started.back().second, started.back().first, code);
    }

    FakeModule module;
    CVZClerkRpcDataQueue queue;
    std::vector<std::pair<int, int>> started;
    std::set<std::pair<int, int>> refuse;
};

TEST_F(DataQueue, RunsEveryKindOfEverySiteInKindThenIdOrderOneAtATime)
{
    for (int site : {12, 7, 3})
        for (int kind : {0, 1, 2, 3, 4, 5, 6})
            queue.add(site, kind); // kind 5 has no set
    queue.add(7, 0);               // twice: kept once
    queue.runNext();
    queue.runNext(); // a second call while one runs starts nothing
    ASSERT_EQ(started.size(), 1u);
    while (queue.running())
        finish(0);
    std::vector<std::pair<int, int>> expected;
    for (int kind : {0, 1, 2, 3, 4, 6})
        for (int site : {3, 7, 12})
            expected.emplace_back(kind, site);
    EXPECT_EQ(started, expected);
    EXPECT_TRUE(queue.empty());
}

TEST_F(DataQueue, HttpFailureIsRetriedWithGrowingDelayWhileOthersWaitThenGivenUp)
{
    queue.add(3, 2);
    queue.add(7, 2);
    queue.runNext();
    for (int i = 0; i < CVZClerkRpcDataQueue::kMaxHttpRetries; ++i) {
        finish(5001);
        EXPECT_EQ(started.size(), static_cast<size_t>(i + 1)) << "nothing starts before the tick";
        queue.onRetryTick();
        EXPECT_EQ(started.back(), std::make_pair(2, 3)) << "the same site again, the other waits";
    }
    EXPECT_EQ(module.retryDelays, (std::vector<int>{500, 1000, 2000, 4000, 8000, 8000, 8000, 8000}));
    finish(5001); // one more: given up, the next site runs
    EXPECT_EQ(started.back(), std::make_pair(2, 7));
    EXPECT_EQ(module.countLog("queued load given up: kind 2 site 3"), 1);
    finish(0);
    EXPECT_FALSE(queue.running());
}

TEST_F(DataQueue, OtherFailuresDropTheItemAndGoOn)
{
    struct Case
    {
        int code;
    };
    for (const Case& c : {Case{5003}, Case{5004}, Case{5005}, Case{7}}) {
        SCOPED_TRACE(c.code);
        started.clear();
        module.retryDelays.clear();
        queue.add(3, 0);
        queue.add(7, 0);
        queue.runNext();
        finish(c.code);
        EXPECT_EQ(started.back(), std::make_pair(0, 7));
        EXPECT_TRUE(module.retryDelays.empty());
        finish(0);
    }
}

TEST_F(DataQueue, RequestThatRefusesToStartIsDroppedAndTheQueueGoesOn)
{
    refuse.insert({0, 3});
    queue.add(3, 0);
    queue.add(7, 0);
    queue.runNext();
    EXPECT_EQ(started, (std::vector<std::pair<int, int>>{{0, 3}, {0, 7}}));
    EXPECT_TRUE(queue.running());
    EXPECT_EQ(queue.pending(0), (std::set<int>{7}));

    // A retry that refuses to start goes on as well.
    finish(5001);
    refuse.insert({0, 7});
    queue.add(9, 0);
    queue.onRetryTick();
    EXPECT_EQ(started.back(), std::make_pair(0, 9));
}

TEST_F(DataQueue, ReportsOfOtherRequestsChangeNothing)
{
    queue.add(3, 2);
    queue.add(7, 2);
    queue.runNext();
    queue.onResult(7, 2, 0); // the periodic refresh of site 7
    queue.onResult(3, 5, 0); // kind 5
    queue.onResult(3, 2, 5001);
    queue.onResult(3, 2, 0); // while the retry waits
    EXPECT_EQ(started.size(), 1u);
    EXPECT_EQ(queue.pending(2), (std::set<int>{3, 7}));
    EXPECT_EQ(module.retryDelays.size(), 1u);
}

TEST_F(DataQueue, ClearEmptiesAndForgetsTheRunningRequest)
{
    queue.add(3, 0);
    queue.runNext();
    queue.clear();
    EXPECT_TRUE(queue.empty());
    EXPECT_FALSE(queue.running());
    queue.onResult(3, 0, 0); // its late completion
    queue.add(4, 1);
    queue.runNext();
    EXPECT_EQ(started.back(), std::make_pair(1, 4));
}

} // namespace
