// Sending a block to a bound process never holds the caller (the GUI thread)
// longer than the time-out, however the receiver misbehaves: it accepts and
// never reads, reads and never answers, or takes no connection at all.

#include "VZCopyData.h"
#include "VZProcessBind.h"
#include "vztest_runtime_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A receiver of our own user that listens under a title and then misbehaves.
class CStalledReceiver
{
public:
    enum class EMode
    {
        NeverRead,   // accepts every connection and reads nothing
        NeverAnswer, // reads every byte and never answers
        NeverAccept, // a queue of one, filled up, and nobody accepting
    };

    CStalledReceiver(const std::string& title, EMode mode) : m_mode(mode)
    {
        const std::string path = vzplat::CVZCopyDataWindow::socketPath(title);
        sockaddr_un addr{};
        if (path.empty() || path.size() >= sizeof addr.sun_path)
            return;
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(m_listener, mode == EMode::NeverAccept ? 0 : 8) != 0)
            return;
        if (mode == EMode::NeverAccept) {
            fillQueue(path);
        } else {
            m_thread = std::thread([this] { serve(); });
        }
        m_ready = true;
    }

    ~CStalledReceiver()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        for (int fd : m_fds)
            ::close(fd);
        if (m_listener >= 0)
            ::close(m_listener);
    }

    bool ready() const { return m_ready; }
    // Bytes read so far (NeverAnswer).
    size_t bytesRead() const { return m_read; }

private:
    // Connects until the kernel refuses: the queue is full from then on.
    void fillQueue(const std::string& path)
    {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        for (int i = 0; i < 64; ++i) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
                ::close(fd);
                return;
            }
            m_fds.push_back(fd);
        }
    }

    void serve()
    {
        std::vector<pollfd> watched;
        while (!m_stop) {
            watched.assign(1, pollfd{m_listener, POLLIN, 0});
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_mode == EMode::NeverAnswer)
                    for (int fd : m_fds)
                        watched.push_back(pollfd{fd, POLLIN, 0});
            }
            if (::poll(watched.data(), watched.size(), 20) <= 0)
                continue;
            if (watched[0].revents & POLLIN) {
                const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_fds.push_back(fd);
                }
            }
            for (size_t i = 1; i < watched.size(); ++i) {
                if (watched[i].revents & POLLIN) {
                    char buffer[65536];
                    const ssize_t n = ::recv(watched[i].fd, buffer, sizeof buffer, MSG_DONTWAIT);
                    if (n > 0)
                        m_read += size_t(n);
                }
            }
        }
    }

    EMode m_mode;
    int m_listener = -1;
    bool m_ready = false;
    std::atomic<bool> m_stop{false};
    std::atomic<size_t> m_read{0};
    std::mutex m_mutex;
    std::vector<int> m_fds;
    std::thread m_thread;
};

class ProcessBindStall : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    vztest::CPrivateRuntimeFolder folder;
};

// Far more than the socket buffers of a local connection take.
const std::string kLargeBlock(8 * 1024 * 1024, 'x');

// Seconds a call took; a hang shows as a failure instead of a stuck run.
template <typename F> double secondsOf(F call)
{
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

TEST_F(ProcessBindStall, EveryMisbehavingReceiverEndsInAFailureWithinTheTimeOut)
{
    struct Case
    {
        const char* what;
        CStalledReceiver::EMode mode;
        const std::string* bytes;
    };
    const std::string small = "QT:Hello World!";
    const Case cases[] = {
        {"accepts and never reads a large block", CStalledReceiver::EMode::NeverRead, &kLargeBlock},
        {"reads a large block and never answers", CStalledReceiver::EMode::NeverAnswer, &kLargeBlock},
        {"reads a small block and never answers", CStalledReceiver::EMode::NeverAnswer, &small},
        {"takes no connection", CStalledReceiver::EMode::NeverAccept, &small},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string title = "stalled" + std::to_string(++n);
        CStalledReceiver receiver(title, c.mode);
        ASSERT_TRUE(receiver.ready());
        int result = 0;
        const double seconds = secondsOf([&] { result = vzplat::sendCopyData(title, 7, *c.bytes, 300); });
        EXPECT_EQ(result, vzplat::VZ_COPYDATA_FAILED);
        EXPECT_LT(seconds, 30.0) << "the caller was held";
        if (c.mode == CStalledReceiver::EMode::NeverAccept) {
            // Not a window to be replaced either: its title stays taken.
            vzplat::CVZCopyDataWindow window;
            EXPECT_FALSE(window.create(title, [](std::uint64_t, const std::string&) {}));
        }
    }
}

// The binding's own time-out is the reply's 5 s: this case takes that long.
TEST_F(ProcessBindStall, ABoundProcessThatStopsReadingCostsTheBindingItsTimeOutOnly)
{
    const std::string title = "812_ShareWnd";
    CStalledReceiver receiver(title, CStalledReceiver::EMode::NeverRead);
    ASSERT_TRUE(receiver.ready());
    CVZProcessBind bind;
    bind.setHostPid(812);
    bind.setHostWindowName(title);
    int result = 0;
    const double seconds =
        secondsOf([&] { result = bind.sendData(kLargeBlock.data(), static_cast<int>(kLargeBlock.size())); });
    EXPECT_EQ(result, -1);
    EXPECT_LT(seconds, 60.0) << "the caller was held";
}
