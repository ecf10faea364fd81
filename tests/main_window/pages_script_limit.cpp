// The script limit is in force: a script that runs on by itself is stopped,
// and nothing else is. A script waiting for the clerk in a box well past the
// limit goes on once answered; the client's own script run meanwhile (a chat
// line) goes in; another page's script that never ends within the wait is
// stopped while the box stays open. Where the limit cannot be put in force
// the client goes on and says so once.
//
// A chain of short scripts that never ends within one turn (an observer of
// mutations that mutates again, a message channel's ping-pong), in the top
// page or in a frame of another origin, is stopped once the turn ran past
// the limit and the page goes on; a long chain that ends within it, or whose
// time went to waiting for the clerk, is not; a way out stops one for good.
//
// The engine takes its limit as it starts: each test needs a process of its
// own, in which no page was made before (ctest runs each so).
#include "VZClerkWait.h"
#include "VZModalRunner.h"
#include "VZScriptTimeLimit.h"
#include "pages_fixture.h"

#include <QAction>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWebFrame>
#include <QWebPage>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

namespace {

constexpr int kLimitMs = 1500;

// Fails the test program, not the machine, should a script never come back.
class CHangGuard
{
public:
    CHangGuard()
        : m_thread([this]() {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (!m_done.wait_for(lock, std::chrono::seconds(120), [this]() { return m_stop; })) {
                  std::fprintf(stderr, "a script was never stopped\n");
                  std::abort();
              }
          })
    {
    }
    ~CHangGuard()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_stop = false;
    std::thread m_thread;
};

// A page whose confirm waits for the clerk through the client's modal runner.
class CConfirmingPage : public QWebPage
{
protected:
    bool javaScriptConfirm(QWebFrame*, const QString&) override
    {
        QDialog box;
        return runModal(box) == QDialog::Accepted;
    }
};

// The clerk: answers each box after waitMs, running meanwhile what the test
// gives it, from the box's own loop.
class CSlowClerk : public IVZModalRunner
{
public:
    int runModal(QDialog&) override
    {
        EXPECT_TRUE(vzclerkwait::waiting());
        QEventLoop loop;
        QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
        for (const auto& step : during)
            QTimer::singleShot(step.first, &loop, step.second);
        QElapsedTimer waited;
        waited.start();
        loop.exec();
        waitedMs = waited.elapsed();
        return QDialog::Accepted;
    }

    int waitMs = 0;
    std::vector<std::pair<int, std::function<void()>>> during;
    qint64 waitedMs = 0;
};

bool endlessScriptStopped(QWebPage& page)
{
    page.mainFrame()->evaluateJavaScript(QStringLiteral("window.before = 1; for (;;) {}"));
    // The page goes on after the stop.
    return page.mainFrame()->evaluateJavaScript(QStringLiteral("window.before + 1")).toInt() == 2;
}

TEST(ScriptTimeLimit, IsInForceAndStopsOnlyAScriptThatRunsOnByItself)
{
    ASSERT_TRUE(vzweb::limitScriptRunTime(kLimitMs)) << "the limit is not in force";
    EXPECT_TRUE(vzweb::scriptRunLimitInForce());
    const CHangGuard guard;

    QWebPage page;
    QElapsedTimer held;
    held.start();
    EXPECT_TRUE(endlessScriptStopped(page));
    EXPECT_GE(held.elapsed(), kLimitMs - 50) << "stopped before its limit";

    // A computation within the limit ends.
    EXPECT_EQ(
        page.mainFrame()
            ->evaluateJavaScript(
                QStringLiteral("var t = Date.now(); while (Date.now() - t < %1) {} 'done'").arg(kLimitMs / 2))
            .toString(),
        QStringLiteral("done"));

    // A box open for three times the limit: the script goes on once it is
    // answered. Within the wait, the client's own script goes in past the
    // limit, and another page's script that never ends is stopped.
    CConfirmingPage waiting;
    QWebPage own;
    QWebPage other;
    CSlowClerk clerk;
    clerk.waitMs = 3 * kLimitMs;
    QVariant ownLine;
    bool otherStopped = false;
    bool stillWaiting = false;
    clerk.during.push_back({kLimitMs + kLimitMs / 2, [&]() {
                                const vzweb::CVZOwnScriptScope scope;
                                ownLine = own.mainFrame()->evaluateJavaScript(QStringLiteral("'line'"));
                            }});
    clerk.during.push_back({kLimitMs + kLimitMs / 2 + 10, [&]() {
                                otherStopped = endlessScriptStopped(other);
                                stillWaiting = vzclerkwait::waiting();
                            }});
    for (QWebPage* p : {static_cast<QWebPage*>(&waiting), &own, &other})
        p->mainFrame()->setHtml(QStringLiteral("<html><body><p>page</p></body></html>"));
    const CVZModalRunnerScope runner(clerk);
    const QVariant answered = waiting.mainFrame()->evaluateJavaScript(
        QStringLiteral("var ok = confirm('继续？'); var t = Date.now(); while (Date.now() - t < %1) {}"
                       "ok ? 'went on' : 'no'")
            .arg(kLimitMs / 2));
    EXPECT_EQ(answered.toString(), QStringLiteral("went on"));
    EXPECT_GE(clerk.waitedMs, 3 * kLimitMs * 9 / 10) << "answered early";
    EXPECT_EQ(ownLine.toString(), QStringLiteral("line"));
    EXPECT_TRUE(otherStopped);
    EXPECT_TRUE(stillWaiting) << "the endless script was to run within the wait";

    // After the wait, a script that never ends is stopped again.
    EXPECT_TRUE(endlessScriptStopped(page));
}

const char* const kChainStopped = "within one turn and were stopped";

// Chains of short scripts; each counts its links in window.n, starts in a
// turn of its own and keeps to things of its own (a chain stopped stays
// where it was). %1 is how many links (0: no end).
struct SChain
{
    const char* what;
    const char* script;
};

const SChain kChains[] = {
    {"an observer of mutations that mutates again",
     "window.n = 0; setTimeout(function () {"
     "  var d = document.body.appendChild(document.createElement('i')), max = %1;"
     "  new MutationObserver(function () { if (!max || n < max) d.setAttribute('n', ++n); })"
     "    .observe(d, { attributes: true });"
     "  d.setAttribute('n', 0); }, 0); 'started'"},
    {"a message channel's ping-pong",
     "window.n = 0; setTimeout(function () { var c = new MessageChannel(), max = %1;"
     "  c.port1.onmessage = function () { if (!max || n < max) { ++n; c.port2.postMessage(0); } };"
     "  c.port2.postMessage(0); }, 0); 'started'"},
};

QString chain(const SChain& c, int links)
{
    return QString::fromLatin1(c.script).arg(links);
}

int linksOf(QWebFrame* frame)
{
    return frame->evaluateJavaScript(QStringLiteral("window.n")).toInt();
}

// The management content on 127.0.0.1 with a frame of another origin
// (localhost) that holds a body of its own.
class CChainPages
{
public:
    bool show()
    {
        if (!m_server.start())
            return false;
        const QUrl frameUrl = m_server.page(QStringLiteral("<html><body><p id='in'>ad</p></body></html>"),
                                            QStringLiteral("localhost"));
        m_content = pagestest::showManagementContent(
            m_server.page(QStringLiteral("<html><body><p>desk</p><iframe src='%1'></iframe></body></html>")
                              .arg(QString::fromLatin1(frameUrl.toEncoded()))));
        return m_content != nullptr && vztest::pumpUntil(
                                           [&] {
                                               const QList<QWebFrame*> frames = top()->childFrames();
                                               return !frames.isEmpty() &&
                                                      !frames.first()->findFirstElement("#in").isNull();
                                           },
                                           pagestest::kLoadTimeoutMs);
    }
    QWebFrame* top() const { return m_content->page()->mainFrame(); }
    QWebFrame* frame() const { return top()->childFrames().first(); }

private:
    pagestest::PageServer m_server;
    std::unique_ptr<CVZManagementContent> m_content;
};

TEST(ScriptTimeLimit, AnEndlessChainOfShortScriptsWithinOneTurnIsStoppedAndThePageGoesOn)
{
    ASSERT_TRUE(vzweb::limitScriptRunTime(kLimitMs)) << "the limit is not in force";
    const pagestest::LogCatcher log;
    const CHangGuard guard;
    CChainPages pages;
    ASSERT_TRUE(pages.show()) << "the pages did not load";

    for (const bool inFrame : {false, true}) {
        QWebFrame* frame = inFrame ? pages.frame() : pages.top();
        for (const SChain& c : kChains) {
            const std::string what = std::string(c.what) + (inFrame ? ", in a frame of another origin" : "");
            const int stopsBefore = log.count(kChainStopped);
            QElapsedTimer held;
            held.start();
            ASSERT_EQ(frame->evaluateJavaScript(chain(c, 0)).toString(), QStringLiteral("started")) << what;
            // The loop turns again once the chain is stopped.
            ASSERT_TRUE(vztest::pumpUntil([&] { return log.count(kChainStopped) > stopsBefore; })) << what;
            EXPECT_GE(held.elapsed(), kLimitMs - 50) << what << ": stopped before its limit";
            EXPECT_EQ(log.count(kChainStopped), stopsBefore + 1) << what;
            // From the next turn on, the page runs its scripts again; the
            // chain stays stopped.
            ASSERT_TRUE(vztest::pumpUntil([&] { return frame->evaluateJavaScript("6 * 7").toInt() == 42; }))
                << what;
            const int links = linksOf(frame);
            EXPECT_GT(links, 100) << what;
            ASSERT_EQ(frame->evaluateJavaScript(chain(c, 50)).toString(), QStringLiteral("started")) << what;
            EXPECT_TRUE(vztest::pumpUntil([&] { return linksOf(frame) == 50; }))
                << what << ": " << linksOf(frame);
            EXPECT_EQ(log.count(kChainStopped), stopsBefore + 1) << what;
        }
    }
    // The other document of the page was never held up for good either.
    EXPECT_EQ(pages.top()->evaluateJavaScript("document.body.firstChild.textContent").toString(),
              QStringLiteral("desk"));
}

TEST(ScriptTimeLimit, ALongChainThatEndsWithinTheLimitOrWaitsForTheClerkCompletes)
{
    ASSERT_TRUE(vzweb::limitScriptRunTime(kLimitMs)) << "the limit is not in force";
    const pagestest::LogCatcher log;
    const CHangGuard guard;
    CChainPages pages;
    ASSERT_TRUE(pages.show()) << "the pages did not load";

    constexpr int kLinks = 3000;
    for (const SChain& c : kChains) {
        ASSERT_EQ(pages.top()->evaluateJavaScript(chain(c, kLinks)).toString(), QStringLiteral("started"));
        EXPECT_TRUE(vztest::pumpUntil([&] { return linksOf(pages.top()) == kLinks; }))
            << c.what << ": " << linksOf(pages.top());
    }

    // Half the limit by itself, a box open for twice the limit, half again:
    // the wait does not count.
    CConfirmingPage waiting;
    waiting.mainFrame()->setHtml(QStringLiteral("<html><body><p>page</p></body></html>"));
    CSlowClerk clerk;
    clerk.waitMs = 2 * kLimitMs;
    const CVZModalRunnerScope runner(clerk);
    const QString script =
        QStringLiteral(
            "window.n = 0; window.phase = 0; setTimeout(function () {"
            "  var d = document.body, t = Date.now();"
            "  new MutationObserver(function () {"
            "    if (phase == 0 && Date.now() - t > %1) { confirm('继续？'); phase = 1; t = Date.now(); }"
            "    else if (phase == 1 && Date.now() - t > %1) { phase = 2; return; }"
            "    d.setAttribute('n', ++n);"
            "  }).observe(d, { attributes: true });"
            "  d.setAttribute('n', 0); }, 0); 'started'")
            .arg(kLimitMs / 2);
    ASSERT_EQ(waiting.mainFrame()->evaluateJavaScript(script).toString(), QStringLiteral("started"));
    EXPECT_TRUE(
        vztest::pumpUntil([&] { return waiting.mainFrame()->evaluateJavaScript("phase").toInt() == 2; }));
    EXPECT_GE(clerk.waitedMs, 2 * kLimitMs * 9 / 10) << "answered early";
    EXPECT_EQ(log.count(kChainStopped), 0) << log.lines().join('\n').toStdString();
}

// Endless chains whose links each wait for a turn of the event loop of their
// own: the client answers all along, nothing is stopped, and they go on.
TEST(ScriptTimeLimit, AnEndlessChainWhoseLinksWaitForTheEventLoopIsLeftToRun)
{
    ASSERT_TRUE(vzweb::limitScriptRunTime(kLimitMs)) << "the limit is not in force";
    const pagestest::LogCatcher log;
    const CHangGuard guard;
    CChainPages pages;
    ASSERT_TRUE(pages.show()) << "the pages did not load";
    const SChain chains[] = {
        {"promises", "window.n = 0; (function f() { ++n; Promise.resolve().then(f); })(); 'started'"},
        {"timers of no delay", "window.n = 0; (function f() { ++n; setTimeout(f, 0); })(); 'started'"},
        {"messages to the window", "window.n = 0; onmessage = function () { ++n; postMessage(0, '*'); }; "
                                   "postMessage(0, '*'); 'started'"},
    };
    for (const SChain& c : chains) {
        QWebFrame* frame = pages.frame();
        frame->setHtml(QStringLiteral("<html><body>%1</body></html>").arg(QLatin1String(c.what)));
        ASSERT_TRUE(vztest::pumpUntil([&] {
            return frame->evaluateJavaScript("document.body.textContent").toString() == c.what;
        })) << c.what;
        ASSERT_EQ(frame->evaluateJavaScript(QLatin1String(c.script)).toString(), QStringLiteral("started"))
            << c.what;
        // Twice the limit, with the loop turning all along.
        QElapsedTimer running;
        running.start();
        int turns = 0;
        int links = 0;
        EXPECT_TRUE(vztest::pumpUntil([&] {
            ++turns;
            links = linksOf(frame);
            return running.elapsed() > 2 * kLimitMs && turns > 100;
        })) << c.what;
        EXPECT_TRUE(vztest::pumpUntil([&] { return linksOf(frame) > links; }))
            << c.what << ": it was stopped";
        EXPECT_EQ(log.count(kChainStopped), 0) << c.what;
    }
}

TEST(ScriptTimeLimit, AWayOutStopsAnEndlessChainForGood)
{
    // A limit the chain never reaches.
    ASSERT_TRUE(vzweb::limitScriptRunTime(600000)) << "the limit is not in force";
    const pagestest::LogCatcher log;
    const CHangGuard guard;
    CChainPages pages;
    ASSERT_TRUE(pages.show()) << "the pages did not load";
    // The chain tells the client to leave (as a signal does, from anywhere)
    // once it ran a while.
    QAction leaving(nullptr);
    QObject::connect(&leaving, &QAction::triggered, [] { vzweb::stopScriptsNow(); });
    pages.top()->addToJavaScriptWindowObject(QStringLiteral("leaving"), &leaving);
    ASSERT_EQ(pages.top()
                  ->evaluateJavaScript(
                      QStringLiteral("window.n = 0; setTimeout(function () { var d = document.body;"
                                     "  new MutationObserver(function () { if (++n == 1000) "
                                     "leaving.trigger(); d.setAttribute('n', n); })"
                                     "    .observe(d, { attributes: true });"
                                     "  d.setAttribute('n', 0); }, 0); 'started'"))
                  .toString(),
              QStringLiteral("started"));
    QTimer turned;
    turned.start(1);
    QSignalSpy turns(&turned, &QTimer::timeout);
    // The loop turns again once the chain is stopped; no page runs a script then.
    EXPECT_TRUE(vztest::pumpUntil([&] { return turns.count() > 10; }));
    EXPECT_TRUE(vzweb::scriptsToStop());
    EXPECT_FALSE(pages.top()->evaluateJavaScript(QStringLiteral("window.n")).isValid());
    EXPECT_FALSE(pages.frame()->evaluateJavaScript(QStringLiteral("1")).isValid());
    EXPECT_EQ(log.count(kChainStopped), 0) << "a way out is no overrun";
}

TEST(ScriptTimeLimit, WhereItCannotBePutInForceTheClientGoesOnAndSaysSoOnce)
{
    // The engine started before the limit could be given.
    QWebPage early;
    early.mainFrame()->evaluateJavaScript(QStringLiteral("1"));

    static QStringList said;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { said << message; });
    const bool first = vzweb::limitScriptRunTime(kLimitMs);
    const bool second = vzweb::limitScriptRunTime(kLimitMs);
    qInstallMessageHandler(previous);
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    EXPECT_FALSE(vzweb::scriptRunLimitInForce());
    EXPECT_EQ(said.filter(QStringLiteral("the script time limit is not in force")).size(), 1)
        << said.join('\n').toStdString();
    // Pages still work.
    QWebPage later;
    EXPECT_EQ(later.mainFrame()->evaluateJavaScript(QStringLiteral("6 * 7")).toInt(), 42);
    // A synchronous request is bounded by its own bound alone.
    EXPECT_EQ(vzweb::scriptRunTimeLeftMs(), kLimitMs);
}

} // namespace
