// The API request base and client: pending set, refusal of a double submit,
// cancellation that lets transfers run, follow-up requests, failed starts.
#include "VZHttpAPIClient.h"
#include "http_test_util.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

namespace {

struct Log
{
    std::vector<std::string> events;
    int ended = 0;
};

// Deletes itself at the end of onResponse and onCancel, like every service request.
class TestApiRequest : public CVZHttpAPIRequest
{
public:
    TestApiRequest(Log& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    std::function<void(TestApiRequest&, int)> onReply;

    void onResponse(int code, CVZHttpResponse response) override
    {
        m_log.events.push_back(m_name + " response " + std::to_string(code) + " " + response.body());
        if (onReply)
            onReply(*this, code);
        ++m_log.ended;
        delete this;
    }
    void onCancel(int reason) override
    {
        m_log.events.push_back(m_name + " cancel " + std::to_string(reason));
        ++m_log.ended;
        delete this;
    }

private:
    Log& m_log;
    std::string m_name;
};

class HttpApiClient : public vztest::SharedServerTest<httptest::TestServer>
{
protected:
    void SetUp() override
    {
        ASSERT_NE(s_server, nullptr);
        m_client.setServerUrl(s_server->url(""));
    }
    void TearDown() override
    {
        CVZHttpRequestAsync::setThreadStartHook(nullptr);
        vztest::pumpUntil([] { return CVZHttpRequestAsync::freeSlots() == HTTPREQ_SLOTS; }, 10000);
        EXPECT_EQ(CVZHttpRequestAsync::freeSlots(), HTTPREQ_SLOTS);
    }

    TestApiRequest* make(const std::string& name, const std::string& path)
    {
        auto* request = new TestApiRequest(m_log, name); // owns itself once submitted
        request->setUrl(m_client.getUrl() + path);
        return request;
    }
    bool waitForEnds(int count)
    {
        return vztest::pumpUntil([&] { return m_log.ended >= count; }, 20000);
    }

    CVZHttpAPIClient m_client;
    Log m_log;
};

TEST_F(HttpApiClient, SecondSubmitOfAPendingRequestIsRefused)
{
    TestApiRequest* request = make("a", "/text?body=once");
    EXPECT_TRUE(m_client.submitRequest(request));
    EXPECT_TRUE(m_client.isPending(request));
    EXPECT_FALSE(m_client.submitRequest(request));
    EXPECT_EQ(m_client.pendingCount(), 1u);
    ASSERT_TRUE(waitForEnds(1));
    vztest::pumpFor(50);
    EXPECT_EQ(m_log.events, (std::vector<std::string>{"a response 0 once"})); // ran once, left the set first
    EXPECT_EQ(m_client.pendingCount(), 0u);
}

TEST_F(HttpApiClient, RequestsLeaveTheSetInAnyOrderAndOneDestroyedWhilePendingLeavesItToo)
{
    std::vector<TestApiRequest*> requests;
    for (int i = 0; i < 6; ++i) {
        requests.push_back(make(std::to_string(i), "/text?body=" + std::to_string(i)));
        ASSERT_TRUE(m_client.submitRequest(requests.back()));
    }
    // Four run, two wait: one of each goes before its completion.
    delete requests[1];
    delete requests[5];
    EXPECT_EQ(m_client.pendingCount(), 4u);
    for (int i : {0, 2, 3, 4})
        EXPECT_TRUE(m_client.isPending(requests[std::size_t(i)])) << i;
    ASSERT_TRUE(waitForEnds(4));
    EXPECT_EQ(m_client.pendingCount(), 0u);
    std::sort(m_log.events.begin(), m_log.events.end());
    EXPECT_EQ(m_log.events, (std::vector<std::string>{"0 response 0 0", "2 response 0 2", "3 response 0 3",
                                                      "4 response 0 4"}));
}

TEST_F(HttpApiClient, CancelAllLetsRunningAndQueuedTransfersEndInOnCancel)
{
    // One slot is taken by a transfer outside the client: three run, two wait.
    s_server->directGet("/reset");
    const std::string hold = "outside-" + std::to_string(::getpid());
    httptest::Outcome outsideOutcome;
    httptest::RecordingRequest outside(outsideOutcome);
    outside.setUrl(s_server->url("/hold?id=" + hold));
    outside.start();
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(
            m_client.submitRequest(make(std::to_string(i), "/track?delay=100&id=" + std::to_string(i))));
    EXPECT_EQ(CVZHttpRequestAsync::waitingCount(), 2u);
    m_client.cancelAllRequests();
    EXPECT_EQ(m_client.pendingCount(), 0u);
    m_client.cancelAllRequests(); // empty: nothing happens
    ASSERT_TRUE(waitForEnds(5));
    std::vector<std::string> sorted = m_log.events;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"0 cancel 1", "1 cancel 1", "2 cancel 1", "3 cancel 1",
                                                "4 cancel 1"}));
    s_server->release(hold);
    ASSERT_TRUE(vztest::pumpUntil([&] { return outsideOutcome.done; }, 10000));

    // The queued ones were still sent.
    httptest::Outcome o;
    httptest::RecordingRequest stats(o);
    stats.setUrl(s_server->url("/stats"));
    ASSERT_TRUE(httptest::runToEnd(stats, o));
    const QJsonArray order =
        QJsonDocument::fromJson(QByteArray::fromStdString(o.response.body())).object()["order"].toArray();
    EXPECT_EQ(order.size(), 5);
}

// A lost session cancels what belongs to it; the requests kept across
// sessions stay pending and end with their answer, and the set stays sound
// for those that leave it afterwards.
TEST_F(HttpApiClient, CancellingTheSessionsRequestsLeavesTheKeptOnesToTheirAnswer)
{
    std::vector<TestApiRequest*> requests;
    for (int i = 0; i < 5; ++i) {
        requests.push_back(make(std::to_string(i), "/text?body=" + std::to_string(i)));
        requests.back()->setKeptAcrossSessions(i % 2 == 1);
        ASSERT_TRUE(m_client.submitRequest(requests.back()));
    }
    m_client.cancelSessionRequests();
    EXPECT_EQ(m_client.pendingCount(), 2u);
    EXPECT_TRUE(m_client.isPending(requests[1]));
    EXPECT_TRUE(m_client.isPending(requests[3]));
    ASSERT_TRUE(waitForEnds(5));
    EXPECT_EQ(m_client.pendingCount(), 0u);
    std::sort(m_log.events.begin(), m_log.events.end());
    EXPECT_EQ(m_log.events, (std::vector<std::string>{"0 cancel 1", "1 response 0 1", "2 cancel 1",
                                                      "3 response 0 3", "4 cancel 1"}));
}

TEST_F(HttpApiClient, HandlerMaySubmitAFollowUpThroughTheSameClient)
{
    TestApiRequest* first = make("first", "/text?body=1");
    bool accepted = false;
    first->onReply = [&](TestApiRequest& self, int) {
        EXPECT_FALSE(m_client.isPending(&self));
        accepted = m_client.submitRequest(make("second", "/text?body=2"));
    };
    ASSERT_TRUE(m_client.submitRequest(first));
    ASSERT_TRUE(waitForEnds(2));
    EXPECT_TRUE(accepted);
    EXPECT_EQ(m_log.events, (std::vector<std::string>{"first response 0 1", "second response 0 2"}));
    EXPECT_EQ(m_client.pendingCount(), 0u);
}

TEST_F(HttpApiClient, FailuresStillReachOnResponse)
{
    ASSERT_TRUE(m_client.submitRequest(make("refused", "/text?status=500&body=x")));
    TestApiRequest* nowhere = make("nowhere", "");
    nowhere->setUrl("http://127.0.0.1:1/");
    ASSERT_TRUE(m_client.submitRequest(nowhere));
    ASSERT_TRUE(waitForEnds(2));
    std::sort(m_log.events.begin(), m_log.events.end());
    EXPECT_EQ(m_log.events, (std::vector<std::string>{"nowhere response 7 ", "refused response 0 x"}));
}

TEST_F(HttpApiClient, WorkerThatCannotStartLeavesThePendingSet)
{
    CVZHttpRequestAsync::setThreadStartHook([] { return false; });
    EXPECT_TRUE(m_client.submitRequest(make("x", "/text")));
    // Completed synchronously, already out of the set; cancelling touches nothing freed.
    EXPECT_EQ(m_log.events, (std::vector<std::string>{"x response 10000 "}));
    EXPECT_EQ(m_client.pendingCount(), 0u);
    m_client.cancelAllRequests();
    EXPECT_EQ(CVZHttpRequestAsync::freeSlots(), HTTPREQ_SLOTS);
}

TEST_F(HttpApiClient, StartClearsTheCancelledMark)
{
    TestApiRequest* request = make("plain", "/text?body=p");
    request->markCancelled();
    request->start(); // without a client
    ASSERT_TRUE(waitForEnds(1));
    EXPECT_EQ(m_log.events, (std::vector<std::string>{"plain response 0 p"}));
}

TEST_F(HttpApiClient, DestroyedClientIsNotTouchedByItsRequests)
{
    auto client = std::make_unique<CVZHttpAPIClient>();
    ASSERT_TRUE(client->submitRequest(make("orphan", "/text?delay=50&body=o")));
    client.reset();
    ASSERT_TRUE(waitForEnds(1));
    EXPECT_EQ(m_log.events, (std::vector<std::string>{"orphan response 0 o"}));
}

} // namespace
