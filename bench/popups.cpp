// The pop-ups of the real client (kwzkf_e2e, offscreen, the real arrival and
// remind boxes) against the simulated service: in one minute 200 visitors
// arrive and 1,000 lines reach chats the clerk does not see (the main window
// hidden), interleaved at an even pace; beside it, in the same run, the
// baseline of a tenth of that burst in a tenth of the time. Each arrival
// refills the one arrival box and each line the remind box.
//
//   first    the longest GUI-thread stall while the first arrival and line
//            make the two boxes, before the burst
//   stall    the longest GUI-thread stall during the burst (the driver's
//            1 ms watchdog), until the client and the service are quiet
//   cpu      the GUI thread's CPU ms over the burst
//   shows    times a pop-up window was shown (a box refilled while shown is
//            not shown again)
//   left     pop-up windows alive at the end (goal: the one arrival box and
//            at most one remind box) and whether the boxes show the last
//            arrival and the last line (none lost)
//   rss      the client's peak RSS (VmHWM)
// Goal: no stall above 50 ms, no box lost or left behind. "busy" is the GUI
// thread's CPU ms within the longest stall: on a loaded machine a stall can
// be mostly the thread waiting for a processor.
//
// KWZKF_BENCH_PERF=FILE records the GUI thread while the first boxes are
// made with perf (vzbench_perf.h).
//
// Usage: bench_popups [--quick]   (--quick: the full burst only)
#include "vzbench_perf.h"
#include "vzbench_service_watch.h"
#include "vztest_headless_client.h"
#include "vztest_service.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using vzbench::peakRssKb;
using vzbench::readWatch;

using Clock = std::chrono::steady_clock;

constexpr int kGoalMs = 50;
constexpr int kLoadTimeoutMs = 900000;
constexpr int kQuestionTimeoutMs = 60000;
const char* const kIgnoreButton = "%E5%BF%BD%E7%95%A5"; // 忽略, percent-encoded
// In the scaled world visitor i (from 70001) browses when i % 6 < 3.
constexpr int kFirstVisitor = 70001;
constexpr int kStateCycle = 6;
constexpr int kBrowsingInCycle = 3;
constexpr int kWorldVisitors = 520;
constexpr int kWritingVisitors = 50;
// The last line's text, which the remind box must show at the end.
const char* const kLastLine = "最后一行";

struct Burst
{
    int arrivals;
    int lines;
    int spanMs;
};

struct Figures
{
    bool ok = false;
    QString error;
    double wallMs = 0;
    double stallMs = 0;
    double busyMs = 0; // of the longest stall, the GUI thread's CPU
    double firstBusyMs = 0;
    double cpuMs = 0;
    // The boxes' first showing (made, skinned, placed), before the burst.
    double firstStallMs = 0;
    int shows = -1;
    int windowsLeft = -1;
    bool lastArrivalShown = false;
    bool lastLineShown = false;
    long rssKb = 0;
};

// The scaled world's browsing visitors, in order.
int browsingVisitor(int n)
{
    const int cycle = n / kBrowsingInCycle;
    return kFirstVisitor + cycle * kStateCycle + n % kBrowsingInCycle;
}

double msBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The pop-up's state answer ("ok {json}"), or an empty object.
QJsonObject popupState(vztest::HeadlessClient& client, const char* box)
{
    const QString answer = client.ask(QString("popup-state ") + box);
    return answer.startsWith("ok ") ? QJsonDocument::fromJson(answer.mid(3).toUtf8()).object()
                                    : QJsonObject();
}

bool shows(const QJsonObject& state, const QString& text, const char* field)
{
    if (QString(field) == "title")
        return state.value("title").toString().contains(text);
    for (const QJsonValue& label : state.value("labels").toArray()) {
        if (label.toString().contains(text))
            return true;
    }
    return false;
}

// The steps of the burst: arrivals and lines interleaved evenly, the
// arrivals from the 201st browsing visitor on (new to the clerk's chats),
// the lines from the first kWritingVisitors browsing visitors.
QJsonArray burstSteps(const Burst& burst, int& lastArrival)
{
    QJsonArray steps;
    const int total = burst.arrivals + burst.lines;
    const int delay = burst.spanMs / total;
    int arrived = 0;
    int written = 0;
    for (int i = 0; i < total; ++i) {
        // Arrivals spread among the lines.
        const bool arrival =
            arrived < burst.arrivals && (written >= burst.lines || arrived * total <= i * burst.arrivals);
        QJsonObject step;
        if (arrival) {
            lastArrival = browsingVisitor(kWritingVisitors + arrived);
            step = QJsonObject{{"visitor", lastArrival}, {"do", "arrive"}};
            ++arrived;
        } else {
            const bool last = written == burst.lines - 1;
            step = QJsonObject{{"visitor", browsingVisitor(written % kWritingVisitors)},
                               {"do", "chat"},
                               {"text", last ? QString(kLastLine) : QString("第%1行").arg(written + 1)}};
            ++written;
        }
        step.insert("delay_ms", delay);
        steps.append(step);
    }
    return steps;
}

Figures measure(const Burst& burst)
{
    Figures out;
    vztest::SimulatedService service;
    vztest::SimulatedService::Options options;
    options.scale = QString("1,10,%1").arg(kWorldVisitors);
    if (!service.start(options)) {
        out.error = service.error();
        return out;
    }
    const QJsonObject account = service.account();
    vztest::HeadlessClient client;
    client.setProgram(vztest::HeadlessClient::programPath("kwzkf_e2e"));
    vzbench::ServiceWatch watch(service);
    QProcessEnvironment environment = service.clientEnvironment("a");
    environment.insert("KWZKF_HEADLESS_QUIET", "1");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    if (!client.start(environment, {account.value("name").toString(), account.value("password").toString()},
                      true) ||
        !client.waitUntil([&]() { return client.status("state") == 3 && client.status("shown") == 1; },
                          "the signed-in clerk's main window", kLoadTimeoutMs)) {
        out.error = client.error();
        return out;
    }
    // The question a clerk new to this computer is asked (whether to upload
    // the sentences kept here) is answered first: unanswered, everything
    // after would run inside its own event loop.
    client.waitUntil([&]() { return client.ask("ui-button " + QString(kIgnoreButton)) == "ok"; },
                     "the question whether to upload the sentences kept here", kQuestionTimeoutMs);
    watch.waitQuiet(client, false, kLoadTimeoutMs);
    if (client.ask("popup-count start") != "ok") {
        out.error = "this build's driver has no pop-up commands";
        return out;
    }
    // The chats are hidden: the clerk's window is in the tray.
    client.ask("main-window hide");

    // The first arrival and line make the two boxes; measured apart, so that
    // the burst shows what each further one costs.
    {
        const vzbench::PerfRecord perf(client.pid(), std::getenv("KWZKF_BENCH_PERF"));
        double cpu = 0;
        client.ask("watch start");
        const int mark = service.mark();
        const int first = browsingVisitor(kWritingVisitors + burst.arrivals);
        service.ok({{"cmd", "visitors"},
                    {"steps", QJsonArray{QJsonObject{{"visitor", first}, {"do", "arrive"}},
                                         QJsonObject{{"visitor", first}, {"do", "chat"}, {"text", "你好"}}}},
                    {"pace", 0}});
        service.waitFor({{"service", "visitors"}, {"kind", "done"}}, mark, kLoadTimeoutMs);
        watch.waitQuiet(client, false, kLoadTimeoutMs);
        readWatch(client.ask("watch"), out.firstStallMs, cpu, &out.firstBusyMs);
    }

    int lastArrival = 0;
    const QJsonArray steps = burstSteps(burst, lastArrival);
    double cpuBefore = 0;
    double ignored = 0;
    client.ask("watch start");
    readWatch(client.ask("watch"), ignored, cpuBefore);
    const Clock::time_point start = Clock::now();
    const int mark = service.mark();
    if (!service.ok({{"cmd", "visitors"}, {"steps", steps}, {"pace", 1}})) {
        out.error = "the service refused the burst: " + service.error();
        return out;
    }
    if (service.waitFor({{"service", "visitors"}, {"kind", "done"}}, mark, kLoadTimeoutMs).isEmpty()) {
        out.error = "the burst did not end: " + service.error();
        return out;
    }
    const Clock::time_point done = watch.waitQuiet(client, false, kLoadTimeoutMs);
    double cpu = 0;
    if (!readWatch(client.ask("watch"), out.stallMs, cpu, &out.busyMs)) {
        out.error = "no watchdog answer";
        return out;
    }
    out.cpuMs = cpu - cpuBefore;
    out.wallMs = msBetween(start, done);

    const QStringList counts = client.ask("popup-count").split(' ');
    for (const QString& word : counts) {
        if (word.startsWith("windows="))
            out.windowsLeft = word.section('=', 1).toInt();
        if (word.startsWith("shows="))
            out.shows = word.section('=', 1).toInt();
    }
    out.lastArrivalShown = shows(popupState(client, "arrival"), QString::number(lastArrival), "title");
    out.lastLineShown = shows(popupState(client, "remind"), kLastLine, "labels");
    out.rssKb = peakRssKb(client.pid());

    if (client.ask("exit yes") != "ok 0" && client.ask("tray-menu") == "ok") {
        client.waitUntil([&]() { return client.ask("menu-click %E9%80%80%E5%87%BA") == "ok"; },
                         "the exit row");
    }
    client.waitForExit(60000);
    out.ok = true;
    return out;
}

void printFigures(const char* name, const Burst& burst, const Figures& f)
{
    std::printf("  %-8s first boxes: stall %6.1f ms (busy %5.1f)   %4d arrivals + %5d lines in %5d ms: wall "
                "%7.0f ms   stall %6.1f ms (busy %5.1f)%s"
                "   gui cpu %7.0f ms   shows %5d   windows left %d   last arrival %s   last line %s   peak "
                "RSS %ld kB\n",
                name, f.firstStallMs, f.firstBusyMs, burst.arrivals, burst.lines, burst.spanMs, f.wallMs,
                f.stallMs, f.busyMs, f.stallMs > kGoalMs ? " (over the goal)" : "", f.cpuMs, f.shows,
                f.windowsLeft, f.lastArrivalShown ? "shown" : "LOST", f.lastLineShown ? "shown" : "LOST",
                f.rssKb);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const Burst baseline{20, 100, 6000};
    const Burst full{200, 1000, 60000};
    Figures base;
    if (!quick) {
        base = measure(baseline);
        if (!base.ok) {
            std::fprintf(stderr, "baseline failed: %s\n", base.error.toUtf8().constData());
            return 1;
        }
    }
    const Figures figures = measure(full);
    if (!figures.ok) {
        std::fprintf(stderr, "failed: %s\n", figures.error.toUtf8().constData());
        return 1;
    }
    std::printf("pop-ups, real client offscreen, the main window hidden (goal: no stall above %d ms, "
                "no box lost or left behind)\n",
                kGoalMs);
    if (!quick)
        printFigures("baseline", baseline, base);
    printFigures("burst", full, figures);
    return 0;
}
