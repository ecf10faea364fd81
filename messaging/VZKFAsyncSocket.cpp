#include "VZKFAsyncSocket.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

std::map<vzplat::HWND, CVZKFAsyncSocket*>& asyncSocketWindows()
{
    static auto* instance = new std::map<vzplat::HWND, CVZKFAsyncSocket*>;
    return *instance;
}

std::map<vzplat::HWND, CVZKFAsyncSocket*>& asyncSocketWindowMap = asyncSocketWindows();

namespace {

constexpr long kAcceptedEvents = vzplat::FD_READ | vzplat::FD_WRITE | vzplat::FD_CONNECT | vzplat::FD_CLOSE;

CVZKFAsyncSocket* socketOf(vzplat::HWND window)
{
    auto it = asyncSocketWindows().find(window);
    return it == asyncSocketWindows().end() ? nullptr : it->second;
}

// Host texts pass through a 128-byte buffer in the local code page; a longer
// text is refused rather than cut.
bool hostToLocal(const wchar_t* host, char (&out)[128])
{
    const size_t n = std::wcstombs(out, host, sizeof out);
    return n != static_cast<size_t>(-1) && n < sizeof out;
}

} // namespace

int registerAsyncSocketWindowClass()
{
    return vzplat::WSAStartup(0x0202);
}

vzplat::LRESULT asyncSocketWndProc(vzplat::HWND window, vzplat::UINT message, vzplat::WPARAM wParam,
                                   vzplat::LPARAM lParam)
{
    if (message != WM_VZKFASYNCSOCKET) {
        return vzplat::defWindowProc(window, message, wParam, lParam);
    }
    const int events = vzplat::selectEvent(lParam);
    const int error = vzplat::selectError(lParam);
    // Looked up again before each event: a handler may close or delete the socket.
    static constexpr struct
    {
        long event;
        void (CVZKFAsyncSocket::*handler)(int);
    } kOrder[] = {
        {vzplat::FD_CONNECT, &CVZKFAsyncSocket::onConnect}, {vzplat::FD_CLOSE, &CVZKFAsyncSocket::onClose},
        {vzplat::FD_ACCEPT, &CVZKFAsyncSocket::onAccept},   {vzplat::FD_READ, &CVZKFAsyncSocket::onReceive},
        {vzplat::FD_WRITE, &CVZKFAsyncSocket::onSend},
    };
    for (const auto& step : kOrder) {
        if (!(events & step.event)) {
            continue;
        }
        CVZKFAsyncSocket* socket = socketOf(window);
        if (!socket) {
            return 0;
        }
        (socket->*step.handler)(error);
    }
    return 0;
}

CVZKFAsyncSocket::~CVZKFAsyncSocket()
{
    CVZKFAsyncSocket::close();
    if (m_window != 0) {
        vzplat::destroyWindow(m_window);
        m_window = 0;
    }
}

void CVZKFAsyncSocket::close()
{
    if (m_window != 0) {
        auto it = asyncSocketWindows().find(m_window);
        if (it != asyncSocketWindows().end() && it->second == this) {
            asyncSocketWindows().erase(it);
        }
    }
    if (m_socket != vzplat::INVALID_SOCKET) {
        vzplat::closeSocket(m_socket);
        m_socket = vzplat::INVALID_SOCKET;
        m_connected = false;
    }
}

void CVZKFAsyncSocket::onAccept(int)
{
}
void CVZKFAsyncSocket::onClose(int)
{
}
void CVZKFAsyncSocket::onReceive(int)
{
}
void CVZKFAsyncSocket::onSend(int)
{
}
void CVZKFAsyncSocket::onConnect(int)
{
}

bool CVZKFAsyncSocket::create(unsigned port, int type, long events, const wchar_t* host)
{
    return createSocket(port, type, events, host, true);
}

bool CVZKFAsyncSocket::createUdp(unsigned port, const wchar_t* host)
{
    return createSocket(port, SOCK_DGRAM, vzplat::FD_READ | vzplat::FD_WRITE, host, false);
}

// A new window for every socket: messages still queued for an earlier socket of
// this object then reach a window that nobody listens to.
bool CVZKFAsyncSocket::createWindow()
{
    if (m_window != 0) {
        asyncSocketWindows().erase(m_window);
        vzplat::destroyWindow(m_window);
    }
    m_window = vzplat::createWindow(asyncSocketWndProc, "vzkfasyncsocket");
    return m_window != 0;
}

bool CVZKFAsyncSocket::createSocket(unsigned port, int type, long events, const wchar_t* host,
                                    bool switchNonBlocking)
{
    if (m_socket != vzplat::INVALID_SOCKET) {
        // Not virtual on purpose: only the old descriptor must not leak here.
        CVZKFAsyncSocket::close();
    }
    m_socket = vzplat::socketRaw(type);
    if (m_socket == vzplat::INVALID_SOCKET) {
        return false;
    }
    if (switchNonBlocking) {
        vzplat::setNonBlocking(m_socket, true);
    }
    if (bind(port, host) && createWindow()) {
        asyncSocketWindows()[m_window] = this;
        if (vzplat::WSAAsyncSelect(m_socket, m_window, WM_VZKFASYNCSOCKET, events) == 0) {
            return true;
        }
        asyncSocketWindows().erase(m_window);
    }
    close();
    return false;
}

bool CVZKFAsyncSocket::bind(unsigned port, const wchar_t* host)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (host && std::wcscmp(host, L"*") != 0) {
        char local[128];
        if (!hostToLocal(host, local) || !vzplat::resolveIPv4(local, &address.sin_addr)) {
            return false;
        }
    }
    return vzplat::bindRaw(m_socket, address) == 0;
}

bool CVZKFAsyncSocket::connect(const char* host, unsigned port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (!vzplat::resolveIPv4(host, &address.sin_addr)) {
        return false;
    }
    if (vzplat::connectRaw(m_socket, address) != 0) {
        m_connected = false;
        return false;
    }
    m_connected = true;
    onConnect(0);
    return true;
}

bool CVZKFAsyncSocket::accept(CVZKFAsyncSocket& other, sockaddr_in* address, int* addressLength)
{
    if (other.m_socket != vzplat::INVALID_SOCKET) {
        other.CVZKFAsyncSocket::close();
    }
    other.m_connected = false;
    other.m_socket = vzplat::acceptRaw(m_socket, address, addressLength);
    if (other.m_socket == vzplat::INVALID_SOCKET) {
        return false;
    }
    if (!other.createWindow()) {
        other.close();
        return false;
    }
    asyncSocketWindows()[other.m_window] = &other;
    if (vzplat::WSAAsyncSelect(other.m_socket, other.m_window, WM_VZKFASYNCSOCKET, kAcceptedEvents) != 0) {
        asyncSocketWindows().erase(other.m_window);
        other.close();
        return false;
    }
    other.m_connected = true;
    other.onConnect(0);
    return true;
}

bool CVZKFAsyncSocket::listen(int backlog)
{
    return vzplat::listenRaw(m_socket, backlog) == 0;
}

int CVZKFAsyncSocket::receive(void* buffer, int size, int flags)
{
    return vzplat::recvRaw(m_socket, buffer, size, flags);
}

int CVZKFAsyncSocket::receiveFrom(void* buffer, int size, sockaddr_in* address, int* addressLength, int flags)
{
    return vzplat::recvFromRaw(m_socket, buffer, size, flags, reinterpret_cast<sockaddr*>(address),
                               addressLength);
}

int CVZKFAsyncSocket::send(const void* data, int length, int flags)
{
    return vzplat::sendRaw(m_socket, data, length, flags);
}

int CVZKFAsyncSocket::sendTo(const void* data, int length, const sockaddr_in* address, int addressLength,
                             int flags)
{
    return vzplat::sendToRaw(m_socket, data, length, flags, reinterpret_cast<const sockaddr*>(address),
                             addressLength);
}

bool CVZKFAsyncSocket::setSockOpt(int option, const void* value, int length, int level)
{
    return vzplat::setSockOptRaw(m_socket, level, option, value, length) == 0;
}

bool CVZKFAsyncSocket::getSockName(sockaddr_in* address, int* length)
{
    if (m_socket == vzplat::INVALID_SOCKET) {
        return false;
    }
    return vzplat::getSockNameRaw(m_socket, reinterpret_cast<sockaddr*>(address), length) == 0;
}
