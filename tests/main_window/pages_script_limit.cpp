// The script limit is in force: a script that runs on by itself is stopped,
// and nothing else is. A script waiting for the clerk in a box well past the
// limit goes on once answered; the client's own script run meanwhile (a chat
// line) goes in; another page's script that never ends within the wait is
// stopped while the box stays open. Where the limit cannot be put in force
// the client goes on and says so once.
//
// The engine takes its limit as it starts: each test needs a process of its
// own, in which no page was made before (ctest runs each so).
#include "VZClerkWait.h"
#include "VZModalRunner.h"
#include "VZScriptTimeLimit.h"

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
