#pragma once
// Winsock-shaped socket calls over non-blocking POSIX sockets (IPv4 only).
//
// Every call that fails stores a Winsock error number for WSAGetLastError();
// errno is translated in one place (wsaErrorFromErrno). Sockets live on the GUI
// thread: WSAAsyncSelect watches them with QSocketNotifier and posts the
// Winsock event message to a message window (see VZMessageWindow.h).
//
// Event emulation (Winsock semantics):
//  - FD_CONNECT after a non-blocking connect, with the SO_ERROR result as a
//    Winsock code; FD_WRITE follows a successful connect.
//  - FD_WRITE when the selection starts on a socket that can send (UDP, or a
//    connected stream), and again only after a send that would have blocked.
//  - FD_READ once; re-armed by the next recvRaw/recvFromRaw, so a handler that
//    does not read causes no busy loop. Data still waiting after a receive
//    brings a new FD_READ. A datagram socket's FD_READ is sent to the window
//    procedure at once, in the loop's turn that found the datagram, instead
//    of being posted for the next turn.
//  - FD_CLOSE once, when the stream peer shut down (after its data was read) or
//    reset the connection (error in the high word).
//  - FD_ACCEPT when a listening socket has a pending connection; re-armed by
//    acceptRaw.
// FD_OOB is accepted in the event mask but never reported.

#include "VZMessageWindow.h"

#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>
#include <vector>

namespace vzplat {

using SOCKET = int;
constexpr SOCKET INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;

// Winsock error numbers.
constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEDESTADDRREQ = 10039;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEPROTOTYPE = 10041;
constexpr int WSAENOPROTOOPT = 10042;
constexpr int WSAEPROTONOSUPPORT = 10043;
constexpr int WSAESOCKTNOSUPPORT = 10044;
constexpr int WSAEOPNOTSUPP = 10045;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAENETRESET = 10052;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTDOWN = 10064;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSASYSNOTREADY = 10091;
constexpr int WSAVERNOTSUPPORTED = 10092;
constexpr int WSANOTINITIALISED = 10093;
constexpr int WSAHOST_NOT_FOUND = 11001;
constexpr int WSATRY_AGAIN = 11002;
constexpr int WSANO_RECOVERY = 11003;
constexpr int WSANO_DATA = 11004;

// Network events of WSAAsyncSelect; the posted lParam is events | error << 16.
constexpr long FD_READ = 0x01;
constexpr long FD_WRITE = 0x02;
constexpr long FD_OOB = 0x04;
constexpr long FD_ACCEPT = 0x08;
constexpr long FD_CONNECT = 0x10;
constexpr long FD_CLOSE = 0x20;
constexpr LPARAM makeSelectReply(long events, int error)
{
    return LPARAM(events) | (LPARAM(error) << 16);
}
constexpr int selectEvent(LPARAM lParam)
{
    return int(lParam & 0xFFFF);
}
constexpr int selectError(LPARAM lParam)
{
    return int((lParam >> 16) & 0xFFFF);
}

// Starts the socket layer (version 0x0202 = 2.2). Returns 0, or a Winsock error
// number when the version is not offered or the system cannot make sockets.
// Needs no QCoreApplication; repeated calls are harmless.
int WSAStartup(uint16_t version = 0x0202);
int WSACleanup();
// Tests: WSAStartup answers error from now on, as when the system cannot
// make sockets (0 restores the real start).
void setStartupFailureForTesting(int error);

// Last error of this thread (Winsock numbers).
int WSAGetLastError();
void WSASetLastError(int error);
// The one translation from errno to a Winsock number. EINPROGRESS becomes
// WSAEWOULDBLOCK, as a non-blocking Winsock connect reports it.
int wsaErrorFromErrno(int err);

// type: SOCK_STREAM or SOCK_DGRAM, always IPv4 with the default protocol.
SOCKET socketRaw(int type);
int closeSocket(SOCKET s); // also ends the socket's selection
int setNonBlocking(SOCKET s, bool on);
int bindRaw(SOCKET s, const sockaddr_in& address);
int connectRaw(SOCKET s, const sockaddr_in& address);
int listenRaw(SOCKET s, int backlog);
SOCKET acceptRaw(SOCKET s, sockaddr_in* address, int* addressLength);
int sendRaw(SOCKET s, const void* data, int len, int flags);
// Sends every byte, looping over partial sends; false at the first failure.
bool sendAllRaw(SOCKET s, const void* data, size_t len);
// A datagram longer than the buffer fails with WSAEMSGSIZE (its bytes are lost).
int recvRaw(SOCKET s, void* buffer, int len, int flags);
int sendToRaw(SOCKET s, const void* data, int len, int flags, const sockaddr* to, int toLength);
int recvFromRaw(SOCKET s, void* buffer, int len, int flags, sockaddr* from, int* fromLength);
int setSockOptRaw(SOCKET s, int level, int option, const void* value, int length);
int getSockOptRaw(SOCKET s, int level, int option, void* value, int* length);
int getSockNameRaw(SOCKET s, sockaddr* address, int* length);

// Requests the given events as `message` to `window`; events 0 cancels. Returns
// 0 or SOCKET_ERROR. GUI thread only. Cancelling or closing removes the
// socket's notifiers at once; what was already posted stays queued.
int WSAAsyncSelect(SOCKET s, HWND window, UINT message, long events);

// inet_addr: an IPv4 address in network order from the numbers-and-dots text
// Winsock and BSD read: one to four parts, each decimal, octal (leading 0) or
// hex (0x), the last part filling the remaining bytes ("127.1" is 127.0.0.1),
// and the text may end at a blank. INADDR_NONE for anything else (and for
// 255.255.255.255, which is the same value).
std::uint32_t inetAddr(const char* text);

// Host text to an IPv4 address in network order: dotted text first, else a
// name lookup (first IPv4 address). Blocks for the lookup like gethostbyname.
bool resolveIPv4(const char* host, in_addr* out);
// IPv4 addresses of all local interfaces (network order, interface order,
// loopback included); -1 when the list cannot be had.
int localIPv4Addresses(std::vector<uint32_t>& out);

} // namespace vzplat
