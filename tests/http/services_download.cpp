// The download request: progress on the GUI thread, results 0 and 5, and a
// failure (never a success) when the file cannot be written or no body came.

#include "VZRecords.h"
#include "VZServiceRequests.h"
#include "services_test_util.h"
#include "vztest_files.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>

#include <fstream>
#include <sstream>

using namespace servicetest;

using vztest::readFile;

namespace {

std::string pattern(std::size_t size)
{
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        out[i] = char((i * 31 + 7) & 0xFF);
    return out;
}

struct Report
{
    int code;
    std::string name;
    std::string address;
    CVZContact::SVZContactKey key;
    std::string contactName;
    int transferId;
};

struct RecordingFileHandler : CVZClerkFileHandler
{
    std::vector<Report> results;
    std::vector<std::pair<int, int>> progress;
    std::vector<int> progressIds;
    CVZContact::SVZContactKey progressKey;
    bool offGuiThread = false;

    void onReceiveResult(int code, std::string fileName, std::string fileAddress, CVZContact* contact,
                         int transferId) override
    {
        note();
        results.push_back({code, fileName, fileAddress,
                           contact ? contact->key() : CVZContact::SVZContactKey(),
                           contact ? contact->storedName() : "", transferId});
    }
    void onReceiveProgress(int transferId, int received, int total, CVZContact* contact) override
    {
        note();
        progress.emplace_back(received, total);
        progressIds.push_back(transferId);
        if (contact)
            progressKey = contact->key();
    }
    void note()
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            offGuiThread = true;
    }
};

class Download : public vztest::SharedServerTest<WebServices>
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(s_server->control("reset"), "ok");
        ASSERT_TRUE(dir.isValid());
    }

    // Starts a download of url into path, the way the clerk file receiver does.
    void download(const std::string& url, const std::string& path, bool dropVisitorEarly = false)
    {
        auto visitor = std::make_unique<CVZVisitor>();
        visitor->setKey(1, 501);
        visitor->setName("visitor 501");
        auto* request = new CVZClerkDownloadFileRequest; // deletes itself
        request->setUrl(url);
        request->setProgressData(visitor.get());
        request->setDownloadFile(path);
        request->setTransferId(77);
        request->setHandler(&handler);
        request->setContactId(1, 501);
        if (dropVisitorEarly)
            visitor.reset(); // the visitor record may go before the download ends
        request->start();
        ASSERT_TRUE(waitForPool());
    }

    std::string target(const char* name) const { return dir.filePath(name).toStdString(); }

    QTemporaryDir dir;
    RecordingFileHandler handler;
};

} // namespace

TEST_F(Download, WritesTheFileAndReportsProgressOnTheGuiThread)
{
    s_server->control("file?name=big.bin&size=300000&pause=30");
    download(s_server->url("/files/big.bin"), target("big.bin"), true);
    ASSERT_EQ(handler.results.size(), 1u);
    EXPECT_EQ(handler.results[0].code, 0);
    EXPECT_EQ(handler.results[0].transferId, 77);
    EXPECT_EQ(handler.results[0].key, CVZContact::SVZContactKey(1, 501));
    EXPECT_EQ(readFile(target("big.bin")), pattern(300000));

    ASSERT_FALSE(handler.progress.empty());
    EXPECT_FALSE(handler.offGuiThread);
    EXPECT_EQ(handler.progress.back(), std::make_pair(300000, 300000));
    for (std::size_t i = 1; i < handler.progress.size(); ++i)
        EXPECT_GE(handler.progress[i].first, handler.progress[i - 1].first);
    for (int id : handler.progressIds)
        EXPECT_EQ(id, 77);
    EXPECT_EQ(handler.progressKey, CVZContact::SVZContactKey(1, 501));
}

TEST_F(Download, EveryFailureIsCodeFiveAndNeverSuccess)
{
    struct Case
    {
        const char* name;
        const char* fault;
        std::string url;
        std::string path;
    };
    const std::string unreachable = "http://127.0.0.1:" + std::to_string(unusedPort()) + "/files/hello.txt";
    const Case cases[] = {
        {"404", "none", s_server->url("/files/missing.bin"), target("a")},
        {"500", "500", s_server->url("/files/hello.txt"), target("b")},
        {"redirect without body", "redirect", s_server->url("/files/hello.txt"), target("c")},
        {"connection closed", "close", s_server->url("/files/hello.txt"), target("d")},
        {"unreachable", "none", unreachable, target("e")},
        {"unwritable file", "none", s_server->url("/files/hello.txt"), target("no/such/folder/f")},
        {"not a web address", "none", "file:///etc/hostname", target("g")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s_server->control(std::string("fault?mode=") + c.fault);
        handler.results.clear();
        download(c.url, c.path, true);
        ASSERT_EQ(handler.results.size(), 1u);
        EXPECT_EQ(handler.results[0].code, 5);
        EXPECT_EQ(handler.results[0].address, "");
        // The failure names the visitor record it was given, kept as a copy.
        EXPECT_EQ(handler.results[0].key, CVZContact::SVZContactKey(1, 501));
        EXPECT_EQ(handler.results[0].contactName, "visitor 501");
        EXPECT_EQ(handler.results[0].transferId, 77);
    }
}

TEST_F(Download, WithoutHandlerNobodyIsTold)
{
    auto* request = new CVZClerkDownloadFileRequest;
    request->setUrl(s_server->url("/files/hello.txt"));
    request->setDownloadFile(target("quiet.txt"));
    request->start();
    ASSERT_TRUE(waitForPool());
    EXPECT_EQ(readFile(target("quiet.txt")), "hello, clerk\n");
}
