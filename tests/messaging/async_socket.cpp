// The socket base: event dispatch by the window procedure, its order and drops,
// create/close bookkeeping, and a real TCP and UDP exchange over loopback.
#include "VZKFAsyncSocket.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "vztest_pump.h"

#include <arpa/inet.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace vzplat;

using vztest::pumpFor;
using vztest::pumpUntil;

namespace {

constexpr long kAllSix = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE;

// Records every event as "name:error"; hooks let a test act inside a handler.
class RecordingSocket : public CVZKFAsyncSocket
{
public:
    std::vector<std::string> calls;
    std::function<void(const std::string&, int)> hook;

    void onAccept(int e) override { note("accept", e); }
    void onClose(int e) override { note("close", e); }
    void onReceive(int e) override { note("read", e); }
    void onSend(int e) override { note("write", e); }
    void onConnect(int e) override { note("connect", e); }

    int count(const std::string& call) const { return int(std::count(calls.begin(), calls.end(), call)); }

private:
    void note(const char* name, int error)
    {
        calls.push_back(std::string(name) + ":" + std::to_string(error));
        if (hook) {
            hook(name, error);
        }
    }
};

LPARAM reply(long events, int error)
{
    return makeSelectReply(events, error);
}

uint16_t portOf(CVZKFAsyncSocket& s)
{
    sockaddr_in a{};
    int length = sizeof a;
    EXPECT_TRUE(s.getSockName(&a, &length));
    return ntohs(a.sin_port);
}

class AsyncSocket : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(registerAsyncSocketWindowClass(), 0);
        ASSERT_EQ(registerAsyncSocketWindowClass(), 0); // again: harmless
    }
};

} // namespace

TEST_F(AsyncSocket, OneMessageDeliversItsEventsInFixedOrderWithOneError)
{
    RecordingSocket s;
    ASSERT_TRUE(s.create(0, SOCK_DGRAM, FD_READ | FD_WRITE, nullptr));
    s.calls.clear();
    const long all = FD_WRITE | FD_READ | FD_ACCEPT | FD_CLOSE | FD_CONNECT | FD_OOB;
    EXPECT_EQ(asyncSocketWndProc(s.window(), WM_VZKFASYNCSOCKET, WPARAM(s.socketHandle()), reply(all, 10054)),
              0);
    EXPECT_EQ(s.calls, (std::vector<std::string>{"connect:10054", "close:10054", "accept:10054", "read:10054",
                                                 "write:10054"}));
}

TEST_F(AsyncSocket, AHandlerThatClosesTheSocketDropsTheRestOfTheMessage)
{
    RecordingSocket s;
    ASSERT_TRUE(s.create(0, SOCK_DGRAM, FD_READ | FD_WRITE, nullptr));
    s.calls.clear();
    s.hook = [&](const std::string& name, int) {
        if (name == "connect") {
            s.close();
        }
    };
    sendMessage(s.window(), WM_VZKFASYNCSOCKET, 0, reply(FD_CONNECT | FD_READ, 0));
    EXPECT_EQ(s.calls, (std::vector<std::string>{"connect:0"}));
    EXPECT_EQ(s.socketHandle(), INVALID_SOCKET);
    EXPECT_FALSE(s.isConnected());

    // A message arriving after close is ignored.
    EXPECT_EQ(asyncSocketWndProc(s.window(), WM_VZKFASYNCSOCKET, 0, reply(FD_READ, 0)), 0);
    EXPECT_EQ(s.calls.size(), 1u);
}

TEST_F(AsyncSocket, AHandlerMayDeleteItsSocket)
{
    struct SelfDeleting : CVZKFAsyncSocket
    {
        int* reads = nullptr;
        int* writes = nullptr;
        void onReceive(int) override
        {
            ++*reads;
            delete this; // the handler owns the socket's end
        }
        void onSend(int) override { ++*writes; }
    };
    int reads = 0;
    int writes = 0;
    auto* s = new SelfDeleting;
    s->reads = &reads;
    s->writes = &writes;
    ASSERT_TRUE(s->create(0, SOCK_DGRAM, FD_READ, nullptr));
    const HWND window = s->window();
    postMessage(window, WM_VZKFASYNCSOCKET, 0, reply(FD_READ | FD_WRITE, 0));
    postMessage(window, WM_VZKFASYNCSOCKET, 0, reply(FD_READ, 0));
    pumpFor(30);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(asyncSocketWindowMap.count(window), 0u);
}

TEST_F(AsyncSocket, OtherMessagesGoToTheDefaultProcedure)
{
    RecordingSocket s;
    ASSERT_TRUE(s.create(0, SOCK_DGRAM, FD_READ, nullptr));
    EXPECT_EQ(asyncSocketWndProc(s.window(), WM_USER + 1, 0, reply(FD_READ, 0)), 0);
    EXPECT_TRUE(s.calls.empty());
}

TEST_F(AsyncSocket, FailedCreateLeavesNoSocketAndNoMapEntry)
{
    const size_t before = asyncSocketWindowMap.size();
    RecordingSocket unresolvable;
    EXPECT_FALSE(unresolvable.create(0, SOCK_STREAM, kAllSix, L"no-such-host.invalid"));
    EXPECT_EQ(unresolvable.socketHandle(), INVALID_SOCKET);
    EXPECT_EQ(asyncSocketWindowMap.size(), before);

    // Host texts go through a 128-byte buffer: 127 bytes are the limit.
    RecordingSocket tooLong;
    EXPECT_FALSE(tooLong.create(0, SOCK_DGRAM, FD_READ, std::wstring(128, L'a').c_str()));
    EXPECT_EQ(tooLong.socketHandle(), INVALID_SOCKET);
    EXPECT_EQ(asyncSocketWindowMap.size(), before);

    RecordingSocket badType;
    EXPECT_FALSE(badType.create(0, 12345, FD_READ, nullptr));
    EXPECT_EQ(badType.window(), 0u);
}

TEST_F(AsyncSocket, BindHostsAnyLoopbackAndStar)
{
    RecordingSocket star, loop;
    ASSERT_TRUE(star.create(0, SOCK_DGRAM, FD_READ, L"*"));
    ASSERT_TRUE(loop.create(0, SOCK_DGRAM, FD_READ, L"127.0.0.1"));
    sockaddr_in a{};
    int length = sizeof a;
    ASSERT_TRUE(star.getSockName(&a, &length));
    EXPECT_EQ(a.sin_addr.s_addr, htonl(INADDR_ANY));
    ASSERT_TRUE(loop.getSockName(&a, &length));
    EXPECT_EQ(a.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
}

TEST_F(AsyncSocket, CloseUnregistersAndCreateAgainGetsANewWindow)
{
    RecordingSocket s;
    ASSERT_TRUE(s.create(0, SOCK_DGRAM, FD_READ, nullptr));
    const HWND first = s.window();
    EXPECT_EQ(asyncSocketWindowMap.at(first), &s);
    s.close();
    EXPECT_EQ(asyncSocketWindowMap.count(first), 0u);
    EXPECT_EQ(s.window(), first); // close keeps the window
    sockaddr_in a{};
    int length = sizeof a;
    EXPECT_FALSE(s.getSockName(&a, &length));
    s.close(); // twice: nothing happens

    ASSERT_TRUE(s.createUdp(0));
    EXPECT_NE(s.window(), first);
    EXPECT_EQ(asyncSocketWindowMap.at(s.window()), &s);
    EXPECT_FALSE(isWindow(first));
}

TEST_F(AsyncSocket, DestructionUnregisters)
{
    HWND window = 0;
    {
        RecordingSocket s;
        ASSERT_TRUE(s.create(0, SOCK_DGRAM, FD_READ, nullptr));
        window = s.window();
    }
    EXPECT_EQ(asyncSocketWindowMap.count(window), 0u);
    EXPECT_FALSE(isWindow(window));
}

TEST_F(AsyncSocket, UdpSendToReceiveFromAndOptions)
{
    RecordingSocket a, b;
    ASSERT_TRUE(a.create(0, SOCK_DGRAM, FD_READ | FD_WRITE, L"127.0.0.1"));
    ASSERT_TRUE(b.createUdp(0, L"127.0.0.1"));
    const int size = 262144;
    EXPECT_TRUE(b.setSockOpt(SO_RCVBUF, &size, sizeof size));
    EXPECT_FALSE(b.setSockOpt(0x7777, &size, sizeof size));
    ASSERT_TRUE(pumpUntil([&] { return a.count("write:0") == 1 && b.count("write:0") == 1; }));

    std::string got;
    sockaddr_in from{};
    b.hook = [&](const std::string& name, int) {
        if (name == "read") {
            char buffer[64];
            int fromLength = sizeof from;
            const int n = b.receiveFrom(buffer, sizeof buffer, &from, &fromLength);
            got.assign(buffer, size_t(std::max(n, 0)));
        }
    };
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(portOf(b));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(a.sendTo("datagram", 8, &to, sizeof to), 8);
    ASSERT_TRUE(pumpUntil([&] { return !got.empty(); }));
    EXPECT_EQ(got, "datagram");
    EXPECT_EQ(ntohs(from.sin_port), portOf(a));
}

TEST_F(AsyncSocket, TcpConnectAcceptExchangeAndClose)
{
    RecordingSocket listener, client, server;
    ASSERT_TRUE(listener.create(0, SOCK_STREAM, kAllSix, L"127.0.0.1"));
    ASSERT_TRUE(listener.listen(5));
    sockaddr_in peer{};
    int peerLength = sizeof peer;
    bool accepted = false;
    listener.hook = [&](const std::string& name, int) {
        if (name == "accept") {
            accepted = listener.accept(server, &peer, &peerLength);
        }
    };
    std::string received;
    server.hook = [&](const std::string& name, int) {
        if (name == "read") {
            char buffer[16];
            const int n = server.receive(buffer, sizeof buffer);
            if (n > 0) {
                received.append(buffer, size_t(n));
            }
        }
    };

    ASSERT_TRUE(client.create(0, SOCK_STREAM, kAllSix, nullptr));
    EXPECT_FALSE(client.connect("127.0.0.1", portOf(listener))); // non-blocking: in progress
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    EXPECT_FALSE(client.isConnected());
    ASSERT_TRUE(pumpUntil([&] { return client.count("connect:0") == 1 && accepted; }));
    EXPECT_EQ(server.calls.front(), "connect:0"); // from accept itself
    EXPECT_TRUE(server.isConnected());
    EXPECT_EQ(peer.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(ntohs(peer.sin_port), portOf(client));
    ASSERT_TRUE(pumpUntil([&] { return client.count("write:0") == 1; }));

    ASSERT_EQ(client.send("ping", 4), 4);
    ASSERT_TRUE(pumpUntil([&] { return received == "ping"; }));

    client.close();
    ASSERT_TRUE(pumpUntil([&] { return server.count("close:0") == 1; }));
    EXPECT_EQ(client.send("x", 1), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST_F(AsyncSocket, RefusedAndUnresolvableConnects)
{
    RecordingSocket probe;
    ASSERT_TRUE(probe.create(0, SOCK_STREAM, FD_CLOSE, L"127.0.0.1")); // bound, never listening
    RecordingSocket client;
    ASSERT_TRUE(client.create(0, SOCK_STREAM, kAllSix, nullptr));
    EXPECT_FALSE(client.connect("127.0.0.1", portOf(probe)));
    ASSERT_TRUE(pumpUntil([&] { return !client.calls.empty(); }));
    pumpFor(30);
    EXPECT_EQ(client.calls, (std::vector<std::string>{"connect:" + std::to_string(WSAECONNREFUSED)}));

    RecordingSocket nowhere;
    ASSERT_TRUE(nowhere.create(0, SOCK_STREAM, kAllSix, nullptr));
    EXPECT_FALSE(nowhere.connect("no-such-host.invalid", 80));
    pumpFor(30);
    EXPECT_TRUE(nowhere.calls.empty());
}

TEST_F(AsyncSocket, AcceptWithoutPendingConnectionFails)
{
    RecordingSocket listener, other;
    ASSERT_TRUE(listener.create(0, SOCK_STREAM, FD_ACCEPT, L"127.0.0.1"));
    ASSERT_TRUE(listener.listen(5));
    EXPECT_FALSE(listener.accept(other));
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    EXPECT_EQ(other.socketHandle(), INVALID_SOCKET);
    EXPECT_FALSE(other.isConnected());
    EXPECT_TRUE(other.calls.empty());
}

TEST_F(AsyncSocket, ConnectThatSucceedsAtOnceReportsItself)
{
    RecordingSocket udp; // a datagram connect completes within the call
    ASSERT_TRUE(udp.create(0, SOCK_DGRAM, FD_READ, nullptr));
    EXPECT_TRUE(udp.connect("127.0.0.1", 9));
    EXPECT_TRUE(udp.isConnected());
    EXPECT_EQ(udp.calls, (std::vector<std::string>{"connect:0"}));
}
