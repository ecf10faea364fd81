// Sign-in to fully loaded, against the local simulated service, for
// companies of S web sites, C colleagues and V online visitors
// (tests/service/launch.py --scale S,C,V), and one five-minute visitor-list
// refresh afterwards. For each size:
//
//   requests   remote-API calls the client made (the service's count)
//   packages   packages the message servers received from the client
//   wall       ms from the program's start until the service saw no call in
//              flight and no new call or package for kQuietMs (that quiet
//              time is not counted), and the client, once its GUI thread
//              answers again, has no HTTP transfer running or waiting
//   rss        peak RSS of the client (VmHWM) once loaded
//   stall      the longest time the GUI thread did not return to its event
//              loop (the driver's 1 ms watchdog, "watch"), during the load
//   refresh    GUI-thread CPU ms of one refresh (driver "refresh") until the
//              service is quiet again (in brackets: of it, the ms in the
//              kernel), its longest stall, its wall time until the last
//              change the service saw, the times the GUI thread slept and was
//              woken meanwhile (until the service was quiet and the last
//              commands answered), its requests, and the client's peak RSS
//              (VmHWM) after it
//
// The watchdog's ticks cost the GUI thread up to a second of its own during a
// refresh. KWZKF_BENCH_NO_WATCHDOG=1 leaves it off: the CPU figures are then
// the client's alone, and the stalls are not measured ("-"); each refresh of
// 5,000 visitors or more is then followed at once by bench_completion_floor
// for as many completions as the refresh made calls, and its GUI CPU is
// printed beside the refresh's with its own kernel share and the ratio
// (goal: 5): the floor varies with the machine's load, so it is measured in
// the same minute.
// KWZKF_BENCH_PROGRAM=PATH runs that client program instead of this build's
// kwzkf_headless (e.g. another branch's build, measured beside this one).
// KWZKF_BENCH_PERF=FILE records the GUI thread during the refresh with
// perf record --call-graph dwarf into FILE (perf must be on the PATH).
//
// The client runs with the headless windows on the virtual clock, which the
// benchmark moves on by the real time that passed while it waits for quiet:
// timers (reliable UDP's retries and give-ups, the pulse) then run as on a
// real clock, and what the client keeps is its own. The refresh is triggered
// directly.
// The baseline beside each line is the smallest size measured in the same
// run (S=1, C=10, V=100).
//
// Usage: bench_loading [--quick | --link | S,C,V ...]
//   --quick: only S=10, C=200, V=5000; S,C,V: the sizes named
//   --link [S,C,V ...]: the remote API over HTTPS behind a relay that delays
//       every byte 25 ms each way (a 50 ms round trip; launch.py --api-link),
//       with kept connections and without them (KWZKF_HTTP_NO_REUSE=1), for
//       S=10, C=200, V=5000 unless sizes are named. For the sign-in until
//       loaded and for one refresh: wall time, calls, and the TCP connections
//       and TLS handshakes (ClientHello records) the relay passed on; beside
//       the refresh, the least time four workers allow (calls / 4 round
//       trips) and the ratio to it. The client's clock stands still here:
//       a refresh on the slow link takes minutes, and the five-minute timer
//       must not start another one beside it.

#include "VZHttpRequestAsync.h"
#include "vzbench_perf.h"
#include "vzbench_service_watch.h"
#include "vztest_headless_client.h"
#include "vztest_service.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using vzbench::peakRssKb;
using vzbench::PerfRecord;
using vzbench::readWatch;

using Clock = std::chrono::steady_clock;
constexpr int kQuietMs = vzbench::ServiceWatch::kQuietMs;

struct Size
{
    int sites;
    int colleagues;
    int visitors;
};

struct Figures
{
    bool ok = false;
    QString error;
    int requests = 0;
    int packages = 0;
    double wallMs = 0;
    long rssKb = 0;
    double stallMs = 0;
    double refreshCpuMs = 0;
    double refreshKernelMs = -1; // the share of refreshCpuMs spent in the kernel, or -1
    double refreshWallMs = 0;
    long refreshWakes = 0;
    double refreshStallMs = 0;
    int refreshRequests = 0;
    long refreshRssKb = 0;
    double floorCpuMs = -1; // bench_completion_floor for as many calls, or -1
    double floorKernelMs = -1;
};

// Times the thread went to sleep and was woken again (its voluntary context
// switches); -1 when unknown.
long threadWakes(qint64 pid, qint64 tid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::stol(line.substr(24));
    }
    return -1;
}

// The thread's CPU ms in the kernel so far; -1 when unknown.
double threadKernelMs(qint64 pid, qint64 tid)
{
    double userMs = 0;
    double kernelMs = 0;
    return vzbench::threadTimesMs(pid, tid, userMs, kernelMs) ? kernelMs : -1;
}

bool watchdogOn()
{
    const char* off = std::getenv("KWZKF_BENCH_NO_WATCHDOG");
    return off == nullptr || std::strcmp(off, "1") != 0;
}

// Loading waits for quiet with the client's virtual clock keeping pace with
// the real one, unless a measurement asks for it to stand still.
class Run : public vzbench::ServiceWatch
{
public:
    using ServiceWatch::ServiceWatch;

    Clock::time_point waitQuiet(vztest::HeadlessClient& client, bool keepPace = true, int paceMs = 0)
    {
        return ServiceWatch::waitQuiet(client, keepPace, 900000, paceMs);
    }
};

constexpr int kRefreshPaceMs = 250;
constexpr int kFloorVisitors = 5000;
constexpr double kFloorGoal = 5.0;

// The GUI CPU ms of bench_completion_floor (beside this program) for that
// many completions, or -1, and its kernel share.
double completionFloorMs(int completions, double& kernelMs)
{
    kernelMs = -1;
    QProcess floor;
    floor.start(QCoreApplication::applicationDirPath() + "/bench_completion_floor",
                {QString::number(completions)});
    if (!floor.waitForFinished(600000) || floor.exitCode() != 0)
        return -1;
    const QString text = QString::fromUtf8(floor.readAllStandardOutput());
    const int at = text.indexOf("gui cpu ");
    if (at < 0)
        return -1;
    bool ok = false;
    const double ms = text.mid(at + 8).section(' ', 0, 0).toDouble(&ok);
    const int kernelAt = text.indexOf("kernel ", at);
    bool kernelOk = false;
    const double kernel = kernelAt < 0 ? -1 : text.mid(kernelAt + 7).section(' ', 0, 0).toDouble(&kernelOk);
    if (kernelOk)
        kernelMs = kernel;
    return ok ? ms : -1;
}

Figures measure(const Size& size)
{
    Figures out;
    vztest::SimulatedService service;
    vztest::SimulatedService::Options options;
    options.scale = QString("%1,%2,%3").arg(size.sites).arg(size.colleagues).arg(size.visitors);
    if (!service.start(options)) {
        out.error = service.error();
        return out;
    }
    Run run(service);
    const QJsonObject account = service.account();
    vztest::HeadlessClient client;
    if (const char* program = std::getenv("KWZKF_BENCH_PROGRAM"))
        client.setProgram(program);
    const Clock::time_point start = Clock::now();
    // The stand-in windows record every call; echoing each to a file as well
    // would be a write per call that no real window makes.
    QProcessEnvironment environment = service.clientEnvironment("a");
    environment.insert("KWZKF_HEADLESS_QUIET", "1");
    if (!client.start(environment,
                      {account.value("name").toString(), account.value("password").toString()})) {
        out.error = client.error();
        return out;
    }
    const bool watchdog = watchdogOn();
    if (watchdog)
        client.ask("watch start");
    // The login window's auto-login waits 1500 ms of the virtual clock.
    if (!client.waitForRecord("tray.updateMenu(state=3", 0, 5000)) {
        out.error = client.error();
        return out;
    }
    const Clock::time_point loaded = run.waitQuiet(client);
    out.wallMs = std::chrono::duration<double, std::milli>(loaded - start).count();
    double cpu = 0;
    if (!readWatch(client.ask("watch"), out.stallMs, cpu)) {
        out.error = "no watchdog answer";
        return out;
    }
    out.requests = run.calls();
    out.packages = run.packages();
    out.rssKb = peakRssKb(client.pid());

    // One refresh, alone.
    if (watchdog)
        client.ask("watch start");
    double before = 0;
    double ignored = 0;
    readWatch(client.ask("watch"), ignored, before);
    const int callsBefore = out.requests;
    double after = 0;
    {
        // The GUI thread is the process's first one.
        PerfRecord perf(client.pid(), std::getenv("KWZKF_BENCH_PERF"));
        const Clock::time_point refreshStart = Clock::now();
        const long wakesBefore = threadWakes(client.pid(), client.pid());
        const double kernelBefore = threadKernelMs(client.pid(), client.pid());
        client.ask("refresh");
        // The clock moves on in steps of kRefreshPaceMs: each step is a
        // command, and a turn of the GUI thread that the client itself would
        // not take.
        const Clock::time_point refreshed = run.waitQuiet(client, true, kRefreshPaceMs);
        out.refreshWallMs = std::chrono::duration<double, std::milli>(refreshed - refreshStart).count();
        out.refreshWakes = threadWakes(client.pid(), client.pid()) - wakesBefore;
        const double kernelAfter = threadKernelMs(client.pid(), client.pid());
        if (kernelBefore >= 0 && kernelAfter >= 0)
            out.refreshKernelMs = kernelAfter - kernelBefore;
        readWatch(client.ask("watch"), out.refreshStallMs, after);
    }
    out.refreshCpuMs = after - before;
    out.refreshRequests = run.calls() - callsBefore;
    out.refreshRssKb = peakRssKb(client.pid());
    client.ask("exit yes");
    client.waitForExit();
    if (!watchdogOn() && size.visitors >= kFloorVisitors)
        out.floorCpuMs = completionFloorMs(out.refreshRequests, out.floorKernelMs);
    out.ok = true;
    return out;
}

constexpr int kLinkDelayMs = 25; // each way

struct LinkFigures
{
    bool ok = false;
    QString error;
    double loadWallMs = 0;
    int loadCalls = 0;
    int loadConnections = 0;
    int loadHandshakes = 0;
    double refreshWallMs = 0;
    int refreshCalls = 0;
    int refreshConnections = 0;
    int refreshHandshakes = 0;
};

LinkFigures measureLink(const Size& size, bool reuse)
{
    LinkFigures out;
    vztest::SimulatedService service;
    vztest::SimulatedService::Options options;
    options.scale = QString("%1,%2,%3").arg(size.sites).arg(size.colleagues).arg(size.visitors);
    options.apiLinkMs = kLinkDelayMs;
    if (!service.start(options)) {
        out.error = service.error();
        return out;
    }
    Run run(service);
    const auto link = [&service](int& connections, int& handshakes) {
        const QJsonObject answer = service.call(QJsonObject{{"cmd", "api_link"}});
        connections = answer.value("connections").toInt(-1);
        handshakes = answer.value("client_hellos").toInt(-1);
    };
    const QJsonObject account = service.account();
    vztest::HeadlessClient client;
    QProcessEnvironment environment = service.clientEnvironment("a");
    environment.insert("KWZKF_HEADLESS_QUIET", "1");
    if (!reuse)
        environment.insert("KWZKF_HTTP_NO_REUSE", "1");
    const Clock::time_point start = Clock::now();
    if (!client.start(environment,
                      {account.value("name").toString(), account.value("password").toString()})) {
        out.error = client.error();
        return out;
    }
    if (!client.waitForRecord("tray.updateMenu(state=3", 0, 5000)) {
        out.error = client.error();
        return out;
    }
    const Clock::time_point loaded = run.waitQuiet(client, false);
    out.loadWallMs = std::chrono::duration<double, std::milli>(loaded - start).count();
    out.loadCalls = run.calls();
    link(out.loadConnections, out.loadHandshakes);

    const Clock::time_point refreshStart = Clock::now();
    client.ask("refresh");
    const Clock::time_point refreshed = run.waitQuiet(client, false);
    out.refreshWallMs = std::chrono::duration<double, std::milli>(refreshed - refreshStart).count();
    out.refreshCalls = run.calls() - out.loadCalls;
    int connections = 0;
    int handshakes = 0;
    link(connections, handshakes);
    out.refreshConnections = connections - out.loadConnections;
    out.refreshHandshakes = handshakes - out.loadHandshakes;
    client.ask("exit yes");
    client.waitForExit();
    out.ok = out.loadConnections >= 0;
    if (!out.ok)
        out.error = "the service has no slow link";
    return out;
}

void printLink(const Size& size, const LinkFigures& f, bool reuse)
{
    const char* mode = reuse ? "reuse   " : "no reuse";
    if (!f.ok) {
        std::printf("S=%-3d C=%-4d V=%-5d %s failed: %s\n", size.sites, size.colleagues, size.visitors, mode,
                    f.error.toStdString().c_str());
        return;
    }
    const double least = f.refreshCalls / double(HTTPREQ_SLOTS) * 2 * kLinkDelayMs;
    std::printf("S=%-3d C=%-4d V=%-5d %s | sign-in to loaded: wall %8.0f ms, calls %5d, connections %5d, "
                "handshakes %5d | refresh: wall %7.0f ms, calls %5d, connections %5d, handshakes %5d, "
                "least %6.0f ms, ratio %.2f\n",
                size.sites, size.colleagues, size.visitors, mode, f.loadWallMs, f.loadCalls,
                f.loadConnections, f.loadHandshakes, f.refreshWallMs, f.refreshCalls, f.refreshConnections,
                f.refreshHandshakes, least, least > 0 ? f.refreshWallMs / least : 0.0);
    std::fflush(stdout);
}

void print(const Size& size, const Figures& f, const Figures* baseline)
{
    if (!f.ok) {
        std::printf("S=%-3d C=%-4d V=%-5d failed: %s\n", size.sites, size.colleagues, size.visitors,
                    f.error.toStdString().c_str());
        return;
    }
    const bool watchdog = watchdogOn();
    const auto stall = [watchdog](double ms) {
        char text[32];
        if (watchdog)
            std::snprintf(text, sizeof text, "%7.1f", ms);
        else
            std::snprintf(text, sizeof text, "%7s", "-");
        return std::string(text);
    };
    const auto kernel = [](double ms) {
        char text[32] = "";
        if (ms >= 0)
            std::snprintf(text, sizeof text, " (kernel %.0f)", ms);
        return std::string(text);
    };
    std::printf(
        "S=%-3d C=%-4d V=%-5d requests %6d  packages %6d  wall %8.0f ms  rss %7.1f MB  stall %s ms"
        "  | refresh: gui cpu %7.1f ms%s%s, stall %s ms, wall %7.0f ms, wakes %6ld, requests %6d, rss "
        "peak %7.1f MB",
        size.sites, size.colleagues, size.visitors, f.requests, f.packages, f.wallMs, f.rssKb / 1024.0,
        stall(f.stallMs).c_str(), f.refreshCpuMs, kernel(f.refreshKernelMs).c_str(),
        watchdog ? " (watchdog on)" : " (no watchdog)", stall(f.refreshStallMs).c_str(), f.refreshWallMs,
        f.refreshWakes, f.refreshRequests, f.refreshRssKb / 1024.0);
    if (f.floorCpuMs > 0) {
        const double ratio = f.refreshCpuMs / f.floorCpuMs;
        std::printf("  | completion floor %.1f ms%s, ratio %.2f%s (goal %.0f)", f.floorCpuMs,
                    kernel(f.floorKernelMs).c_str(), ratio, ratio > kFloorGoal ? " (over the goal)" : "",
                    kFloorGoal);
    }
    if (baseline != nullptr && baseline->ok)
        std::printf("  (baseline wall %.0f ms, stall %s ms)", baseline->wallMs,
                    stall(baseline->stallMs).c_str());
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const bool slowLink = argc > 1 && std::strcmp(argv[1], "--link") == 0;
    std::vector<Size> sizes;
    if (quick) {
        sizes = {{1, 10, 100}, {10, 200, 5000}};
    } else {
        for (int i = slowLink ? 2 : 1; i < argc; ++i) {
            Size size{};
            if (std::sscanf(argv[i], "%d,%d,%d", &size.sites, &size.colleagues, &size.visitors) == 3)
                sizes.push_back(size);
        }
    }
    if (slowLink) {
        if (sizes.empty())
            sizes = {{10, 200, 5000}};
        for (const Size& size : sizes) {
            for (bool reuse : {true, false})
                printLink(size, measureLink(size, reuse), reuse);
        }
        return 0;
    }
    if (sizes.empty()) {
        for (int s : {1, 10, 50})
            for (int c : {10, 200})
                for (int v : {100, 1000, 5000})
                    sizes.push_back({s, c, v});
    }
    Figures baseline;
    for (const Size& size : sizes) {
        const Figures f = measure(size);
        if (size.sites == 1 && size.colleagues == 10 && size.visitors == 100)
            baseline = f;
        print(size, f, &baseline);
    }
    return 0;
}
