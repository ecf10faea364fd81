// A received file that the disk will not take. Writes fail for real: the
// process's file-size limit is lowered (SIGXFSZ ignored, so a write past it
// fails with EFBIG as on a full disk). On every path of the engine the
// transfer ends as failed, on the write in the middle of the file as on the
// flush of its last bytes; the sender is told, and no partial file is left.

#include "p2p_fixture.h"

#include "VZFreeFile.h"

#include <gtest/gtest.h>

#include <QDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace p2ptest;

namespace {

// Files of this process may not grow past `bytes` while it lives.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    bool isActive() const { return m_active; }

private:
    rlimit m_saved{};
    void (*m_previousHandler)(int) = nullptr;
    bool m_active = false;
};

enum class Path
{
    Lan,
    Tunnel,
    Relay,
    MessageServer,
};

struct Case
{
    const char* name;
    Path path;
    size_t size;
    rlim_t limit;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

// "Middle": a write well inside the file fails. "LastBytes": every write is
// taken into the stream's buffer and only the flush at the end fails.
const Case kCases[] = {
    {"LanMiddle", Path::Lan, 256 * 1024, 64 * 1024},
    {"LanLastBytes", Path::Lan, 900, 899},
    {"TunnelMiddle", Path::Tunnel, 256 * 1024, 64 * 1024},
    {"TunnelLastBytes", Path::Tunnel, 900, 899},
    {"RelayMiddle", Path::Relay, 256 * 1024, 64 * 1024},
    {"RelayLastBytes", Path::Relay, 900, 899},
    {"MessageServerMiddle", Path::MessageServer, 256 * 1024, 64 * 1024},
    {"MessageServerLastBytes", Path::MessageServer, 900, 899},
};

class P2pWriteFailures : public ::testing::TestWithParam<Case>
{
protected:
    static void SetUpTestSuite()
    {
        CVZFileReceiver::setNextLanPort(static_cast<uint16_t>(20000 + (getpid() + 13000) % 30000));
    }
    void TearDown() override { CVZTunClient::setTunnelServer("", 0); }

    static std::vector<std::string> entries(const std::string& folder)
    {
        std::vector<std::string> names;
        for (const QString& name :
             QDir(QString::fromStdString(folder)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries)) {
            names.push_back(name.toStdString());
        }
        return names;
    }
};

TEST_P(P2pWriteFailures, TransferEndsAsFailedAndLeavesNoPartialFile)
{
    const Case& c = GetParam();
    // The servers start before the limit: they write nothing, but inherit it.
    uint16_t relayPort = 0;
    if (c.path == Path::Tunnel) {
        ServiceProcess& server = sharedService("tunnel_server");
        ASSERT_NE(server.port, 0);
        CVZTunClient::setTunnelServer("127.0.0.1", server.port);
    } else if (c.path == Path::Relay) {
        relayPort = sharedService("tcp_relay").port;
        ASSERT_NE(relayPort, 0);
    }
    vzplat::ManualTimerClock* clock = nullptr;
    std::unique_ptr<vzplat::ManualTimerClock> manual;
    if (c.path != Path::Lan) {
        manual = std::make_unique<vzplat::ManualTimerClock>();
        clock = manual.get();
    }

    Transfer<> t;
    t.relayHost = relayPort ? "127.0.0.1" : "";
    t.relayPort = relayPort;
    if (c.path == Path::Tunnel || c.path == Path::Relay) {
        t.hub.droppedTags = {"TRANSFER"};
    } else if (c.path == Path::MessageServer) {
        t.hub.droppedTags = {"TRANSFER", "RECVFILE"};
    }
    ASSERT_TRUE(t.offer("big.bin", c.size)); // written before the limit

    FileSizeLimit limit(c.limit);
    ASSERT_TRUE(limit.isActive());
    ASSERT_TRUE(t.accept());
    const std::string created = t.receiver->path();
    struct stat info = {};
    ASSERT_EQ(::stat(created.c_str(), &info), 0);

    const auto ended = [&] { return t.received.ended() && t.sender->state() == CVZFileTransmiter::kEnded; };
    bool done = false;
    switch (c.path) {
    case Path::Lan:
        done = vztest::pumpUntil(ended, 60000);
        EXPECT_TRUE(t.receiver->isLanConnected());
        break;
    case Path::Tunnel:
        done = pumpScaled(
            *clock, ended, [&] { return t.sender->getState() == CVZTunClient::kConnected; }, 60000);
        EXPECT_EQ(t.sender->getState(), CVZTunClient::kConnected);
        break;
    case Path::Relay:
        done = pumpVirtual(*clock, ended, 60000, 5, [&] { return relayCaughtUp(t); });
        EXPECT_NE(t.receiver->senderRelayId(), 0);
        break;
    case Path::MessageServer:
        t.sender->setPaused(false);
        t.sender->sendProxyChunk();
        done = pumpVirtual(*clock, ended, 60000);
        break;
    }
    ASSERT_TRUE(done) << "receiver state " << t.receiver->state() << ", sender state " << t.sender->state()
                      << ", received " << t.receiver->doneSize();

    EXPECT_EQ(t.received.finished, 0);
    EXPECT_EQ(t.received.cancelled, 1);
    EXPECT_EQ(t.receiver->state(), CVZFileTransmiter::kEnded);
    EXPECT_EQ(t.receiver->file(), nullptr);
    EXPECT_TRUE(entries(t.target("")).empty()) << "left behind: " << created;
    EXPECT_EQ(t.sent.cancelled, 1); // the sender heard of it
}

INSTANTIATE_TEST_SUITE_P(Paths, P2pWriteFailures, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

// The partial file goes only while its name still holds the file that was
// written: whatever has been put there since stays.
TEST(P2pPartialFile, RemovalTouchesOnlyTheFileThatWasCreated)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    SVZFreeFile created = createFreeFile(folder, "part.bin");
    ASSERT_TRUE(created.file);
    ASSERT_EQ(::rename(created.path.c_str(), (folder + "/moved.bin").c_str()), 0);
    writeFile(created.path, 10);
    EXPECT_FALSE(removeCreatedFile(created.file.get(), created.path));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(created.path)));

    SVZFreeFile second = createFreeFile(folder, "other.bin");
    ASSERT_TRUE(second.file);
    EXPECT_TRUE(removeCreatedFile(second.file.get(), second.path));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(second.path)));
}

} // namespace
