#pragma once
// Base of every socket of the message channel: one non-blocking socket and one
// hidden window of its own. Network events arrive as message 0x8800 at that
// window and are turned into the virtual on... operations, all on the GUI
// thread.

#include "VZSocketApi.h"

#include <map>
#include <netinet/in.h>

class CVZKFAsyncSocket;

constexpr vzplat::UINT WM_VZKFASYNCSOCKET = 0x8800;

// Every live socket window and its socket; create and accept insert, close erases.
// Never destroyed, so that sockets of static objects may close during exit.
std::map<vzplat::HWND, CVZKFAsyncSocket*>& asyncSocketWindows();
extern std::map<vzplat::HWND, CVZKFAsyncSocket*>& asyncSocketWindowMap; // the same map

// Starts the socket layer (version 2.2) and makes the socket windows available.
// Returns the start-up result (0 on success); calling it again is harmless.
int registerAsyncSocketWindowClass();

vzplat::LRESULT asyncSocketWndProc(vzplat::HWND window, vzplat::UINT message, vzplat::WPARAM wParam,
                                   vzplat::LPARAM lParam);

class CVZKFAsyncSocket
{
public:
    CVZKFAsyncSocket() = default;
    CVZKFAsyncSocket(const CVZKFAsyncSocket&) = delete;
    CVZKFAsyncSocket& operator=(const CVZKFAsyncSocket&) = delete;

    virtual ~CVZKFAsyncSocket();
    virtual void close();
    virtual void onAccept(int error);
    virtual void onClose(int error);
    virtual void onReceive(int error);
    virtual void onSend(int error);
    virtual void onConnect(int error);

    // type SOCK_STREAM or SOCK_DGRAM; events FD_... bits; host null binds to any
    // local address. Host texts are limited to 127 bytes in the local code page.
    bool create(unsigned port, int type, long events, const wchar_t* host = nullptr);
    // Datagram socket with read|write events, left to the selection to make it
    // non-blocking.
    bool createUdp(unsigned port, const wchar_t* host = nullptr);
    // host null or "*" binds to any local address, else the first address of the name.
    bool bind(unsigned port, const wchar_t* host);
    // True only when connected at once; otherwise onConnect brings the outcome.
    bool connect(const char* host, unsigned port);
    // Accepts a pending connection into `other`, which must not be created yet.
    bool accept(CVZKFAsyncSocket& other, sockaddr_in* address = nullptr, int* addressLength = nullptr);
    bool listen(int backlog);

    // Byte counts or SOCKET_ERROR; vzplat::WSAGetLastError() tells why.
    int receive(void* buffer, int size, int flags = 0);
    int receiveFrom(void* buffer, int size, sockaddr_in* address, int* addressLength, int flags = 0);
    int send(const void* data, int length, int flags = 0);
    int sendTo(const void* data, int length, const sockaddr_in* address, int addressLength, int flags = 0);

    bool setSockOpt(int option, const void* value, int length, int level = SOL_SOCKET);
    bool getSockName(sockaddr_in* address, int* length);

    vzplat::SOCKET socketHandle() const { return m_socket; }
    bool isConnected() const { return m_connected; }
    vzplat::HWND window() const { return m_window; }

private:
    bool createSocket(unsigned port, int type, long events, const wchar_t* host, bool switchNonBlocking);
    bool createWindow();

    vzplat::SOCKET m_socket = vzplat::INVALID_SOCKET;
    bool m_connected = false;
    vzplat::HWND m_window = 0;
};
