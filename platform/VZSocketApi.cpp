#include "VZSocketApi.h"

#include <QSocketNotifier>

#include <algorithm>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <map>
#include <memory>
#include <netdb.h>
#include <unistd.h>
#include <vector>

namespace vzplat {
namespace {

thread_local int t_lastError = 0;
int g_startCount = 0;
int g_startFailure = 0;

// What the event emulation knows about one socket (GUI thread only).
struct SocketState
{
    HWND window = 0;
    UINT message = 0;
    long events = 0;
    bool active = false; // datagram, connected or listening: events may come
    bool connecting = false;
    bool writeBlocked = false; // a send would have blocked; FD_WRITE is owed
    bool awaitingCall = false; // FD_READ/FD_ACCEPT posted; the next receive/accept re-arms
    bool finished = false;     // FD_CLOSE posted or connect failed: nothing more to report
    int type = -1;             // SO_TYPE once read: it never changes, and datagrams come by thousands
    std::unique_ptr<QSocketNotifier> reader;
    std::unique_ptr<QSocketNotifier> writer;
};

// Never destroyed, like the windows: sockets of static objects close during exit.
std::map<SOCKET, std::unique_ptr<SocketState>>& states()
{
    static auto* instance = new std::map<SOCKET, std::unique_ptr<SocketState>>;
    return *instance;
}

int fail(int wsaError)
{
    t_lastError = wsaError;
    return SOCKET_ERROR;
}

int failFromErrno()
{
    return fail(wsaErrorFromErrno(errno));
}

SocketState* stateOf(SOCKET s)
{
    auto it = states().find(s);
    return it == states().end() ? nullptr : it->second.get();
}

SocketState& ensureState(SOCKET s)
{
    auto& slot = states()[s];
    if (!slot) {
        slot = std::make_unique<SocketState>();
    }
    return *slot;
}

int intOption(SOCKET s, int option)
{
    int value = 0;
    socklen_t length = sizeof value;
    return ::getsockopt(s, SOL_SOCKET, option, &value, &length) == 0 ? value : 0;
}

bool isListening(SOCKET s)
{
    return intOption(s, SO_ACCEPTCONN) != 0;
}

bool isDatagram(SOCKET s, SocketState& st)
{
    if (st.type < 0)
        st.type = intOption(s, SO_TYPE);
    return st.type == SOCK_DGRAM;
}

bool isConnectedStream(SOCKET s)
{
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    return ::getpeername(s, reinterpret_cast<sockaddr*>(&peer), &length) == 0;
}

void post(SOCKET s, const SocketState& st, long event, int error)
{
    if (st.events & event) {
        postMessage(st.window, st.message, WPARAM(s), makeSelectReply(event, error));
    }
}

// The read notifiers whose datagrams are being handled right now, each inside
// its own activation (a handler may run a dialog's loop that delivers the
// next): a handler that closes its socket must not delete one of them there.
std::vector<QSocketNotifier*>& deliveringReaders()
{
    static auto* instance = new std::vector<QSocketNotifier*>;
    return *instance;
}

void dropReader(std::unique_ptr<QSocketNotifier>& reader)
{
    std::vector<QSocketNotifier*>& delivering = deliveringReaders();
    const auto found = std::find(delivering.begin(), delivering.end(), reader.get());
    if (reader && found != delivering.end()) {
        *found = nullptr;
        reader->setEnabled(false);
        reader.release()->deleteLater();
    }
    reader.reset();
}

// Forgets what is known of a socket number, the notifiers first.
void eraseState(SOCKET s)
{
    if (SocketState* st = stateOf(s)) {
        dropReader(st->reader);
    }
    states().erase(s);
}

// A datagram is handed to the window at once, from the loop's own turn, as a
// posted FD_READ would be in the next one: no message to post and no notifier
// to switch off and on again, each of which wakes the loop for a turn of its
// own, thousands of times a minute on a busy message channel. A handler that
// reads re-arms at once; one that does not leaves the notifier off.
void deliverDatagram(SOCKET s, SocketState& st)
{
    st.awaitingCall = true;
    if (!(st.events & FD_READ)) {
        return;
    }
    deliveringReaders().push_back(st.reader.get());
    sendMessage(st.window, st.message, WPARAM(s), makeSelectReply(FD_READ, 0));
    deliveringReaders().pop_back();
}

void onReadable(SOCKET s);
void onWritable(SOCKET s);

// Turns the notifiers on only while an event can be owed, so that nothing
// fires again and again for a condition already reported.
void update(SOCKET s, SocketState& st)
{
    const bool selected = st.events != 0 && st.window != 0 && !st.finished;
    const bool wantRead =
        selected && st.active && !st.awaitingCall && (st.events & (FD_READ | FD_ACCEPT | FD_CLOSE));
    const bool wantWrite = selected && (st.connecting || (st.writeBlocked && (st.events & FD_WRITE)));
    if (wantRead && !st.reader) {
        st.reader = std::make_unique<QSocketNotifier>(s, QSocketNotifier::Read);
        QObject::connect(st.reader.get(), &QSocketNotifier::activated, [s] { onReadable(s); });
    }
    if (wantWrite && !st.writer) {
        st.writer = std::make_unique<QSocketNotifier>(s, QSocketNotifier::Write);
        QObject::connect(st.writer.get(), &QSocketNotifier::activated, [s] { onWritable(s); });
    }
    if (st.reader) {
        st.reader->setEnabled(wantRead);
    }
    if (st.writer) {
        st.writer->setEnabled(wantWrite);
    }
}

void rearm(SOCKET s)
{
    if (SocketState* st = stateOf(s)) {
        st->awaitingCall = false;
        update(s, *st);
    }
}

void onReadable(SOCKET s)
{
    SocketState* st = stateOf(s);
    if (!st) {
        return;
    }
    // A datagram socket never listens.
    if (isDatagram(s, *st)) {
        // Still handling the last one (a dialog's loop inside the handler):
        // nothing new is owed before it reads.
        if (!st->awaitingCall) {
            deliverDatagram(s, *st);
            // The handler may have closed the socket.
            st = stateOf(s);
            if (!st) {
                return;
            }
        }
    } else if (isListening(s)) {
        st->awaitingCall = true;
        post(s, *st, FD_ACCEPT, 0);
    } else {
        char probe;
        const ssize_t n = ::recv(s, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
        const int error = errno;
        if (n > 0) {
            st->awaitingCall = true;
            post(s, *st, FD_READ, 0);
        } else if (n == 0) {
            st->finished = true;
            post(s, *st, FD_CLOSE, 0);
        } else if (error != EAGAIN && error != EWOULDBLOCK && error != EINTR) {
            st->finished = true;
            post(s, *st, FD_CLOSE, wsaErrorFromErrno(error));
        }
    }
    update(s, *st);
}

void onWritable(SOCKET s)
{
    SocketState* st = stateOf(s);
    if (!st) {
        return;
    }
    if (st->connecting) {
        st->connecting = false;
        const int error = wsaErrorFromErrno(intOption(s, SO_ERROR));
        post(s, *st, FD_CONNECT, error);
        if (error == 0) {
            st->active = true;
            post(s, *st, FD_WRITE, 0);
        } else {
            st->finished = true;
        }
    } else if (st->writeBlocked) {
        st->writeBlocked = false;
        post(s, *st, FD_WRITE, 0);
    }
    update(s, *st);
}

int sendFailed(SOCKET s, int err)
{
    SocketState* st = stateOf(s);
    if (err == EPIPE && !(st && st->active)) {
        return fail(WSAENOTCONN); // Linux says EPIPE also for a stream that never connected
    }
    if (err == EAGAIN || err == EWOULDBLOCK) {
        SocketState& blocked = ensureState(s);
        blocked.writeBlocked = true;
        update(s, blocked);
    }
    return fail(wsaErrorFromErrno(err));
}

} // namespace

void setStartupFailureForTesting(int error)
{
    g_startFailure = error;
}

int WSAStartup(uint16_t version)
{
    if (g_startFailure != 0) {
        return g_startFailure;
    }
    if ((version & 0xFF) == 0) {
        return WSAVERNOTSUPPORTED;
    }
    const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0) {
        return WSASYSNOTREADY;
    }
    ::close(probe);
    ++g_startCount;
    return 0;
}

int WSACleanup()
{
    if (g_startCount == 0) {
        return fail(WSANOTINITIALISED);
    }
    --g_startCount;
    return 0;
}

int WSAGetLastError()
{
    return t_lastError;
}

void WSASetLastError(int error)
{
    t_lastError = error;
}

int wsaErrorFromErrno(int err)
{
    switch (err) {
    case 0:
        return 0;
    case EINTR:
        return WSAEINTR;
    case EBADF:
    case ENOTSOCK:
        return WSAENOTSOCK;
    case EACCES:
    case EPERM:
        return WSAEACCES;
    case EFAULT:
        return WSAEFAULT;
    case EINVAL:
        return WSAEINVAL;
    case EMFILE:
    case ENFILE:
        return WSAEMFILE;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EINPROGRESS:
        return WSAEWOULDBLOCK;
    case EALREADY:
        return WSAEALREADY;
    case EDESTADDRREQ:
        return WSAEDESTADDRREQ;
    case EMSGSIZE:
        return WSAEMSGSIZE;
    case EPROTOTYPE:
        return WSAEPROTOTYPE;
    case ENOPROTOOPT:
        return WSAENOPROTOOPT;
    case EPROTONOSUPPORT:
        return WSAEPROTONOSUPPORT;
    case ESOCKTNOSUPPORT:
        return WSAESOCKTNOSUPPORT;
    case EOPNOTSUPP:
        return WSAEOPNOTSUPP;
    case EAFNOSUPPORT:
        return WSAEAFNOSUPPORT;
    case EADDRINUSE:
        return WSAEADDRINUSE;
    case EADDRNOTAVAIL:
        return WSAEADDRNOTAVAIL;
    case ENETDOWN:
        return WSAENETDOWN;
    case ENETUNREACH:
        return WSAENETUNREACH;
    case ENETRESET:
        return WSAENETRESET;
    case ECONNABORTED:
        return WSAECONNABORTED;
    case ECONNRESET:
    case EPIPE: // we never shut down our own side, so the peer went away
        return WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM:
        return WSAENOBUFS;
    case EISCONN:
        return WSAEISCONN;
    case ENOTCONN:
        return WSAENOTCONN;
    case ESHUTDOWN:
        return WSAESHUTDOWN;
    case ETIMEDOUT:
        return WSAETIMEDOUT;
    case ECONNREFUSED:
        return WSAECONNREFUSED;
    case EHOSTDOWN:
        return WSAEHOSTDOWN;
    case EHOSTUNREACH:
        return WSAEHOSTUNREACH;
    default:
        return WSAEINVAL;
    }
}

SOCKET socketRaw(int type)
{
    const int s = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (s < 0) {
        failFromErrno();
        return INVALID_SOCKET;
    }
    eraseState(s); // in case the number was closed behind our back
    return s;
}

int closeSocket(SOCKET s)
{
    eraseState(s); // notifiers go before the descriptor does
    return ::close(s) == 0 ? 0 : failFromErrno();
}

int setNonBlocking(SOCKET s, bool on)
{
    const int flags = ::fcntl(s, F_GETFL);
    if (flags < 0) {
        return failFromErrno();
    }
    const int wanted = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return ::fcntl(s, F_SETFL, wanted) == 0 ? 0 : failFromErrno();
}

int bindRaw(SOCKET s, const sockaddr_in& address)
{
    return ::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 0 : failFromErrno();
}

int connectRaw(SOCKET s, const sockaddr_in& address)
{
    if (::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        SocketState& st = ensureState(s);
        st.active = true;
        st.connecting = false;
        post(s, st, FD_WRITE, 0); // connected at once: no FD_CONNECT, but the socket can send
        update(s, st);
        return 0;
    }
    const int error = errno;
    if (error == EINPROGRESS) {
        SocketState& st = ensureState(s);
        st.connecting = true;
        update(s, st);
    }
    return fail(wsaErrorFromErrno(error));
}

int listenRaw(SOCKET s, int backlog)
{
    if (::listen(s, backlog) != 0) {
        return failFromErrno();
    }
    SocketState& st = ensureState(s);
    st.active = true;
    update(s, st);
    return 0;
}

SOCKET acceptRaw(SOCKET s, sockaddr_in* address, int* addressLength)
{
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    // An accepted socket is non-blocking when its listener is, as with Winsock.
    const int flags = (::fcntl(s, F_GETFL) & O_NONBLOCK) ? SOCK_NONBLOCK : 0;
    const int accepted = ::accept4(s, reinterpret_cast<sockaddr*>(&peer), &length, flags | SOCK_CLOEXEC);
    const int error = errno;
    rearm(s);
    if (accepted < 0) {
        fail(wsaErrorFromErrno(error));
        return INVALID_SOCKET;
    }
    eraseState(accepted);
    ensureState(accepted).active = true;
    if (address && addressLength) {
        const int n = std::min<int>(*addressLength, int(sizeof peer));
        std::memcpy(address, &peer, size_t(std::max(n, 0)));
        *addressLength = int(sizeof peer);
    }
    return accepted;
}

int sendRaw(SOCKET s, const void* data, int len, int flags)
{
    const ssize_t n = ::send(s, data, size_t(std::max(len, 0)), flags | MSG_NOSIGNAL);
    return n < 0 ? sendFailed(s, errno) : int(n);
}

bool sendAllRaw(SOCKET s, const void* data, size_t len)
{
    auto bytes = static_cast<const uint8_t*>(data);
    while (len > 0) {
        const int chunk = len > size_t(INT_MAX) ? INT_MAX : int(len);
        const int sent = sendRaw(s, bytes, chunk, 0);
        if (sent <= 0)
            return false;
        bytes += sent;
        len -= size_t(sent);
    }
    return true;
}

int recvRaw(SOCKET s, void* buffer, int len, int flags)
{
    return recvFromRaw(s, buffer, len, flags, nullptr, nullptr);
}

int sendToRaw(SOCKET s, const void* data, int len, int flags, const sockaddr* to, int toLength)
{
    const ssize_t n = ::sendto(s, data, size_t(std::max(len, 0)), flags | MSG_NOSIGNAL, to,
                               socklen_t(std::max(toLength, 0)));
    return n < 0 ? sendFailed(s, errno) : int(n);
}

int recvFromRaw(SOCKET s, void* buffer, int len, int flags, sockaddr* from, int* fromLength)
{
    iovec part{buffer, size_t(std::max(len, 0))};
    sockaddr_storage peer{};
    msghdr msg{};
    msg.msg_name = &peer;
    msg.msg_namelen = sizeof peer;
    msg.msg_iov = &part;
    msg.msg_iovlen = 1;
    const ssize_t n = ::recvmsg(s, &msg, flags);
    const int error = errno;
    rearm(s);
    if (n < 0) {
        return fail(wsaErrorFromErrno(error));
    }
    if (from && fromLength) {
        const int copy = std::min<int>(*fromLength, int(msg.msg_namelen));
        std::memcpy(from, &peer, size_t(std::max(copy, 0)));
        *fromLength = int(msg.msg_namelen);
    }
    if (msg.msg_flags & MSG_TRUNC) {
        return fail(WSAEMSGSIZE);
    }
    return int(n);
}

int setSockOptRaw(SOCKET s, int level, int option, const void* value, int length)
{
    return ::setsockopt(s, level, option, value, socklen_t(std::max(length, 0))) == 0 ? 0 : failFromErrno();
}

int getSockOptRaw(SOCKET s, int level, int option, void* value, int* length)
{
    socklen_t n = socklen_t(length ? std::max(*length, 0) : 0);
    if (::getsockopt(s, level, option, value, &n) != 0) {
        return failFromErrno();
    }
    if (length) {
        *length = int(n);
    }
    return 0;
}

int getSockNameRaw(SOCKET s, sockaddr* address, int* length)
{
    if (!length) {
        return fail(WSAEFAULT);
    }
    socklen_t n = socklen_t(std::max(*length, 0));
    if (::getsockname(s, address, &n) != 0) {
        return failFromErrno();
    }
    *length = int(n);
    return 0;
}

int WSAAsyncSelect(SOCKET s, HWND window, UINT message, long events)
{
    if (intOption(s, SO_TYPE) == 0) {
        return fail(WSAENOTSOCK);
    }
    if (events == 0) {
        if (SocketState* st = stateOf(s)) {
            dropReader(st->reader);
            st->writer.reset();
            st->events = 0;
            st->window = 0;
        }
        return 0;
    }
    if (window == 0 || !isWindow(window)) {
        return fail(WSAEINVAL);
    }
    if (setNonBlocking(s, true) != 0) {
        return SOCKET_ERROR;
    }
    SocketState& st = ensureState(s);
    // A new selection replaces the old one and re-enables every event.
    dropReader(st.reader);
    st.writer.reset();
    st.window = window;
    st.message = message;
    st.events = events;
    st.awaitingCall = false;
    if (!st.connecting) {
        st.active = isDatagram(s, st) || isListening(s) || isConnectedStream(s);
        if (st.active && !st.finished && !isListening(s)) {
            post(s, st, FD_WRITE, 0);
        }
    }
    update(s, st);
    return 0;
}

std::uint32_t inetAddr(const char* text)
{
    // glibc's inet_addr reads exactly these forms.
    return text ? ::inet_addr(text) : INADDR_NONE;
}

bool resolveIPv4(const char* host, in_addr* out)
{
    if (!host || !*host || !out) {
        fail(WSAHOST_NOT_FOUND);
        return false;
    }
    if (::inet_pton(AF_INET, host, out) == 1) {
        return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) {
        fail(WSAHOST_NOT_FOUND);
        return false;
    }
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> guard(found, &::freeaddrinfo);
    *out = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    return true;
}

int localIPv4Addresses(std::vector<uint32_t>& out)
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        return -1;
    }
    std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> guard(list, &::freeifaddrs);
    for (const ifaddrs* it = list; it; it = it->ifa_next) {
        if (it->ifa_addr && it->ifa_addr->sa_family == AF_INET) {
            out.push_back(reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr.s_addr);
        }
    }
    return 0;
}

} // namespace vzplat
