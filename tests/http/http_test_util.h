#pragma once
// Shared pieces of the HTTP layer's tests: the Python test server
// (tests/service/httpd.py) as a child process, and a request that records what
// reaches it and on which thread.

#include "VZHttpRequestAsync.h"
#include "vztest_child.h"
#include "vztest_pump.h"
#include "vztest_shared_server.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace httptest {

// The bytes the server's pattern(size) sends.
inline std::string pattern(std::size_t size)
{
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        out[i] = char((i * 31 + 7) & 0xFF);
    return out;
}

inline bool onGuiThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

class TestServer
{
public:
    // extra: further arguments of httpd.py (--tls DIR ...).
    bool start(const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> argv{vztest::python3(), KWZKF_SOURCE_DIR "/tests/service/httpd.py"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        if (!m_child.start(argv))
            return false;
        const std::string line = m_child.startLine("httpd.py");
        m_port = std::atoi(line.c_str());
        // With --control the control port follows on the same line.
        const std::size_t blank = line.find(' ');
        m_controlPort = blank == std::string::npos ? 0 : std::atoi(line.c_str() + blank + 1);
        return m_port > 0;
    }
    void stop() { m_child.stop(); }
    int port() const { return m_port; }
    std::string url(const std::string& path, const char* scheme = "http") const
    {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(m_port) + path;
    }

    // A plain GET outside the pool (for /release while every slot is busy);
    // returns the whole reply, "" on failure.
    std::string directGet(const std::string& path) const { return plainGet(m_port, path); }
    // The same on the control port (httpd.py --control), which acts on this
    // server without adding to its connection counts.
    std::string controlGet(const std::string& path) const { return plainGet(m_controlPort, path); }
    void release(const std::string& id) const { directGet("/release?id=" + id); }

private:
    static std::string plainGet(int port, const std::string& path)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            return "";
        timeval limit{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(std::uint16_t(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::string reply;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            const std::string request = "GET " + path + " HTTP/1.0\r\n\r\n";
            if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
                char buffer[4096];
                ssize_t n;
                while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
                    reply.append(buffer, std::size_t(n));
            }
        }
        ::close(fd);
        return reply;
    }

    vztest::ChildProcess m_child;
    int m_port = 0;
    int m_controlPort = 0;
};

struct Outcome
{
    bool done = false;
    int completions = 0;
    int code = -1;
    CVZHttpResponse response;
    std::vector<int> dataReceived;
    std::vector<int> fileWritten;
    std::vector<std::pair<int, int>> progress; // (received, total)
    bool offGuiThread = false;                 // some notification came from another thread
};

class RecordingRequest : public CVZHttpRequestAsync
{
public:
    explicit RecordingRequest(Outcome& outcome) : m_outcome(outcome) {}
    void onDataReceived(int total) override
    {
        note();
        m_outcome.dataReceived.push_back(total);
    }
    void onFileWritten(int total) override
    {
        note();
        m_outcome.fileWritten.push_back(total);
    }
    void onTransferProgress(int received, int total) override
    {
        note();
        m_outcome.progress.emplace_back(received, total);
    }
    void onComplete(int code, CVZHttpResponse response) override
    {
        note();
        m_outcome.done = true;
        ++m_outcome.completions;
        m_outcome.code = code;
        m_outcome.response = std::move(response);
    }

private:
    void note()
    {
        if (!onGuiThread())
            m_outcome.offGuiThread = true;
    }
    Outcome& m_outcome;
};

// Starts the request and runs the event loop until it has completed.
inline bool runToEnd(CVZHttpRequestAsync& request, Outcome& outcome, int timeoutMs = 20000)
{
    request.start();
    return vztest::pumpUntil([&] { return outcome.done; }, timeoutMs);
}

} // namespace httptest
