// Replies that never end: a body kept in memory stops at the bound of its
// request's kind, a download at the received-file bound or the disk's
// reserve. The transfer then fails, what was kept is freed, a partial file is
// removed and the log names the bound; a reply exactly at its bound is kept.
#include "VZUserCentreProtocol.h"
#include "http_test_util.h"
#include "usercentre_service.h"

#include <curl/curl.h>

#include <filesystem>
#include <fstream>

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
        m_dir = std::filesystem::temp_directory_path() /
                ("kwzkf_bounds_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
        setHttpLogSink([this](const std::string& line) { m_log.push_back(line); });
    }
    void TearDown() override
    {
        setHttpLogSink(nullptr);
        setHttpReceivedFileBound(0);
        std::filesystem::remove_all(m_dir);
    }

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

    std::filesystem::path m_dir;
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

TEST_F(HttpBounds, AnEndlessDownloadStopsAtTheFileBoundOrTheDiskReserveAndLeavesNoFile)
{
    struct Case
    {
        const char* what;
        std::uint64_t maxBytes;
        std::uint64_t reserve;
        int code;
        const char* logged;
    };
    const Case cases[] = {
        {"received-file bound", 1024 * 1024, 0, CURLE_FILESIZE_EXCEEDED,
         "received-file bound of 1048576 bytes"},
        // More than any disk has free: the first piece already stops it.
        {"disk reserve", vzhttp::kReceivedFileBoundDefault, std::uint64_t(1) << 62, CURLE_WRITE_ERROR,
         "would stay free on the disk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_log.clear();
        const std::filesystem::path target = m_dir / "offer.bin";
        const Outcome outcome = run("/endless?te=plain", [&](RecordingRequest& r) {
            ASSERT_TRUE(r.setDownloadFile(target.string()));
            r.setFileBounds(c.maxBytes, c.reserve);
        });
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_FALSE(std::filesystem::exists(target)) << "the partial file is removed";
        ASSERT_EQ(m_log.size(), 1u) << logText();
        EXPECT_NE(m_log[0].find(c.logged), std::string::npos) << m_log[0];
        EXPECT_NE(m_log[0].find("the partial file was removed"), std::string::npos) << m_log[0];
    }
}

TEST_F(HttpBounds, TheReceivedFileBoundSettingHoldsForLaterDownloadsAndAFileAtItIsKept)
{
    setHttpReceivedFileBound(300000);
    const std::filesystem::path whole = m_dir / "whole.bin";
    const Outcome kept = run("/bytes?size=300000",
                             [&](RecordingRequest& r) { ASSERT_TRUE(r.setDownloadFile(whole.string())); });
    EXPECT_EQ(kept.code, CURLE_OK);
    std::ifstream in(whole, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), httptest::pattern(300000));

    // Announced above the bound: refused before a byte is written.
    const std::filesystem::path over = m_dir / "over.bin";
    const Outcome refused = run("/bytes?size=300001",
                                [&](RecordingRequest& r) { ASSERT_TRUE(r.setDownloadFile(over.string())); });
    EXPECT_EQ(refused.code, CURLE_FILESIZE_EXCEEDED);
    EXPECT_FALSE(std::filesystem::exists(over));
    EXPECT_EQ(m_log.size(), 1u) << logText();

    setHttpReceivedFileBound(0);
    EXPECT_EQ(httpReceivedFileBound(), vzhttp::kReceivedFileBoundDefault);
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
