// A 100 MB file over each path of the peer-to-peer engine on loopback, with a
// plain TCP copy of the same file in the same run. Both endpoints live in this
// process and share one event loop (as the tests run them). Every path is
// timed alike: from a source file already on disk until the received file is
// closed (offer, acceptance and the choice of path included for the engine).
//
//  TcpCopy          kernel TCP, a blocking writer thread, file to file
//  Lan              raw stream with the 18-byte texts, 5120-byte chunks
//  Tunnel           reliable-UDP blocks of 994..3976 bytes, window of 20
//  RelayUnpaced     TCP relay frames of 15 360 bytes with the relay ticks
//                   running as fast as the loop turns (virtual clock)
//  RelayPaced/ms    the same on the real clock, one frame per tick (250 ms,
//                   or 40 ms at server edition 100); 192 KB or 1 MB
//  MessageServer    1024-byte chunks through an in-process stand-in of the
//                   message server, up to 17 in flight
#include "../tests/messaging/p2p_fixture.h"

#include "VZGlobalConfigState.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using namespace p2ptest;

namespace {

constexpr size_t kSize = 100 * 1024 * 1024;

ServiceProcess& relay()
{
    static ServiceProcess process;
    if (!process.port) {
        process.start("tcp_relay", {"--port", "0"});
    }
    return process;
}

ServiceProcess& tunnelServer()
{
    static ServiceProcess process;
    if (!process.port) {
        process.start("tunnel_server", {"--port", "0"});
    }
    return process;
}

void finish(benchmark::State& state, bool ok, double seconds, size_t bytes, bool same)
{
    if (!ok || !same) {
        state.SkipWithError(ok ? "files differ" : "transfer did not finish");
        return;
    }
    state.SetIterationTime(seconds);
    state.counters["MB/s"] = static_cast<double>(bytes) / seconds / 1e6;
}

double since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void TcpCopy(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir dir;
        const std::string from = dir.path().toStdString() + "/a", to = dir.path().toStdString() + "/b";
        writeFile(from, kSize);
        const int listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        listen(listener, 1);
        const auto start = std::chrono::steady_clock::now();
        std::thread writer([&] {
            const int out = socket(AF_INET, SOCK_STREAM, 0);
            connect(out, reinterpret_cast<sockaddr*>(&address), sizeof address);
            FILE* file = std::fopen(from.c_str(), "rb");
            std::vector<char> chunk(65536);
            size_t n;
            while ((n = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) {
                size_t off = 0;
                while (off < n) {
                    const ssize_t sent = send(out, chunk.data() + off, n - off, 0);
                    if (sent <= 0) {
                        break;
                    }
                    off += static_cast<size_t>(sent);
                }
            }
            std::fclose(file);
            close(out);
        });
        const int in = accept(listener, nullptr, nullptr);
        FILE* file = std::fopen(to.c_str(), "wb");
        std::vector<char> chunk(65536);
        ssize_t n;
        while ((n = recv(in, chunk.data(), chunk.size(), 0)) > 0) {
            std::fwrite(chunk.data(), 1, static_cast<size_t>(n), file);
        }
        std::fclose(file);
        writer.join();
        const double seconds = since(start);
        close(in);
        close(listener);
        finish(state, true, seconds, kSize, md5Of(from) == md5Of(to));
    }
}

template <class Setup, class Pump>
void runTransfer(benchmark::State& state, size_t size, Setup setup, Pump pump)
{
    for (auto _ : state) {
        Transfer<> t;
        setup(t);
        // As for the TCP copy, the source file exists before the clock starts.
        writeFile(t.source("file.bin"), size);
        const auto start = std::chrono::steady_clock::now();
        bool ok = t.offerWritten("file.bin") && t.accept();
        ok = ok && pump(t);
        const double seconds = since(start);
        finish(state, ok && t.sent.finished && t.received.finished, seconds, size,
               ok && md5Of(t.source("file.bin")) == md5Of(t.target("file.bin")));
    }
}

void Lan(benchmark::State& state)
{
    runTransfer(
        state, kSize, [](Transfer<>&) {},
        [](Transfer<>& t) { return vztest::pumpUntil([&] { return t.bothEnded(); }, 600000); });
}

void Tunnel(benchmark::State& state)
{
    vzplat::ManualTimerClock clock;
    CVZTunClient::setTunnelServer("127.0.0.1", tunnelServer().port);
    runTransfer(
        state, kSize, [](Transfer<>& t) { t.hub.droppedTags = {"TRANSFER"}; },
        [&](Transfer<>& t) {
            return pumpScaled(
                clock, [&] { return t.bothEnded(); },
                [&] { return t.sender->getState() == CVZTunClient::kConnected; }, 600000);
        });
    CVZTunClient::setTunnelServer("", 0);
}

void RelayUnpaced(benchmark::State& state)
{
    vzplat::ManualTimerClock clock;
    runTransfer(
        state, kSize,
        [](Transfer<>& t) {
            t.hub.droppedTags = {"TRANSFER"};
            t.relayHost = "127.0.0.1";
            t.relayPort = relay().port;
        },
        [&](Transfer<>& t) {
            return pumpVirtual(
                clock, [&] { return t.bothEnded(); }, 600000, 5, [&] { return relayCaughtUp(t); });
        });
}

void RelayPaced(benchmark::State& state)
{
    const int saved = globalConfigState().edition;
    globalConfigState().edition = state.range(0) == 40 ? 100 : 1;
    // About three seconds either way.
    runTransfer(
        state, state.range(0) == 40 ? 1024 * 1024 : 192 * 1024,
        [](Transfer<>& t) {
            t.hub.droppedTags = {"TRANSFER"};
            t.relayHost = "127.0.0.1";
            t.relayPort = relay().port;
        },
        [](Transfer<>& t) { return vztest::pumpUntil([&] { return t.bothEnded(); }, 120000); });
    globalConfigState().edition = saved;
}

void MessageServer(benchmark::State& state)
{
    vzplat::ManualTimerClock clock;
    runTransfer(
        state, kSize,
        [](Transfer<>& t) {
            t.hub.droppedTags = {"TRANSFER", "RECVFILE"};
        },
        [&](Transfer<>& t) {
            t.sender->setPaused(false);
            t.sender->sendProxyChunk();
            return pumpVirtual(
                clock, [&] { return t.bothEnded(); }, 600000);
        });
}

BENCHMARK(TcpCopy)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Lan)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Tunnel)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(RelayUnpaced)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(RelayPaced)->Arg(250)->Arg(40)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(MessageServer)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    registerAsyncSocketWindowClass();
    CVZFileReceiver::setNextLanPort(static_cast<uint16_t>(20000 + getpid() % 30000));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
