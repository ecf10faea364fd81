// The four-worker pool: FIFO start order, at most four transfers at once,
// completion on the GUI thread in the documented order, and failed starts;
// the lane of file transfers beside it, their limits and their stop, and the
// lane of urgent calls.
#include "http_test_util.h"

#include <curl/curl.h>

#include <QByteArray>
#include <QEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

namespace {

using httptest::Outcome;
using httptest::RecordingRequest;

// A request that runs a callback of the test inside its completion.
class HookedRequest : public CVZHttpRequestAsync
{
public:
    std::function<void(HookedRequest&)> finished;
    std::function<void(HookedRequest&, int, const CVZHttpResponse&)> completed;
    void onFinished() override
    {
        if (finished)
            finished(*this);
    }
    void onComplete(int code, CVZHttpResponse response) override
    {
        if (completed)
            completed(*this, code, response);
    }
};

class HttpPool : public vztest::SharedServerTest<httptest::TestServer>
{
protected:
    void SetUp() override
    {
        ASSERT_NE(s_server, nullptr);
        ASSERT_EQ(CVZHttpRequestAsync::freeSlots(), HTTPREQ_SLOTS);
        ASSERT_EQ(CVZHttpRequestAsync::waitingCount(), 0u);
        ASSERT_EQ(CVZHttpRequestAsync::freeSlots(EVZHttpLane::Files), HTTPREQ_FILE_SLOTS);
        ASSERT_EQ(CVZHttpRequestAsync::waitingCount(EVZHttpLane::Files), 0u);
        ASSERT_EQ(CVZHttpRequestAsync::freeSlots(EVZHttpLane::Urgent), HTTPREQ_URGENT_SLOTS);
    }
    void TearDown() override
    {
        CVZHttpRequestAsync::setThreadStartHook(nullptr);
        setHttpTimeLimits(SVZHttpTimeLimits());
        EXPECT_EQ(CVZHttpRequestAsync::freeSlots(), HTTPREQ_SLOTS);
        EXPECT_EQ(CVZHttpRequestAsync::waitingCount(), 0u);
        EXPECT_EQ(CVZHttpRequestAsync::freeSlots(EVZHttpLane::Files), HTTPREQ_FILE_SLOTS);
        EXPECT_EQ(CVZHttpRequestAsync::waitingCount(EVZHttpLane::Files), 0u);
        EXPECT_EQ(CVZHttpRequestAsync::freeSlots(EVZHttpLane::Urgent), HTTPREQ_URGENT_SLOTS);
        EXPECT_EQ(CVZHttpRequestAsync::waitingCount(EVZHttpLane::Urgent), 0u);
    }
    static std::string url(const std::string& path) { return s_server->url(path); }

    static QJsonObject stats()
    {
        Outcome outcome;
        RecordingRequest request(outcome);
        request.setUrl(url("/stats"));
        EXPECT_TRUE(httptest::runToEnd(request, outcome));
        return QJsonDocument::fromJson(QByteArray::fromStdString(outcome.response.body())).object();
    }
    static void resetStats()
    {
        Outcome outcome;
        RecordingRequest request(outcome);
        request.setUrl(url("/reset"));
        EXPECT_TRUE(httptest::runToEnd(request, outcome));
    }

    // Six held transfers started at once. Each tells events when it finished
    // (with the free slots) and when it completed (with which of the six still
    // run, its code and what tail says of its answer); completed counts the
    // completions.
    template <typename TRequest, typename TTail>
    static void startSixHeld(const std::string& tag, std::vector<std::unique_ptr<TRequest>>& requests,
                             std::vector<std::string>& events, int& completed, TTail tail)
    {
        for (int i = 0; i < 6; ++i) {
            requests.push_back(std::make_unique<TRequest>());
            requests[i]->setUrl(url("/hold?id=" + tag + std::to_string(i)));
        }
        for (int i = 0; i < 6; ++i) {
            requests[i]->finished = [&events, i](HookedRequest&) {
                events.push_back("finished " + std::to_string(i) + " free " +
                                 std::to_string(CVZHttpRequestAsync::freeSlots()));
            };
            requests[i]->completed = [&, i, tail](HookedRequest&, int code, const CVZHttpResponse& response) {
                std::string running;
                for (int j = 0; j < 6; ++j)
                    running += requests[j]->isRunning() ? '1' : '0';
                events.push_back("complete " + std::to_string(i) + " running " + running + " " +
                                 std::to_string(code) + tail(i, response));
                ++completed;
            };
            requests[i]->start();
        }
    }
};

TEST_F(HttpPool, TwoHundredRequestsStartInOrderWithAtMostFourRunning)
{
    resetStats();
    constexpr int count = 200;
    std::vector<std::unique_ptr<HookedRequest>> requests;
    std::vector<bool> done(count, false);
    std::vector<int> completionOrder;
    bool orderBroken = false, tooMany = false, offGui = false, bodyWrong = false;

    // Started requests (done or running) must always be a prefix of the start order.
    auto checkPool = [&] {
        int running = 0;
        bool gap = false;
        for (int i = 0; i < count; ++i) {
            const bool started = done[i] || requests[i]->isRunning();
            running += requests[i]->isRunning() ? 1 : 0;
            if (started && gap)
                orderBroken = true;
            if (!started)
                gap = true;
        }
        if (running > HTTPREQ_SLOTS || running != HTTPREQ_SLOTS - CVZHttpRequestAsync::freeSlots())
            tooMany = true;
    };
    for (int i = 0; i < count; ++i) {
        auto request = std::make_unique<HookedRequest>();
        request->setUrl(url("/track?delay=5&id=" + std::to_string(i)));
        request->completed = [&, i](HookedRequest&, int code, const CVZHttpResponse& response) {
            offGui = offGui || !httptest::onGuiThread();
            bodyWrong = bodyWrong || code != 0 || response.body() != std::to_string(i);
            done[i] = true;
            completionOrder.push_back(i);
            checkPool();
        };
        requests.push_back(std::move(request));
    }
    for (int i = 0; i < count; ++i) {
        requests[i]->start();
        EXPECT_EQ(requests[i]->isRunning(), i < HTTPREQ_SLOTS);
    }
    EXPECT_EQ(CVZHttpRequestAsync::waitingCount(), std::size_t(count - HTTPREQ_SLOTS));
    checkPool();
    ASSERT_TRUE(vztest::pumpUntil([&] { return int(completionOrder.size()) == count; }, 60000));
    EXPECT_FALSE(orderBroken);
    EXPECT_FALSE(tooMany);
    EXPECT_FALSE(offGui);
    EXPECT_FALSE(bodyWrong);

    const QJsonObject s = stats();
    EXPECT_LE(s["max_inflight"].toInt(), HTTPREQ_SLOTS);
    EXPECT_GE(s["max_inflight"].toInt(), 2); // they did overlap
    EXPECT_EQ(s["order"].toArray().size(), count);
}

TEST_F(HttpPool, WaitingRequestStartsBeforeTheFinishedOneCompletes)
{
    // Six held transfers released one by one. Completion order: onFinished (slot
    // still taken), then the waiting request starts, then onComplete.
    const std::string tag = std::to_string(::getpid()) + "-";
    std::vector<std::unique_ptr<HookedRequest>> requests;
    std::vector<std::string> events;
    int completed = 0;
    startSixHeld(tag, requests, events, completed, [](int, const CVZHttpResponse& response) {
        return " " + std::to_string(response.statusCode());
    });
    EXPECT_TRUE(requests[3]->isRunning());
    EXPECT_FALSE(requests[4]->isRunning());
    for (int i = 0; i < 6; ++i) {
        s_server->release(tag + std::to_string(i));
        ASSERT_TRUE(vztest::pumpUntil([&] { return completed == i + 1; }, 60000));
    }
    const std::vector<std::string> expected{
        "finished 0 free 0", "complete 0 running 011110 0 200",
        "finished 1 free 0", "complete 1 running 001111 0 200",
        "finished 2 free 0", "complete 2 running 000111 0 200",
        "finished 3 free 1", "complete 3 running 000011 0 200",
        "finished 4 free 2", "complete 4 running 000001 0 200",
        "finished 5 free 3", "complete 5 running 000000 0 200",
    };
    EXPECT_EQ(events, expected);
}

// A hooked request that posts no progress messages, so that the only posted
// events of a test are the pool's completion wake-ups.
class QuietRequest : public HookedRequest
{
protected:
    void progressAvailable() override {}
};

// Counts the posted messages (user event types) that reach the GUI thread.
class PostedMessageCounter : public QObject
{
public:
    PostedMessageCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~PostedMessageCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() >= QEvent::User && event->type() <= QEvent::MaxUser)
            ++count;
        return false;
    }
};

// Waits, without running the event loop, until count transfers have ended
// and wait for the GUI thread to take their completions.
bool waitListed(std::size_t count)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (CVZHttpRequestAsync::finishedCount() < count) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Four held transfers run, two wait. The four end, in the order 2, 0, 3, 1,
// while the GUI thread is away from its loop. With a turn share longer than
// the test, one message completes all four; with none, each completion takes
// a turn of its own. Either way each completes in the documented order, and
// the waiting two start on the slots of the first two.
class HttpPoolTurns : public HttpPool, public ::testing::WithParamInterface<std::chrono::milliseconds>
{
protected:
    void TearDown() override
    {
        CVZHttpRequestAsync::setTurnShare(CVZHttpRequestAsync::kTurnShare);
        HttpPool::TearDown();
    }
};

INSTANTIATE_TEST_SUITE_P(Shares, HttpPoolTurns,
                         ::testing::Values(std::chrono::milliseconds(0), std::chrono::milliseconds(600000)),
                         [](const ::testing::TestParamInfo<std::chrono::milliseconds>& info) {
                             return info.param.count() == 0 ? std::string("NoShareOneCompletionATurn")
                                                            : std::string("LongShareAllInOneTurn");
                         });

TEST_P(HttpPoolTurns, TransfersThatEndedMeanwhileCompleteInTheOrderTheyEnded)
{
    CVZHttpRequestAsync::setTurnShare(GetParam());
    const bool oneTurn = GetParam().count() > 0;
    const std::string tag = std::to_string(::getpid()) + "-batch-";
    std::vector<std::unique_ptr<QuietRequest>> requests;
    std::vector<std::string> events;
    int completed = 0;
    startSixHeld(tag, requests, events, completed, [tag](int i, const CVZHttpResponse& response) {
        return std::string(response.body() == tag + std::to_string(i) ? " ok" : " wrong");
    });
    std::size_t ended = 0;
    for (int i : {2, 0, 3, 1}) {
        s_server->release(tag + std::to_string(i));
        ASSERT_TRUE(waitListed(++ended)) << i;
    }
    EXPECT_TRUE(events.empty());
    {
        PostedMessageCounter messages;
        ASSERT_TRUE(vztest::pumpUntil([&] { return completed == 4; }, 60000));
        EXPECT_EQ(messages.count, oneTurn ? 1 : 4);
    }
    EXPECT_EQ(CVZHttpRequestAsync::finishedCount(), 0u);
    const std::vector<std::string> expected{
        "finished 2 free 0", "complete 2 running 110110 0 ok",
        "finished 0 free 0", "complete 0 running 010111 0 ok",
        "finished 3 free 0", "complete 3 running 010011 0 ok",
        "finished 1 free 1", "complete 1 running 000011 0 ok",
    };
    EXPECT_EQ(events, expected);

    // The two started meanwhile complete as usual.
    for (int i : {5, 4}) {
        s_server->release(tag + std::to_string(i));
        ASSERT_TRUE(vztest::pumpUntil([&] { return completed == (i == 5 ? 5 : 6); }, 60000));
    }
    EXPECT_EQ(events.back(), "complete 4 running 000000 0 ok");
}

// A transfer that ends while another still runs waits for it before it wakes
// the GUI thread: for as long as the other runs, up to the gather share, and
// no longer once the other has ended.
TEST_F(HttpPool, ATransferThatEndsWhileAnotherRunsWaitsForItAtMostTheGatherShare)
{
    struct SRestore
    {
        ~SRestore() { CVZHttpRequestAsync::setGatherShare(CVZHttpRequestAsync::kGatherShare); }
    } restore;
    const std::string tag = std::to_string(::getpid()) + "-gather-";
    for (const auto share : {std::chrono::milliseconds(600000), std::chrono::milliseconds(20)}) {
        SCOPED_TRACE(share.count());
        CVZHttpRequestAsync::setGatherShare(share);
        const std::string round = tag + std::to_string(share.count()) + "-";
        std::vector<std::unique_ptr<QuietRequest>> requests;
        std::vector<std::string> completions;
        for (int i = 0; i < 2; ++i) {
            requests.push_back(std::make_unique<QuietRequest>());
            requests[i]->setUrl(url("/hold?id=" + round + std::to_string(i)));
            requests[i]->completed = [&, i](HookedRequest&, int code, const CVZHttpResponse&) {
                completions.push_back(std::to_string(i) + " " + std::to_string(code));
            };
            requests[i]->start();
        }
        s_server->release(round + "0");
        ASSERT_TRUE(waitListed(1));
        ASSERT_EQ(CVZHttpRequestAsync::finishedCount(), 1u);
        PostedMessageCounter messages;
        if (share.count() > 60000) {
            // The loop runs, yet the ended transfer waits for the held one.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
            while (std::chrono::steady_clock::now() < until)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            EXPECT_TRUE(completions.empty());
            s_server->release(round + "1");
            // Once the other has ended, both complete at once, in one turn.
            ASSERT_TRUE(vztest::pumpUntil([&] { return completions.size() == 2; }, 60000));
            EXPECT_EQ(messages.count, 1);
        } else {
            // The share runs out while the other is still held.
            ASSERT_TRUE(vztest::pumpUntil([&] { return completions.size() == 1; }, 60000));
            EXPECT_TRUE(requests[1]->isRunning());
            s_server->release(round + "1");
            ASSERT_TRUE(vztest::pumpUntil([&] { return completions.size() == 2; }, 60000));
        }
        EXPECT_EQ(completions, (std::vector<std::string>{"0 0", "1 0"}));
    }
}

TEST_F(HttpPool, RequestDestroyedAfterItsTransferEndedIsNotCompleted)
{
    // Its transfer has ended but the GUI thread has not taken the completion
    // yet: destroying it drops the completion and gives the slot back; the
    // request that ended after it still completes.
    const std::string tag = std::to_string(::getpid()) + "-drop-";
    std::vector<std::unique_ptr<QuietRequest>> requests;
    std::vector<int> codes(2, -1);
    for (int i = 0; i < 2; ++i) {
        requests.push_back(std::make_unique<QuietRequest>());
        requests[i]->setUrl(url("/hold?id=" + tag + std::to_string(i)));
        requests[i]->completed = [&, i](HookedRequest&, int code, const CVZHttpResponse&) {
            codes[i] = code;
        };
        requests[i]->start();
    }
    for (int i = 0; i < 2; ++i) {
        s_server->release(tag + std::to_string(i));
        ASSERT_TRUE(waitListed(std::size_t(i + 1)));
        ASSERT_EQ(CVZHttpRequestAsync::finishedCount(), std::size_t(i + 1));
    }
    requests[0].reset();
    EXPECT_EQ(CVZHttpRequestAsync::finishedCount(), 1u);
    ASSERT_TRUE(vztest::pumpUntil([&] { return codes[1] != -1; }, 60000));
    EXPECT_EQ(codes[1], 0);
    EXPECT_EQ(codes[0], -1);
}

TEST_F(HttpPool, AWatcherOfTheQueueIsToldOnceWhenFewerRequestsWait)
{
    // Four held transfers run and three wait; the watcher wants fewer than
    // two waiting, which the second completion brings.
    const std::string tag = std::to_string(::getpid()) + "-watch-";
    constexpr vzplat::UINT kShort = vzplat::WM_USER + 7;
    int told = 0;
    int completedWhenTold = -1;
    int completed = 0;
    const vzplat::HWND window = vzplat::createWindow(
        [&](vzplat::HWND w, vzplat::UINT message, vzplat::WPARAM wParam, vzplat::LPARAM lParam) {
            if (message == kShort && ++told == 1)
                completedWhenTold = completed;
            return vzplat::defWindowProc(w, message, wParam, lParam);
        });
    ASSERT_NE(window, 0u);
    std::vector<std::unique_ptr<QuietRequest>> requests;
    for (int i = 0; i < 7; ++i) {
        requests.push_back(std::make_unique<QuietRequest>());
        requests[i]->setUrl(url("/hold?id=" + tag + std::to_string(i)));
        requests[i]->completed = [&](HookedRequest&, int, const CVZHttpResponse&) { ++completed; };
        requests[i]->start();
    }
    CVZHttpRequestAsync::postWhenWaitingBelow(2, window, kShort);
    for (int i = 0; i < 7; ++i) {
        s_server->release(tag + std::to_string(i));
        ASSERT_TRUE(vztest::pumpUntil([&] { return completed == i + 1; }, 60000));
    }
    EXPECT_EQ(told, 1);
    EXPECT_GE(completedWhenTold, 2) << "told while three or two still waited";
    // Told at once when the queue is short already.
    CVZHttpRequestAsync::postWhenWaitingBelow(1, window, kShort);
    ASSERT_TRUE(vztest::pumpUntil([&] { return told == 2; }, 60000));
    vzplat::destroyWindow(window);
}

TEST_F(HttpPool, RequestStartedInsideCompletionRunsAtOnce)
{
    std::vector<std::unique_ptr<HookedRequest>> slow;
    for (int i = 0; i < 3; ++i) {
        slow.push_back(std::make_unique<HookedRequest>());
        slow.back()->setUrl(url("/text?delay=400"));
        slow.back()->start();
    }
    Outcome followOutcome;
    RecordingRequest follow(followOutcome);
    follow.setUrl(url("/text?body=next"));
    bool ranAtOnce = false;
    HookedRequest fast;
    fast.setUrl(url("/text"));
    fast.completed = [&](HookedRequest&, int, const CVZHttpResponse&) {
        follow.start();
        ranAtOnce = follow.isRunning();
    };
    fast.start();
    ASSERT_TRUE(vztest::pumpUntil([&] { return followOutcome.done; }, 60000));
    EXPECT_TRUE(ranAtOnce);
    EXPECT_EQ(followOutcome.response.body(), "next");
    ASSERT_TRUE(vztest::pumpUntil([&] { return !slow.back()->isRunning(); }, 60000));
    vztest::pumpUntil([&] { return CVZHttpRequestAsync::freeSlots() == HTTPREQ_SLOTS; });
}

TEST_F(HttpPool, WorkerThatCannotStartCompletesWith10000AndGivesTheSlotBack)
{
    CVZHttpRequestAsync::setThreadStartHook([] { return false; });
    std::vector<std::string> events;
    HookedRequest request;
    request.setUrl(url("/text"));
    request.finished = [&](HookedRequest&) { events.push_back("finished"); };
    request.completed = [&](HookedRequest&, int code, const CVZHttpResponse& response) {
        events.push_back("complete " + std::to_string(code) + " " + std::to_string(response.bodyLength()) +
                         " " + std::to_string(response.headerLength()) + " free " +
                         std::to_string(CVZHttpRequestAsync::freeSlots()));
    };
    request.start();
    // Synchronous, before start returned.
    EXPECT_EQ(events, (std::vector<std::string>{"finished", "complete 10000 0 0 free 4"}));
    EXPECT_FALSE(request.isRunning());
    vztest::pumpFor(20);
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(HttpPool, WaitingRequestThatCannotStartDoesNotBlockTheQueue)
{
    // Four running, three waiting; the first waiting one fails to start when its
    // turn comes and its handler queues another request; the rest still run.
    std::vector<std::unique_ptr<HookedRequest>> requests;
    std::vector<int> codes(8, -1);
    int startsLeftToFail = 0;
    CVZHttpRequestAsync::setThreadStartHook([&] {
        if (startsLeftToFail > 0) {
            --startsLeftToFail;
            return false;
        }
        return true;
    });
    for (int i = 0; i < 7; ++i) {
        requests.push_back(std::make_unique<HookedRequest>());
        requests[i]->setUrl(url("/text?delay=" + std::to_string(i < 4 ? 100 : 10)));
        requests[i]->completed = [&, i](HookedRequest&, int code, const CVZHttpResponse&) {
            codes[i] = code;
            if (i == 4)
                requests[7]->start();
        };
    }
    requests.push_back(std::make_unique<HookedRequest>());
    requests[7]->setUrl(url("/text"));
    requests[7]->completed = [&](HookedRequest&, int code, const CVZHttpResponse&) { codes[7] = code; };
    for (int i = 0; i < 7; ++i) {
        requests[i]->start();
        if (i == HTTPREQ_SLOTS - 1)
            startsLeftToFail = 1; // the first waiting request, 4, will not start
    }
    EXPECT_EQ(CVZHttpRequestAsync::waitingCount(), 3u);
    ASSERT_TRUE(vztest::pumpUntil([&] { return std::count(codes.begin(), codes.end(), -1) == 0; }, 20000));
    EXPECT_EQ(codes, (std::vector<int>{0, 0, 0, 0, HTTPREQ_ERR_THREAD, 0, 0, 0}));
}

TEST_F(HttpPool, DestroyedWaitingRequestsLeaveTheQueueAndTheRestKeepTheirOrder)
{
    // Four running, five waiting; two waiting ones are destroyed (the first and
    // one in the middle). The others still start in their order, and no slot
    // or queue entry is lost.
    constexpr int count = 9;
    std::vector<std::unique_ptr<HookedRequest>> requests;
    std::vector<bool> done(count, false);
    std::vector<int> startOrder;
    // Each completion starts exactly one waiting request before its handler
    // runs, so looking in every handler sees the starts in their order.
    auto noteStarts = [&] {
        for (int j = HTTPREQ_SLOTS; j < count; ++j) {
            const bool started = requests[j] && (requests[j]->isRunning() || done[j]);
            if (started && std::find(startOrder.begin(), startOrder.end(), j) == startOrder.end())
                startOrder.push_back(j);
        }
    };
    for (int i = 0; i < count; ++i) {
        requests.push_back(std::make_unique<HookedRequest>());
        requests[i]->setUrl(url("/text?delay=" + std::to_string(i < HTTPREQ_SLOTS ? 100 : 5)));
        requests[i]->completed = [&, i](HookedRequest&, int code, const CVZHttpResponse&) {
            EXPECT_EQ(code, 0);
            noteStarts();
            done[i] = true;
        };
        requests[i]->start();
    }
    EXPECT_EQ(CVZHttpRequestAsync::waitingCount(), 5u);
    requests[4].reset();
    requests[6].reset();
    EXPECT_EQ(CVZHttpRequestAsync::waitingCount(), 3u);
    ASSERT_TRUE(vztest::pumpUntil([&] { return std::count(done.begin(), done.end(), true) == 7; }, 20000));
    EXPECT_EQ(startOrder, (std::vector<int>{5, 7, 8}));
}

// Records what the worker-side step saw, and where it ran.
class WorkerStepRequest : public HookedRequest
{
public:
    int endedCode = -1;
    int endedCalls = 0;
    bool endedOnGui = true;
    std::string bodyAtEnd;
    bool consume = false; // the step reads the texts itself

protected:
    void onTransferEnded(int code) override
    {
        ++endedCalls;
        endedCode = code;
        endedOnGui = httptest::onGuiThread();
        bodyAtEnd = body();
        if (consume)
            setReplyTextsConsumed();
    }
};

TEST_F(HttpPool, WorkerStepSeesTheFinishedTransferBeforeItsCompletionAndMayTakeItsTexts)
{
    WorkerStepRequest request;
    request.setUrl(url("/text"));
    bool done = false;
    int endedCallsAtCompletion = -1;
    std::string completedBody;
    request.completed = [&](HookedRequest& self, int, const CVZHttpResponse& response) {
        self.setUrl(url("/text")); // harmless once the handle is gone
        endedCallsAtCompletion = request.endedCalls;
        completedBody = response.body();
        done = true;
    };
    request.start();
    ASSERT_TRUE(vztest::pumpUntil([&] { return done; }, 20000));
    EXPECT_EQ(endedCallsAtCompletion, 1);
    EXPECT_EQ(request.endedCode, 0);
    EXPECT_FALSE(request.endedOnGui);
    EXPECT_FALSE(request.bodyAtEnd.empty());
    EXPECT_EQ(request.bodyAtEnd, completedBody);

    // A step that read the texts itself gets an empty response; the request
    // keeps its texts.
    WorkerStepRequest consuming;
    consuming.consume = true;
    consuming.setUrl(url("/text"));
    done = false;
    CVZHttpResponse consumedResponse("x", "y");
    consuming.completed = [&](HookedRequest&, int, const CVZHttpResponse& response) {
        consumedResponse = response;
        done = true;
    };
    consuming.start();
    ASSERT_TRUE(vztest::pumpUntil([&] { return done; }, 20000));
    EXPECT_EQ(consumedResponse.bodyLength(), 0);
    EXPECT_EQ(consumedResponse.headerLength(), 0);
    EXPECT_EQ(consuming.body(), completedBody);
    EXPECT_EQ(httpStatusCode(consuming.headerText()), 200);

    // A request whose worker never starts has no worker step.
    CVZHttpRequestAsync::setThreadStartHook([] { return false; });
    WorkerStepRequest failed;
    int code = -1;
    failed.completed = [&](HookedRequest&, int c, const CVZHttpResponse&) { code = c; };
    failed.start();
    EXPECT_EQ(code, HTTPREQ_ERR_THREAD);
    EXPECT_EQ(failed.endedCalls, 0);
}

TEST_F(HttpPool, AWaitingRequestHasNoWindowAndDoneMessagesToARequestsWindowAreIgnored)
{
    const std::string tag = std::to_string(::getpid()) + "-window-";
    std::vector<std::unique_ptr<HookedRequest>> requests;
    int completed = 0;
    for (int i = 0; i < HTTPREQ_SLOTS + 1; ++i) {
        requests.push_back(std::make_unique<HookedRequest>());
        requests[i]->setUrl(url("/hold?id=" + tag + std::to_string(i)));
        requests[i]->completed = [&](HookedRequest&, int, const CVZHttpResponse&) { ++completed; };
        EXPECT_EQ(requests[i]->window(), 0);
        requests[i]->start();
    }
    HookedRequest& running = *requests[0];
    HookedRequest& waiting = *requests[HTTPREQ_SLOTS];
    ASSERT_TRUE(running.isRunning());
    EXPECT_EQ(vzplat::windowTitle(running.window()), HTTPREQ_WINDOW_TITLE);
    EXPECT_EQ(waiting.window(), 0);

    // Completions come through the pool's window alone.
    EXPECT_EQ(vzplat::sendMessage(running.window(), WM_HTTPREQ_DONE, 0, 0), 0);
    vzplat::sendMessage(running.window(), WM_HTTPREQ_DONE, 0, reinterpret_cast<vzplat::LPARAM>(&waiting));
    vzplat::sendMessage(running.window(), WM_HTTPREQ_DONE, 0, reinterpret_cast<vzplat::LPARAM>(&running));
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(CVZHttpRequestAsync::freeSlots(), 0);

    s_server->release(tag + "0");
    ASSERT_TRUE(vztest::pumpUntil([&] { return completed == 1; }, 60000));
    ASSERT_TRUE(waiting.isRunning());
    EXPECT_EQ(vzplat::windowTitle(waiting.window()), HTTPREQ_WINDOW_TITLE);
    for (int i = 1; i < HTTPREQ_SLOTS + 1; ++i)
        s_server->release(tag + std::to_string(i));
    ASSERT_TRUE(vztest::pumpUntil([&] { return completed == HTTPREQ_SLOTS + 1; }, 60000));
}

// A request that hears no progress (a remote call) runs without a window of
// its own beside one that does, completes in its turn, and still gets its
// final count of body bytes.
TEST_F(HttpPool, ARequestThatHearsNoProgressRunsWithoutAWindow)
{
    class SilentRequest : public HookedRequest
    {
    public:
        int received = 0;
        void onDataReceived(int total) override { received = total; }

    protected:
        bool hearsProgress() const override { return false; }
    };
    const std::string tag = std::to_string(::getpid()) + "-silent-";
    SilentRequest silent;
    HookedRequest hearing;
    std::vector<std::string> order;
    std::size_t silentBody = 0;
    silent.setUrl(url("/hold?id=" + tag + "0"));
    hearing.setUrl(url("/hold?id=" + tag + "1"));
    silent.completed = [&](HookedRequest&, int code, const CVZHttpResponse& response) {
        EXPECT_EQ(code, 0);
        silentBody = response.body().size();
        order.push_back("silent");
    };
    hearing.completed = [&](HookedRequest&, int, const CVZHttpResponse&) { order.push_back("hearing"); };
    silent.start();
    hearing.start();
    ASSERT_TRUE(silent.isRunning());
    ASSERT_TRUE(hearing.isRunning());
    EXPECT_EQ(silent.window(), 0);
    EXPECT_EQ(vzplat::windowTitle(hearing.window()), HTTPREQ_WINDOW_TITLE);

    s_server->release(tag + "0");
    ASSERT_TRUE(vztest::pumpUntil([&] { return order.size() == 1; }, 60000));
    s_server->release(tag + "1");
    ASSERT_TRUE(vztest::pumpUntil([&] { return order.size() == 2; }, 60000));
    EXPECT_EQ(order, (std::vector<std::string>{"silent", "hearing"}));
    EXPECT_GT(silentBody, 0u);
    EXPECT_GE(silent.received, static_cast<int>(silentBody));
}

TEST_F(HttpPool, FireAndForgetRequestDeletesItself)
{
    const auto path = std::filesystem::temp_directory_path() / ("kwzkf_ff_" + std::to_string(::getpid()));
    auto* request = new CVZHttpRequestAsyncClient; // owns itself once started
    request->setUrl(url("/bytes?size=1000"));
    ASSERT_TRUE(request->setDownloadFile(path.string()));
    request->start();
    // Deleted inside its completion; ASan reports it if not.
    ASSERT_TRUE(vztest::pumpUntil(
        [] { return CVZHttpRequestAsync::freeSlots(EVZHttpLane::Files) == HTTPREQ_FILE_SLOTS; }, 60000));
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), httptest::pattern(1000));
    std::filesystem::remove(path);
}

// Records the thread its transfer ran on.
class ThreadRecordingRequest : public HookedRequest
{
public:
    std::thread::id worker;

protected:
    void onTransferEnded(int) override { worker = std::this_thread::get_id(); }
};

TEST_F(HttpPool, KeptWorkersServeManyRequestsInARowAndNeverMoreThanFour)
{
    // One after another, each started from the previous one's completion.
    constexpr int inARow = 60;
    std::set<std::thread::id> workers;
    std::vector<int> codes;
    std::vector<std::string> bodies;
    // A request carries one transfer, so a fresh one takes each turn.
    std::vector<std::unique_ptr<ThreadRecordingRequest>> turns;
    std::function<void()> startTurn = [&] {
        turns.push_back(std::make_unique<ThreadRecordingRequest>());
        ThreadRecordingRequest& turn = *turns.back();
        turn.setUrl(url("/track?id=" + std::to_string(turns.size() - 1)));
        turn.completed = [&](HookedRequest& self, int code, const CVZHttpResponse& response) {
            workers.insert(static_cast<ThreadRecordingRequest&>(self).worker);
            codes.push_back(code);
            bodies.push_back(response.body());
            if (int(turns.size()) < inARow)
                startTurn();
        };
        turn.start();
        EXPECT_TRUE(turn.isRunning());
    };
    startTurn();
    ASSERT_TRUE(vztest::pumpUntil([&] { return int(codes.size()) == inARow; }, 60000));
    for (int i = 0; i < inARow; ++i) {
        EXPECT_EQ(codes[i], 0) << i;
        EXPECT_EQ(bodies[i], std::to_string(i)) << i;
    }
    EXPECT_LE(workers.size(), std::size_t(HTTPREQ_SLOTS));
    EXPECT_LE(CVZHttpRequestAsync::workerCount(), std::size_t(HTTPREQ_SLOTS));

    // Then a burst over the kept workers: still no fifth thread.
    std::vector<std::unique_ptr<ThreadRecordingRequest>> burst;
    int burstDone = 0;
    for (int i = 0; i < 3 * HTTPREQ_SLOTS; ++i) {
        burst.push_back(std::make_unique<ThreadRecordingRequest>());
        burst.back()->setUrl(url("/track?delay=5&id=" + std::to_string(i)));
        burst.back()->completed = [&](HookedRequest& self, int code, const CVZHttpResponse&) {
            workers.insert(static_cast<ThreadRecordingRequest&>(self).worker);
            EXPECT_EQ(code, 0);
            ++burstDone;
        };
        burst.back()->start();
    }
    ASSERT_TRUE(vztest::pumpUntil([&] { return burstDone == 3 * HTTPREQ_SLOTS; }, 60000));
    EXPECT_LE(workers.size(), std::size_t(HTTPREQ_SLOTS));
    EXPECT_LE(CVZHttpRequestAsync::workerCount(), std::size_t(HTTPREQ_SLOTS));
}

TEST_F(HttpPool, RunningRequestsDestroyedBeforeTheirCompletionFreeTheirWorkers)
{
    // Four held transfers occupy every worker, two more wait.
    std::vector<std::unique_ptr<HookedRequest>> requests;
    std::vector<int> codes(HTTPREQ_SLOTS + 2, -1);
    for (int i = 0; i < HTTPREQ_SLOTS + 2; ++i) {
        requests.push_back(std::make_unique<HookedRequest>());
        const bool held = i < HTTPREQ_SLOTS;
        requests[i]->setUrl(url(held ? "/hold?id=pool" + std::to_string(i) : "/text"));
        requests[i]->completed = [&, i](HookedRequest&, int code, const CVZHttpResponse&) {
            codes[i] = code;
        };
        requests[i]->start();
    }
    EXPECT_EQ(CVZHttpRequestAsync::freeSlots(), 0);
    EXPECT_EQ(CVZHttpRequestAsync::waitingCount(), 2u);
    // One waiting request goes; each running one is destroyed once released,
    // which waits for its worker. The slots come back, the waiting request
    // runs on a freed worker, and no completion reaches a destroyed request.
    requests[HTTPREQ_SLOTS].reset();
    for (int i = 0; i < HTTPREQ_SLOTS; ++i) {
        EXPECT_NE(s_server->directGet("/release?id=pool" + std::to_string(i)), "");
        requests[i].reset();
    }
    ASSERT_TRUE(vztest::pumpUntil([&] { return codes[HTTPREQ_SLOTS + 1] != -1; }, 20000));
    EXPECT_EQ(codes[HTTPREQ_SLOTS + 1], 0);
    for (int i = 0; i < HTTPREQ_SLOTS; ++i)
        EXPECT_EQ(codes[i], -1) << i;
    EXPECT_LE(CVZHttpRequestAsync::workerCount(), std::size_t(HTTPREQ_SLOTS));
}

// The program's end runs in a fresh process of this test (not a fork, which
// would not carry the workers over): static data is destroyed while the kept
// workers are idle, or while one is still in a transfer. Either ends cleanly,
// under the sanitizers' leak check too.
TEST_F(HttpPool, ExitWithWorkersIdleOrOneBusyIsClean)
{
    const std::string style = ::testing::FLAGS_gtest_death_test_style;
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            std::vector<std::unique_ptr<HookedRequest>> requests;
            int done = 0;
            for (int i = 0; i < HTTPREQ_SLOTS; ++i) {
                requests.push_back(std::make_unique<HookedRequest>());
                requests.back()->setUrl(url("/text"));
                requests.back()->completed = [&](HookedRequest&, int, const CVZHttpResponse&) { ++done; };
                requests.back()->start();
            }
            if (!vztest::pumpUntil([&] { return done == HTTPREQ_SLOTS; }, 60000))
                std::_Exit(3);
            requests.clear();
            std::fprintf(stderr, "idle workers: %zu\n", CVZHttpRequestAsync::workerCount());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "idle workers: [1-4]");
    EXPECT_EXIT(
        {
            // A request of a static object, destroyed after the pool stopped.
            static auto busy = std::make_unique<HookedRequest>();
            busy->setUrl(url("/text?delay=300"));
            busy->start();
            if (!busy->isRunning())
                std::_Exit(3);
            std::fprintf(stderr, "leaving with one busy\n");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "leaving with one busy");
    ::testing::FLAGS_gtest_death_test_style = style;
}

// Four downloads whose server sends one byte every few seconds hold every
// file worker, and a fifth waits; a call started after them runs at once and
// is answered while they all still hang. Stopped, the downloads end at once,
// the waiting one without a transfer, and leave no file.
TEST_F(HttpPool, CallsAreAnsweredWhileStalledDownloadsHoldEveryFileWorker)
{
    const auto dir = std::filesystem::temp_directory_path() / ("kwzkf_lanes_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    constexpr int kDownloads = HTTPREQ_FILE_SLOTS + 1;
    std::vector<std::unique_ptr<HookedRequest>> downloads;
    std::vector<int> codes;
    for (int i = 0; i < kDownloads; ++i) {
        downloads.push_back(std::make_unique<HookedRequest>());
        downloads.back()->setUrl(url("/trickle?size=100000&every=5000"));
        ASSERT_TRUE(downloads.back()->setDownloadFile((dir / std::to_string(i)).string()));
        downloads.back()->completed = [&](HookedRequest&, int code, const CVZHttpResponse&) {
            codes.push_back(code);
        };
        downloads.back()->start();
        EXPECT_EQ(downloads.back()->isRunning(), i < HTTPREQ_FILE_SLOTS) << i;
    }
    EXPECT_EQ(CVZHttpRequestAsync::freeSlots(EVZHttpLane::Files), 0);
    EXPECT_EQ(CVZHttpRequestAsync::waitingCount(EVZHttpLane::Files), 1u);
    EXPECT_EQ(CVZHttpRequestAsync::freeSlots(), HTTPREQ_SLOTS);

    std::vector<std::string> answers;
    std::vector<std::unique_ptr<HookedRequest>> calls;
    for (int i = 0; i < HTTPREQ_SLOTS; ++i) {
        calls.push_back(std::make_unique<HookedRequest>());
        calls.back()->setUrl(url("/text?body=call" + std::to_string(i)));
        calls.back()->completed = [&](HookedRequest&, int code, const CVZHttpResponse& response) {
            EXPECT_EQ(code, 0);
            answers.push_back(response.body());
        };
        calls.back()->start();
        EXPECT_TRUE(calls.back()->isRunning());
    }
    ASSERT_TRUE(vztest::pumpUntil([&] { return answers.size() == calls.size(); }, 60000));
    EXPECT_TRUE(codes.empty()) << "the downloads were still to hang";
    for (int i = 0; i < HTTPREQ_FILE_SLOTS; ++i)
        EXPECT_TRUE(downloads[i]->isRunning()) << i;

    for (const auto& download : downloads)
        download->transferStop()->stop();
    for (int i = 0; i < kDownloads; ++i)
        EXPECT_FALSE(std::filesystem::exists(dir / std::to_string(i))) << "removed at the stop: " << i;
    ASSERT_TRUE(vztest::pumpUntil([&] { return int(codes.size()) == kDownloads; }, 60000));
    EXPECT_EQ(codes, std::vector<int>(kDownloads, CURLE_ABORTED_BY_CALLBACK));
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    std::filesystem::remove_all(dir);
}

// File transfers of one party take two file slots at most: a later transfer
// of another party, or of none, starts before that party's third; when a
// slot comes back the oldest transfer whose party is under its share goes.
TEST_F(HttpPool, OnePartysFileTransfersTakeTwoSlotsAndTheQueueServesOthersFirst)
{
    const auto dir = std::filesystem::temp_directory_path() / ("kwzkf_parties_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    struct Transfer
    {
        const char* name;
        const char* party;
        bool runsAtOnce;
    };
    const Transfer table[] = {
        {"a1", "1:70101", true}, {"a2", "1:70101", true}, {"a3", "1:70101", false},
        {"b1", "1:70102", true}, {"n1", "", true},        {"b2", "1:70102", false},
    };
    std::vector<std::unique_ptr<HookedRequest>> transfers;
    std::vector<std::string> completed;
    for (const Transfer& t : table) {
        transfers.push_back(std::make_unique<HookedRequest>());
        HookedRequest& transfer = *transfers.back();
        transfer.setUrl(url("/trickle?size=100000&every=5000"));
        ASSERT_TRUE(transfer.setDownloadFile((dir / t.name).string()));
        transfer.setTransferParty(t.party);
        transfer.completed = [&completed, name = std::string(t.name)](
                                 HookedRequest&, int, const CVZHttpResponse&) { completed.push_back(name); };
        transfer.start();
        EXPECT_EQ(transfer.isRunning(), t.runsAtOnce) << t.name;
    }
    EXPECT_EQ(CVZHttpRequestAsync::freeSlots(EVZHttpLane::Files), 0);
    EXPECT_EQ(CVZHttpRequestAsync::waitingCount(EVZHttpLane::Files), 2u);

    // b1 ends: a3 is older, but its party has its share; b2 goes.
    transfers[3]->transferStop()->stop();
    ASSERT_TRUE(vztest::pumpUntil([&] { return completed.size() == 1u; }, 60000));
    EXPECT_EQ(completed, std::vector<std::string>{"b1"});
    EXPECT_TRUE(transfers[5]->isRunning());
    EXPECT_FALSE(transfers[2]->isRunning());
    // a1 ends: a3 goes.
    transfers[0]->transferStop()->stop();
    ASSERT_TRUE(vztest::pumpUntil([&] { return completed.size() == 2u; }, 60000));
    EXPECT_TRUE(transfers[2]->isRunning());
    EXPECT_EQ(CVZHttpRequestAsync::waitingCount(EVZHttpLane::Files), 0u);

    for (const auto& transfer : transfers)
        transfer->transferStop()->stop();
    ASSERT_TRUE(vztest::pumpUntil([&] { return completed.size() == transfers.size(); }, 60000));
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    std::filesystem::remove_all(dir);
}

// The user centre's logout on the way out: four calls hang on a service that
// does not answer, and further calls wait behind them; an urgent call runs
// at once in its own lane, and a second urgent one waits only for the first.
TEST_F(HttpPool, AnUrgentCallRunsWhileHeldCallsHoldEveryCallWorker)
{
    std::vector<std::unique_ptr<HookedRequest>> held;
    std::vector<int> heldCodes(HTTPREQ_SLOTS + 1, -1);
    for (int i = 0; i < HTTPREQ_SLOTS + 1; ++i) {
        held.push_back(std::make_unique<HookedRequest>());
        held[i]->setUrl(url("/hold?id=urgent" + std::to_string(i)));
        held[i]->completed = [&, i](HookedRequest&, int code, const CVZHttpResponse&) {
            heldCodes[i] = code;
        };
        held[i]->start();
    }
    EXPECT_EQ(CVZHttpRequestAsync::freeSlots(), 0);
    EXPECT_EQ(CVZHttpRequestAsync::waitingCount(), 1u);

    std::vector<std::string> answers;
    std::vector<std::unique_ptr<HookedRequest>> urgent;
    for (int i = 0; i < 2; ++i) {
        urgent.push_back(std::make_unique<HookedRequest>());
        urgent[i]->setUrl(url("/text?body=urgent" + std::to_string(i)));
        urgent[i]->setUrgent();
        urgent[i]->completed = [&](HookedRequest&, int code, const CVZHttpResponse& response) {
            EXPECT_EQ(code, 0);
            answers.push_back(response.body());
        };
        urgent[i]->start();
    }
    EXPECT_TRUE(urgent[0]->isRunning());
    EXPECT_FALSE(urgent[1]->isRunning());
    EXPECT_EQ(CVZHttpRequestAsync::waitingCount(EVZHttpLane::Urgent), 1u);
    ASSERT_TRUE(vztest::pumpUntil([&] { return answers.size() == 2; }, 60000));
    EXPECT_EQ(answers, (std::vector<std::string>{"urgent0", "urgent1"}));
    EXPECT_EQ(heldCodes, std::vector<int>(HTTPREQ_SLOTS + 1, -1)) << "the calls were still to hang";
    EXPECT_EQ(CVZHttpRequestAsync::freeSlots(EVZHttpLane::Urgent), HTTPREQ_URGENT_SLOTS);

    for (int i = 0; i < HTTPREQ_SLOTS + 1; ++i)
        s_server->release("urgent" + std::to_string(i));
    ASSERT_TRUE(vztest::pumpUntil(
        [&] { return std::count(heldCodes.begin(), heldCodes.end(), 0) == HTTPREQ_SLOTS + 1; }, 60000));
}

// The limits: a call ends at its total limit; a download still arriving,
// slowly but steadily, outlives that limit and completes whole; one that
// stalls ends by the low-speed rule, is removed, and the log says why. The
// limits are set small; the server's pace makes each outcome certain.
TEST_F(HttpPool, ASteadyDownloadOutlivesTheCallLimitAndAStalledOneEndsByTheLowSpeedRule)
{
    const auto dir = std::filesystem::temp_directory_path() / ("kwzkf_limits_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::vector<std::string> log;
    setHttpLogSink([&log](const std::string& line) { log.push_back(line); });
    setHttpTimeLimits({1, 32, 3});

    Outcome call;
    RecordingRequest slowCall(call);
    slowCall.setUrl(url("/text?delay=4000"));
    Outcome steady;
    RecordingRequest steadyDownload(steady);
    // 40,000 bytes, 1,000 each 100 ms: four seconds at least.
    steadyDownload.setUrl(url("/trickle?size=40000&piece=1000&every=100"));
    ASSERT_TRUE(steadyDownload.setDownloadFile((dir / "steady").string()));
    Outcome stalled;
    RecordingRequest stalledDownload(stalled);
    stalledDownload.setUrl(url("/trickle?size=1000&every=20000"));
    ASSERT_TRUE(stalledDownload.setDownloadFile((dir / "stalled").string()));
    slowCall.start();
    steadyDownload.start();
    stalledDownload.start();
    ASSERT_TRUE(vztest::pumpUntil([&] { return call.done && steady.done && stalled.done; }, 60000));
    setHttpLogSink(nullptr);

    EXPECT_EQ(call.code, CURLE_OPERATION_TIMEDOUT);
    EXPECT_EQ(steady.code, CURLE_OK);
    std::ifstream in(dir / "steady", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), httptest::pattern(40000));
    EXPECT_EQ(stalled.code, CURLE_OPERATION_TIMEDOUT);
    EXPECT_FALSE(std::filesystem::exists(dir / "stalled"));
    EXPECT_EQ(log, (std::vector<std::string>{
                       "HTTP file transfer stopped: fewer than 32 bytes a second arrived over 3 s"}));
    std::filesystem::remove_all(dir);
}

} // namespace
