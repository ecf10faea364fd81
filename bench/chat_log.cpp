// The chat log (QtWebKit on the compiled-in template), offscreen, beside
// QtWebKit loading the same final page in a single load in the same run.
//
//   append    1,000 lines into one conversation's log, one by one, each
//             followed by a synchronous repaint: ms per line over all lines
//             and over the last 100 (the log then holds 900 to 1,000 lines)
//   switch    20 conversations' logs of 200 lines each, kept as saved pages:
//             a switch stores the shown page and loads the next one until
//             its load has finished and it is painted; 2 rounds
//   history   a 1,000-line history shown into an emptied log in one piece,
//             as the client shows a downloaded history (its lines formatted
//             into one fragment, one insert, which the log puts into the
//             page by parts): ms until every line is in and painted; ms
//             until its end is shown (the insert's turn and the paint), and
//             the turns that put in the earlier parts
//   at once   the same history laid out in the turn of its insert, as the
//             log did it before
//   bigline   one line of 60 KB (UTF-8) into a log that shows a line: ms
//             until inserted and painted
//   piecewise the same history line after line, for comparison: ms for the
//             whole and per line
//   baseline  a plain QWebView loading the final page of "append" in a
//             single load (setHtml until loaded and painted)
// Each phase runs in a child process of its own, which reports its peak RSS
// (VmHWM). Goal: a line appears in under 5 ms at 1,000 lines, a switch
// takes under 50 ms, a 1,000-line history under 100 ms with no turn above
// 50 ms, a 60-KB line under 50 ms.
//
// KWZKF_BENCH_PERF=FILE records the history phase with perf (run it alone
// with --phase history).
//
// Usage: bench_chat_log [--quick] [--phase NAME]
//   --quick  200 lines, 5 conversations
//   --phase  only that phase, in this process (append, switch, history,
//            atonce, bigline, piecewise, baseline): to repeat one quickly
#include "VZChatingLogWidget.h"
#include "VZMemory.h"
#include "VZScriptText.h"
#include "vzbench_perf.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 560;
constexpr int kHeight = 420;
constexpr int kLoadTimeoutMs = 600000;
constexpr int kBigLineBytes = 60 * 1024;

struct SSize
{
    int lines = 1000;
    int conversations = 20;
    int linesPerConversation = 200;
    int rounds = 2;
};

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The page faults of the calling thread so far: QtWebKit's allocator hands
// the page fresh memory, and each first touch costs a fault.
long threadPageFaults()
{
    rusage usage{};
    if (::getrusage(RUSAGE_THREAD, &usage) != 0)
        return -1;
    return usage.ru_minflt + usage.ru_majflt;
}

long peakRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// A chat line as the panel shows it: header with sender and time, then a
// styled body of about a sentence.
QString benchLine(int n)
{
    const bool mine = n % 2 == 0;
    return QStringLiteral(
               "<div class=\"%1\">%2</div><div class=\"%3\"> 10:%4:%5 </div>"
               "<div class=\"content\" style=\"font-family:Noto Sans;font-size:10pt;color:#%6;\">"
               "第 %7 句：您好，请问这款产品什么时候可以发货？Line %7 with a few words "
               "&amp; an address <a href=\"http://example.com/p?id=%7\" >http://example.com/p?id=%7</a>"
               "</div>")
        .arg(mine ? QStringLiteral("sender_me") : QStringLiteral("sender"),
             mine ? QStringLiteral("客服小王") : QStringLiteral("访客 8712"),
             mine ? QStringLiteral("time_me") : QStringLiteral("time"))
        .arg((n / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(n % 60, 2, 10, QLatin1Char('0'))
        .arg(mine ? QStringLiteral("336699") : QStringLiteral("000000"))
        .arg(n);
}

bool waitFor(const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    tick.start(1);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(kLoadTimeoutMs);
    if (!done())
        loop.exec();
    return done();
}

// Loads html into the view and waits for the load to finish; false on a
// time-out.
bool loadPage(QWebView& view, const std::function<void()>& start)
{
    bool finished = false;
    const QMetaObject::Connection c =
        QObject::connect(&view, &QWebView::loadFinished, &view, [&](bool) { finished = true; });
    start();
    const bool ok = waitFor([&] { return finished; });
    QObject::disconnect(c);
    view.repaint();
    return ok;
}

std::unique_ptr<CVZChatingLogWidget> newLog()
{
    auto log = std::make_unique<CVZChatingLogWidget>();
    log->resize(kWidth, kHeight);
    log->show();
    waitFor([&] { return !log->templateHtml().isEmpty(); });
    return log;
}

struct SLineFigures
{
    double totalMs = 0;
    double meanMs = 0;
    double lastMeanMs = 0;
    double maxMs = 0;
};

SLineFigures insertLines(CVZChatingLogWidget& log, int count, int firstId)
{
    SLineFigures f;
    const int lastFrom = std::max(0, count - 100);
    double last = 0;
    for (int i = 0; i < count; ++i) {
        const QString html = benchLine(firstId + i);
        const auto start = Clock::now();
        log.insertMsg(html, firstId + i);
        log.view()->repaint();
        const double ms = msSince(start);
        f.totalMs += ms;
        f.maxMs = std::max(f.maxMs, ms);
        if (i >= lastFrom)
            last += ms;
    }
    f.meanMs = count > 0 ? f.totalMs / count : 0;
    f.lastMeanMs = count > lastFrom ? last / (count - lastFrom) : 0;
    return f;
}

int phaseAppend(const SSize& size)
{
    auto log = newLog();
    const SLineFigures f = insertLines(*log, size.lines, 1);
    std::printf("append    %5d lines   %8.3f ms/line (last 100: %.3f, max %.3f)   total %.0f ms   peak RSS "
                "%ld KiB\n",
                size.lines, f.meanMs, f.lastMeanMs, f.maxMs, f.totalMs, peakRssKb());
    return 0;
}

int phaseSwitch(const SSize& size)
{
    auto log = newLog();
    // Each conversation's page is built the way the cache keeps it: the
    // shown log saved after its lines went in.
    std::vector<QString> pages;
    for (int c = 0; c < size.conversations; ++c) {
        if (!loadPage(*log->view(), [&] { log->setPageHtml(log->templateHtml()); }))
            return 1;
        log->clearMsg();
        insertLines(*log, size.linesPerConversation, c * 10000 + 1);
        pages.push_back(log->pageHtml());
    }
    int shown = size.conversations - 1;
    double total = 0;
    double worst = 0;
    int switches = 0;
    for (int round = 0; round < size.rounds; ++round) {
        for (int c = 0; c < size.conversations; ++c) {
            const auto start = Clock::now();
            pages[shown] = log->pageHtml();
            if (!loadPage(*log->view(), [&] { log->setPageHtml(pages[c]); }))
                return 1;
            const double ms = msSince(start);
            shown = c;
            total += ms;
            worst = std::max(worst, ms);
            ++switches;
        }
    }
    std::printf("switch    %5d logs of %d lines   %8.3f ms/switch (max %.3f)   peak RSS %ld KiB\n",
                size.conversations, size.linesPerConversation, total / switches, worst, peakRssKb());
    return 0;
}

// Runs the turns of the event loop until the log has shown every line of a
// long insert; the longest of those turns and their number.
struct STurns
{
    int count = 0;
    double longestMs = 0;
    std::vector<double> ms;
};

STurns showWaitingLines(CVZChatingLogWidget& log)
{
    STurns turns;
    while (log.hasWaitingLines()) {
        const auto start = Clock::now();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        log.view()->repaint();
        const double ms = msSince(start);
        turns.longestMs = std::max(turns.longestMs, ms);
        turns.ms.push_back(ms);
        ++turns.count;
    }
    return turns;
}

// A log that showed a line before, as in a conversation the clerk opened
// (the history does not pay for the page's first text), and the history.
std::unique_ptr<CVZChatingLogWidget> logBeforeHistory(const SSize& size, QString& html)
{
    auto log = newLog();
    log->insertMsg(benchLine(0), 0);
    log->view()->repaint();
    log->clearMsg();
    for (int i = 0; i < size.lines; ++i)
        html += benchLine(1 + i);
    return log;
}

int phaseHistory(const SSize& size)
{
    QString html;
    auto log = logBeforeHistory(size, html);
    const vzbench::PerfRecord perf(::getpid(), std::getenv("KWZKF_BENCH_PERF"));
    const long faultsBefore = threadPageFaults();
    const auto start = Clock::now();
    log->insertMsg(html, 1);
    const double inserted = msSince(start);
    log->view()->repaint();
    const double shown = msSince(start);
    const STurns turns = showWaitingLines(*log);
    const double wall = msSince(start);
    const long faults = threadPageFaults() - faultsBefore;
    std::printf("history   %5d lines   %8.1f ms in one piece (goal: under 100 ms at 1,000; its end shown "
                "after %.1f: insert %.1f, paint %.1f; then %d turns of at most %.1f ms)   peak RSS %ld KiB\n",
                size.lines, wall, shown, inserted, shown - inserted, turns.count, turns.longestMs,
                peakRssKb());
    std::printf("          the turns in ms:");
    for (double ms : turns.ms)
        std::printf(" %.1f", ms);
    std::printf("   page faults: %ld\n", faults);
    return 0;
}

// The same history laid out in the turn of its insert, as the log did it
// before (the page's own vzAppendDiv, then the scroll to the end): what the
// history's figures are measured against.
int phaseAtOnce(const SSize& size)
{
    QString html;
    auto log = logBeforeHistory(size, html);
    log->runJavaScript(QStringLiteral("function vzInsertAtOnce(h, n) { vzAppendDiv(n, h, 'Message'); }"));
    const auto start = Clock::now();
    log->runJavaScript(QStringLiteral("vzInsertAtOnce(%1,1)").arg(vzscript::jsString(html)));
    log->scrollTo(1);
    const double inserted = msSince(start);
    log->view()->repaint();
    const double wall = msSince(start);
    std::printf("at once   %5d lines   %8.1f ms for the same history laid out in its insert's turn (insert "
                "%.1f, paint %.1f)\n",
                size.lines, wall, inserted, wall - inserted);
    return 0;
}

int phaseBigLine()
{
    auto log = newLog();
    log->insertMsg(benchLine(0), 0);
    log->view()->repaint();
    const QString chunk = QStringLiteral("这是一段很长的留言，Line with words; ");
    QString text;
    while (text.toUtf8().size() + chunk.toUtf8().size() <= kBigLineBytes)
        text += chunk;
    const QString html = QStringLiteral("<div class=\"content\">%1</div>").arg(text.toHtmlEscaped());
    const auto start = Clock::now();
    log->insertMsg(html, 1);
    const double inserted = msSince(start);
    log->view()->repaint();
    const double wall = msSince(start);
    std::printf("bigline   %5d bytes   %8.1f ms (goal: under 50 ms; insert %.1f, paint %.1f)   peak RSS %ld "
                "KiB\n",
                static_cast<int>(text.toUtf8().size()), wall, inserted, wall - inserted, peakRssKb());
    return 0;
}

int phasePiecewise(const SSize& size)
{
    auto log = newLog();
    log->clearMsg();
    const auto start = Clock::now();
    const SLineFigures f = insertLines(*log, size.lines, 1);
    const double wall = msSince(start);
    std::printf(
        "piecewise %5d lines   %8.0f ms in all   %.3f ms/line (last 100: %.3f, max %.3f)   peak RSS %ld "
        "KiB\n",
        size.lines, wall, f.meanMs, f.lastMeanMs, f.maxMs, peakRssKb());
    return 0;
}

int phaseBaseline(const SSize& size)
{
    QString page;
    {
        auto log = newLog();
        insertLines(*log, size.lines, 1);
        page = log->pageHtml();
    }
    QWebView view;
    view.resize(kWidth, kHeight);
    view.show();
    const auto start = Clock::now();
    if (!loadPage(view, [&] { view.setHtml(page, QUrl()); }))
        return 1;
    const double ms = msSince(start);
    std::printf("baseline  %5d lines   %8.3f ms to load the final page at once (%.3f ms/line)   peak RSS "
                "%ld KiB\n",
                size.lines, ms, ms / size.lines, peakRssKb());
    return 0;
}

int runPhase(const char* name, const SSize& size)
{
    if (std::strcmp(name, "append") == 0)
        return phaseAppend(size);
    if (std::strcmp(name, "switch") == 0)
        return phaseSwitch(size);
    if (std::strcmp(name, "history") == 0)
        return phaseHistory(size);
    if (std::strcmp(name, "atonce") == 0)
        return phaseAtOnce(size);
    if (std::strcmp(name, "bigline") == 0)
        return phaseBigLine();
    if (std::strcmp(name, "piecewise") == 0)
        return phasePiecewise(size);
    if (std::strcmp(name, "baseline") == 0)
        return phaseBaseline(size);
    std::fprintf(stderr, "unknown phase %s\n", name);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // The log runs on the allocator the client's programs choose.
    vzplat::useHugePageAllocator(argv);
    SSize size;
    bool quick = false;
    const char* phase = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            quick = true;
        else if (std::strcmp(argv[i], "--phase") == 0 && i + 1 < argc)
            phase = argv[++i];
    }
    if (quick) {
        size.lines = 200;
        size.conversations = 5;
        size.linesPerConversation = 50;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (phase != nullptr) {
        QApplication app(argc, argv);
        const int code = runPhase(phase, size);
        std::fflush(stdout);
        return code;
    }

    QCoreApplication app(argc, argv);
    std::printf("chat log, offscreen, %dx%d\n", kWidth, kHeight);
    int failed = 0;
    for (const char* name : {"baseline", "append", "history", "atonce", "bigline", "piecewise", "switch"}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments{QStringLiteral("--phase"), QString::fromLatin1(name)};
        if (quick)
            arguments << QStringLiteral("--quick");
        child.start(QCoreApplication::applicationFilePath(), arguments);
        if (!child.waitForFinished(kLoadTimeoutMs) || child.exitCode() != 0) {
            std::printf("%-9s failed\n", name);
            ++failed;
        }
        std::fputs(child.readAllStandardOutput().constData(), stdout);
        std::fflush(stdout);
    }
    return failed == 0 ? 0 : 1;
}
