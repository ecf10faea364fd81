#include "VZExitSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vzapp {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The writing end is read by the handler, so it is a plain int set before
// the handlers are installed and cleared after they are gone.
volatile sig_atomic_t g_writeFd = -1;
int g_readFd = -1;
struct sigaction g_previous[sizeof kSignals / sizeof kSignals[0]];
bool g_installed[sizeof kSignals / sizeof kSignals[0]];

extern "C" void onExitSignal(int signal)
{
    const int saved = errno;
    const int fd = g_writeFd;
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signal);
        // A full pipe already holds a signal that will be read.
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = saved;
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

CVZExitSignals::CVZExitSignals(std::function<void(const char*)> onExit) : m_onExit(std::move(onExit))
{
    int fds[2];
    if (g_readFd >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0)
        return;
    g_readFd = fds[0];
    g_writeFd = fds[1];
    for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
        g_installed[i] = false;
        // Started with nohup: the hang-up stays ignored.
        if (kSignals[i] == SIGHUP && ::sigaction(SIGHUP, nullptr, &g_previous[i]) == 0 &&
            g_previous[i].sa_handler == SIG_IGN)
            continue;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = &onExitSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        g_installed[i] = ::sigaction(kSignals[i], &action, &g_previous[i]) == 0;
    }
    m_notifier = std::make_unique<QSocketNotifier>(g_readFd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &CVZExitSignals::readSignals);
    m_watching = true;
}

CVZExitSignals::~CVZExitSignals()
{
    if (!m_watching)
        return;
    for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
        if (g_installed[i])
            ::sigaction(kSignals[i], &g_previous[i], nullptr);
    }
    m_notifier.reset();
    const int writeFd = g_writeFd;
    g_writeFd = -1;
    ::close(writeFd);
    ::close(g_readFd);
    g_readFd = -1;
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
