#pragma once
// Helpers of the relay tests: a client that records what it is handed, a fake
// relay on a loopback socket that writes exactly the bytes a test gives it,
// and the Python relay as a child process.

#include "VZBaseTcpClientSocket.h"
#include "VZByteOrder.h"

#include "vztest_child.h"
#include "vztest_pump.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace relaytest {

using Bytes = std::vector<uint8_t>;

inline Bytes frameBytes(uint32_t kind, uint32_t connection, const std::string& body, uint32_t target)
{
    Bytes out(16);
    putBE32(out.data(), kind);
    putBE32(out.data() + 4, connection);
    putBE32(out.data() + 8, static_cast<uint32_t>(body.size()));
    putBE32(out.data() + 12, target);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

inline Bytes hello(uint32_t id)
{
    return frameBytes(0, id, "", 0);
}

inline Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct SFrame
{
    std::string body;
    int32_t sender;
    int32_t target;
    bool operator==(const SFrame& o) const
    {
        return body == o.body && sender == o.sender && target == o.target;
    }
};

// Records hellos, frames and closes; counts the bytes it read. Sends go
// through a script when one is set: each entry is the most one transmission
// may take (-1: would block).
class CRecordingClient : public CVZBaseTcpClientSocket
{
public:
    void onHello() override { ++hellos; }
    void onFrame(const char* body, int length) override
    {
        frames.push_back(
            {std::string(body, static_cast<size_t>(length)), receivedSender(), receivedTarget()});
        if (onFrameHook)
            onFrameHook();
    }
    void onConnect(int error) override { connectErrors.push_back(error); }
    void onClose(int error) override { closeErrors.push_back(error); }

    int hellos = 0;
    std::vector<SFrame> frames;
    std::vector<int> connectErrors;
    std::vector<int> closeErrors;
    size_t bytesRead = 0;
    std::function<void()> onFrameHook;

    bool scripted = false;
    std::deque<int> script;
    Bytes transmitted;

protected:
    int receiveSome(char* buffer, int size) override
    {
        const int n = CVZBaseTcpClientSocket::receiveSome(buffer, size);
        if (n > 0)
            bytesRead += static_cast<size_t>(n);
        return n;
    }
    int transmit(const char* data, int length) override
    {
        if (!scripted)
            return CVZBaseTcpClientSocket::transmit(data, length);
        int allowed = length;
        if (!script.empty()) {
            allowed = script.front();
            script.pop_front();
        }
        if (allowed < 0)
            return -1;
        const int n = std::min(allowed, length);
        transmitted.insert(transmitted.end(), data, data + n);
        return n;
    }
};

// One accepted connection on a loopback port; writes what the test says.
class CFakeRelay
{
public:
    CFakeRelay()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_listener, 4);
        socklen_t len = sizeof a;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~CFakeRelay()
    {
        if (m_peer >= 0)
            ::close(m_peer);
        ::close(m_listener);
    }

    // Waits up to 3 s for the client's connection.
    bool accept()
    {
        pollfd p{m_listener, POLLIN, 0};
        for (int i = 0; i < 300 && m_peer < 0; ++i) {
            if (::poll(&p, 1, 10) > 0)
                m_peer = ::accept(m_listener, nullptr, nullptr);
            else
                vztest::pumpFor(1);
        }
        if (m_peer >= 0) {
            const int one = 1;
            ::setsockopt(m_peer, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        }
        return m_peer >= 0;
    }

    bool write(const Bytes& bytes) { return write(bytes.data(), bytes.size()); }
    bool write(const uint8_t* data, size_t n)
    {
        while (n > 0) {
            const ssize_t w = ::send(m_peer, data, n, MSG_NOSIGNAL);
            if (w <= 0)
                return false;
            data += w;
            n -= static_cast<size_t>(w);
        }
        return true;
    }
    // Bytes the client sent, waiting up to timeoutMs for `n` of them.
    Bytes read(size_t n, int timeoutMs = 3000)
    {
        Bytes out;
        vztest::pumpUntil(
            [&] {
                uint8_t buffer[65536];
                pollfd p{m_peer, POLLIN, 0};
                while (out.size() < n && ::poll(&p, 1, 0) > 0) {
                    const ssize_t r = ::recv(m_peer, buffer, sizeof buffer, 0);
                    if (r <= 0)
                        return true;
                    out.insert(out.end(), buffer, buffer + r);
                }
                return out.size() >= n;
            },
            timeoutMs);
        return out;
    }
    void closePeer()
    {
        if (m_peer >= 0)
            ::close(m_peer);
        m_peer = -1;
    }

    uint16_t port = 0;

private:
    int m_listener = -1;
    int m_peer = -1;
};

// `python3 -m service.tcp_relay --port 0` from tests/.
class CRelayProcess
{
public:
    bool start()
    {
        ::setenv("PYTHONPATH", KWZKF_SOURCE_DIR "/tests", 1);
        ::setenv("PYTHONDONTWRITEBYTECODE", "1", 1);
        if (!m_child.start({vztest::python3(), "-m", "service.tcp_relay", "--port", "0"}))
            return false;
        port = static_cast<uint16_t>(std::atoi(m_child.startLine("the TCP relay").c_str()));
        return port != 0;
    }
    void stop() { m_child.stop(); }

    uint16_t port = 0;

private:
    vztest::ChildProcess m_child;
};

} // namespace relaytest
