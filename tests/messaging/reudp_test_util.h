#pragma once
// Shared helpers of the reliable-UDP tests: a plain UDP peer that sees every
// datagram, a datagram builder, and a socket that records its events.

#include "VZByteOrder.h"
#include "VZReUdpSocket.h"
#include "VZSocketApi.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "vztest_pump.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace reudptest {

using Bytes = std::vector<uint8_t>;

inline sockaddr_in loopback(uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

inline uint16_t portOf(CVZKFAsyncSocket& s)
{
    sockaddr_in a{};
    int length = sizeof a;
    EXPECT_TRUE(s.getSockName(&a, &length));
    return ntohs(a.sin_port);
}

inline Bytes pattern(size_t n, uint8_t seed = 1)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) {
        b[i] = static_cast<uint8_t>(seed + i * 7 + i / 1024);
    }
    return b;
}

inline Bytes datagram(uint64_t id, uint16_t index, uint8_t kind, uint8_t needAck, uint16_t count,
                      const Bytes& payload, int lengthField = -1)
{
    Bytes d(32, 0);
    d[0] = 'V';
    d[1] = 'Z';
    putBE64(&d[2], id);
    putBE16(&d[10], index);
    d[12] = kind;
    d[13] = needAck;
    putBE16(&d[14], count);
    putBE16(&d[16], static_cast<uint16_t>(lengthField < 0 ? payload.size() : size_t(lengthField)));
    d.insert(d.end(), payload.begin(), payload.end());
    return d;
}

struct Header
{
    uint64_t id;
    uint16_t index;
    uint8_t kind;
    uint8_t needAck;
    uint16_t count;
    uint16_t length;
};

inline Header headerOf(const Bytes& d)
{
    return {getBE64(&d[2]), getBE16(&d[10]), d[12], d[13], getBE16(&d[14]), getBE16(&d[16])};
}

// A plain non-blocking UDP socket on 127.0.0.1 that a test drives by hand.
class RawPeer
{
public:
    RawPeer()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a = loopback(0);
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ::fcntl(m_fd, F_SETFL, O_NONBLOCK);
        socklen_t length = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &length);
        m_port = ntohs(a.sin_port);
    }
    ~RawPeer() { ::close(m_fd); }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    uint16_t port() const { return m_port; }
    sockaddr_in address() const { return loopback(m_port); }

    void sendTo(const Bytes& d, uint16_t port)
    {
        const sockaddr_in to = loopback(port);
        EXPECT_EQ(::sendto(m_fd, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to),
                  static_cast<ssize_t>(d.size()));
    }

    // Every datagram waiting now.
    std::vector<Bytes> take()
    {
        std::vector<Bytes> out;
        uint8_t buffer[2048];
        for (;;) {
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n < 0) {
                break;
            }
            out.emplace_back(buffer, buffer + n);
        }
        return out;
    }

private:
    int m_fd = -1;
    uint16_t m_port = 0;
};

struct Received
{
    Bytes data;
    std::string host;
    uint16_t port;
};

// Records every event; hooks let a test act inside a handler. Can pretend
// that the socket's buffer is full (every send would block).
class RecordingSocket : public CVZReUdpSocket
{
public:
    std::vector<Received> packages;
    std::vector<Bytes> sent;
    std::vector<Bytes> failed;
    std::vector<const uint8_t*> sentPointers;
    std::vector<const uint8_t*> failedPointers;
    std::vector<Bytes> transmitted;
    int acksSeen = 0;
    bool wouldBlock = false;
    bool popOnPackage = true;
    std::function<void()> onPackageHook;
    std::function<void(const Bytes&)> onSentHook;
    std::function<void(const Bytes&)> onSendFailedHook;

    void onPackage() override
    {
        if (popOnPackage) {
            Received r;
            EXPECT_TRUE(popPackage(r.data, r.host, r.port));
            packages.push_back(std::move(r));
        }
        if (onPackageHook) {
            onPackageHook();
        }
    }
    void onSent(Bytes data) override
    {
        sentPointers.push_back(data.data());
        sent.push_back(data);
        if (onSentHook) {
            onSentHook(data);
        }
    }
    void onSendFailed(Bytes data) override
    {
        failedPointers.push_back(data.data());
        failed.push_back(data);
        if (onSendFailedHook) {
            onSendFailedHook(data);
        }
    }
    void onAck(const SVZUdpPackageKey& key, const CVZUdpBlock& ack) override
    {
        ++acksSeen;
        CVZReUdpSocket::onAck(key, ack);
    }
    using CVZReUdpSocket::transmitDatagram;

protected:
    int transmitDatagram(const uint8_t* bytes, int length, const sockaddr_in* address,
                         int addressLength) override
    {
        if (wouldBlock) {
            vzplat::WSASetLastError(vzplat::WSAEWOULDBLOCK);
            return vzplat::SOCKET_ERROR;
        }
        transmitted.emplace_back(bytes, bytes + length);
        return CVZReUdpSocket::transmitDatagram(bytes, length, address, addressLength);
    }
};

// Lets queued socket events run (no timer of a manual clock fires here).
inline void settle(int ms = 15)
{
    vztest::pumpFor(ms);
}

// Runs socket events until the peer has received n datagrams, then a little
// longer to catch any beyond them; returns all of them.
inline std::vector<Bytes> awaitDatagrams(RawPeer& peer, size_t n, int timeoutMs = 3000)
{
    std::vector<Bytes> got;
    vztest::pumpUntil(
        [&] {
            for (Bytes& d : peer.take()) {
                got.push_back(std::move(d));
            }
            return got.size() >= n;
        },
        timeoutMs);
    settle(5);
    for (Bytes& d : peer.take()) {
        got.push_back(std::move(d));
    }
    return got;
}

} // namespace reudptest
