// Kept connections: calls to one host reuse the workers' connections and TLS
// sessions, never across hosts or TLS settings, and never a connection the
// server has closed. The service counts what it accepted on its control port.
#include "http_test_util.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <curl/curl.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace {

using httptest::Outcome;
using httptest::RecordingRequest;
using httptest::TestServer;

struct Counts
{
    int accepted = -1;
    int handshakes = -1;
};

class HttpReuse : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const std::string tag = std::to_string(::getpid());
        s_dir = new std::filesystem::path(std::filesystem::temp_directory_path() / ("kwzkf_reuse_" + tag));
        s_foreignDir = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                                 ("kwzkf_reuse_foreign_" + tag));
        s_plain = new TestServer;
        s_tls = new TestServer;
        s_otherPort = new TestServer;
        s_foreign = new TestServer;
        ASSERT_TRUE(s_plain->start({"--control"}));
        ASSERT_TRUE(s_tls->start({"--tls", s_dir->string(), "--control"}));
        ASSERT_TRUE(s_otherPort->start({"--tls", s_dir->string(), "--control"}));
        // Only for its CA, which signed none of the other servers.
        ASSERT_TRUE(s_foreign->start({"--tls", s_foreignDir->string()}));
    }
    static void TearDownTestSuite()
    {
        for (TestServer* server : {s_plain, s_tls, s_otherPort, s_foreign})
            delete server;
        std::filesystem::remove_all(*s_dir);
        std::filesystem::remove_all(*s_foreignDir);
        delete s_dir;
        delete s_foreignDir;
    }
    void SetUp() override { setHttpCaFile((*s_dir / "ca.pem").string()); }
    void TearDown() override
    {
        setHttpCaFile("");
        EXPECT_EQ(CVZHttpRequestAsync::freeSlots(), HTTPREQ_SLOTS);
    }

    static Counts counts(const TestServer& server)
    {
        const std::string reply = server.controlGet("/connections");
        const std::size_t body = reply.find("\r\n\r\n");
        Counts out;
        if (body == std::string::npos)
            return out;
        const QJsonObject json =
            QJsonDocument::fromJson(QByteArray::fromStdString(reply.substr(body + 4))).object();
        out.accepted = json.value("accepted").toInt(-1);
        out.handshakes = json.value("handshakes").toInt(-1);
        return out;
    }

    // Starts every URL at once and waits for all; the result codes in order.
    static std::vector<int> fetchAll(const std::vector<std::string>& urls)
    {
        std::vector<Outcome> outcomes(urls.size());
        std::vector<std::unique_ptr<RecordingRequest>> requests;
        for (std::size_t i = 0; i < urls.size(); ++i) {
            requests.push_back(std::make_unique<RecordingRequest>(outcomes[i]));
            requests.back()->setUrl(urls[i]);
            requests.back()->start();
        }
        EXPECT_TRUE(vztest::pumpUntil(
            [&] {
                for (const Outcome& o : outcomes) {
                    if (!o.done)
                        return false;
                }
                return true;
            },
            60000));
        std::vector<int> codes;
        for (const Outcome& o : outcomes)
            codes.push_back(o.code);
        return codes;
    }

    static int fetch(const std::string& url, std::string* body = nullptr)
    {
        Outcome outcome;
        RecordingRequest request(outcome);
        request.setUrl(url);
        EXPECT_TRUE(httptest::runToEnd(request, outcome, 60000));
        if (body)
            *body = outcome.response.body();
        return outcome.code;
    }

    static std::filesystem::path* s_dir;
    static std::filesystem::path* s_foreignDir;
    static TestServer* s_plain;
    static TestServer* s_tls;
    static TestServer* s_otherPort;
    static TestServer* s_foreign;
};

std::filesystem::path* HttpReuse::s_dir = nullptr;
std::filesystem::path* HttpReuse::s_foreignDir = nullptr;
TestServer* HttpReuse::s_plain = nullptr;
TestServer* HttpReuse::s_tls = nullptr;
TestServer* HttpReuse::s_otherPort = nullptr;
TestServer* HttpReuse::s_foreign = nullptr;

constexpr int kCalls = 24;

// Each worker keeps its connection: at most one per worker however many calls.
TEST_F(HttpReuse, SequentialAndConcurrentCallsToOneHostShareFewConnections)
{
    struct Case
    {
        const char* what;
        TestServer* server;
        const char* scheme;
        bool concurrent;
    };
    const Case cases[] = {
        {"http, one after another", s_plain, "http", false},
        {"https, one after another", s_tls, "https", false},
        {"http, all at once", s_plain, "http", true},
        {"https, all at once", s_tls, "https", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Counts before = counts(*c.server);
        ASSERT_GE(before.accepted, 0);
        std::vector<std::string> urls;
        for (int i = 0; i < kCalls; ++i)
            urls.push_back(c.server->url("/text?body=" + std::to_string(i), c.scheme));
        if (c.concurrent) {
            EXPECT_EQ(fetchAll(urls), std::vector<int>(kCalls, CURLE_OK));
        } else {
            for (int i = 0; i < kCalls; ++i) {
                std::string body;
                EXPECT_EQ(fetch(urls[std::size_t(i)], &body), CURLE_OK);
                EXPECT_EQ(body, std::to_string(i));
            }
        }
        const Counts after = counts(*c.server);
        EXPECT_LE(after.accepted - before.accepted, HTTPREQ_SLOTS);
        EXPECT_LE(after.handshakes - before.handshakes, HTTPREQ_SLOTS);
    }
}

TEST_F(HttpReuse, AnotherPortGetsAConnectionOfItsOwn)
{
    ASSERT_EQ(fetchAll(std::vector<std::string>(8, s_tls->url("/text", "https"))),
              std::vector<int>(8, CURLE_OK));
    // Nothing kept from earlier runs of this test may serve the call.
    ASSERT_NE(s_otherPort->controlGet("/drop-connections").find("dropped"), std::string::npos);
    const Counts before = counts(*s_otherPort);
    std::string body;
    EXPECT_EQ(fetch(s_otherPort->url("/text?body=other", "https"), &body), CURLE_OK);
    EXPECT_EQ(body, "other");
    const Counts after = counts(*s_otherPort);
    EXPECT_EQ(after.accepted - before.accepted, 1);
    EXPECT_EQ(after.handshakes - before.handshakes, 1);
}

TEST_F(HttpReuse, ConnectionsTheServerClosedAreNotUsedAgain)
{
    ASSERT_EQ(fetchAll(std::vector<std::string>(8, s_tls->url("/text", "https"))),
              std::vector<int>(8, CURLE_OK));
    const Counts before = counts(*s_tls);
    ASSERT_NE(s_tls->controlGet("/drop-connections").find("dropped"), std::string::npos);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(fetchAll(std::vector<std::string>(8, s_tls->url("/text?body=again", "https"))),
                  std::vector<int>(8, CURLE_OK));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(fetch(s_tls->url("/text", "https")), CURLE_OK);
    }
    EXPECT_GE(counts(*s_tls).accepted - before.accepted, 1);
}

// A kept connection or TLS session verified under one CA file is never used
// for a request that trusts another.
TEST_F(HttpReuse, AnotherCaFileStillRefusesTheServerWithConnectionsKept)
{
    ASSERT_EQ(fetchAll(std::vector<std::string>(8, s_tls->url("/text", "https"))),
              std::vector<int>(8, CURLE_OK));
    for (const std::string& ca : {(*s_foreignDir / "ca.pem").string(), std::string()}) {
        SCOPED_TRACE("CA file \"" + ca + "\"");
        setHttpCaFile(ca);
        for (int code : fetchAll(std::vector<std::string>(8, s_tls->url("/text", "https"))))
            EXPECT_EQ(code, CURLE_PEER_FAILED_VERIFICATION);
    }
    setHttpCaFile((*s_dir / "ca.pem").string());
    EXPECT_EQ(fetchAll(std::vector<std::string>(8, s_tls->url("/text", "https"))),
              std::vector<int>(8, CURLE_OK));
}

} // namespace
