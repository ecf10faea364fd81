// The main window of the real client (kwzkf_e2e, offscreen) against the
// simulated service, for a company of 10 web sites, 200 colleagues and 5,000
// online visitors (launch.py --scale 10,200,5000, the load of bench_loading
// --quick), beside the baseline of 1 web site, 10 colleagues and 100 visitors
// in the same run. The program is the one the Xvfb tests drive: the core,
// the real windows and the driver; what is measured is what the clerk's GUI
// thread does, network and service included, as on a working day.
//
//   shown      ms from the program's start until the main window is shown, the
//              service saw no call in flight and nothing new for kQuietMs
//              (not counted), and the client has no HTTP transfer left
//   refresh    the 300-s visitor-list refresh (every visitor updated), until
//              quiet again
//   bare       the same refresh once more without the watchdog, whose ticks
//              cost the GUI thread CPU of their own: its GUI-thread CPU beside
//              that of the headless program (kwzkf_headless, the stand-in
//              windows, on the real clock as here) refreshing the same world
//              in the same run, and the ratio of the two (goal: 1.5)
//   blink      100 visitors ask for a chat at once (100 conversations that
//              blink), then kBlinkMs of blinking
//   tabs       the title bar's two tabs, kTabRounds times each way (the
//              management page's first showing included)
//   bigline    the clerk opens the first blinking conversation and its visitor
//              writes one line of kBigLineBytes (UTF-8), until quiet
// For each: the longest GUI-thread stall (the driver's 1 ms watchdog, "watch":
// the worst lateness of a timer on the GUI thread) and the GUI thread's CPU
// ms; at the end the client's peak RSS (VmHWM). Goal: no stall above 50 ms.
// "busy" is the GUI thread's CPU ms within the longest stall: on a loaded
// machine a stall can be mostly the thread waiting for a processor.
// The question a clerk new to the computer is asked once the window shows
// (whether to upload the sentences kept here) is answered 忽略 first, so that
// nothing is measured inside its event loop.
//
// KWZKF_BENCH_PERF=FILE records the GUI thread during the bare refresh with
// perf record --call-graph dwarf into FILE (perf must be on the PATH);
// KWZKF_BENCH_PERF_PHASE=blink or bigline records that phase instead.
//
// Usage: bench_main_window [--quick | --shown]   (--quick: the 5,000-visitor
// company only; --shown: only its sign-in until shown, the case to repeat
// while working on the sign-in)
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
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using vzbench::peakRssKb;
using vzbench::readWatch;

using Clock = std::chrono::steady_clock;

constexpr int kBlinkingConversations = 100;
constexpr int kBlinkMs = 3000;
constexpr int kTabRounds = 10;
constexpr int kBigLineBytes = 60 * 1024;
constexpr int kGoalMs = 50;
constexpr double kGoalRatio = 1.5; // the refresh's GUI CPU against the headless program's
constexpr int kLoadTimeoutMs = 900000;
constexpr int kQuestionTimeoutMs = 60000;
const char* const kIgnoreButton = "%E5%BF%BD%E7%95%A5"; // 忽略, percent-encoded
// In the scaled world every sixth visitor from the first on browses.
constexpr int kFirstVisitor = 70001;
constexpr int kBrowsingStride = 6;

struct Size
{
    int sites;
    int colleagues;
    int visitors;
};

struct Phase
{
    bool measured = false;
    QString note; // why it was not measured
    double wallMs = 0;
    double stallMs = 0;
    double busyMs = 0; // of the longest stall, the GUI thread's CPU
    double cpuMs = 0;
};

struct Figures
{
    bool ok = false;
    QString error;
    Phase shown;
    Phase refresh;
    Phase bare;
    Phase blink;
    Phase tabs;
    Phase bigline;
    int conversations = 0;
    long rssKb = 0;
    QString question = "answered"; // the question on the sentences kept here
};

double msBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

class Run : public vzbench::ServiceWatch
{
public:
    Run(vztest::SimulatedService& service, vztest::HeadlessClient& client)
        : ServiceWatch(service), m_client(client)
    {
    }

    // The client keeps real time: its timers run as on a clerk's desk.
    Clock::time_point quiet() { return waitQuiet(m_client, false, kLoadTimeoutMs); }

    // watch: the watchdog runs and measures the stalls; otherwise it is
    // stopped and the CPU is the client's alone.
    void begin(Phase& phase, bool watch = true)
    {
        double ignored = 0;
        m_client.ask(watch ? "watch start" : "watch stop");
        readWatch(m_client.ask("watch"), ignored, m_cpuBefore);
        m_start = Clock::now();
        (void)phase;
    }
    void end(Phase& phase, Clock::time_point done)
    {
        double cpu = 0;
        if (!readWatch(m_client.ask("watch"), phase.stallMs, cpu, &phase.busyMs)) {
            phase.note = "no watchdog answer";
            return;
        }
        phase.cpuMs = cpu - m_cpuBefore;
        phase.wallMs = msBetween(m_start, done);
        phase.measured = true;
    }

    int conversations()
    {
        const QString answer = m_client.ask("widget-rows conversationList");
        if (!answer.startsWith("ok "))
            return -1;
        return QJsonDocument::fromJson(answer.mid(3).toUtf8()).array().size();
    }

private:
    vztest::HeadlessClient& m_client;
    Clock::time_point m_start;
    double m_cpuBefore = 0;
};

Figures measure(const Size& size, bool shownOnly = false)
{
    Figures out;
    vztest::SimulatedService service;
    vztest::SimulatedService::Options options;
    options.scale = QString("%1,%2,%3").arg(size.sites).arg(size.colleagues).arg(size.visitors);
    if (!service.start(options)) {
        out.error = service.error();
        return out;
    }
    const QJsonObject account = service.account();
    vztest::HeadlessClient client;
    client.setProgram(vztest::HeadlessClient::programPath("kwzkf_e2e"));
    Run run(service, client);
    QProcessEnvironment environment = service.clientEnvironment("a");
    environment.insert("KWZKF_HEADLESS_QUIET", "1");
    environment.insert("QT_QPA_PLATFORM", "offscreen");

    // Sign-in to fully shown.
    const Clock::time_point start = Clock::now();
    if (!client.start(environment, {account.value("name").toString(), account.value("password").toString()},
                      true)) {
        out.error = client.error();
        return out;
    }
    double cpuAtStart = 0;
    double ignored = 0;
    client.ask("watch start");
    readWatch(client.ask("watch"), ignored, cpuAtStart);
    if (!client.waitUntil([&]() { return client.status("state") == 3 && client.status("shown") == 1; },
                          "the signed-in clerk's main window", kLoadTimeoutMs)) {
        out.error = client.error();
        return out;
    }
    // A clerk new to this computer is asked whether to upload the sentences
    // kept here (同步本机"我的常用语"到云端); unanswered, everything after
    // would run inside that question's own event loop.
    if (!client.waitUntil([&]() { return client.ask("ui-button " + QString(kIgnoreButton)) == "ok"; },
                          "the question whether to upload the sentences kept here", kQuestionTimeoutMs))
        out.question = "never asked";
    const Clock::time_point loaded = run.quiet();
    {
        double cpu = 0;
        readWatch(client.ask("watch"), out.shown.stallMs, cpu, &out.shown.busyMs);
        out.shown.cpuMs = cpu - cpuAtStart;
        out.shown.wallMs = msBetween(start, loaded);
        out.shown.measured = true;
    }
    if (shownOnly) {
        client.stop();
        out.ok = true;
        return out;
    }

    // The 300-s refresh, now: once with the watchdog off, then with it.
    const char* perfPhase = std::getenv("KWZKF_BENCH_PERF_PHASE");
    const bool perfBlink = perfPhase != nullptr && std::strcmp(perfPhase, "blink") == 0;
    const bool perfBigLine = perfPhase != nullptr && std::strcmp(perfPhase, "bigline") == 0;
    {
        run.begin(out.bare, false);
        vzbench::PerfRecord perf(client.pid(),
                                 perfBlink || perfBigLine ? nullptr : std::getenv("KWZKF_BENCH_PERF"));
        client.ask("refresh");
        run.end(out.bare, run.quiet());
        out.bare.stallMs = 0;
    }
    run.begin(out.refresh);
    client.ask("refresh");
    run.end(out.refresh, run.quiet());

    // 100 visitors ask for a chat at once; their conversations blink.
    QJsonArray steps;
    for (int i = 0; i < kBlinkingConversations && i * kBrowsingStride < size.visitors; ++i)
        steps.append(QJsonObject{{"visitor", kFirstVisitor + i * kBrowsingStride}, {"do", "chat"}});
    {
        vzbench::PerfRecord perf(client.pid(), perfBlink ? std::getenv("KWZKF_BENCH_PERF") : nullptr);
        run.begin(out.blink);
        const int mark = service.mark();
        service.ok({{"cmd", "visitors"}, {"steps", steps}, {"pace", 0}});
        service.waitFor({{"service", "visitors"}, {"kind", "done"}}, mark, kLoadTimeoutMs);
        run.quiet();
        std::this_thread::sleep_for(std::chrono::milliseconds(kBlinkMs));
        run.end(out.blink, Clock::now());
    }
    out.conversations = run.conversations();
    if (out.conversations < 0)
        out.blink.note = "no conversation list in this build";

    // Switching the title bar's tabs.
    run.begin(out.tabs);
    bool tabs = true;
    for (int i = 0; i < kTabRounds && tabs; ++i)
        tabs = client.ask("main-tab 1") == "ok" && client.ask("main-tab 0") == "ok";
    run.end(out.tabs, run.quiet());
    if (!tabs) {
        out.tabs.measured = false;
        out.tabs.note = "no title bar tabs in this build";
    }

    // One line of 60 KB into the shown conversation.
    {
        const QString chunk = QStringLiteral("这是一段很长的留言，Line with words; ");
        QString text;
        while (text.toUtf8().size() + chunk.toUtf8().size() <= kBigLineBytes)
            text += chunk;
        const QString open = QString("chat-open 1 %1").arg(kFirstVisitor);
        if (!client.ask(open).startsWith("ok")) {
            out.bigline.note = "the conversation did not open";
        } else {
            run.quiet();
            vzbench::PerfRecord perf(client.pid(), perfBigLine ? std::getenv("KWZKF_BENCH_PERF") : nullptr);
            run.begin(out.bigline);
            const int mark = service.mark();
            service.ok({{"cmd", "visitors"},
                        {"steps",
                         QJsonArray{QJsonObject{{"visitor", kFirstVisitor}, {"do", "chat"}, {"text", text}}}},
                        {"pace", 0}});
            service.waitFor({{"service", "visitors"}, {"kind", "done"}}, mark, kLoadTimeoutMs);
            run.end(out.bigline, run.quiet());
        }
    }

    out.rssKb = peakRssKb(client.pid());
    // The stand-in tray takes "exit"; the real one its menu's row.
    if (client.ask("exit yes") != "ok 0" && client.ask("tray-menu") == "ok") {
        client.waitUntil([&]() { return client.ask("menu-click %E9%80%80%E5%87%BA") == "ok"; },
                         "the exit row");
    }
    client.waitForExit(60000);
    out.ok = true;
    return out;
}

// The headless program on the same world: sign-in until quiet, then one
// refresh without the watchdog; the refresh's GUI-thread CPU ms, or -1.
double measureHeadless(const Size& size, QString& error)
{
    vztest::SimulatedService service;
    vztest::SimulatedService::Options options;
    options.scale = QString("%1,%2,%3").arg(size.sites).arg(size.colleagues).arg(size.visitors);
    if (!service.start(options)) {
        error = service.error();
        return -1;
    }
    const QJsonObject account = service.account();
    vztest::HeadlessClient client;
    Run run(service, client);
    QProcessEnvironment environment = service.clientEnvironment("a");
    // The stand-in windows would echo every call to a file as well.
    environment.insert("KWZKF_HEADLESS_QUIET", "1");
    if (!client.start(environment, {account.value("name").toString(), account.value("password").toString()},
                      true) ||
        !client.waitUntil([&]() { return client.status("state") == 3; }, "the signed-in clerk",
                          kLoadTimeoutMs)) {
        error = client.error();
        return -1;
    }
    run.quiet();
    Phase refresh;
    run.begin(refresh, false);
    client.ask("refresh");
    run.end(refresh, run.quiet());
    client.ask("exit yes");
    client.waitForExit(60000);
    if (!refresh.measured) {
        error = refresh.note;
        return -1;
    }
    return refresh.cpuMs;
}

void printPhase(const char* name, const Phase& now, const Phase& base)
{
    if (!now.measured) {
        std::printf("  %-8s n/a (%s)\n", name, now.note.toUtf8().constData());
        return;
    }
    std::printf("  %-8s wall %9.0f ms   stall %7.1f ms (busy %5.1f)%s   gui cpu %8.0f ms   | baseline: wall "
                "%7.0f  stall %6.1f (busy %5.1f)  cpu %6.0f\n",
                name, now.wallMs, now.stallMs, now.busyMs, now.stallMs > kGoalMs ? " (over the goal)" : "",
                now.cpuMs, base.wallMs, base.stallMs, base.busyMs, base.cpuMs);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool shownOnly = argc > 1 && std::strcmp(argv[1], "--shown") == 0;
    const bool quick = shownOnly || (argc > 1 && std::strcmp(argv[1], "--quick") == 0);
    const Size baseline{1, 10, 100};
    const Size full{10, 200, 5000};
    Figures base;
    if (!quick) {
        base = measure(baseline);
        if (!base.ok) {
            std::fprintf(stderr, "baseline failed: %s\n", base.error.toUtf8().constData());
            return 1;
        }
    }
    if (shownOnly) {
        const Figures figures = measure(full, true);
        if (!figures.ok) {
            std::fprintf(stderr, "failed: %s\n", figures.error.toUtf8().constData());
            return 1;
        }
        printPhase("shown", figures.shown, base.shown);
        return 0;
    }
    QString headlessError;
    const double headlessCpuMs = measureHeadless(full, headlessError);
    if (headlessCpuMs < 0)
        std::fprintf(stderr, "the headless program failed: %s\n", headlessError.toUtf8().constData());
    const Figures figures = measure(full);
    if (!figures.ok) {
        std::fprintf(stderr, "failed: %s\n", figures.error.toUtf8().constData());
        return 1;
    }
    std::printf(
        "main window, real client offscreen: %d web sites, %d colleagues, %d visitors (goal: no stall "
        "above %d ms)\n",
        full.sites, full.colleagues, full.visitors, kGoalMs);
    printPhase("shown", figures.shown, base.shown);
    printPhase("refresh", figures.refresh, base.refresh);
    if (figures.bare.measured && headlessCpuMs > 0) {
        const double ratio = figures.bare.cpuMs / headlessCpuMs;
        std::printf(
            "  %-8s wall %9.0f ms   gui cpu %8.0f ms (no watchdog)   | headless program, same world: gui "
            "cpu %6.0f ms   ratio %.2f%s (goal %.1f)\n",
            "bare", figures.bare.wallMs, figures.bare.cpuMs, headlessCpuMs, ratio,
            ratio > kGoalRatio ? " (over the goal)" : "", kGoalRatio);
    } else {
        std::printf("  %-8s n/a (%s)\n", "bare",
                    figures.bare.measured ? "the headless program failed" : "not measured");
    }
    printPhase("blink", figures.blink, base.blink);
    printPhase("tabs", figures.tabs, base.tabs);
    printPhase("bigline", figures.bigline, base.bigline);
    std::printf("  conversations listed: %d   peak RSS: %ld kB (baseline %ld kB)   sentence question: %s\n",
                figures.conversations, figures.rssKb, base.rssKb, figures.question.toUtf8().constData());
    return 0;
}
