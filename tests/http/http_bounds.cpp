// Replies that never end: a body kept in memory stops at the bound of its
// request's kind. The transfer then fails, what was kept is freed and the log
// names the bound; a reply exactly at its bound is kept.
#include "VZUserCentreProtocol.h"
#include "http_test_util.h"
#include "usercentre_service.h"

#include <curl/curl.h>

namespace {

using httptest::Outcome;
using httptest::RecordingRequest;

constexpr SVZHttpBodyBound kTestBound{"test reply", 256 * 1024};

class HttpBounds : public vztest::SharedServerTest<httptest::TestServer>
{
protected:
    void SetUp() override
    {
        ASSERT_NE(s_server, nullptr);
        setHttpLogSink([this](const std::string& line) { m_log.push_back(line); });
    }
    void TearDown() override { setHttpLogSink(nullptr); }

    static std::string url(const std::string& path) { return s_server->url(path); }

    template <typename Setup> Outcome run(const std::string& path, Setup setup)
    {
        Outcome outcome;
        RecordingRequest request(outcome);
        request.setUrl(url(path));
        setup(request);
        EXPECT_TRUE(httptest::runToEnd(request, outcome, 60000)) << path;
        return outcome;
    }

    std::string logText() const
    {
        std::string all;
        for (const std::string& line : m_log)
            all += line + "\n";
        return all;
    }

    std::vector<std::string> m_log;
};

TEST_F(HttpBounds, AnEndlessBodyFailsAtTheBoundOfItsKindAndIsLogged)
{
    struct Case
    {
        const char* what;
        const char* path;
    };
    const Case cases[] = {
        {"raw bytes until the connection closes", "/endless?te=plain"},
        {"valid chunks without a last one", "/endless?te=chunked&piece=1000"},
        {"a Content-Length above the bound", "/endless?te=plain&length=1000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_log.clear();
        const Outcome outcome = run(c.path, [](RecordingRequest& r) { r.setBodyBound(kTestBound); });
        EXPECT_EQ(outcome.code, CURLE_FILESIZE_EXCEEDED);
        EXPECT_EQ(outcome.response.bodyLength(), 0u) << "the kept bytes are dropped";
        EXPECT_EQ(outcome.response.statusCode(), 200);
        ASSERT_EQ(m_log.size(), 1u) << logText();
        EXPECT_NE(m_log[0].find("test reply bound of 262144 bytes"), std::string::npos) << m_log[0];
    }
}

TEST_F(HttpBounds, ABodyExactlyAtItsBoundIsKeptWholeAndOneByteMoreIsNot)
{
    for (const char* path : {"/bytes?size=262144", "/chunked?size=262144&chunk=4096&pause=0"}) {
        SCOPED_TRACE(path);
        m_log.clear();
        // Chunk framing counts too: the chunked reply needs room for it.
        const std::uint64_t framing = std::string(path).find("chunked") != std::string::npos ? 64 * 8 + 5 : 0;
        const Outcome kept = run(path, [&](RecordingRequest& r) {
            r.setBodyBound({"test reply", kTestBound.bytes + framing});
        });
        EXPECT_EQ(kept.code, CURLE_OK);
        EXPECT_EQ(kept.response.body(), httptest::pattern(262144));
        EXPECT_TRUE(m_log.empty()) << logText();

        const Outcome cut = run(path, [&](RecordingRequest& r) {
            r.setBodyBound({"test reply", kTestBound.bytes + framing - 1});
        });
        EXPECT_EQ(cut.code, CURLE_FILESIZE_EXCEEDED);
        EXPECT_EQ(cut.response.bodyLength(), 0u);
        EXPECT_EQ(m_log.size(), 1u) << logText();
    }
}

// A user-centre reply that never ends: the login fails as a failed transfer
// (5) at the user centre's bound, not after the transfer's time limit.
TEST_F(HttpBounds, AUserCentreReplyThatNeverEndsFailsTheLoginAsAFailedTransfer)
{
    CVZUserManagementClient client;
    uctest::RecordingHandler handler;
    client.setServerUrl(url("/endless?te=chunked"));
    client.addHandler(&handler);
    client.login("clerk1", "secret", 1);
    EXPECT_TRUE(handler.waitFor(1, 60000));
    client.removeHandler(&handler);
    ASSERT_EQ(handler.events.size(), 1u);
    EXPECT_EQ(handler.events[0].code, VZUC_TRANSFER_FAILED);
    ASSERT_EQ(m_log.size(), 1u) << logText();
    EXPECT_NE(
        m_log[0].find("user-centre reply bound of " + std::to_string(vzhttp::kUserCentreReplyBound.bytes)),
        std::string::npos)
        << m_log[0];
}

} // namespace
