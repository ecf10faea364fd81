// The reliable-UDP socket over loopback beside kernel TCP on loopback, in the
// same run. The receiving side runs in a child process (this program started
// with --peer), so sender and receiver each have a core and an event loop.
//
// Loss is injected per datagram on both directions with a seeded generator:
// the receiver drops data blocks, the sender drops acknowledgements. TCP runs
// lossless only (loss on loopback TCP would need a qdisc in a namespace).
//
//  ReUdpMessages/loss    1 KiB messages, at most kWindow unreported at a time
//  TcpMessages           the same over one TCP connection, 1-byte replies
//  ReUdpPackage/KiB/loss/bufferKiB  one package per iteration: 1 MiB and
//                        the largest the 16-bit block count allows (32767 KiB;
//                        32 MiB itself needs 32768 blocks)
//  TcpPackage/KiB
//  ReUdpTick             CPU of one 100 ms tick with 1000 packages in flight
//  DuplicateSetMemory    heap held by the duplicate filter after 10^6 messages
#include "VZNetHelpers.h"
#include "VZReUdpSocket.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSocketNotifier>
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr int kSessionBuffer = 262144; // what the message-dispatch session asks for
constexpr int kWindow = 128;

sockaddr_in loopback(uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Drops every incoming datagram with probability `loss` before the socket sees it.
class LossySocket : public CVZReUdpSocket
{
public:
    LossySocket(double loss, unsigned seed, int buffer = kSessionBuffer)
        : m_loss(loss), m_random(seed), m_buffer(buffer)
    {
    }
    std::function<void(bool delivered)> onReport;
    std::function<void(Bytes&)> onData;
    uint64_t transmissions = 0;

    bool open()
    {
        if (!create(0, L"127.0.0.1")) {
            return false;
        }
        setSockOpt(SO_RCVBUF, &m_buffer, sizeof m_buffer);
        setSockOpt(SO_SNDBUF, &m_buffer, sizeof m_buffer);
        return true;
    }
    uint16_t port()
    {
        sockaddr_in a{};
        int length = sizeof a;
        getSockName(&a, &length);
        return ntohs(a.sin_port);
    }

    void onPackage() override
    {
        Bytes data;
        std::string host;
        uint16_t port = 0;
        popPackage(data, host, port);
        if (onData) {
            onData(data);
        }
    }
    void onSent(Bytes) override
    {
        if (onReport) {
            onReport(true);
        }
    }
    void onSendFailed(Bytes) override
    {
        if (onReport) {
            onReport(false);
        }
    }

protected:
    bool acceptsPeer(const sockaddr_in&) override
    {
        return m_loss <= 0 || std::uniform_real_distribution<double>(0, 1)(m_random) >= m_loss;
    }
    int transmitDatagram(const uint8_t* bytes, int length, const sockaddr_in* address,
                         int addressLength) override
    {
        ++transmissions;
        return CVZReUdpSocket::transmitDatagram(bytes, length, address, addressLength);
    }

private:
    double m_loss;
    std::mt19937 m_random;
    int m_buffer;
};

// ------------------------------------------------------------------ peers

int runReUdpPeer(double loss, int buffer)
{
    int argc = 1;
    char name[] = "peer";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    registerAsyncSocketWindowClass();
    LossySocket socket(loss, 99, buffer);
    if (!socket.open()) {
        return 1;
    }
    std::printf("%u\n", socket.port());
    std::fflush(stdout);
    // Ends when the parent closes our stdin.
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[64];
        if (::read(0, buffer, sizeof buffer) <= 0) {
            app.quit();
        }
    });
    return app.exec();
}

bool readAll(int fd, void* out, size_t n)
{
    auto* p = static_cast<uint8_t*>(out);
    while (n > 0) {
        const ssize_t r = ::read(fd, p, n);
        if (r <= 0) {
            return false;
        }
        p += r;
        n -= size_t(r);
    }
    return true;
}

bool writeAll(int fd, const void* data, size_t n)
{
    const auto* p = static_cast<const uint8_t*>(data);
    while (n > 0) {
        const ssize_t r = ::write(fd, p, n);
        if (r <= 0) {
            return false;
        }
        p += r;
        n -= size_t(r);
    }
    return true;
}

// Frames of a 4-byte length and the body; one byte back per frame.
int runTcpPeer()
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(0);
    socklen_t length = sizeof a;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
        return 1;
    }
    std::printf("%u\n", ntohs(a.sin_port));
    std::fflush(stdout);
    const int fd = ::accept(listener, nullptr, nullptr);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    Bytes body;
    for (;;) {
        uint8_t header[4];
        if (!readAll(fd, header, 4)) {
            break;
        }
        body.resize((size_t(header[0]) << 24) | (size_t(header[1]) << 16) | (size_t(header[2]) << 8) |
                    header[3]);
        if (!readAll(fd, body.data(), body.size()) || !writeAll(fd, "k", 1)) {
            break;
        }
    }
    ::close(fd);
    ::close(listener);
    return 0;
}

class Peer
{
public:
    explicit Peer(const QStringList& arguments)
    {
        m_process.start(QCoreApplication::applicationFilePath(), QStringList{"--peer"} + arguments);
        if (m_process.waitForStarted(5000) && m_process.waitForReadyRead(5000)) {
            m_port = uint16_t(m_process.readLine().trimmed().toUInt());
        }
    }
    ~Peer()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    uint16_t port() const { return m_port; }

private:
    QProcess m_process;
    uint16_t m_port = 0;
};

bool pumpUntil(const std::function<bool()>& done, double seconds)
{
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (Clock::now() > deadline) {
            return false;
        }
        // Sleeps until an event; the sockets' 100 ms timers bound the wait.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

int connectTcp(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in to = loopback(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

Bytes frame(const Bytes& body)
{
    Bytes out(4 + body.size());
    const uint32_t n = uint32_t(body.size());
    out[0] = uint8_t(n >> 24);
    out[1] = uint8_t(n >> 16);
    out[2] = uint8_t(n >> 8);
    out[3] = uint8_t(n);
    std::memcpy(out.data() + 4, body.data(), body.size());
    return out;
}

// --------------------------------------------------------------- messages

void ReUdpMessages(benchmark::State& state)
{
    const double loss = double(state.range(0)) / 100;
    const int messages = int(state.range(1));
    Peer peer({"reudp", QString::number(loss)});
    LossySocket socket(loss, 7);
    if (peer.port() == 0 || !socket.open()) {
        state.SkipWithError("peer or socket did not start");
        return;
    }
    const sockaddr_in to = loopback(peer.port());
    const Bytes message(1024, 0x42);
    int64_t sentOk = 0, failed = 0;
    for (auto _ : state) {
        int issued = 0, reported = 0;
        socket.onReport = [&](bool ok) {
            ++reported;
            (ok ? sentOk : failed) += 1;
        };
        const auto start = Clock::now();
        const bool done = pumpUntil(
            [&] {
                while (issued - reported < kWindow && issued < messages) {
                    socket.sendData(message, &to, sizeof to);
                    ++issued;
                }
                return reported == messages;
            },
            120);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!done) {
            state.SkipWithError("time-out");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * messages);
    state.counters["failed"] = double(failed);
    state.counters["datagrams_per_msg"] =
        double(socket.transmissions) / double(state.iterations() * messages);
}

void TcpMessages(benchmark::State& state)
{
    const int messages = int(state.range(0));
    Peer peer({"tcp"});
    const int fd = peer.port() ? connectTcp(peer.port()) : -1;
    if (fd < 0) {
        state.SkipWithError("peer did not start");
        return;
    }
    const Bytes message = frame(Bytes(1024, 0x42));
    for (auto _ : state) {
        const auto start = Clock::now();
        int issued = 0, answered = 0;
        while (answered < messages) {
            while (issued - answered < kWindow && issued < messages) {
                writeAll(fd, message.data(), message.size());
                ++issued;
            }
            char reply[kWindow];
            const ssize_t n = ::read(fd, reply, size_t(issued - answered));
            if (n <= 0) {
                state.SkipWithError("connection lost");
                return;
            }
            answered += int(n);
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.SetItemsProcessed(state.iterations() * messages);
    ::close(fd);
}

// --------------------------------------------------------------- packages

void ReUdpPackage(benchmark::State& state)
{
    const size_t bytes = size_t(state.range(0)) * 1024;
    const double loss = double(state.range(1)) / 100;
    const int buffer = int(state.range(2)) * 1024;
    Peer peer({"reudp", QString::number(loss), QString::number(buffer)});
    LossySocket socket(loss, 11, buffer);
    if (peer.port() == 0 || !socket.open()) {
        state.SkipWithError("peer or socket did not start");
        return;
    }
    const sockaddr_in to = loopback(peer.port());
    const Bytes package(bytes, 0x37);
    int64_t delivered = 0, failed = 0;
    double deliveredSeconds = 0;
    const uint64_t before = socket.transmissions;
    for (auto _ : state) {
        bool reported = false, ok = false;
        socket.onReport = [&](bool sent) {
            reported = true;
            ok = sent;
        };
        const auto start = Clock::now();
        socket.sendData(package, &to, sizeof to);
        if (!pumpUntil([&] { return reported; }, 120)) {
            state.SkipWithError("time-out");
            return;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        if (ok) {
            ++delivered;
            deliveredSeconds += seconds;
        } else {
            ++failed;
        }
    }
    state.counters["delivered"] = double(delivered);
    state.counters["failed"] = double(failed);
    state.counters["MBps_delivered"] = delivered ? double(delivered * bytes) / 1e6 / deliveredSeconds : 0.0;
    state.counters["transmissions_per_block"] =
        double(socket.transmissions - before) / double(state.iterations() * ((bytes + 1023) / 1024));
}

void TcpPackage(benchmark::State& state)
{
    const size_t bytes = size_t(state.range(0)) * 1024;
    Peer peer({"tcp"});
    const int fd = peer.port() ? connectTcp(peer.port()) : -1;
    if (fd < 0) {
        state.SkipWithError("peer did not start");
        return;
    }
    const Bytes package = frame(Bytes(bytes, 0x37));
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        char reply;
        if (!writeAll(fd, package.data(), package.size()) || !readAll(fd, &reply, 1)) {
            state.SkipWithError("connection lost");
            return;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.counters["MBps_delivered"] = double(bytes) / 1e6 * double(state.iterations()) / total;
    ::close(fd);
}

// ------------------------------------------------------------ in process

// Transmits into the void; never created, so only explicit ticks run.
class SilentSocket : public CVZReUdpSocket
{
public:
    void onPackage() override
    {
        Bytes data;
        std::string host;
        uint16_t port = 0;
        popPackage(data, host, port);
    }

protected:
    int transmitDatagram(const uint8_t*, int length, const sockaddr_in*, int) override { return length; }
};

// One tick with `packages` reliable packages of `blocks` blocks in flight.
// Advancing 100 ms per tick covers their whole life: most ticks find nothing
// due, every fifth resends everything, the 25th gives everything up.
void ReUdpTick(benchmark::State& state)
{
    const int packages = int(state.range(0));
    const size_t blocks = size_t(state.range(1));
    const int advance = int(state.range(2)); // 0: nothing ever falls due, the bare walk
    vzplat::ManualTimerClock clock;
    SilentSocket socket;
    const sockaddr_in to = loopback(9);
    auto fill = [&] {
        for (int i = 0; i < packages; ++i) {
            socket.sendData(Bytes(blocks * 1024, 1), &to, sizeof to);
        }
    };
    fill();
    for (auto _ : state) {
        clock.advance(advance);
        socket.onTimer();
        if (socket.outgoingCount() == 0) {
            state.PauseTiming();
            fill();
            state.ResumeTiming();
        }
    }
    state.counters["packages"] = packages;
}

// Bytes in use, with the chunks the allocator maps on their own (a large
// table is one of them).
size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void DuplicateSetMemory(benchmark::State& state)
{
    constexpr uint64_t kMessages = 1000000;
    // Ten seconds into a minute: no turnover during the run.
    vzplat::ManualTimerClock clock(int64_t(28000000) * 60000 + 10000);
    for (auto _ : state) {
        SilentSocket socket;
        uint8_t datagram[32 + 16] = {'V', 'Z'};
        datagram[12] = 1; // data
        datagram[13] = 1; // asks for acknowledgement
        datagram[15] = 1; // one block
        datagram[17] = 16;
        const size_t before = heapInUse();
        const auto start = Clock::now();
        for (uint64_t id = 1; id <= kMessages; ++id) {
            for (int i = 0; i < 8; ++i) {
                datagram[2 + i] = uint8_t(id >> (56 - 8 * i));
            }
            // Four peers, as a server would see several clients.
            socket.receiveProxyDatagram(datagram, sizeof datagram, "127.0.0.1", 40000 + unsigned(id % 4));
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const size_t after = heapInUse();
        state.counters["entries"] = double(socket.receivedBlockCount());
        state.counters["heap_MB"] = double(after - before) / 1e6;
        state.counters["bytes_per_entry"] = double(after - before) / double(socket.receivedBlockCount());
        state.counters["receive_ns_per_datagram"] = seconds * 1e9 / double(kMessages);
    }
}

} // namespace

BENCHMARK(ReUdpMessages)
    ->ArgsProduct({{0, 1, 5, 20}, {10000}})
    ->ArgNames({"loss", "messages"})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(TcpMessages)
    ->Arg(10000)
    ->ArgName("messages")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
// Socket buffers of the session (256 KiB), and 4 MiB to show what they bound.
BENCHMARK(ReUdpPackage)
    ->ArgsProduct({{1024}, {0, 1, 5, 20}, {256}})
    ->ArgsProduct({{1024}, {0, 5}, {4096}})
    ->ArgNames({"KiB", "loss", "bufferKiB"})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ReUdpPackage)
    ->ArgsProduct({{32767}, {0, 1, 5, 20}, {256}})
    ->ArgsProduct({{32767}, {0, 5}, {4096}})
    ->ArgNames({"KiB", "loss", "bufferKiB"})
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(TcpPackage)
    ->Arg(1024)
    ->ArgName("KiB")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(TcpPackage)
    ->Arg(32767)
    ->ArgName("KiB")
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ReUdpTick)
    ->Args({1000, 1, 100})
    ->Args({1000, 16, 100})
    ->Args({1000, 1, 0})
    ->ArgNames({"packages", "blocks", "advance_ms"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(DuplicateSetMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--peer") == 0) {
        if (std::strcmp(argv[2], "tcp") == 0) {
            return runTcpPeer();
        }
        return runReUdpPeer(argc >= 4 ? std::atof(argv[3]) : 0.0,
                            argc >= 5 ? std::atoi(argv[4]) : kSessionBuffer);
    }
    QCoreApplication app(argc, argv);
    registerAsyncSocketWindowClass();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
