// The clerk's HTTP file transfers: downloads through the file receiver (bare
// names, no overwriting, web addresses only) and uploads to the user centre.

#include "VZClerkFiles.h"
#include "VZRecords.h"
#include "VZTextUtil.h"
#include "VZUserCentreProtocol.h"
#include "VZUserManagementClient.h"
#include "services_test_util.h"
#include "usercentre_service.h"
#include "vztest_files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>

using namespace servicetest;

using vztest::readFile;

namespace {

void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A web server that answers every connection with one canned reply (maybe
// none at all) and closes it: the failures a real server shows before or in
// the middle of a body.
class CannedReplyServer
{
public:
    explicit CannedReplyServer(std::string reply) : m_reply(std::move(reply))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof addr;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(m_listener, 8) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
            return;
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~CannedReplyServer()
    {
        if (m_listener >= 0)
            ::shutdown(m_listener, SHUT_RDWR); // wakes accept()
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            ::close(m_listener);
    }
    std::string url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    int connections() const { return m_connections.load(); }

private:
    void serve()
    {
        for (;;) {
            const int fd = ::accept(m_listener, nullptr, nullptr);
            if (fd < 0)
                return;
            ++m_connections;
            // The request is read up to its blank line before the answer.
            std::string request;
            char buffer[1024];
            ssize_t n;
            while (request.find("\r\n\r\n") == std::string::npos &&
                   (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
                request.append(buffer, std::size_t(n));
            if (!m_reply.empty())
                ::send(fd, m_reply.data(), m_reply.size(), MSG_NOSIGNAL);
            ::close(fd);
        }
    }

    std::string m_reply;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<int> m_connections{0};
    std::thread m_thread;
};

struct Result
{
    int code;
    std::string name;
    std::string address;
    bool hasContact;
    CVZContact::SVZContactKey key;
    std::string contactName;
    int transferId;
};

struct FileEvents : CVZClerkFileHandler
{
    std::vector<Result> sent;
    std::vector<Result> received;
    int progressCalls = 0;

    static Result make(int code, std::string name, std::string address, CVZContact* contact, int id)
    {
        return {code,
                std::move(name),
                std::move(address),
                contact != nullptr,
                contact ? contact->key() : CVZContact::SVZContactKey(),
                contact ? contact->storedName() : "",
                id};
    }
    void onSendResult(int code, std::string name, std::string address, CVZContact* contact, int id) override
    {
        sent.push_back(make(code, name, address, contact, id));
    }
    void onReceiveResult(int code, std::string name, std::string address, CVZContact* contact,
                         int id) override
    {
        received.push_back(make(code, name, address, contact, id));
    }
    void onReceiveProgress(int, int, int, CVZContact*) override { ++progressCalls; }
    std::vector<int> started; // transfer ids, as their downloads took a worker
    void onReceiveStarted(int id, CVZContact*) override { started.push_back(id); }
};

class ClerkDownload : public vztest::SharedServerTest<WebServices>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(s_server->control("reset"), "ok");
        visitor.setKey(1, 88);
        visitor.setName("visitor 88");
    }

    // Set up as the core does for a visitor's "CLEFILET" notice.
    std::unique_ptr<CVZClerkFileReceiver> offer(const std::string& name, const std::string& address)
    {
        auto receiver = std::make_unique<CVZClerkFileReceiver>();
        receiver->setId(31);
        receiver->setProgressRecord(&visitor);
        receiver->setState(CVZFileTransmiter::kOfferReceived);
        receiver->setFileHandler(&events);
        receiver->setContact(visitor.key());
        receiver->setFileName(name);
        receiver->setDownloadAddress(address);
        receiver->setKind(0);
        return receiver;
    }
    // The chat window's target: received-files folder + the record's name.
    std::string folder() const { return dir.path().toStdString() + "/"; }
    std::vector<std::string> folderEntries() const
    {
        std::vector<std::string> names;
        for (const QString& entry : QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries))
            names.push_back(entry.toStdString());
        return names;
    }
    // The files of the folder as they will be named: a part file under the
    // name it arrives for, marked "(part)".
    std::vector<std::string> arriving() const
    {
        std::vector<std::string> names;
        for (const std::string& entry : folderEntries())
            names.push_back(isPartFileName(entry) ? partOf(entry) + " (part)" : entry);
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string partOf(const std::string& partName)
    {
        return partName.substr(0, partName.size() - std::string(".kwzkf-XXXXXX.part").size());
    }

    QTemporaryDir dir;
    CVZVisitor visitor;
    FileEvents events;
};

} // namespace

TEST_F(ClerkDownload, VisitorFileLandsUnderItsBareName)
{
    auto receiver = offer("..\\..\\secret/../hello.txt", s_server->url("/files/hello.txt"));
    EXPECT_EQ(receiver->fileName(), "hello.txt");
    ASSERT_TRUE(receiver->start(folder() + receiver->fileName()));
    EXPECT_EQ(receiver->state(), CVZFileTransmiter::kReceiving);
    EXPECT_EQ(arriving(), std::vector<std::string>{"hello.txt (part)"});
    EXPECT_EQ(receiver->path(), folder() + folderEntries()[0]) << "the part file, beside the wanted name";
    ASSERT_TRUE(waitForPool());
    ASSERT_EQ(events.received.size(), 1u);
    EXPECT_EQ(events.received[0].code, 0);
    EXPECT_EQ(events.received[0].name, folder() + "hello.txt");
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"hello.txt"});
    EXPECT_EQ(events.received[0].key, CVZContact::SVZContactKey(1, 88));
    EXPECT_EQ(events.received[0].transferId, 31);
    EXPECT_EQ(readFile(folder() + "hello.txt"), "hello, clerk\n");
}

TEST_F(ClerkDownload, ExistingFilesAreNeverReplaced)
{
    writeFile(folder() + "hello.txt", "keep me");
    writeFile(folder() + "hello (1).txt", "and me");
    for (int i = 0; i < 2; ++i) {
        auto receiver = offer("hello.txt", s_server->url("/files/hello.txt"));
        ASSERT_TRUE(receiver->start(folder() + "hello.txt"));
    }
    ASSERT_TRUE(waitForPool());
    ASSERT_EQ(events.received.size(), 2u);
    std::vector<std::string> named{events.received[0].name, events.received[1].name};
    std::sort(named.begin(), named.end());
    EXPECT_EQ(named, (std::vector<std::string>{folder() + "hello (2).txt", folder() + "hello (3).txt"}));
    EXPECT_EQ(readFile(folder() + "hello.txt"), "keep me");
    EXPECT_EQ(readFile(folder() + "hello (1).txt"), "and me");
    EXPECT_EQ(readFile(folder() + "hello (2).txt"), "hello, clerk\n");
    EXPECT_EQ(readFile(folder() + "hello (3).txt"), "hello, clerk\n");

    // A link planted under the name is not followed either.
    ASSERT_EQ(::symlink((folder() + "hello.txt").c_str(), (folder() + "link.txt").c_str()), 0);
    auto receiver = offer("link.txt", s_server->url("/files/hello.txt"));
    ASSERT_TRUE(receiver->start(folder() + "link.txt"));
    ASSERT_TRUE(waitForPool());
    ASSERT_EQ(events.received.size(), 3u);
    EXPECT_EQ(events.received[2].name, folder() + "link (1).txt");
    EXPECT_EQ(readFile(folder() + "hello.txt"), "keep me");
}

TEST_F(ClerkDownload, StartRefusesWithoutHandlerOrUsableName)
{
    auto receiver = offer("..", s_server->url("/files/hello.txt"));
    EXPECT_EQ(receiver->fileName(), "");
    for (const std::string& path :
         {folder() + "..", folder() + ".", folder(), folder() + "no/such/dir/x.txt"}) {
        EXPECT_FALSE(receiver->start(path)) << path;
    }
    receiver->setFileHandler(nullptr);
    EXPECT_FALSE(receiver->start(folder() + "x.txt"));
    EXPECT_EQ(receiver->state(), CVZFileTransmiter::kOfferReceived);
    EXPECT_TRUE(folderEntries().empty());
    EXPECT_EQ(CVZHttpRequestAsync::freeSlots(), HTTPREQ_SLOTS); // nothing started
}

TEST_F(ClerkDownload, FailuresReportFiveWithTheVisitorAndLeaveNoFile)
{
    const CannedReplyServer closing("");
    const CannedReplyServer cutShort("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nonly the start");
    const CannedReplyServer headersOnly("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n");
    struct Case
    {
        const char* name;
        std::string address;
    } cases[] = {
        {"accepted and closed before a byte", closing.url("/files/hello.txt")},
        {"cut short in the body", cutShort.url("/files/hello.txt")},
        {"cut short in the headers", headersOnly.url("/files/hello.txt")},
        {"404", s_server->url("/files/missing.bin")},
        {"local file", "file:///etc/hostname"},
        {"other scheme", "ftp://127.0.0.1/x"},
        {"unreachable", "http://127.0.0.1:" + std::to_string(unusedPort()) + "/files/hello.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.received.clear();
        auto receiver = offer("x.bin", c.address);
        ASSERT_TRUE(receiver->start(folder() + "x.bin"));
        receiver.reset(); // the download does not need its record
        ASSERT_TRUE(waitForPool());
        ASSERT_EQ(events.received.size(), 1u);
        EXPECT_EQ(events.received[0].code, 5);
        EXPECT_EQ(events.received[0].contactName, "visitor 88");
        EXPECT_EQ(events.received[0].key, CVZContact::SVZContactKey(1, 88));
        // A failed receipt leaves nothing that could pass for the file.
        EXPECT_TRUE(folderEntries().empty());
    }
    EXPECT_GT(closing.connections(), 0);
    EXPECT_GT(cutShort.connections(), 0);
}

// An address that streams without end: the download stops at the
// received-file bound, the partial file goes, and the handler hears 5 (which
// the chat shows as a failed receipt).
TEST_F(ClerkDownload, AnOfferThatNeverEndsStopsAtTheReceivedFileBoundAndLeavesNoFile)
{
    std::vector<std::string> log;
    setHttpLogSink([&](const std::string& line) { log.push_back(line); });
    setHttpReceivedFileBound(2 * 1024 * 1024);
    ASSERT_EQ(s_server->control("fault?mode=endless"), "ok");
    auto receiver = offer("endless.bin", s_server->url("/files/hello.txt"));
    ASSERT_TRUE(receiver->start(folder() + "endless.bin"));
    receiver.reset();
    const bool settled = waitForPool(60000);
    setHttpReceivedFileBound(0);
    setHttpLogSink(nullptr);
    ASSERT_TRUE(settled);
    ASSERT_EQ(events.received.size(), 1u);
    EXPECT_EQ(events.received[0].code, 5);
    EXPECT_EQ(events.received[0].key, CVZContact::SVZContactKey(1, 88));
    EXPECT_TRUE(folderEntries().empty());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("received-file bound of 2097152 bytes"), std::string::npos) << log[0];
}

// The clerk refuses (or cancels) a file whose download runs: it stops, its
// partial file goes at once, and nothing reports a receipt or a failure.
TEST_F(ClerkDownload, RefusingARunningDownloadStopsItAndLeavesNoFile)
{
    // Eight pieces, 5 s apart: the download runs for the whole test.
    s_server->control("file?name=slow.bin&size=80000&pause=5000");
    for (const bool refuse : {true, false}) {
        SCOPED_TRACE(refuse ? "refuse" : "cancel");
        auto receiver = offer("slow.bin", s_server->url("/files/slow.bin"));
        ASSERT_TRUE(receiver->start(folder() + "slow.bin"));
        ASSERT_TRUE(vztest::pumpUntil(
            [&] { return events.progressCalls > 0 && readFile(receiver->path()).size() > 0; }, 60000));
        ASSERT_TRUE(events.received.empty()) << "still on its way";
        if (refuse)
            receiver->refuse();
        else
            receiver->cancel();
        EXPECT_EQ(receiver->state(), CVZFileTransmiter::kEnded);
        EXPECT_TRUE(folderEntries().empty()) << "removed at once";
        ASSERT_TRUE(waitForPool(60000)) << "the stop ends the transfer long before the file would";
        EXPECT_TRUE(events.received.empty());
        EXPECT_TRUE(folderEntries().empty());
    }
}

// One visitor's files take two file workers: a third waits, has created
// nothing and says so, while another visitor's file starts at once. An
// offer started again while its download waits or runs starts nothing.
// When a worker comes free the waiting file is created and its start told.
TEST_F(ClerkDownload, OneVisitorsDownloadsTakeTwoFileWorkersAndAWaitingOneCreatesNothing)
{
    // Eight pieces, 5 s apart: each download runs for the whole test.
    s_server->control("file?name=slow.bin&size=80000&pause=5000");
    std::vector<std::unique_ptr<CVZClerkFileReceiver>> receivers;
    for (const char* name : {"a.bin", "b.bin", "c.bin"}) {
        receivers.push_back(offer(name, s_server->url("/files/slow.bin")));
        receivers.back()->setId(int(receivers.size()));
        ASSERT_TRUE(receivers.back()->start(folder() + name));
        EXPECT_TRUE(receivers.back()->isReceiving());
    }
    EXPECT_FALSE(receivers[0]->isWaitingForWorker());
    EXPECT_FALSE(receivers[1]->isWaitingForWorker());
    EXPECT_TRUE(receivers[2]->isWaitingForWorker());
    EXPECT_EQ(arriving(), (std::vector<std::string>{"a.bin (part)", "b.bin (part)"}));
    EXPECT_EQ(CVZHttpRequestAsync::freeSlots(EVZHttpLane::Files), HTTPREQ_FILE_SLOTS - 2);

    CVZVisitor other;
    other.setKey(1, 99);
    auto another = offer("d.bin", s_server->url("/files/slow.bin"));
    another->setId(4);
    another->setProgressRecord(&other);
    another->setContact(other.key());
    ASSERT_TRUE(another->start(folder() + "d.bin"));
    EXPECT_FALSE(another->isWaitingForWorker()) << "another visitor's file starts at once";
    EXPECT_EQ(arriving(), (std::vector<std::string>{"a.bin (part)", "b.bin (part)", "d.bin (part)"}));

    // Accepted again while on its way: nothing more is fetched or created.
    for (const auto& receiver : {receivers[0].get(), receivers[2].get()}) {
        EXPECT_TRUE(receiver->start(folder() + "again.bin"));
        EXPECT_TRUE(receiver->isReceiving());
    }
    EXPECT_EQ(CVZHttpRequestAsync::waitingCount(EVZHttpLane::Files), 1u);
    EXPECT_EQ(arriving(), (std::vector<std::string>{"a.bin (part)", "b.bin (part)", "d.bin (part)"}));

    // A worker of the visitor's comes free: the waiting file begins.
    ASSERT_TRUE(vztest::pumpUntil([&] { return events.started.size() == 3u; }, 60000));
    receivers[0]->refuse();
    ASSERT_TRUE(vztest::pumpUntil([&] { return !receivers[2]->isWaitingForWorker(); }, 60000));
    ASSERT_TRUE(vztest::pumpUntil([&] { return events.started.size() == 4u; }, 60000));
    EXPECT_EQ(events.started.back(), 3);
    EXPECT_EQ(arriving(), (std::vector<std::string>{"b.bin (part)", "c.bin (part)", "d.bin (part)"}));

    for (const auto& receiver : receivers)
        receiver->refuse();
    another->refuse();
    ASSERT_TRUE(waitForPool(60000));
    EXPECT_TRUE(folderEntries().empty());
    EXPECT_TRUE(events.received.empty());
    for (const auto& receiver : receivers)
        EXPECT_FALSE(receiver->isReceiving());
}

// The refusal comes after the transfer ended on its worker but before its
// end was reported on the GUI thread: the file, whole by then, still goes.
TEST_F(ClerkDownload, ARefusalBeforeTheEndIsReportedStillRemovesTheFile)
{
    auto receiver = offer("hello.txt", s_server->url("/files/hello.txt"));
    ASSERT_TRUE(receiver->start(folder() + "hello.txt"));
    QElapsedTimer waited;
    waited.start();
    while (CVZHttpRequestAsync::finishedCount() == 0 && waited.elapsed() < 60000)
        std::this_thread::sleep_for(std::chrono::milliseconds(5)); // no events: the end stays unreported
    ASSERT_EQ(CVZHttpRequestAsync::finishedCount(), 1u);
    EXPECT_EQ(readFile(receiver->path()), "hello, clerk\n");
    EXPECT_EQ(arriving(), std::vector<std::string>{"hello.txt (part)"}) << "whole, but not yet received";
    receiver->refuse();
    EXPECT_TRUE(folderEntries().empty());
    ASSERT_TRUE(waitForPool());
    EXPECT_TRUE(events.received.empty());

    // Once reported as received, the file is the clerk's: a late refusal keeps it.
    auto kept = offer("hello.txt", s_server->url("/files/hello.txt"));
    ASSERT_TRUE(kept->start(folder() + "hello.txt"));
    ASSERT_TRUE(waitForPool());
    ASSERT_EQ(events.received.size(), 1u);
    kept->refuse();
    EXPECT_EQ(readFile(folder() + "hello.txt"), "hello, clerk\n");
}

// The program ends while files of five visitors arrive, four downloading and
// one waiting for a worker (it has created nothing yet): each partial file
// goes at once, before the workers have even noticed, and the transfers end
// without a report.
TEST_F(ClerkDownload, TheWayOutStopsEveryDownloadAndLeavesNoPartialFile)
{
    s_server->control("file?name=slow.bin&size=80000&pause=5000");
    std::vector<std::unique_ptr<CVZClerkFileReceiver>> receivers;
    for (int i = 0; i <= HTTPREQ_FILE_SLOTS; ++i) {
        receivers.push_back(offer("slow.bin", s_server->url("/files/slow.bin")));
        receivers.back()->setContact(CVZContact::SVZContactKey(1, 88 + i));
        ASSERT_TRUE(receivers.back()->start(folder() + "slow.bin"));
    }
    EXPECT_EQ(CVZHttpRequestAsync::waitingCount(EVZHttpLane::Files), 1u);
    EXPECT_EQ(folderEntries().size(), std::size_t(HTTPREQ_FILE_SLOTS));
    ASSERT_TRUE(vztest::pumpUntil([&] { return readFile(receivers[0]->path()).size() > 0; }, 60000));
    EXPECT_EQ(CVZHttpRequestAsync::stopFileTransfers(), receivers.size());
    EXPECT_TRUE(folderEntries().empty());
    ASSERT_TRUE(waitForPool(60000));
    EXPECT_TRUE(events.received.empty());
    EXPECT_EQ(CVZHttpRequestAsync::stopFileTransfers(), 0u);
}

// A download that stalls ends by the low-speed rule (set small here) and the
// clerk hears the failed receipt; the partial file goes.
TEST_F(ClerkDownload, AStalledDownloadEndsByTheLowSpeedRuleAndIsReportedAsFailed)
{
    setHttpTimeLimits({0, 32, 2});
    // 100 bytes, then the next 100 only after 20 s.
    s_server->control("file?name=stalled.bin&size=800&pause=20000");
    auto receiver = offer("stalled.bin", s_server->url("/files/stalled.bin"));
    ASSERT_TRUE(receiver->start(folder() + "stalled.bin"));
    const bool settled = waitForPool(60000);
    setHttpTimeLimits(SVZHttpTimeLimits());
    ASSERT_TRUE(settled);
    ASSERT_EQ(events.received.size(), 1u);
    EXPECT_EQ(events.received[0].code, 5);
    EXPECT_EQ(events.received[0].key, CVZContact::SVZContactKey(1, 88));
    EXPECT_TRUE(folderEntries().empty());
}

TEST_F(ClerkDownload, ADownloadOutlivesItsHandlerAndStillWritesTheFile)
{
    // The main window (and its handler) closes after the first progress report
    // and before the end: the file still arrives, and nothing reports to the
    // freed handler, neither the progress still due nor the result.
    s_server->control("file?name=slow.bin&size=50000&pause=20");
    auto handler = std::make_unique<FileEvents>();
    auto receiver = offer("slow.bin", s_server->url("/files/slow.bin"));
    receiver->setFileHandler(handler.get());
    ASSERT_TRUE(receiver->start(folder() + "slow.bin"));
    ASSERT_TRUE(vztest::pumpUntil([&] { return handler->progressCalls > 0; }));
    ASSERT_TRUE(handler->received.empty()) << "the file is sent slowly: still on its way";
    handler.reset();
    EXPECT_EQ(receiver->fileHandler(), nullptr);
    ASSERT_TRUE(waitForPool());
    EXPECT_EQ(readFile(folder() + "slow.bin").size(), 50000u);
    EXPECT_TRUE(events.received.empty());

    // An offer accepted only after its window went starts nothing.
    auto late = offer("hello.txt", s_server->url("/files/hello.txt"));
    {
        FileEvents gone;
        late->setFileHandler(&gone);
    }
    EXPECT_FALSE(late->start(folder() + "hello.txt"));
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"slow.bin"});
}

// Whatever ends the program, nothing cut short stands under the file's
// name: the bytes go to a part file beside it, which takes the name only
// when whole. A file put under the name meanwhile stays; the received one
// takes the next free name.
TEST_F(ClerkDownload, AFileArrivesUnderAPartNameAndTakesItsNameOnlyWhole)
{
    s_server->control("file?name=slow.bin&size=50000&pause=300");
    auto receiver = offer("slow.bin", s_server->url("/files/slow.bin"));
    ASSERT_TRUE(receiver->start(folder() + "slow.bin"));
    ASSERT_TRUE(vztest::pumpUntil(
        [&] { return events.progressCalls > 0 && readFile(receiver->path()).size() > 0; }, 60000));
    ASSERT_TRUE(events.received.empty()) << "still on its way";
    EXPECT_EQ(arriving(), std::vector<std::string>{"slow.bin (part)"});

    writeFile(folder() + "slow.bin", "theirs");
    ASSERT_TRUE(waitForPool(60000));
    ASSERT_EQ(events.received.size(), 1u);
    EXPECT_EQ(events.received[0].code, 0);
    EXPECT_EQ(events.received[0].name, folder() + "slow (1).bin");
    EXPECT_EQ(readFile(folder() + "slow (1).bin").size(), 50000u);
    EXPECT_EQ(readFile(folder() + "slow.bin"), "theirs");
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{"slow (1).bin", "slow.bin"}));
}

// One person's two browser sessions (two visitor ids) trickle two files
// each at 40 bytes a second, above the low-speed rule: they hold all four
// file workers. A fresh visitor's file still arrives whole: one slow file
// gives way for each fresh visitor waiting, and its clerk hears a failed
// receipt (which opens the offer again); the rest trickle on.
TEST_F(ClerkDownload, SlowFilesOfOthersGiveWayToTheFileOfAVisitorWithNoneRunning)
{
    std::vector<std::string> log;
    setHttpLogSink([&](const std::string& line) { log.push_back(line); });
    SVZHttpTimeLimits limits;
    limits.fileGiveWaySeconds = 2;
    setHttpTimeLimits(limits);
    s_server->control("file?name=trickle.bin&size=100000&pause=1000&piece=40");
    s_server->control("file?name=small.txt&size=5");

    std::vector<std::unique_ptr<CVZClerkFileReceiver>> trickles;
    for (int i = 0; i < HTTPREQ_FILE_SLOTS; ++i) {
        trickles.push_back(offer("trickle.bin", s_server->url("/files/trickle.bin")));
        trickles.back()->setId(i + 1);
        trickles.back()->setContact(CVZContact::SVZContactKey(1, 88 + i / 2));
        ASSERT_TRUE(trickles.back()->start(folder() + "trickle.bin"));
    }
    ASSERT_TRUE(vztest::pumpUntil([&] { return events.started.size() == trickles.size(); }, 60000));
    EXPECT_EQ(CVZHttpRequestAsync::freeSlots(EVZHttpLane::Files), 0);

    const auto fresh = [&](int visitor, int id) {
        auto receiver = offer("small.txt", s_server->url("/files/small.txt"));
        receiver->setId(id);
        receiver->setContact(CVZContact::SVZContactKey(1, visitor));
        EXPECT_TRUE(receiver->start(folder() + "small.txt"));
        return receiver;
    };
    const auto resultOf = [&](int id) -> const Result* {
        for (const Result& r : events.received)
            if (r.transferId == id)
                return &r;
        return nullptr;
    };
    const auto gaveWay = [&] {
        int count = 0;
        for (const Result& r : events.received)
            count += r.transferId <= HTTPREQ_FILE_SLOTS && r.code == 5;
        return count;
    };

    auto first = fresh(90, 10);
    EXPECT_TRUE(first->isWaitingForWorker());
    ASSERT_TRUE(vztest::pumpUntil([&] { return resultOf(10) != nullptr; }, 60000));
    EXPECT_EQ(resultOf(10)->code, 0);
    EXPECT_EQ(readFile(resultOf(10)->name).size(), 5u);
    EXPECT_EQ(gaveWay(), 1) << "one worker for the one visitor waiting";
    EXPECT_EQ(events.received.size(), 2u) << "the others trickle on";

    // Two more arrive together: one takes the worker the small file left;
    // the other either follows it there or, if it has waited a span, one
    // more slow file gives way for it. Never more than one for each.
    auto second = fresh(91, 11);
    auto third = fresh(92, 12);
    ASSERT_TRUE(vztest::pumpUntil([&] { return resultOf(11) && resultOf(12); }, 60000));
    EXPECT_EQ(resultOf(11)->code, 0);
    EXPECT_EQ(resultOf(12)->code, 0);
    EXPECT_NE(resultOf(11)->name, resultOf(12)->name);
    const int gave = gaveWay();
    EXPECT_GE(gave, 1);
    EXPECT_LE(gave, 2);
    EXPECT_EQ(CVZHttpGiveWay::givingWay(), 0);

    for (const auto& receiver : trickles)
        receiver->refuse();
    const bool settled = waitForPool(60000);
    setHttpTimeLimits(SVZHttpTimeLimits());
    setHttpLogSink(nullptr);
    ASSERT_TRUE(settled);
    EXPECT_EQ(events.received.size(), 3u + gave) << "a refused file reports nothing";
    ASSERT_EQ(log.size(), static_cast<std::size_t>(gave));
    EXPECT_NE(log[0].find("gave way"), std::string::npos) << log[0];
    EXPECT_EQ(arriving(), (std::vector<std::string>{"small (1).txt", "small (2).txt", "small.txt"}));
}

TEST(ClerkPartFile, NamesOfFilesOnTheirWay)
{
    struct Case
    {
        const char* name;
        bool part;
    } cases[] = {
        {"a.txt.kwzkf-Ab12Cd.part", true},
        {"x.kwzkf-000000.part", true},
        {"a.txt.kwzkf-Ab12C.part", false},
        {"a.txt.kwzkf-Ab12Cde.part", false},
        {"a.txt.kwzkf-Ab_2Cd.part", false},
        {"a.txt.kwzkf-Ab12Cd.part.txt", false},
        {"a.txt.kwzkf-Ab12Cd.PART", false},
        {"a.txt.KWZKF-Ab12Cd.part", false},
        {"a.txt-kwzkf-Ab12Cd.part", false},
        {".kwzkf-Ab12Cd.part", false},
        {"a.txt.part", false},
        {"a.txt", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isPartFileName(c.name), c.part) << c.name;

    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/";
    const SVZFreeFile one = createPartFileAt(folder + "c:\\windows\\evil.dll");
    const SVZFreeFile two = createPartFileAt(folder + "evil.dll");
    for (const SVZFreeFile* made : {&one, &two}) {
        ASSERT_TRUE(made->file);
        EXPECT_EQ(made->path.rfind(folder + "evil.dll.kwzkf-", 0), 0u) << made->path;
        EXPECT_TRUE(isPartFileName(made->path.substr(folder.size()))) << made->path;
    }
    EXPECT_NE(one.path, two.path);
    for (const char* bad : {"", ".", "..", "dir/"})
        EXPECT_FALSE(createPartFileAt(folder + bad).file) << bad;

    // A name at the file system's limit still has a part name, cut on a
    // character boundary.
    std::string longName;
    while (longName.size() < 250)
        longName += "\xe6\x96\x87"; // 文
    longName += ".txt";
    const SVZFreeFile cut = createPartFileAt(folder + longName);
    ASSERT_TRUE(cut.file) << std::strerror(errno);
    const std::string cutName = cut.path.substr(folder.size());
    EXPECT_LE(cutName.size(), 255u);
    EXPECT_TRUE(isPartFileName(cutName));
    EXPECT_TRUE(QString::fromStdString(cutName).toStdString() == cutName) << "valid UTF-8";

    // The whole file takes the first free name, never replacing a file or
    // following a link planted under it.
    writeFile(folder + "taken.txt", "theirs");
    ASSERT_EQ(::symlink((folder + "taken.txt").c_str(), (folder + "taken (1).txt").c_str()), 0);
    EXPECT_EQ(takeFreeName(one.path, folder + "taken.txt"), folder + "taken (2).txt");
    EXPECT_EQ(readFile(folder + "taken.txt"), "theirs");
    EXPECT_EQ(takeFreeName(two.path, folder + "fresh.dll"), folder + "fresh.dll");
    EXPECT_EQ(takeFreeName(folder + "gone.kwzkf-Ab12Cd.part", folder + "x.txt"), "");

    // A file offered under a name of the part form is not kept under it: the
    // next start's clean-up would take it for a part.
    const SVZFreeFile lookAlike = createPartFileAt(folder + "x.kwzkf-Ab12Cd.part");
    ASSERT_TRUE(lookAlike.file);
    const std::string kept = takeFreeName(lookAlike.path, folder + "x.kwzkf-Ab12Cd.part");
    EXPECT_EQ(kept, folder + "x.kwzkf-Ab12Cd (1).part");
    EXPECT_FALSE(isPartFileName(kept.substr(folder.size())));
    EXPECT_EQ(createFreeFile(folder, "y.kwzkf-Ab12Cd.part").path, folder + "y.kwzkf-Ab12Cd (1).part");
}

// What a killed run left in the received files goes at the next start; a
// stranger's file that only looks alike, a folder or a link of that form,
// and the file a link points to stay.
TEST(ClerkPartFile, TheLeftPartFilesOfAKilledRunAreRemovedAndNothingElse)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    const std::string folder = dir.path().toStdString() + "/";
    const std::string target = outside.path().toStdString() + "/precious.txt";
    writeFile(target, "keep");
    const SVZFreeFile left = createPartFileAt(folder + "report.pdf");
    ASSERT_TRUE(left.file);
    writeFile(folder + "offer.zip.kwzkf-Zz9900.part", "left by a killed run");
    const std::vector<std::string> strangers = {"report.pdf",
                                                "report.pdf.part",
                                                "report.pdf.kwzkf-Ab12C.part",
                                                "report.pdf.kwzkf-Ab12Cd.part.bak",
                                                "report.pdf.kwzkf-Ab12Cd.Part",
                                                "report.pdf.kwzkf_Ab12Cd.part"};
    for (const std::string& name : strangers)
        writeFile(folder + name, "a stranger's");
    ASSERT_EQ(::mkdir((folder + "dir.kwzkf-Ab12Cd.part").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(target.c_str(), (folder + "link.kwzkf-Ab12Cd.part").c_str()), 0);

    EXPECT_EQ(removeLeftPartFiles(folder), 2u);
    std::vector<std::string> expected = strangers;
    expected.push_back("dir.kwzkf-Ab12Cd.part");
    expected.push_back("link.kwzkf-Ab12Cd.part");
    std::sort(expected.begin(), expected.end());
    QStringList found = QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System);
    std::vector<std::string> names;
    for (const QString& name : found)
        names.push_back(name.toStdString());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(readFile(target), "keep");
    EXPECT_EQ(removeLeftPartFiles(folder + "no such folder/"), 0u);
}

TEST(ClerkFreeFile, Names)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    EXPECT_EQ(createFreeFile(folder, "a.tar.gz").path, folder + "/a.tar.gz");
    EXPECT_EQ(createFreeFile(folder, "a.tar.gz").path, folder + "/a.tar (1).gz");
    EXPECT_EQ(createFreeFile(folder, ".profile").path, folder + "/.profile");
    EXPECT_EQ(createFreeFile(folder, ".profile").path, folder + "/.profile (1)");
    EXPECT_EQ(createFreeFile(folder, "noext").path, folder + "/noext");
    EXPECT_EQ(createFreeFile(folder, "noext").path, folder + "/noext (1)");
    EXPECT_EQ(createFreeFile(folder, "c:\\windows\\evil.dll").path, folder + "/evil.dll");
    EXPECT_EQ(createFreeFile(folder, "../../up.txt").path, folder + "/up.txt");
    for (const char* bad : {"", ".", "..", "dir/", "a\\.."})
        EXPECT_EQ(createFreeFile(folder, bad).path, "") << bad;
}

// ---- upload ----

namespace {

class ClerkUpload : public vztest::SharedServerTest<uctest::UserCentreService>
{
protected:
    void SetUp() override
    {
        s_server->reset();
        client.setServerUrl(s_server->apiUrl());
        client.setTokenKey("Tk+9/a b=c");
        visitor.setKey(1, 88);
        visitor.setName("visitor 88");
    }

    // As the main-window handler sends a clerk's file.
    void upload(const std::string& url = std::string(), IVZClerkFileHandler* handler = nullptr)
    {
        auto* request = new CVZClerkUploadFileRequest;
        request->setTransferId(55);
        request->setUserCentreClient(&client);
        request->setFileHandler(handler ? handler : &events);
        request->setUrl(url.empty() ? client.getUrl() : url);
        request->setContact(&visitor);
        ASSERT_TRUE(request->buildForm(client.tokenKey(), userCentreTextKey(), "/home/clerk/offer 1.pdf",
                                       data.data(), int(data.size()), 1));
        ASSERT_TRUE(client.submitRequest(request));
        ASSERT_TRUE(waitForPool());
    }
    void script(const QJsonObject& action) { s_server->script("postimg", QJsonArray{action}); }

    CVZUserManagementClient client;
    CVZVisitor visitor;
    FileEvents events;
    std::string data = std::string("%PDF\0\r\n\xff binary", 16);
};

} // namespace

TEST_F(ClerkUpload, PostsTheMultipartFormAndReportsTheAddress)
{
    script({{"kind", "xml"}, {"xml", "<DATA><postimg filepath=\"/upload/7/报价 1.pdf\"/></DATA>"}});
    upload();
    ASSERT_EQ(events.sent.size(), 1u);
    const Result& r = events.sent[0];
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.name, "/home/clerk/offer 1.pdf");
    EXPECT_EQ(r.address, "/upload/7/报价 1.pdf");
    EXPECT_TRUE(r.hasContact);
    EXPECT_EQ(r.key, CVZContact::SVZContactKey(1, 88));
    EXPECT_EQ(r.transferId, 55);

    const QJsonObject request = s_server->lastRequest();
    EXPECT_EQ(request.value("action").toString(), "postimg");
    EXPECT_TRUE(request.value("expect").isNull()); // no 100-continue
    const QJsonArray parts = request.value("parts").toArray();
    std::vector<std::string> names;
    for (const QJsonValue& p : parts)
        names.push_back(p.toObject().value("name").toString().toStdString());
    EXPECT_EQ(names, (std::vector<std::string>{"myaction", "key", "mcfgid", "uip", "sign", "uploadfile"}));
    auto text = [&](int i) { return parts.at(i).toObject().value("text").toString().toStdString(); };
    EXPECT_EQ(text(1), "Tk+9/a b=c");
    EXPECT_EQ(text(2), "1");
    EXPECT_EQ(text(3), "0.0.0.0");
    EXPECT_EQ(text(4), "");
    const QJsonObject file = parts.at(5).toObject();
    EXPECT_EQ(file.value("filename").toString().toStdString(), "/home/clerk/offer 1.pdf");
    EXPECT_EQ(file.value("content_type").toString(), "/image/jpeg");
    EXPECT_EQ(QByteArray::fromBase64(file.value("data").toString().toLatin1()).toStdString(), data);
}

TEST_F(ClerkUpload, EveryFailureHasItsCodeAndNoAddress)
{
    struct Case
    {
        const char* name;
        QJsonObject action; // empty: the service's own answer (nobody signed in)
        int code;
    };
    const Case cases[] = {
        {"not signed in", {}, 2},
        {"errorInfo and postimg",
         {{"kind", "xml"}, {"xml", "<data><errorInfo message=\"x\"/><postimg filepath=\"/a\"/></data>"}},
         2},
        {"postimg without address", {{"kind", "xml"}, {"xml", "<data><postimg/></data>"}}, 7},
        {"other element", {{"kind", "xml"}, {"xml", "<data><login uid=\"1\"/></data>"}}, 4},
        {"other root", {{"kind", "xml"}, {"xml", "<html><postimg filepath=\"/a\"/></html>"}}, 4},
        {"garbage", {{"kind", "garbage"}}, 4},
        {"plain text reply", {{"kind", "plain"}, {"xml", "<data><postimg filepath=\"/a\"/></data>"}}, 4},
        {"status 500", {{"kind", "status"}, {"status", 500}, {"body", "oops"}}, 5},
        {"empty body", {{"kind", "empty"}}, 5},
        {"connection closed", {{"kind", "close"}}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.sent.clear();
        if (!c.action.isEmpty())
            script(c.action);
        upload();
        ASSERT_EQ(events.sent.size(), 1u);
        EXPECT_EQ(events.sent[0].code, c.code);
        EXPECT_EQ(events.sent[0].address, "");
        EXPECT_EQ(events.sent[0].transferId, 55);
    }
    events.sent.clear();
    upload("http://127.0.0.1:" + std::to_string(unusedPort()) + "/api/api.action.php");
    ASSERT_EQ(events.sent.size(), 1u);
    EXPECT_EQ(events.sent[0].code, 5);
}

TEST_F(ClerkUpload, AnUploadAnsweredAfterItsHandlerWentReportsToNobody)
{
    // The reply comes after the handler is gone; another handler's upload,
    // answered in the same run, still gets its report.
    const QJsonObject answer{{"kind", "xml"}, {"xml", "<data><postimg filepath=\"/a\"/></data>"}};
    s_server->script("postimg", QJsonArray{answer, answer});
    auto handler = std::make_unique<FileEvents>();
    auto* request = new CVZClerkUploadFileRequest;
    request->setTransferId(56);
    request->setUserCentreClient(&client);
    request->setFileHandler(handler.get());
    request->setUrl(client.getUrl());
    request->setContact(&visitor);
    ASSERT_TRUE(request->buildForm(client.tokenKey(), userCentreTextKey(), "a.pdf", "x", 1, 1));
    ASSERT_TRUE(client.submitRequest(request));
    handler.reset();
    upload();
    ASSERT_EQ(events.sent.size(), 1u);
    EXPECT_EQ(events.sent[0].transferId, 55);
    EXPECT_EQ(client.pendingCount(), 0u);
}

TEST_F(ClerkUpload, CancelledRequestsEndSilently)
{
    script({{"kind", "xml"}, {"xml", "<data><postimg filepath=\"/a\"/></data>"}, {"delay", 0.3}});
    auto* request = new CVZClerkUploadFileRequest;
    request->setFileHandler(&events);
    request->setUrl(client.getUrl());
    ASSERT_TRUE(request->buildForm("t", userCentreTextKey(), "a.jpg", "x", 1, 1));
    ASSERT_TRUE(client.submitRequest(request));
    client.cancelAllRequests();
    ASSERT_TRUE(waitForPool());
    EXPECT_TRUE(events.sent.empty());
}
