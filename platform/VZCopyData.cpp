#include "VZCopyData.h"

#include "VZNamedLock.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vzplat {
namespace {

constexpr std::size_t HEADER_SIZE = 12;

bool isBareTitle(const std::string& title)
{
    return !title.empty() && title != "." && title != ".." && title.find('/') == std::string::npos &&
           title.find('\0') == std::string::npos;
}

// The windows of this process by title (GUI thread).
std::map<std::string, CVZCopyDataWindow*>& localWindows()
{
    static std::map<std::string, CVZCopyDataWindow*> windows;
    return windows;
}

bool peerIsOurUser(int fd)
{
    ucred cred{};
    socklen_t length = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0 && length == sizeof cred &&
           cred.uid == ::getuid();
}

// A connected stream socket to the title's socket, or -1. Never waits: a
// receiver whose queue of connections is full is "busy" at once, as a window
// that does not answer.
int connectTo(const std::string& path, bool* busy = nullptr)
{
    if (busy)
        *busy = false;
    sockaddr_un addr{};
    if (path.empty() || path.size() >= sizeof addr.sun_path)
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int result;
    while ((result = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr)) != 0 && errno == EINTR) {
    }
    if (result != 0) {
        if (busy)
            *busy = errno == EAGAIN || errno == EWOULDBLOCK;
        ::close(fd);
        return -1;
    }
    return fd;
}

using Clock = std::chrono::steady_clock;

int millisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// Waits for the events on a non-blocking socket until the deadline; false
// when time ran out or the socket failed.
bool waitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int ready = ::poll(&p, 1, millisecondsLeft(deadline));
        if (ready > 0)
            return (p.revents & events) != 0;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

// Writes everything before the deadline, never blocking: a receiver that
// stops reading costs the caller at most the time left.
bool writeAllBefore(int fd, const char* data, std::size_t size, Clock::time_point deadline)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            data += n;
            size -= std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(fd, POLLOUT, deadline))
            continue;
        return false;
    }
    return true;
}

} // namespace

struct CVZCopyDataWindow::Impl
{
    std::unique_ptr<QLocalServer> server;
    std::string title;
    CopyDataProc proc;
    int refused = 0;

    void accept()
    {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            if (!peerIsOurUser(int(socket->socketDescriptor()))) {
                ++refused;
                socket->abort();
                socket->deleteLater();
                continue;
            }
            auto buffer = std::make_shared<std::string>();
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket,
                             [this, socket, buffer] { read(socket, *buffer); });
        }
    }

    void read(QLocalSocket* socket, std::string& buffer)
    {
        const QByteArray data = socket->readAll();
        buffer.append(data.constData(), std::size_t(data.size()));
        QPointer<QLocalSocket> guard(socket);
        while (buffer.size() >= HEADER_SIZE) {
            std::uint64_t dwData;
            std::uint32_t length;
            std::memcpy(&dwData, buffer.data(), 8);
            std::memcpy(&length, buffer.data() + 8, 4);
            if (length > VZ_COPYDATA_MAX) {
                socket->abort(); // nothing sane follows a frame this large
                return;
            }
            if (buffer.size() < HEADER_SIZE + length)
                return;
            const std::string bytes = buffer.substr(HEADER_SIZE, length);
            buffer.erase(0, HEADER_SIZE + length);
            if (proc)
                proc(dwData, bytes);
            // The procedure may have destroyed this window or the connection.
            if (!guard)
                return;
            socket->write("\1", 1);
            socket->flush();
        }
    }
};

CVZCopyDataWindow::CVZCopyDataWindow() : m_impl(new Impl)
{
}

CVZCopyDataWindow::~CVZCopyDataWindow()
{
    destroy();
}

std::string CVZCopyDataWindow::socketPath(const std::string& title)
{
    if (!isBareTitle(title))
        return std::string();
    const std::string folder = CVZNamedLock::lockFolder();
    if (folder.empty())
        return std::string();
    const std::string path = folder + "/" + title + ".copydata";
    return path.size() < sizeof(sockaddr_un{}.sun_path) ? path : std::string();
}

bool CVZCopyDataWindow::create(const std::string& title, CopyDataProc proc)
{
    destroy();
    const std::string path = socketPath(title);
    if (path.empty() || localWindows().count(title))
        return false;
    // A socket file nobody answers on is left over from a process that ended;
    // one whose receiver is too busy to take a connection is not.
    bool busy = false;
    const int probe = connectTo(path, &busy);
    if (probe >= 0 || busy) {
        if (probe >= 0)
            ::close(probe);
        return false;
    }
    ::unlink(path.c_str());
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(QString::fromStdString(path)))
        return false;
    m_impl->server = std::move(server);
    m_impl->title = title;
    m_impl->proc = std::move(proc);
    Impl* impl = m_impl.get();
    QObject::connect(impl->server.get(), &QLocalServer::newConnection, impl->server.get(),
                     [impl] { impl->accept(); });
    localWindows()[title] = this;
    return true;
}

void CVZCopyDataWindow::destroy()
{
    if (!m_impl->server)
        return;
    localWindows().erase(m_impl->title);
    m_impl->server->close(); // removes the socket file
    m_impl->server.reset();
    m_impl->title.clear();
    m_impl->proc = nullptr;
}

bool CVZCopyDataWindow::isCreated() const
{
    return m_impl->server != nullptr;
}

std::string CVZCopyDataWindow::title() const
{
    return m_impl->title;
}

int CVZCopyDataWindow::refusedPeers() const
{
    return m_impl->refused;
}

bool findCopyDataWindow(const std::string& title)
{
    if (localWindows().count(title))
        return true;
    const int fd = connectTo(CVZCopyDataWindow::socketPath(title));
    if (fd < 0)
        return false;
    const bool ours = peerIsOurUser(fd);
    ::close(fd);
    return ours;
}

int sendCopyData(const std::string& title, std::uint64_t dwData, const std::string& bytes, int timeoutMs)
{
    if (bytes.size() > VZ_COPYDATA_MAX)
        return VZ_COPYDATA_FAILED;
    const auto local = localWindows().find(title);
    if (local != localWindows().end()) {
        // Same process: the procedure runs at once, as SendMessage on one thread.
        const CopyDataProc proc = local->second->m_impl->proc;
        if (proc)
            proc(dwData, bytes);
        return VZ_COPYDATA_SENT;
    }
    // One deadline for the block and the answer: however the receiver
    // behaves, the caller (the GUI thread) is back within timeoutMs.
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
    bool busy = false;
    const int fd = connectTo(CVZCopyDataWindow::socketPath(title), &busy);
    if (fd < 0)
        return busy ? VZ_COPYDATA_FAILED : VZ_COPYDATA_NO_WINDOW;
    if (!peerIsOurUser(fd)) {
        ::close(fd);
        return VZ_COPYDATA_NO_WINDOW;
    }
    std::string frame(HEADER_SIZE, '\0');
    const std::uint32_t length = std::uint32_t(bytes.size());
    std::memcpy(&frame[0], &dwData, 8);
    std::memcpy(&frame[8], &length, 4);
    frame += bytes;
    int result = VZ_COPYDATA_FAILED;
    if (writeAllBefore(fd, frame.data(), frame.size(), deadline) && waitFor(fd, POLLIN, deadline)) {
        char ack = 0;
        if (::recv(fd, &ack, 1, MSG_DONTWAIT) == 1 && ack == 1)
            result = VZ_COPYDATA_SENT;
    }
    ::close(fd);
    return result;
}

} // namespace vzplat
