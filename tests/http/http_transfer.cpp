// Transfers against the Python test server: what is sent, what comes back, the
// chunked decoding, downloads with progress, failures and the safety settings.
#include "http_test_util.h"

#include <curl/curl.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <arpa/inet.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

using httptest::Outcome;
using httptest::RecordingRequest;

class HttpTransfer : public vztest::SharedServerTest<httptest::TestServer>
{
protected:
    void SetUp() override
    {
        ASSERT_NE(s_server, nullptr);
        m_dir = std::filesystem::temp_directory_path() /
                ("kwzkf_http_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    static std::string url(const std::string& path) { return s_server->url(path); }

    // Runs one request to its end and returns what happened.
    template <typename Setup> Outcome run(const std::string& path, Setup setup)
    {
        Outcome outcome;
        RecordingRequest request(outcome);
        request.setUrl(url(path));
        setup(request);
        EXPECT_TRUE(httptest::runToEnd(request, outcome)) << path;
        EXPECT_FALSE(outcome.offGuiThread);
        return outcome;
    }
    Outcome run(const std::string& path)
    {
        return run(path, [](RecordingRequest&) {});
    }

    static QJsonObject echoOf(const Outcome& outcome)
    {
        return QJsonDocument::fromJson(QByteArray::fromStdString(outcome.response.body())).object();
    }
    static std::string header(const QJsonObject& echo, const QString& name)
    {
        for (const auto& pair : echo["headers"].toArray()) {
            if (pair.toArray()[0].toString().compare(name, Qt::CaseInsensitive) == 0)
                return pair.toArray()[1].toString().toStdString();
        }
        return "<absent>";
    }
    static std::string bodyOf(const QJsonObject& echo)
    {
        return QByteArray::fromBase64(echo["body"].toString().toLatin1()).toStdString();
    }
    static std::string readFile(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path m_dir;
};

TEST_F(HttpTransfer, GetCollectsHeadersAndBodyOnTheGuiThread)
{
    const Outcome outcome = run("/text?body=hello%20there");
    EXPECT_EQ(outcome.completions, 1);
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.response.statusCode(), 200);
    EXPECT_EQ(outcome.response.body(), "hello there");
    EXPECT_EQ(outcome.response.headers().rfind("HTTP/1.1 200", 0), 0u);
    EXPECT_NE(outcome.response.headers().find("Content-Length: 11\r\n"), std::string::npos);
    ASSERT_FALSE(outcome.dataReceived.empty());
    EXPECT_EQ(outcome.dataReceived.back(), 11);
}

TEST_F(HttpTransfer, PostSendsBodyUpToNulAndOnlyOurHeaders)
{
    const std::string big(5000, 'x'); // large enough that libcurl would ask for 100-continue
    Outcome outcome = run("/echo", [&](RecordingRequest& r) {
        r.setPostData(std::string("a=1&b=2\0hidden", 14).c_str());
        r.setPostData(("c=3&" + big).c_str()); // the last body wins
        r.addHeader("X-Kwzkf: one");
        r.addHeader("X-Other: two");
    });
    ASSERT_EQ(outcome.code, 0);
    QJsonObject echo = echoOf(outcome);
    EXPECT_EQ(echo["method"].toString(), "POST");
    EXPECT_EQ(bodyOf(echo), "c=3&" + big);
    EXPECT_EQ(header(echo, "X-Kwzkf"), "one");
    EXPECT_EQ(header(echo, "X-Other"), "two");
    EXPECT_EQ(header(echo, "Expect"), "<absent>");
    EXPECT_EQ(header(echo, "User-Agent"), "<absent>");
    EXPECT_EQ(header(echo, "Cookie"), "<absent>");
    EXPECT_EQ(header(echo, "Content-Type"), "application/x-www-form-urlencoded");

    outcome = run("/echo", [](RecordingRequest& r) { r.setPostData(std::string("a=1\0b=2", 7).c_str()); });
    EXPECT_EQ(bodyOf(echoOf(outcome)), "a=1");
}

TEST_F(HttpTransfer, MultipartFormCarriesFieldsAndFilePartInOrder)
{
    const std::string file("\x89PNG\r\n\0bytes", 12);
    const Outcome outcome = run("/echo", [&](RecordingRequest& r) {
        ASSERT_TRUE(r.addFormField("myaction", "enciphered"));
        ASSERT_TRUE(r.addFormField("sign", ""));
        ASSERT_TRUE(
            r.addFormBuffer("uploadfile", "C:\\pics\\a b.png", file.data(), file.size(), "/image/jpeg"));
    });
    ASSERT_EQ(outcome.code, 0);
    const QJsonObject echo = echoOf(outcome);
    EXPECT_EQ(echo["method"].toString(), "POST");
    EXPECT_EQ(header(echo, "Content-Type").rfind("multipart/form-data; boundary=", 0), 0u);
    EXPECT_EQ(header(echo, "Expect"), "<absent>");
    const std::string body = bodyOf(echo);
    const auto action = body.find("name=\"myaction\"\r\n\r\nenciphered\r\n");
    const auto sign = body.find("name=\"sign\"\r\n\r\n\r\n");
    const auto upload =
        body.find("name=\"uploadfile\"; filename=\"C:\\pics\\a b.png\"\r\nContent-Type: /image/jpeg\r\n\r\n" +
                  file + "\r\n");
    ASSERT_NE(action, std::string::npos) << body;
    ASSERT_NE(sign, std::string::npos) << body;
    ASSERT_NE(upload, std::string::npos) << body;
    EXPECT_LT(action, sign);
    EXPECT_LT(sign, upload);
}

TEST_F(HttpTransfer, ChunkedRepliesDecodeAtAwkwardSplits)
{
    // Stream of size 61 in chunks of 26: "1a\r\n" + 26 bytes + "\r\n" + ...
    struct Case
    {
        const char* name;
        std::string query;
        std::size_t size;
    } cases[] = {
        {"whole", "size=61&chunk=26", 61},
        {"inside size line", "size=61&chunk=26&splits=1,33,34", 61},
        {"between CR and LF", "size=61&chunk=26&splits=3,31,35", 61},
        {"right after data", "size=61&chunk=26&splits=30,62", 61},
        {"inside trailing CR LF", "size=61&chunk=26&splits=31,95,96", 61},
        {"byte by byte with extension and trailer", "size=40&chunk=7&every=1&pause=1&ext=1&trailer=1", 40},
        {"header name in lower case", "size=61&chunk=26&splits=2,30&te=transfer-encoding", 61},
        {"large", "size=200000&chunk=3000&splits=5,1000,4000,50001", 200000},
        {"empty", "size=0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = run("/chunked?" + c.query);
        EXPECT_EQ(outcome.code, 0);
        EXPECT_EQ(outcome.response.statusCode(), 200);
        EXPECT_EQ(outcome.response.body(), httptest::pattern(c.size));
    }
}

TEST_F(HttpTransfer, StatusAndEmptyBodiesReachTheOwner)
{
    Outcome outcome = run("/text?status=500&body=boom");
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.response.statusCode(), 500);
    EXPECT_EQ(outcome.response.body(), "boom");

    outcome = run("/text?body=");
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.response.statusCode(), 200);
    EXPECT_EQ(outcome.response.bodyLength(), 0);
}

TEST_F(HttpTransfer, TransportFailuresArriveAsLibcurlCodes)
{
    // A port that nobody listens on.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    ::close(fd);
    Outcome outcome;
    {
        RecordingRequest request(outcome);
        request.setUrl("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/");
        ASSERT_TRUE(httptest::runToEnd(request, outcome));
    }
    EXPECT_EQ(outcome.code, CURLE_COULDNT_CONNECT);
    EXPECT_EQ(outcome.response.statusCode(), 0);

    outcome = run("/close");
    EXPECT_EQ(outcome.code, CURLE_GOT_NOTHING);
}

TEST_F(HttpTransfer, OwnerTimeoutDoesNotShortenTheLimit)
{
    const Outcome outcome = run("/text?delay=1500&body=late", [](RecordingRequest& r) { r.setTimeout(1); });
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.response.body(), "late");
}

TEST_F(HttpTransfer, DownloadWritesFileWithProgressOnTheGuiThread)
{
    const std::size_t size = 600000;
    const auto path = m_dir / "download.bin";
    const Outcome outcome = run("/bytes?size=" + std::to_string(size), [&](RecordingRequest& r) {
        ASSERT_TRUE(r.setDownloadFile(path.string()));
        r.enableProgressReports();
    });
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.response.statusCode(), 200);
    EXPECT_EQ(outcome.response.bodyLength(), 0); // the body went to the file
    EXPECT_EQ(readFile(path), httptest::pattern(size));
    ASSERT_FALSE(outcome.fileWritten.empty());
    EXPECT_TRUE(std::is_sorted(outcome.fileWritten.begin(), outcome.fileWritten.end()));
    EXPECT_EQ(outcome.fileWritten.back(), int(size));
    ASSERT_FALSE(outcome.progress.empty());
    EXPECT_EQ(outcome.progress.back(), std::make_pair(int(size), int(size)));
}

TEST_F(HttpTransfer, DownloadOfAnErrorPageWritesNothing)
{
    const auto path = m_dir / "missing.bin";
    const Outcome outcome = run("/text?status=404&body=not%20here",
                                [&](RecordingRequest& r) { ASSERT_TRUE(r.setDownloadFile(path.string())); });
    EXPECT_EQ(outcome.code, CURLE_WRITE_ERROR);
    EXPECT_EQ(outcome.response.statusCode(), 404);
    EXPECT_FALSE(std::filesystem::exists(path)) << "the file the download created is gone";
    EXPECT_TRUE(outcome.fileWritten.empty());

    // A file that was there before is the caller's: it stays.
    const auto kept = m_dir / "kept.bin";
    std::ofstream(kept) << "before";
    const Outcome again = run("/text?status=404&body=not%20here",
                              [&](RecordingRequest& r) { ASSERT_TRUE(r.setDownloadFile(kept.string())); });
    EXPECT_EQ(again.code, CURLE_WRITE_ERROR);
    EXPECT_TRUE(std::filesystem::exists(kept));
}

TEST_F(HttpTransfer, DownloadThatCannotBeWrittenFails)
{
    // Cannot be opened: no transfer is made, and it is not a success.
    Outcome outcome = run("/bytes?size=100", [&](RecordingRequest& r) {
        EXPECT_FALSE(r.setDownloadFile((m_dir / "no" / "such" / "dir" / "f.bin").string()));
    });
    EXPECT_EQ(outcome.code, CURLE_WRITE_ERROR);
    EXPECT_EQ(outcome.response.bodyLength(), 0);

    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // Opens, but every write fails: small (the failure shows at close) and large.
    for (int size : {100, 300000}) {
        outcome = run("/bytes?size=" + std::to_string(size),
                      [&](RecordingRequest& r) { ASSERT_TRUE(r.setDownloadFile("/dev/full")); });
        EXPECT_EQ(outcome.code, CURLE_WRITE_ERROR) << size;
    }
    // A failed download never removes what is no plain file.
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

TEST_F(HttpTransfer, OnlyHttpAndHttpsAreFetched)
{
    for (const std::string& target : std::vector<std::string>{
             "file:///etc/hostname", "ftp://127.0.0.1:" + std::to_string(s_server->port()) + "/",
             "gopher://127.0.0.1/", "dict://127.0.0.1/"}) {
        Outcome outcome;
        RecordingRequest request(outcome);
        request.setUrl(target);
        ASSERT_TRUE(httptest::runToEnd(request, outcome)) << target;
        EXPECT_EQ(outcome.code, CURLE_UNSUPPORTED_PROTOCOL) << target;
        EXPECT_EQ(outcome.response.bodyLength(), 0) << target;
    }
}

TEST_F(HttpTransfer, ARequestCarriesExactlyOneTransfer)
{
    // The handle is released as soon as the transfer ends: a second perform
    // sends nothing and keeps the first reply.
    Outcome outcome;
    RecordingRequest request(outcome);
    request.setUrl(url("/text"));
    request.setPostData("a=1");
    ASSERT_EQ(request.perform(), CURLE_OK);
    const std::string body = request.body();
    const std::string headers = request.headerText();
    ASSERT_FALSE(body.empty());
    request.setUrl(url("/bytes?size=10"));
    request.setPostData("b=2");
    request.addHeader("X-Late: 1");
    EXPECT_EQ(request.perform(), CURLE_FAILED_INIT);
    EXPECT_EQ(request.body(), body);
    EXPECT_EQ(request.headerText(), headers);
}

TEST_F(HttpTransfer, DestroyingARunningRequestWaitsAndFreesItsSlot)
{
    Outcome outcome;
    {
        RecordingRequest request(outcome);
        request.setUrl(url("/text?delay=200"));
        request.start();
        EXPECT_EQ(CVZHttpRequestAsync::freeSlots(), HTTPREQ_SLOTS - 1);
    }
    EXPECT_EQ(CVZHttpRequestAsync::freeSlots(), HTTPREQ_SLOTS);
    vztest::pumpFor(50);
    EXPECT_FALSE(outcome.done); // its completion was dropped with its window
}

TEST(HttpLogging, SecretsInUrlsAreMasked)
{
    struct Case
    {
        const char* url;
        const char* masked;
    } cases[] = {
        {"http://h/?c=ApiClient&a=x&tokenkey=abc123&cfgid=3",
         "http://h/?c=ApiClient&a=x&tokenkey=***&cfgid=3"},
        {"https://h/p?Token=t&sign=0123&user_id=5#frag", "https://h/p?Token=***&sign=***&user_id=5#frag"},
        {"http://user:secret@h:80/x?pwd=1", "http://user:***@h:80/x?pwd=***"},
        {"http://h/api.action.php", "http://h/api.action.php"},
        {"http://h/?keyword=k&key=", "http://h/?keyword=k&key=***"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(maskUrlSecrets(c.url), c.masked);
}

// HTTPS against servers whose certificates come from a test CA.
class HttpTls : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                          ("kwzkf_tls_" + std::to_string(::getpid())));
        std::filesystem::create_directories(*s_dir);
        s_good = new httptest::TestServer;
        s_wrongName = new httptest::TestServer;
        ASSERT_TRUE(s_good->start({"--tls", s_dir->string()}));
        ASSERT_TRUE(s_wrongName->start({"--tls", s_dir->string(), "--tls-san", "DNS:wrong.example"}));
    }
    static void TearDownTestSuite()
    {
        delete s_good;
        delete s_wrongName;
        std::filesystem::remove_all(*s_dir);
        delete s_dir;
        setHttpCaFile("");
    }
    void TearDown() override { setHttpCaFile(""); }

    static Outcome fetch(const std::string& target)
    {
        Outcome outcome;
        RecordingRequest request(outcome);
        request.setUrl(target);
        EXPECT_TRUE(httptest::runToEnd(request, outcome));
        return outcome;
    }

    static std::filesystem::path* s_dir;
    static httptest::TestServer* s_good;
    static httptest::TestServer* s_wrongName;
};

std::filesystem::path* HttpTls::s_dir = nullptr;
httptest::TestServer* HttpTls::s_good = nullptr;
httptest::TestServer* HttpTls::s_wrongName = nullptr;

TEST_F(HttpTls, UnknownCaIsRefusedWhateverTheSchemeSpelling)
{
    for (const char* scheme : {"https", "Https", "HTTPS"}) {
        const Outcome outcome = fetch(s_good->url("/text", scheme));
        EXPECT_EQ(outcome.code, CURLE_PEER_FAILED_VERIFICATION) << scheme;
        EXPECT_EQ(outcome.response.bodyLength(), 0);
    }
}

TEST_F(HttpTls, CaFileSettingMakesTheServerTrusted)
{
    setHttpCaFile((*s_dir / "ca.pem").string());
    const Outcome outcome = fetch(s_good->url("/text?body=secure", "https"));
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.response.body(), "secure");
}

TEST_F(HttpTls, RequestKeepsTheCaFileItWasMadeWith)
{
    setHttpCaFile((*s_dir / "ca.pem").string());
    Outcome outcome;
    RecordingRequest request(outcome);
    setHttpCaFile("");
    request.setUrl(s_good->url("/text?body=kept", "https"));
    ASSERT_TRUE(httptest::runToEnd(request, outcome));
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.response.body(), "kept");
}

TEST_F(HttpTls, HostNameIsChecked)
{
    setHttpCaFile((*s_dir / "ca.pem").string());
    const Outcome outcome = fetch(s_wrongName->url("/text", "https"));
    EXPECT_EQ(outcome.code, CURLE_PEER_FAILED_VERIFICATION);
}

} // namespace
