#include "VZExitSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace vzapp {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The socket pair and the handlers are set up with the first watcher and
// kept until the process ends: a second signal during the exit (a desktop's
// logout sends several) must find a handler, not the default that kills the
// process in the middle of its teardown. While no watcher lives, a signal is
// ignored. The writing end is read by the handler, so it is a plain int set
// before the handlers are installed and never closed.
volatile sig_atomic_t g_writeFd = -1;
int g_readFd = -1;
// The second pair, read by the signals' own thread.
volatile sig_atomic_t g_threadWriteFd = -1;
std::mutex g_anyThreadMutex;
std::function<void()> g_onSignalAnyThread; // guarded by g_anyThreadMutex
volatile sig_atomic_t g_watched = 0;       // a watcher lives and reads the socket pair
bool g_watcherLives = false;

extern "C" void onExitSignal(int signal)
{
    const int saved = errno;
    const int fd = g_writeFd;
    const int threadFd = g_threadWriteFd;
    if (fd >= 0 && g_watched) {
        const unsigned char byte = static_cast<unsigned char>(signal);
        // A full pipe already holds a signal that will be read.
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
        if (threadFd >= 0) [[maybe_unused]]
            const ssize_t m = ::write(threadFd, &byte, 1);
    }
    errno = saved;
}

// Blocks on the second pair for the life of the process. The function is
// called under the mutex, so a watcher that goes waits for a call under way.
void readSignalsAnyThread(int fd)
{
    for (;;) {
        unsigned char byte = 0;
        const ssize_t n = ::read(fd, &byte, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        std::lock_guard<std::mutex> lock(g_anyThreadMutex);
        if (g_onSignalAnyThread)
            g_onSignalAnyThread();
    }
}

// Without it the signals still reach the loop; only the early start of the
// bound is lost.
void startAnyThreadReader()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return;
    // The handler never blocks on a full pipe.
    ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    try {
        std::thread(&readSignalsAnyThread, fds[0]).detach();
    } catch (const std::system_error&) {
        ::close(fds[0]);
        ::close(fds[1]);
        return;
    }
    g_threadWriteFd = fds[1];
}

bool setUpOnce()
{
    static const bool ready = [] {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0)
            return false;
        g_readFd = fds[0];
        g_writeFd = fds[1];
        startAnyThreadReader();
        for (const int signal : kSignals) {
            // Started with nohup: the hang-up stays ignored.
            struct sigaction previous;
            if (signal == SIGHUP && ::sigaction(SIGHUP, nullptr, &previous) == 0 &&
                previous.sa_handler == SIG_IGN)
                continue;
            struct sigaction action;
            std::memset(&action, 0, sizeof action);
            action.sa_handler = &onExitSignal;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESTART;
            ::sigaction(signal, &action, nullptr);
        }
        return true;
    }();
    return ready;
}

// Signals that came while no watcher lived are dropped, not reported to the next.
void drain()
{
    unsigned char bytes[64];
    while (::read(g_readFd, bytes, sizeof bytes) > 0) {
    }
}

const char* nameOf(int signal)
{
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "signal";
    }
}

} // namespace

CVZExitSignals::CVZExitSignals(std::function<void(const char*)> onExit,
                               std::function<void()> onSignalAnyThread)
    : m_onExit(std::move(onExit))
{
    if (g_watcherLives || !setUpOnce())
        return;
    drain();
    {
        std::lock_guard<std::mutex> lock(g_anyThreadMutex);
        g_onSignalAnyThread = std::move(onSignalAnyThread);
    }
    g_watcherLives = true;
    m_notifier = std::make_unique<QSocketNotifier>(g_readFd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &CVZExitSignals::readSignals);
    g_watched = 1;
    m_watching = true;
}

CVZExitSignals::~CVZExitSignals()
{
    if (!m_watching)
        return;
    // The handlers stay: from here on a signal is ignored.
    g_watched = 0;
    {
        std::lock_guard<std::mutex> lock(g_anyThreadMutex);
        g_onSignalAnyThread = nullptr;
    }
    m_notifier.reset();
    drain();
    g_watcherLives = false;
}

void CVZExitSignals::readSignals()
{
    unsigned char bytes[16];
    const ssize_t n = ::read(g_readFd, bytes, sizeof bytes);
    for (ssize_t i = 0; i < n && m_onExit; ++i)
        m_onExit(nameOf(bytes[i]));
}

void CVZExitSignals::onSessionEnd()
{
    if (m_onExit)
        m_onExit("session end");
}

} // namespace vzapp
