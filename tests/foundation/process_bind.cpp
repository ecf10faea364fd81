// Process binding: pids and window names, and byte blocks exchanged with a
// second process over the same-user local socket (refused for another uid).

#include "VZCopyData.h"
#include "VZProcessBind.h"
#include "vztest_child.h"
#include "vztest_pump.h"
#include "vztest_runtime_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Block
{
    std::uint64_t dwData;
    std::string bytes;
};

// Every test gets its own private runtime folder.
class ProcessBind : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_EQ(vzplat::CVZCopyDataWindow::socketPath("x"), folder.path().toStdString() + "/x.copydata");
    }

    vzplat::CopyDataProc recorder()
    {
        return [this](std::uint64_t dwData, const std::string& bytes) {
            received.push_back({dwData, bytes});
        };
    }

    vztest::CPrivateRuntimeFolder folder;
    std::vector<Block> received;
};

int rawConnect(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string frame(std::uint64_t dwData, std::uint32_t length, const std::string& bytes)
{
    std::string out(12, '\0');
    std::memcpy(&out[0], &dwData, 8);
    std::memcpy(&out[8], &length, 4);
    return out + bytes;
}

} // namespace

TEST_F(ProcessBind, PidsAndWindowNames)
{
    CVZProcessBind bind;
    SProcessBindInfo info = bind.bindInfo();
    EXPECT_EQ(info.role, 1);
    EXPECT_EQ(info.state, 0);
    EXPECT_EQ(info.hostWindowName, "_ShareWnd");
    EXPECT_EQ(info.guestWindowName, "_ShareWnd");

    EXPECT_EQ(bind.init(false), 0);
    EXPECT_EQ(bind.bindInfo().role, 0);
    EXPECT_EQ(bind.bindInfo().state, 1);
    EXPECT_EQ(bind.guestPid(), int(::getpid()));
    EXPECT_EQ(bind.guestWindowName(), std::to_string(::getpid()) + "_ShareWnd");

    // A confirm naming pid 812 and a title of its own.
    EXPECT_EQ(bind.setHostPid(812), 0);
    EXPECT_EQ(bind.hostWindowName(), "812_ShareWnd");
    bind.setHostWindowName("812 window");
    EXPECT_EQ(bind.setHostPid(812), 1); // repeated pid: the name survives
    EXPECT_EQ(bind.hostWindowName(), "812 window");
    EXPECT_EQ(bind.setState(3), 0);
    EXPECT_EQ(bind.bindInfo().state, 3);

    EXPECT_EQ(bind.setGuestWindowNameFor(4021, "x"), -1); // not our guest
    EXPECT_EQ(bind.setGuestWindowNameFor(bind.guestPid(), ""), -2);
    EXPECT_EQ(bind.setGuestWindowNameFor(bind.guestPid(), "guest"), 0);
    EXPECT_EQ(bind.guestWindowName(), "guest");
}

TEST_F(ProcessBind, HostStartsOnlyRealProgramsAsHost)
{
    CVZProcessBind guest;
    guest.init(false);
    EXPECT_EQ(guest.startGuest(""), -1);
    EXPECT_EQ(guest.startGuest(folder.path().toStdString() + "/missing"), -2);
    EXPECT_EQ(guest.startGuest("/bin/true"), -3);
    EXPECT_FALSE(guest.isHostAlive());

    CVZProcessBind host;
    host.init(true);
    EXPECT_TRUE(host.isHostAlive());
    EXPECT_FALSE(host.isGuestAlive());
    EXPECT_EQ(host.startGuestWithArgs("/bin/true", "a b", ";rm -rf /", 3), 0); // arguments, not a shell line
    EXPECT_GT(host.guestPid(), 0);
}

TEST_F(ProcessBind, NoPeerWindowGivesMinusTwo)
{
    CVZProcessBind bind;
    bind.setHostPid(999999);
    EXPECT_EQ(bind.findPeerWindow(), "");
    EXPECT_EQ(bind.sendData("abc", 3), -2);
    // Titles that are not bare names never reach the file system.
    for (const char* title : {"", ".", "..", "../x", "a/b"}) {
        bind.setHostWindowName(title);
        EXPECT_EQ(bind.sendData("abc", 3), -2) << title;
    }
}

TEST_F(ProcessBind, WindowsOfThisProcessAreCalledDirectly)
{
    vzplat::CVZCopyDataWindow window;
    ASSERT_TRUE(window.create("812_ShareWnd", recorder()));
    vzplat::CVZCopyDataWindow twin;
    EXPECT_FALSE(twin.create("812_ShareWnd", recorder())); // the title is taken

    CVZProcessBind bind;
    bind.setHostPid(812);
    EXPECT_EQ(bind.findPeerWindow(), "812_ShareWnd");
    EXPECT_EQ(bind.sendData("QT:Hello World!", 15), 0);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].dwData, 0u);
    EXPECT_EQ(received[0].bytes, "QT:Hello World!");

    window.destroy();
    EXPECT_EQ(bind.sendData("again", 5), -2);
    EXPECT_FALSE(vzplat::CVZCopyDataWindow().create("a/b", recorder()));
    EXPECT_FALSE(vzplat::CVZCopyDataWindow().create("..", recorder()));
}

TEST_F(ProcessBind, LeftOverSocketIsReplacedAndOversizedFramesDropped)
{
    // A socket file of a process that ended.
    const std::string path = vzplat::CVZCopyDataWindow::socketPath("stale");
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);
    }
    vzplat::CVZCopyDataWindow window;
    ASSERT_TRUE(window.create("stale", recorder()));

    const int fd = rawConnect(path);
    ASSERT_GE(fd, 0);
    const std::string huge = frame(5, vzplat::VZ_COPYDATA_MAX + 1, "xxxx");
    ASSERT_EQ(::send(fd, huge.data(), huge.size(), MSG_NOSIGNAL), ssize_t(huge.size()));
    char byte = 0;
    bool closed = false;
    ASSERT_TRUE(vztest::pumpUntil(
        [&] {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 0) > 0)
                closed = ::recv(fd, &byte, 1, 0) == 0;
            return closed;
        },
        5000));
    ::close(fd);
    EXPECT_TRUE(received.empty());
}

TEST_F(ProcessBind, ExchangesBlocksWithASecondProcess)
{
    CVZProcessBind bind;
    bind.init(false);
    vzplat::CVZCopyDataWindow window;
    ASSERT_TRUE(window.create(bind.guestWindowName(), recorder()));

    vztest::ChildProcess peer;
    ASSERT_TRUE(peer.start({vztest::python3(), KWZKF_SOURCE_DIR "/tests/service/copydata_peer.py",
                            folder.path().toStdString(), bind.guestWindowName()}));
    const std::string peerTitle = peer.startLine("the copy-data peer");
    ASSERT_EQ(peerTitle, std::to_string(peer.pid()) + "_ShareWnd");
    EXPECT_FALSE(vzplat::CVZCopyDataWindow().create(peerTitle, recorder())); // a live window has it

    // The peer's confirm named its pid; the default title follows from it.
    EXPECT_EQ(bind.setHostPid(peer.pid()), 0);
    EXPECT_EQ(bind.findPeerWindow(), peerTitle);

    std::string binary("\0\1\2\r\n\xff", 6);
    std::string large(1 << 20, 'x');
    large[0] = 'a';
    for (const std::string& block : {std::string("QT:Hello World!"), binary, large, std::string()}) {
        received.clear();
        ASSERT_EQ(bind.sendData(block.data(), int(block.size())), 0);
        ASSERT_TRUE(vztest::pumpUntil([&] { return !received.empty(); }, 10000));
        EXPECT_EQ(received[0].dwData, 1u); // the peer adds one to our 0
        EXPECT_EQ(received[0].bytes, std::string(block.rbegin(), block.rend()));
    }

    peer.stop(); // its socket file stays behind, but nobody answers
    EXPECT_EQ(bind.findPeerWindow(), "");
    EXPECT_EQ(bind.sendData("late", 4), -2);
}

TEST_F(ProcessBind, PeerOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a peer under another uid";
    vzplat::CVZCopyDataWindow window;
    ASSERT_TRUE(window.create("guarded", recorder()));
    const std::string path = vzplat::CVZCopyDataWindow::socketPath("guarded");
    EXPECT_EQ(vztest::sendAsForeignPeer(folder, path, frame(0, 5, "evil!")), 0)
        << "the foreign peer was answered (or could not connect)";
    EXPECT_EQ(window.refusedPeers(), 1);
    EXPECT_TRUE(received.empty());
}

TEST_F(ProcessBind, WindowOfAnotherUserIsNotOurPeer)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a window under another uid";
    const std::string path = vzplat::CVZCopyDataWindow::socketPath("foreign");
    ASSERT_EQ(::chmod(folder.path().toUtf8().constData(), 0777), 0);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            _exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0)
            _exit(3);
        ::chmod(path.c_str(), 0777);
        (void)!::write(ready[1], "r", 1);
        for (;;) { // answers every block, as a live window would
            const int peer = ::accept(fd, nullptr, nullptr);
            char buffer[64];
            if (peer >= 0 && ::recv(peer, buffer, sizeof buffer, 0) > 0)
                (void)!::send(peer, "\1", 1, MSG_NOSIGNAL);
            if (peer >= 0)
                ::close(peer);
        }
    }
    ::close(ready[1]);
    char byte = 0;
    pollfd p{ready[0], POLLIN, 0};
    const bool started = ::poll(&p, 1, 5000) > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    // Private again, so that the folder is the one the calls below use.
    ASSERT_EQ(::chmod(folder.path().toUtf8().constData(), 0700), 0);
    if (started) {
        EXPECT_FALSE(vzplat::findCopyDataWindow("foreign"));
        EXPECT_EQ(vzplat::sendCopyData("foreign", 0, "secret"), vzplat::VZ_COPYDATA_NO_WINDOW);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::chmod(folder.path().toUtf8().constData(), 0700);
    ASSERT_TRUE(started);
}
