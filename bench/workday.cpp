// The client's resident memory over a clerk's working day, and what a large
// load leaves behind.
//
// Day (default): an eight-hour day on the virtual clock against the local
// simulated service (tests/service/launch.py --scale S,C,V). At the start of
// every five virtual minutes a few scripted visitors arrive, browse, type and
// write to the clerk; the clerk answers each, the visitor writes twice more
// and leaves, and the clerk closes the chat. Then the clock runs on in
// one-second steps, so the pulses and the five-minute visitor-list refreshes
// come as they would; after every virtual minute the clock waits (in real
// time) until the client's HTTP queue has run empty, as it would in a real
// day, where a refresh's reads take seconds of its five minutes. At the
// start and after every virtual hour:
//
//   rss        resident memory of the client (VmRSS)
//   hwm        its peak so far (VmHWM)
//   lines      visitor lines sent to the clerk so far; sessions, replies (a
//              reply the client refused: its visitor's line had not come yet),
//              rounds that waited for the clerk's session to come back
//   brk ...    the resident memory by kind of mapping (see Split below)
//   http       requests waiting for an HTTP worker (and the most seen at the
//              minute marks of the hour); the real seconds spent waiting for
//              the queue to run empty
//   repeats    ids and body digests the message session holds to drop
//              repeated lines (it keeps an hour of them)
//
// and at the end whether the resident memory levelled off: it did when it grew
// by less than 0.5 MiB per virtual hour (at least 1 MiB in all) over the last
// half of the day; and whether the repeat check stayed flat: after its first
// hour it held no more than the most it held in an hour of the day.
//
// Load (--load S,C,V ...): on the real clock, sign-in to fully loaded and one
// five-minute refresh of each size, reporting the peak (VmHWM) of each, the
// resident memory held once each is over and the client has been idle for
// 1.5 s, and the GUI thread's CPU time for the refresh (without the driver's
// watchdog). WORKDAY_PERF=FILE records the GUI thread's profile of the
// refresh with perf.
//
// Usage: bench_workday [--quick] [--race] [--scale S,C,V] [--visitors N] [--load S,C,V ...]
//   --quick: a one-hour day, sampled every ten virtual minutes
//   --race: never wait for the client's HTTP queue to run empty
//   --scale: the company of the day (default 3,30,600)
//   --visitors: visitors every five virtual minutes (default 15, so 9 lines a minute)

#include "vzbench_service_watch.h"
#include "vztest_headless_client.h"
#include "vztest_service.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kQuietMs = vzbench::ServiceWatch::kQuietMs;
constexpr int kRoundMinutes = 5;
// The scaled world's visitor ids start here; every sixth one (index 3) is
// served by a colleague, and the clerk cannot answer it.
constexpr int kFirstVisitorId = 70001;

struct Size
{
    int sites = 0;
    int colleagues = 0;
    int visitors = 0;
    QString text() const { return QString("%1,%2,%3").arg(sites).arg(colleagues).arg(visitors); }
};

struct Memory
{
    double rssMiB = -1;
    double hwmMiB = -1;
};

Memory memoryOf(qint64 pid)
{
    Memory out;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            out.rssMiB = std::stol(line.substr(6)) / 1024.0;
        else if (line.rfind("VmHWM:", 0) == 0)
            out.hwmMiB = std::stol(line.substr(6)) / 1024.0;
    }
    return out;
}

// The resident memory split by kind of mapping, from /proc/PID/smaps:
//   brk     the main heap (glibc's main arena)
//   arenas  the heaps of glibc's other arenas (64 MiB-aligned anonymous
//           reservations, one per thread that allocated while the others
//           were busy)
//   stacks  thread stacks (anonymous, right after a guard page)
//   anon    other anonymous mappings (large malloc blocks, Qt's and
//           libraries' own mmaps)
//   files   mapped files (code, data, fonts, locale)
struct Split
{
    double brk = 0;
    double arenas = 0;
    double stacks = 0;
    double anon = 0;
    double files = 0;
    int arenaCount = 0;
    int stackCount = 0;
};

Split splitOf(qint64 pid)
{
    constexpr unsigned long long kArenaAlign = 64ull << 20; // glibc's HEAP_MAX_SIZE on 64-bit
    Split out;
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    std::string line;
    unsigned long long start = 0;
    unsigned long long end = 0;
    unsigned long long lastGuardEnd = 0;
    std::string perms;
    std::string name;
    while (std::getline(smaps, line)) {
        unsigned long long s = 0;
        unsigned long long e = 0;
        char permsText[8] = {};
        if (std::sscanf(line.c_str(), "%llx-%llx %7s", &s, &e, permsText) == 3 && line.find(':') > 8) {
            // A mapping's header: "start-end perms offset dev inode [name]".
            std::istringstream fields(line);
            std::string field;
            for (int i = 0; i < 5; ++i)
                fields >> field;
            std::getline(fields, name);
            name.erase(0, name.find_first_not_of(' '));
            // A guard page is small; the ---p tail of an arena's reservation is not.
            if (perms == "---p" && name.empty() && end - start <= (64u << 10))
                lastGuardEnd = end;
            start = s;
            end = e;
            perms = permsText;
            continue;
        }
        if (line.rfind("Rss:", 0) != 0)
            continue;
        const double mib = std::stod(line.substr(4)) / 1024.0;
        if (name == "[heap]") {
            out.brk += mib;
        } else if (!name.empty() && name[0] != '[') {
            out.files += mib;
        } else if (!name.empty() && name != "[stack]" && name.rfind("[stack", 0) != 0) {
            out.anon += mib; // vdso, vvar and the like
        } else if (name.empty() && perms == "rw-p" && start % kArenaAlign == 0) {
            out.arenas += mib;
            ++out.arenaCount;
        } else if (name == "[stack]" || (perms == "rw-p" && lastGuardEnd == start)) {
            out.stacks += mib;
            ++out.stackCount;
        } else {
            out.anon += mib;
        }
    }
    return out;
}

// CPU ms the client's GUI thread (its main thread) used so far; -1 when unknown.
double guiThreadCpuMs(qint64 pid)
{
    double userMs = 0;
    double kernelMs = 0;
    return vzbench::threadTimesMs(pid, pid, userMs, kernelMs) ? userMs + kernelMs : -1;
}

// Starts the peak (VmHWM) again from the resident memory now.
void resetPeak(qint64 pid)
{
    std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
}

QString encoded(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// The day waits for quiet with the client's clock standing still: the day's
// own steps move it.
class Service : public vzbench::ServiceWatch
{
public:
    using ServiceWatch::ServiceWatch;

    void waitQuiet(vztest::HeadlessClient& client) { ServiceWatch::waitQuiet(client, false, 600000); }

    // Runs visitor steps at once; false when the run failed (error() says why).
    bool visitors(const QJsonArray& steps)
    {
        const int mark = service().mark();
        if (!service().ok(QJsonObject{{"cmd", "visitors"}, {"steps", steps}, {"pace", 0}})) {
            m_error = service().error();
            return false;
        }
        const QJsonObject done = service().waitFor({{"service", "visitors"}, {"kind", "done"}}, mark);
        m_error = done.isEmpty() ? service().error() : done.value("error").toString();
        return !done.isEmpty() && m_error.isEmpty();
    }

    QString error() const { return m_error; }

private:
    QString m_error;
};

bool startClient(vztest::SimulatedService& service, vztest::HeadlessClient& client, bool realClock)
{
    const QJsonObject account = service.account();
    // The stand-in windows echo every call to stdout unless quiet; no real
    // window writes a file per call.
    QProcessEnvironment environment = service.clientEnvironment("a");
    environment.insert("KWZKF_HEADLESS_QUIET", "1");
    if (!client.start(environment, {account.value("name").toString(), account.value("password").toString()},
                      realClock))
        return false;
    // The login window's auto-login waits 1500 ms.
    return client.waitForRecord("tray.updateMenu(state=3", 0, realClock ? 0 : 5000);
}

// ---------------------------------------------------------------- the day

struct DayOptions
{
    Size size{3, 30, 600};
    int minutes = 8 * 60;
    int sampleMinutes = 60;
    int visitorsPerRound = 15;
    // Let the client's HTTP queue run empty after every virtual minute, as
    // real time would (a five-minute refresh's reads take seconds); off, the
    // virtual clock outruns the reads and they pile up.
    bool drain = true;
};

struct DayCounts
{
    int sessions = 0;
    int lines = 0;
    int replies = 0;
    int refused = 0;
    int sessionWaits = 0; // rounds that waited for the clerk's session to come back
    int waiting = 0;      // HTTP requests waiting for a worker at the last look
    int peakWaiting = 0;  // the most seen since the last sample
    double drainS = 0;    // real seconds spent letting the HTTP queue run empty
};

// Looks at the client's HTTP queue ("ok running=R waiting=W"); with drain,
// until nothing runs or waits (at most two minutes).
void watchHttp(vztest::HeadlessClient& client, bool drain, DayCounts& counts)
{
    const Clock::time_point start = Clock::now();
    while (true) {
        const QString answer = client.ask("http");
        int running = -1;
        int waiting = -1;
        if (std::sscanf(answer.toLatin1().constData(), "ok running=%d waiting=%d", &running, &waiting) != 2)
            break;
        counts.waiting = waiting;
        counts.peakWaiting = std::max(counts.peakWaiting, waiting);
        if (!drain || (running == 0 && waiting == 0) || Clock::now() - start > std::chrono::minutes(2))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    counts.drainS += std::chrono::duration<double>(Clock::now() - start).count();
}

// The visitors' steps; while the clerk's session is down (a pulse lost as
// time races) the clock runs on until it is back, up to a virtual minute.
bool sendVisitors(Service& service, vztest::HeadlessClient& client, const QJsonArray& steps,
                  DayCounts& counts)
{
    for (int attempt = 0; attempt < 60; ++attempt) {
        if (service.visitors(steps))
            return true;
        if (!service.error().contains("not signed in"))
            return false;
        if (attempt == 0)
            ++counts.sessionWaits;
        client.ask("advance 1000 100 10");
    }
    return false;
}

// Five virtual minutes: the visitors come, write, are answered, write twice
// more and leave, and the clerk closes their chats; then time runs on.
bool visitorRound(Service& service, vztest::HeadlessClient& client, const DayOptions& options, int& next,
                  DayCounts& counts)
{
    const Size& size = options.size;
    std::vector<int> ids;
    while (int(ids.size()) < options.visitorsPerRound) {
        const int index = next++ % size.visitors;
        if (index % 6 != 3)
            ids.push_back(kFirstVisitorId + index);
    }
    QJsonArray first;
    QJsonArray second;
    for (int id : ids) {
        const int n = counts.lines;
        first.append(QJsonObject{{"visitor", id}, {"do", "arrive"}, {"page", "首页"}});
        first.append(QJsonObject{{"visitor", id}, {"do", "browse"}, {"page", "产品页"}});
        first.append(QJsonObject{{"visitor", id}, {"do", "type"}, {"text", "请问"}});
        first.append(
            QJsonObject{{"visitor", id}, {"do", "chat"}, {"text", QString("请问第%1件商品有货吗？").arg(n)}});
        second.append(
            QJsonObject{{"visitor", id}, {"do", "chat"}, {"text", QString("今天能发货吗？(%1)").arg(n)}});
        second.append(
            QJsonObject{{"visitor", id}, {"do", "chat"}, {"text", QString("好的，谢谢！(%1)").arg(n)}});
        second.append(QJsonObject{{"visitor", id}, {"do", "leave"}});
        counts.lines += 3;
        ++counts.sessions;
    }
    if (!sendVisitors(service, client, first, counts))
        return false;
    // Real time for the packages to arrive, virtual time for the windows.
    client.ask("advance 2000 500 2");
    for (int id : ids) {
        const QString reply = QString("<msg><m t=\"您好，有货，今天发出。(%1)\"/></msg>").arg(counts.replies);
        if (client.ask(QString("chat-send %1 %2").arg(id).arg(encoded(reply))) == "ok 0")
            ++counts.replies;
        else
            ++counts.refused;
    }
    if (!sendVisitors(service, client, second, counts))
        return false;
    client.ask("advance 2000 500 2");
    for (int id : ids)
        client.ask(QString("chat-close %1").arg(id));
    // The rest of the round a virtual minute at a time (the refresh comes in
    // one of them), each followed by a look at the HTTP queue.
    for (int rest = kRoundMinutes * 60000 - 4000; rest > 0; rest -= 60000) {
        client.ask(QString("advance %1 1000 1").arg(std::min(rest, 60000)));
        watchHttp(client, options.drain, counts);
    }
    return true;
}

int runDay(const DayOptions& options)
{
    vztest::SimulatedService simulated;
    vztest::SimulatedService::Options serviceOptions;
    serviceOptions.scale = options.size.text();
    if (!simulated.start(serviceOptions)) {
        std::printf("the service did not start: %s\n", simulated.error().toStdString().c_str());
        return 1;
    }
    Service service(simulated);
    vztest::HeadlessClient client;
    if (!startClient(simulated, client, false)) {
        std::printf("no sign-in: %s\n", client.error().toStdString().c_str());
        return 1;
    }
    service.waitQuiet(client);
    std::printf("day of S,C,V=%s, %d visitors (3 lines each) every %d virtual minutes, %d virtual minutes\n",
                options.size.text().toStdString().c_str(), options.visitorsPerRound, kRoundMinutes,
                options.minutes);
    const Clock::time_point start = Clock::now();
    std::vector<double> rss;
    std::vector<int> repeats; // the repeat check's entries at each sample
    const auto sample = [&](int minute, DayCounts& counts) {
        const Memory m = memoryOf(client.pid());
        const Split split = splitOf(client.pid());
        rss.push_back(m.rssMiB);
        const QString status = client.ask("status");
        const int at = status.indexOf(" repeats=");
        repeats.push_back(at < 0 ? -1 : status.mid(at + 9).section(' ', 0, 0).toInt());
        std::printf(
            "%2dh%02d  rss %7.1f MiB  hwm %7.1f MiB  lines %6d  sessions %5d  replies %5d (refused %d)"
            "  session waits %d  wall %5.0f s\n"
            "       brk %6.1f  arenas %6.1f (%d)  stacks %5.1f (%d)  anon %6.1f  files %6.1f MiB"
            "  | http waiting %d (peak %d)  drain %.0f s  | repeats %d\n",
            minute / 60, minute % 60, m.rssMiB, m.hwmMiB, counts.lines, counts.sessions, counts.replies,
            counts.refused, counts.sessionWaits, std::chrono::duration<double>(Clock::now() - start).count(),
            split.brk, split.arenas, split.arenaCount, split.stacks, split.stackCount, split.anon,
            split.files, counts.waiting, counts.peakWaiting, counts.drainS, repeats.back());
        counts.peakWaiting = counts.waiting;
        std::fflush(stdout);
    };
    DayCounts counts;
    int next = 0;
    sample(0, counts);
    for (int minute = kRoundMinutes; minute <= options.minutes; minute += kRoundMinutes) {
        if (!visitorRound(service, client, options, next, counts) || !client.isRunning()) {
            std::printf("the day stopped at minute %d: %s %s\n", minute,
                        service.error().toStdString().c_str(), client.error().toStdString().c_str());
            return 1;
        }
        if (minute % options.sampleMinutes == 0)
            sample(minute, counts);
    }
    // Levelled off: little growth over the last half of the day.
    const std::size_t half = rss.size() / 2;
    const double growth = rss.back() - rss[half];
    const double hours = (rss.size() - 1 - half) * options.sampleMinutes / 60.0;
    const double allowed = std::max(1.0, 0.5 * hours);
    std::printf("%s: %+.1f MiB over the last %.1f virtual hours (allowed %.1f MiB, 0.5 MiB an hour)\n",
                growth < allowed ? "levelled off" : "STILL GROWING", growth, hours, allowed);
    // The repeat check: once its hour is full, it holds no more than an hour's
    // lines (half again for the hours that bring more).
    const std::size_t hourSamples = std::size_t(60 / options.sampleMinutes);
    if (repeats.size() > hourSamples + 1) {
        const int firstHour = *std::max_element(repeats.begin(), repeats.begin() + hourSamples + 1);
        const int later = *std::max_element(repeats.begin() + hourSamples + 1, repeats.end());
        std::printf("repeat check %s: %d entries at the end, at most %d after the first hour, %d in it\n",
                    later <= firstHour * 3 / 2 ? "flat" : "STILL GROWING", repeats.back(), later, firstHour);
    }
    client.ask("exit yes");
    client.waitForExit();
    return 0;
}

// ---------------------------------------------------------------- large loads

void runLoad(const Size& size)
{
    const auto failed = [&size](const QString& why) {
        std::printf("S,C,V=%-12s failed: %s\n", size.text().toStdString().c_str(), why.toStdString().c_str());
    };
    vztest::SimulatedService simulated;
    vztest::SimulatedService::Options serviceOptions;
    serviceOptions.scale = size.text();
    if (!simulated.start(serviceOptions))
        return failed(simulated.error());
    Service service(simulated);
    vztest::HeadlessClient client;
    if (!startClient(simulated, client, true))
        return failed(client.error());
    service.waitQuiet(client);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const Memory loaded = memoryOf(client.pid());
    resetPeak(client.pid());
    // WORKDAY_PERF=FILE: the GUI thread's profile of the refresh (perf record -g).
    QProcess perf;
    const QString perfFile = qEnvironmentVariable("WORKDAY_PERF");
    if (!perfFile.isEmpty()) {
        perf.start("perf", {"record", "-g", "-o", perfFile, "-t", QString::number(client.pid())});
        perf.waitForStarted();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    const double cpuBefore = guiThreadCpuMs(client.pid());
    const Clock::time_point refreshStart = Clock::now();
    client.ask("refresh");
    service.waitQuiet(client);
    const double refreshMs =
        std::chrono::duration<double, std::milli>(Clock::now() - refreshStart).count() - kQuietMs;
    const double cpu = guiThreadCpuMs(client.pid()) - cpuBefore;
    if (perf.state() != QProcess::NotRunning) {
        ::kill(pid_t(perf.processId()), SIGINT);
        perf.waitForFinished(60000);
    }
    // The timer that gives memory back checks once a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const Memory refreshed = memoryOf(client.pid());
    std::printf("S,C,V=%-12s load: peak %7.1f MiB, held after %7.1f MiB  | refresh: peak %7.1f MiB,"
                " held after %7.1f MiB, gui cpu %6.0f ms, wall ~%6.0f ms\n",
                size.text().toStdString().c_str(), loaded.hwmMiB, loaded.rssMiB, refreshed.hwmMiB,
                refreshed.rssMiB, cpu, refreshMs);
    std::fflush(stdout);
    client.ask("exit yes");
    client.waitForExit();
}

bool parseSize(const char* text, Size& size)
{
    return std::sscanf(text, "%d,%d,%d", &size.sites, &size.colleagues, &size.visitors) == 3 &&
           size.sites > 0 && size.visitors > 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    DayOptions day;
    std::vector<Size> loads;
    bool load = false;
    for (int i = 1; i < argc; ++i) {
        Size size;
        if (std::strcmp(argv[i], "--quick") == 0) {
            day.minutes = 60;
            day.sampleMinutes = 10;
        } else if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc && parseSize(argv[i + 1], size)) {
            day.size = size;
            ++i;
        } else if (std::strcmp(argv[i], "--visitors") == 0 && i + 1 < argc && std::atoi(argv[i + 1]) > 0) {
            day.visitorsPerRound = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--race") == 0) {
            day.drain = false;
        } else if (std::strcmp(argv[i], "--load") == 0) {
            load = true;
        } else if (load && parseSize(argv[i], size)) {
            loads.push_back(size);
        } else {
            std::printf("usage: bench_workday [--quick] [--race] [--scale S,C,V] [--visitors N]"
                        " [--load S,C,V ...]\n");
            return 1;
        }
    }
    if (!load)
        return runDay(day);
    if (loads.empty())
        loads = {{1, 10, 100}, {10, 200, 5000}};
    for (const Size& size : loads)
        runLoad(size);
    return 0;
}
