// Winsock-style sockets over loopback: which events the selection posts, when,
// and how often; error numbers; name and address helpers.
#include "VZSocketApi.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "vztest_pump.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>

using namespace vzplat;

using vztest::pumpFor;
using vztest::pumpUntil;

namespace {

constexpr UINT kSocketMessage = 0x8800;

struct Event
{
    SOCKET socket;
    int event;
    int error;
    bool operator==(const Event& o) const
    {
        return socket == o.socket && event == o.event && error == o.error;
    }
};

std::ostream& operator<<(std::ostream& os, const Event& e)
{
    return os << "{s" << e.socket << " ev" << e.event << " err" << e.error << "}";
}

// One message window that records every socket event it is sent.
class SocketEvents : public ::testing::Test
{
protected:
    std::vector<Event> events;
    std::vector<SOCKET> owned;
    HWND window = createWindow([this](HWND, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        EXPECT_EQ(m, kSocketMessage);
        events.push_back({SOCKET(wp), selectEvent(lp), selectError(lp)});
        return 0;
    });

    static void SetUpTestSuite() { ASSERT_EQ(WSAStartup(0x0202), 0); }

    ~SocketEvents() override
    {
        for (SOCKET s : owned) {
            closeSocket(s);
        }
        destroyWindow(window);
    }

    SOCKET make(int type)
    {
        SOCKET s = socketRaw(type);
        EXPECT_NE(s, INVALID_SOCKET);
        owned.push_back(s);
        return s;
    }
    void forget(SOCKET s) { owned.erase(std::remove(owned.begin(), owned.end(), s), owned.end()); }

    static sockaddr_in loopback(uint16_t port = 0)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }
    static sockaddr_in nameOf(SOCKET s)
    {
        sockaddr_in a{};
        int length = sizeof a;
        EXPECT_EQ(getSockNameRaw(s, reinterpret_cast<sockaddr*>(&a), &length), 0);
        return a;
    }
    int count(SOCKET s, int event) const
    {
        return int(std::count_if(events.begin(), events.end(),
                                 [&](const Event& e) { return e.socket == s && e.event == event; }));
    }
    std::vector<Event> of(SOCKET s) const
    {
        std::vector<Event> out;
        std::copy_if(events.begin(), events.end(), std::back_inserter(out),
                     [&](const Event& e) { return e.socket == s; });
        return out;
    }

    // A listener, a client connected to it and the accepted end, all selected.
    struct TcpPair
    {
        SOCKET listener, client, server;
    };
    TcpPair connectPair(long clientEvents = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE,
                        long serverEvents = FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE)
    {
        TcpPair p{make(SOCK_STREAM), make(SOCK_STREAM), INVALID_SOCKET};
        EXPECT_EQ(bindRaw(p.listener, loopback()), 0);
        EXPECT_EQ(listenRaw(p.listener, 5), 0);
        EXPECT_EQ(WSAAsyncSelect(p.listener, window, kSocketMessage, FD_ACCEPT), 0);
        EXPECT_EQ(WSAAsyncSelect(p.client, window, kSocketMessage, clientEvents), 0);
        if (connectRaw(p.client, nameOf(p.listener)) != 0) {
            EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
        }
        EXPECT_TRUE(pumpUntil([&] { return count(p.listener, FD_ACCEPT) == 1; }));
        p.server = acceptRaw(p.listener, nullptr, nullptr);
        EXPECT_NE(p.server, INVALID_SOCKET);
        owned.push_back(p.server);
        EXPECT_EQ(WSAAsyncSelect(p.server, window, kSocketMessage, serverEvents), 0);
        EXPECT_TRUE(
            pumpUntil([&] { return count(p.client, FD_WRITE) == 1 && count(p.server, FD_WRITE) == 1; }));
        return p;
    }
};

} // namespace

TEST(SocketStartup, OffersVersionTwoAndRefusesVersionZero)
{
    EXPECT_EQ(WSAStartup(0x0202), 0);
    EXPECT_EQ(WSAStartup(0x0202), 0);
    EXPECT_EQ(WSAStartup(0x0000), WSAVERNOTSUPPORTED);
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(WSACleanup(), 0);
}

TEST(SocketErrors, ErrnoMapsToWinsockNumbers)
{
    const std::pair<int, int> table[] = {
        {0, 0},
        {EAGAIN, WSAEWOULDBLOCK},
        {EWOULDBLOCK, WSAEWOULDBLOCK},
        {EINPROGRESS, WSAEWOULDBLOCK}, // what a non-blocking Winsock connect says
        {ECONNREFUSED, WSAECONNREFUSED},
        {ECONNRESET, WSAECONNRESET},
        {EPIPE, WSAECONNRESET},
        {ENOTCONN, WSAENOTCONN},
        {EMSGSIZE, WSAEMSGSIZE},
        {ETIMEDOUT, WSAETIMEDOUT},
        {EADDRINUSE, WSAEADDRINUSE},
        {EBADF, WSAENOTSOCK},
        {EHOSTUNREACH, WSAEHOSTUNREACH},
    };
    for (auto [err, wsa] : table) {
        EXPECT_EQ(wsaErrorFromErrno(err), wsa) << "errno " << err;
    }
}

TEST(SocketErrors, FailedCallsSetTheLastError)
{
    char byte = 0;
    EXPECT_EQ(recvRaw(12345, &byte, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    SOCKET s = socketRaw(SOCK_STREAM);
    setNonBlocking(s, true);
    EXPECT_EQ(sendRaw(s, "x", 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTCONN);
    closeSocket(s);
}

TEST_F(SocketEvents, UdpWriteOnceThenReadOncePerReceive)
{
    SOCKET a = make(SOCK_DGRAM);
    SOCKET b = make(SOCK_DGRAM);
    ASSERT_EQ(bindRaw(a, loopback()), 0);
    ASSERT_EQ(bindRaw(b, loopback()), 0);
    ASSERT_EQ(WSAAsyncSelect(a, window, kSocketMessage, FD_READ | FD_WRITE), 0);
    ASSERT_EQ(WSAAsyncSelect(b, window, kSocketMessage, FD_READ | FD_WRITE), 0);
    ASSERT_TRUE(pumpUntil([&] { return count(a, FD_WRITE) == 1 && count(b, FD_WRITE) == 1; }));

    const sockaddr_in to = nameOf(b);
    ASSERT_EQ(sendToRaw(a, "one", 3, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to), 3);
    ASSERT_EQ(sendToRaw(a, "two!", 4, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to), 4);
    ASSERT_TRUE(pumpUntil([&] { return count(b, FD_READ) == 1; }));
    pumpFor(50); // nobody reads: no second FD_READ, no busy loop
    EXPECT_EQ(count(b, FD_READ), 1);

    char buffer[16];
    sockaddr_in from{};
    int fromLength = sizeof from;
    ASSERT_EQ(recvFromRaw(b, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength), 3);
    EXPECT_EQ(std::string(buffer, 3), "one");
    EXPECT_EQ(fromLength, int(sizeof from));
    EXPECT_EQ(from.sin_port, nameOf(a).sin_port);
    // The second datagram still waits, so the receive re-armed a new FD_READ.
    ASSERT_TRUE(pumpUntil([&] { return count(b, FD_READ) == 2; }));
    ASSERT_EQ(recvFromRaw(b, buffer, sizeof buffer, 0, nullptr, nullptr), 4);
    pumpFor(30);
    EXPECT_EQ(count(b, FD_READ), 2);
    EXPECT_EQ(count(a, FD_READ), 0);
    EXPECT_EQ(count(a, FD_WRITE), 1);
}

// A datagram's handler runs inside the loop's turn that found the datagram:
// it may close its own socket there, or run a dialog's loop before it reads,
// during which other sockets' datagrams still come and its own socket is not
// reported again.
TEST_F(SocketEvents, ADatagramHandlerMayCloseItsSocketOrRunALoopBeforeItReads)
{
    SOCKET sender = make(SOCK_DGRAM);
    SOCKET closing = make(SOCK_DGRAM);
    SOCKET looping = make(SOCK_DGRAM);
    SOCKET other = make(SOCK_DGRAM);
    for (SOCKET s : {closing, looping, other})
        ASSERT_EQ(bindRaw(s, loopback()), 0);
    std::vector<Event> handled;
    int otherDuringLoop = -1;
    const HWND reader = createWindow([&](HWND, UINT, WPARAM wp, LPARAM lp) -> LRESULT {
        const SOCKET s = SOCKET(wp);
        handled.push_back({s, selectEvent(lp), selectError(lp)});
        if (selectEvent(lp) != FD_READ)
            return 0;
        char buffer[16];
        if (s == closing) {
            closeSocket(closing);
            forget(closing);
        } else if (s == looping &&
                   std::count(handled.begin(), handled.end(), Event{looping, FD_READ, 0}) == 1) {
            const auto others = [&] {
                return std::count(handled.begin(), handled.end(), Event{other, FD_READ, 0});
            };
            EXPECT_TRUE(pumpUntil([&] { return others() == 1; }));
            pumpFor(30);
            otherDuringLoop = int(others());
            EXPECT_EQ(recvRaw(looping, buffer, sizeof buffer, 0), 1);
        } else {
            EXPECT_EQ(recvRaw(s, buffer, sizeof buffer, 0), 1);
        }
        return 0;
    });
    for (SOCKET s : {closing, looping, other})
        ASSERT_EQ(WSAAsyncSelect(s, reader, kSocketMessage, FD_READ), 0);
    const auto send = [&](SOCKET to) {
        const sockaddr_in address = nameOf(to);
        ASSERT_EQ(sendToRaw(sender, "x", 1, 0, reinterpret_cast<const sockaddr*>(&address), sizeof address),
                  1);
    };
    const auto reads = [&](SOCKET s) {
        return std::count(handled.begin(), handled.end(), Event{s, FD_READ, 0});
    };

    send(closing);
    send(closing);
    ASSERT_TRUE(pumpUntil([&] { return reads(closing) == 1; }));
    pumpFor(30);
    EXPECT_EQ(reads(closing), 1) << "a closed socket reports nothing more";

    send(looping);
    send(looping);
    send(other);
    ASSERT_TRUE(pumpUntil([&] { return reads(looping) == 2; }));
    EXPECT_EQ(otherDuringLoop, 1);
    pumpFor(30);
    EXPECT_EQ(reads(looping), 2) << "one report per datagram, none while the handler had not read";
    EXPECT_EQ(reads(other), 1);
    destroyWindow(reader);
}

TEST_F(SocketEvents, DatagramLongerThanTheBufferFailsWithMessageSize)
{
    SOCKET a = make(SOCK_DGRAM);
    SOCKET b = make(SOCK_DGRAM);
    ASSERT_EQ(bindRaw(b, loopback()), 0);
    const sockaddr_in to = nameOf(b);
    ASSERT_EQ(sendToRaw(a, "0123456789", 10, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to), 10);
    char buffer[4];
    int n = SOCKET_ERROR;
    ASSERT_TRUE(pumpUntil([&] {
        n = recvFromRaw(b, buffer, sizeof buffer, MSG_DONTWAIT, nullptr, nullptr);
        return n != SOCKET_ERROR || WSAGetLastError() != WSAEWOULDBLOCK;
    }));
    EXPECT_EQ(n, SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
}

TEST_F(SocketEvents, TcpConnectAcceptReadAndPeerClose)
{
    TcpPair p = connectPair();
    EXPECT_EQ(of(p.client),
              (std::vector<Event>{{p.client, int(FD_CONNECT), 0}, {p.client, int(FD_WRITE), 0}}));
    EXPECT_EQ(of(p.server), (std::vector<Event>{{p.server, int(FD_WRITE), 0}}));

    ASSERT_EQ(sendRaw(p.client, "hello", 5, 0), 5);
    ASSERT_TRUE(pumpUntil([&] { return count(p.server, FD_READ) == 1; }));
    char buffer[8];
    ASSERT_EQ(recvRaw(p.server, buffer, sizeof buffer, 0), 5);

    closeSocket(p.client);
    forget(p.client);
    ASSERT_TRUE(pumpUntil([&] { return count(p.server, FD_CLOSE) == 1; }));
    pumpFor(30);
    EXPECT_EQ(of(p.server).back(), (Event{p.server, int(FD_CLOSE), 0}));
    EXPECT_EQ(count(p.server, FD_CLOSE), 1);
    EXPECT_EQ(count(p.server, FD_READ), 1);
}

TEST_F(SocketEvents, CloseComesOnlyAfterTheLastDataWasRead)
{
    TcpPair p = connectPair();
    ASSERT_EQ(sendRaw(p.client, "tail", 4, 0), 4);
    closeSocket(p.client);
    forget(p.client);
    ASSERT_TRUE(pumpUntil([&] { return count(p.server, FD_READ) == 1; }));
    pumpFor(30);
    EXPECT_EQ(count(p.server, FD_CLOSE), 0);
    char buffer[8];
    ASSERT_EQ(recvRaw(p.server, buffer, sizeof buffer, 0), 4);
    ASSERT_TRUE(pumpUntil([&] { return count(p.server, FD_CLOSE) == 1; }));
}

TEST_F(SocketEvents, ResetReportsCloseWithTheResetError)
{
    TcpPair p = connectPair();
    linger hard{1, 0};
    ASSERT_EQ(setSockOptRaw(p.client, SOL_SOCKET, SO_LINGER, &hard, sizeof hard), 0);
    closeSocket(p.client);
    forget(p.client);
    ASSERT_TRUE(pumpUntil([&] { return count(p.server, FD_CLOSE) == 1; }));
    EXPECT_EQ(of(p.server).back(), (Event{p.server, int(FD_CLOSE), WSAECONNRESET}));
}

TEST_F(SocketEvents, RefusedConnectReportsTheErrorAndNothingElse)
{
    SOCKET probe = make(SOCK_STREAM);
    ASSERT_EQ(bindRaw(probe, loopback()), 0);
    const sockaddr_in nobody = nameOf(probe); // bound, not listening: connections are refused
    SOCKET s = make(SOCK_STREAM);
    ASSERT_EQ(WSAAsyncSelect(s, window, kSocketMessage, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE), 0);
    ASSERT_EQ(connectRaw(s, nobody), SOCKET_ERROR);
    ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    ASSERT_TRUE(pumpUntil([&] { return count(s, FD_CONNECT) == 1; }));
    pumpFor(50);
    EXPECT_EQ(of(s), (std::vector<Event>{{s, int(FD_CONNECT), WSAECONNREFUSED}}));
}

TEST_F(SocketEvents, WriteIsPostedAgainOnlyAfterASendWouldHaveBlocked)
{
    TcpPair p = connectPair();
    pumpFor(100);
    EXPECT_EQ(count(p.client, FD_WRITE), 1);

    // Fill the path until the send would block.
    std::vector<char> chunk(65536, 'x');
    int blocked = 0;
    for (int i = 0; i < 4096 && !blocked; ++i) {
        if (sendRaw(p.client, chunk.data(), int(chunk.size()), 0) == SOCKET_ERROR) {
            ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
            blocked = 1;
        }
    }
    ASSERT_TRUE(blocked);
    pumpFor(50);
    EXPECT_EQ(count(p.client, FD_WRITE), 1);

    // The peer drains; the client may write again: exactly one more FD_WRITE.
    std::vector<char> sink(1 << 20);
    ASSERT_TRUE(pumpUntil([&] {
        while (recvRaw(p.server, sink.data(), int(sink.size()), 0) > 0) {
        }
        return count(p.client, FD_WRITE) == 2;
    }));
    pumpFor(50);
    EXPECT_EQ(count(p.client, FD_WRITE), 2);
}

TEST_F(SocketEvents, ListenerPostsAcceptOncePerAcceptCall)
{
    SOCKET listener = make(SOCK_STREAM);
    ASSERT_EQ(bindRaw(listener, loopback()), 0);
    ASSERT_EQ(listenRaw(listener, 5), 0);
    ASSERT_EQ(WSAAsyncSelect(listener, window, kSocketMessage, FD_ACCEPT | FD_READ | FD_CLOSE), 0);
    SOCKET c1 = make(SOCK_STREAM);
    SOCKET c2 = make(SOCK_STREAM);
    setNonBlocking(c1, true);
    setNonBlocking(c2, true);
    connectRaw(c1, nameOf(listener));
    connectRaw(c2, nameOf(listener));
    ASSERT_TRUE(pumpUntil([&] { return count(listener, FD_ACCEPT) == 1; }));
    pumpFor(30);
    EXPECT_EQ(count(listener, FD_ACCEPT), 1);

    sockaddr_in peer{};
    int peerLength = sizeof peer;
    SOCKET first = acceptRaw(listener, &peer, &peerLength);
    ASSERT_NE(first, INVALID_SOCKET);
    owned.push_back(first);
    EXPECT_EQ(peer.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(peerLength, int(sizeof peer));
    ASSERT_TRUE(pumpUntil([&] { return count(listener, FD_ACCEPT) == 2; })); // the second one waits
    owned.push_back(acceptRaw(listener, nullptr, nullptr));
    pumpFor(30);
    EXPECT_EQ(count(listener, FD_ACCEPT), 2);
    EXPECT_EQ(count(listener, FD_READ), 0);
}

TEST_F(SocketEvents, CancelledSelectionAndClosedSocketsPostNothingMore)
{
    SOCKET a = make(SOCK_DGRAM);
    SOCKET b = make(SOCK_DGRAM);
    ASSERT_EQ(bindRaw(b, loopback()), 0);
    ASSERT_EQ(WSAAsyncSelect(b, window, kSocketMessage, FD_READ), 0);
    ASSERT_EQ(WSAAsyncSelect(b, window, kSocketMessage, 0), 0);
    const sockaddr_in to = nameOf(b);
    sendToRaw(a, "x", 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    pumpFor(50);
    EXPECT_TRUE(events.empty());

    ASSERT_EQ(WSAAsyncSelect(b, window, kSocketMessage, FD_READ), 0); // data waits: reported now
    ASSERT_TRUE(pumpUntil([&] { return count(b, FD_READ) == 1; }));
    closeSocket(b);
    forget(b);
    pumpFor(30);
    EXPECT_EQ(count(b, FD_READ), 1);
}

TEST_F(SocketEvents, SelectionNeedsALiveWindowAndSocket)
{
    SOCKET s = make(SOCK_DGRAM);
    EXPECT_EQ(WSAAsyncSelect(s, 0, kSocketMessage, FD_READ), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    EXPECT_EQ(WSAAsyncSelect(99999, window, kSocketMessage, FD_READ), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST(SocketNames, DottedTextNamesAndLocalAddresses)
{
    in_addr a{};
    ASSERT_TRUE(resolveIPv4("127.0.0.1", &a));
    EXPECT_EQ(a.s_addr, htonl(INADDR_LOOPBACK));
    ASSERT_TRUE(resolveIPv4("localhost", &a));
    EXPECT_EQ(a.s_addr, htonl(INADDR_LOOPBACK));
    EXPECT_FALSE(resolveIPv4("no-such-host.invalid", &a));
    EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
    EXPECT_FALSE(resolveIPv4("", &a));
    EXPECT_FALSE(resolveIPv4(nullptr, &a));

    std::vector<uint32_t> local{42};
    ASSERT_EQ(localIPv4Addresses(local), 0);
    EXPECT_EQ(local.front(), 42u);
    EXPECT_NE(std::find(local.begin(), local.end(), htonl(INADDR_LOOPBACK)), local.end());
}
