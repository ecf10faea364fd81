// A management page that holds the GUI thread, in the real client: a script
// that never ends is stopped without a box and the windows answer again; a
// synchronous request to a server that never answers is given up within its
// bound while one that is answered still works; and a signal that comes
// while a page holds the client ends it within the way out's bound, signed
// out at the service.
#include "vztest_windows.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <sys/types.h>

// Named: the test programs are unity builds.
namespace xvfb_page_hold {

// The way out ends within about 6 s of the signal; a loaded machine gets more.
constexpr qint64 kWellWithinTheBoundMs = 15000;
// A script that never ends holds the windows for the script limit (8 s).
constexpr qint64 kWindowsAnswerAgainWithinMs = 10000;

QString base64Url(const QString& html)
{
    return QString::fromLatin1(
        html.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// A report of the page sent synchronously: it has reached the service before
// the script goes on, so the test knows the GUI thread is held from then on.
const char* const kReportFunction =
    "function report(from, r) {"
    "  var x = new XMLHttpRequest();"
    "  x.open('GET', '/got?from=' + from + '&r=' + encodeURIComponent(r || ''), false);"
    "  try { x.send(); } catch (e) {}"
    "}";

// A script of the page that never ends, begun a moment after the load.
QString loopingPage()
{
    return QStringLiteral(
               "<!DOCTYPE html><html><head><meta charset='utf-8'></head><body>"
               "<p id='desk'>工作台</p><script>%1"
               "var n = 0; setInterval(function() { if (n < 50) report('tick', String(++n)); }, 300);"
               "setTimeout(function() { report('looping'); for (;;) {} }, 500);"
               "</script></body></html>")
        .arg(QString::fromLatin1(kReportFunction));
}

// A chain of short scripts that never ends within one turn: an observer of
// mutations that mutates again, begun a moment after the load.
QString chainingPage()
{
    return QStringLiteral(
               "<!DOCTYPE html><html><head><meta charset='utf-8'></head><body>"
               "<p id='desk'>工作台</p><script>%1"
               "var n = 0; setInterval(function() { if (n < 50) report('tick', String(++n)); }, 300);"
               "setTimeout(function() { report('looping'); var d = document.body, k = 0;"
               "  new MutationObserver(function() { d.setAttribute('k', ++k); }).observe(d, { attributes: "
               "true });"
               "  d.setAttribute('k', 0); }, 500);"
               "</script></body></html>")
        .arg(QString::fromLatin1(kReportFunction));
}

// A synchronous request that is answered, then one to a server that never
// answers; each says how it went.
QString silentServerPage()
{
    return QStringLiteral(
               "<!DOCTYPE html><html><head><meta charset='utf-8'></head><body>"
               "<p id='desk'>工作台</p><script>%1"
               "function fetch(path) { var x = new XMLHttpRequest(); x.open('GET', path, false);"
               "  try { x.send(); return 'answered ' + x.status + ' ' + x.responseText; }"
               "  catch (e) { return 'failed ' + e.name; } }"
               "setTimeout(function() {"
               "  report('answered', fetch('/html?b64=%2'));"
               "  report('silent-asked'); report('silent', fetch('/silent'));"
               "  var n = 0; setInterval(function() { if (n < 50) report('tick', String(++n)); }, 300);"
               "}, 500);"
               "</script></body></html>")
        .arg(QString::fromLatin1(kReportFunction), base64Url(QStringLiteral("回答")));
}

// A page that is merely slow: its synchronous request to its own origin is
// answered in 4.5 s, and a later script of it computes for 4 s; each says
// how it went and how long it took.
QString slowPage()
{
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset='utf-8'></head><body>"
                          "<p id='desk'>工作台</p><script>%1"
                          "setTimeout(function() {"
                          "  var t = Date.now(); var x = new XMLHttpRequest();"
                          "  x.open('GET', '/html?delay=4500&b64=%2', false);"
                          "  var r; try { x.send(); r = 'answered ' + x.status + ' ' + x.responseText; }"
                          "  catch (e) { r = 'failed ' + e.name; }"
                          "  report('request', r + ' after ' + (Date.now() - t));"
                          "  setTimeout(function() {"
                          "    var t = Date.now(), n = 0; while (Date.now() - t < 4000) { ++n; }"
                          "    report('computed', n + ' after ' + (Date.now() - t));"
                          "  }, 0);"
                          "}, 500);"
                          "</script></body></html>")
        .arg(QString::fromLatin1(kReportFunction), base64Url(QStringLiteral("慢")));
}

// How many ms a report "... after N" took.
int tookMs(const QString& reported)
{
    return reported.section(QStringLiteral(" after "), 1).toInt();
}

// A page whose script never ends, begun again a second after each stop.
QString loopingAgainPage()
{
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset='utf-8'></head><body>"
                          "<p id='desk'>工作台</p><script>%1"
                          "setInterval(function() { report('looping'); for (;;) {} }, 1000);"
                          "</script></body></html>")
        .arg(QString::fromLatin1(kReportFunction));
}

class PageHoldingTheClient : public vztest::WindowClientTest
{
protected:
    void SetUp() override
    {
        vztest::WindowClientTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_client.waitUntil(
            [&]() { return m_client.ask("main-window state") == "ok shown=1 minimized=0"; },
            "the main window on the screen"))
            << m_client.error().toStdString();
    }

    void TearDown() override
    {
        vztest::WindowClientTest::TearDown();
        m_client.stop();
    }

    // Shows page in the management tab; it is loaded once #desk is in it.
    void showManagementPage(const QString& page)
    {
        ASSERT_TRUE(
            m_service.ok(QJsonObject{{"cmd", "web"}, {"path", "/control/management?b64=" + base64Url(page)}}))
            << m_service.error().toStdString();
        ASSERT_EQ(m_client.ask("main-tab 1"), "ok");
        ASSERT_TRUE(m_client.waitUntil(
            [&]() { return m_client.ask("ui-web-spot managementView #desk").startsWith("ok "); },
            "the management page loaded"))
            << m_client.output().toStdString();
    }

    // The page's report /got?from=<from> at seq since or later.
    QJsonObject got(const QString& from, int since)
    {
        return m_service.waitFor(
            [&from](const QJsonObject& e) {
                return e.value("service").toString() == "web" && e.value("kind").toString() == "/got" &&
                       e.value("query").toObject().value("from").toString() == from;
            },
            since);
    }

    QString reported(const QJsonObject& report) const
    {
        return report.value("query").toObject().value("r").toString();
    }

    // The shown windows of the client that a page could have raised.
    QStringList boxesShown()
    {
        QStringList boxes;
        const QString answer = m_client.ask("shown-windows");
        for (const QString& window : answer.mid(3).split(' ', Qt::SkipEmptyParts)) {
            const QString type = window.section(':', 0, 0);
            if (type != "CVZOnlineClerkMainWindow" && type != "QSystemTrayIconSys")
                boxes << QUrl::fromPercentEncoding(window.toUtf8());
        }
        return boxes;
    }

    // Shows page, which holds the GUI thread from its report "looping" on:
    // the windows answer again and the page lives on, without a box.
    void expectTheWindowsAnswerAgain(const QString& page)
    {
        const int start = m_service.mark();
        showManagementPage(page);
        if (HasFatalFailure())
            return;
        const QJsonObject looping = got("looping", start);
        ASSERT_FALSE(looping.isEmpty()) << m_service.error().toStdString();
        QElapsedTimer held;
        held.start();
        // Asked while the script holds the GUI thread: answered once it is stopped.
        EXPECT_EQ(m_client.ask("main-window state"), "ok shown=1 minimized=0")
            << m_client.output().toStdString();
        EXPECT_LT(held.elapsed(), kWindowsAnswerAgainWithinMs);
        EXPECT_TRUE(m_client.ask("ui-web-spot managementView #desk").startsWith("ok "));
        // The page lives on: its timer reports again after the stop.
        EXPECT_FALSE(got("tick", looping.value("seq").toInt() + 1).isEmpty())
            << m_service.error().toStdString();
        EXPECT_EQ(boxesShown(), QStringList());
        EXPECT_EQ(m_client.ask("modal-texts"), "error no modal box is open");
        EXPECT_EQ(m_client.status("login"), 1) << "still signed in";
    }
};

TEST_F(PageHoldingTheClient, AScriptThatNeverEndsIsStoppedAndTheWindowsAnswerAgainWithoutABox)
{
    expectTheWindowsAnswerAgain(loopingPage());
}

TEST_F(PageHoldingTheClient, AnEndlessChainOfShortScriptsIsStoppedAndTheWindowsAnswerAgainWithoutABox)
{
    expectTheWindowsAnswerAgain(chainingPage());
    EXPECT_EQ(m_client.output().count("within one turn and were stopped"), 1)
        << m_client.output().toStdString();
}

TEST_F(PageHoldingTheClient, ASynchronousRequestIsGivenUpAtItsBoundAndOneThatIsAnsweredStillWorks)
{
    const int start = m_service.mark();
    showManagementPage(silentServerPage());
    if (HasFatalFailure())
        return;
    const QJsonObject answered = got("answered", start);
    ASSERT_FALSE(answered.isEmpty()) << m_service.error().toStdString();
    EXPECT_EQ(reported(answered), QStringLiteral("answered 200 回答"));
    const QJsonObject silent = got("silent", start);
    ASSERT_FALSE(silent.isEmpty()) << m_service.error().toStdString() << "\n"
                                   << m_client.output().toStdString();
    EXPECT_EQ(reported(silent), QStringLiteral("failed NetworkError"));
    // The client hung up on the server that did not answer.
    EXPECT_FALSE(
        m_service.waitFor(QJsonObject{{"service", "web"}, {"kind", "/silent-ended"}}, start).isEmpty())
        << m_service.error().toStdString();
    EXPECT_TRUE(m_client.output().contains("a synchronous request got no answer within 6000 ms"))
        << m_client.output().toStdString();
    EXPECT_EQ(m_client.ask("main-window state"), "ok shown=1 minimized=0");
    EXPECT_FALSE(got("tick", silent.value("seq").toInt() + 1).isEmpty()) << m_service.error().toStdString();
    EXPECT_EQ(boxesShown(), QStringList());
}

TEST_F(PageHoldingTheClient, APageThatIsMerelySlowCompletes)
{
    const int start = m_service.mark();
    showManagementPage(slowPage());
    if (HasFatalFailure())
        return;
    const QJsonObject request = got("request", start);
    ASSERT_FALSE(request.isEmpty()) << m_service.error().toStdString() << m_client.output().toStdString();
    EXPECT_TRUE(reported(request).startsWith(QStringLiteral("answered 200 慢 after ")))
        << reported(request).toStdString();
    EXPECT_GE(tookMs(reported(request)), 4500);
    const QJsonObject computed = got("computed", start);
    ASSERT_FALSE(computed.isEmpty()) << "the computation was stopped: " << m_client.output().toStdString();
    EXPECT_GE(tookMs(reported(computed)), 4000);
    EXPECT_FALSE(m_client.output().contains("a synchronous request got no answer"))
        << m_client.output().toStdString();
    EXPECT_EQ(boxesShown(), QStringList());
}

// The clerk chooses 退出 from the tray while a page holds the GUI thread
// again and again: the way out ends with 0 within its bound, signed out.
TEST_F(PageHoldingTheClient, TheTraysExitWhileAPageHoldsAgainAndAgainEndsWithinTheBoundSignedOut)
{
    const int start = m_service.mark();
    showManagementPage(loopingAgainPage());
    if (HasFatalFailure())
        return;
    ASSERT_FALSE(got("looping", start).isEmpty()) << m_service.error().toStdString();
    const int mark = m_service.mark();
    ASSERT_EQ(m_client.ask("tray-menu"), "ok");
    ASSERT_TRUE(m_client.waitUntil(
        [&]() {
            return m_client.ask("menu-click " +
                                QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("退出")))) == "ok";
        },
        "the tray menu's exit row"));
    QElapsedTimer sinceChoice;
    sinceChoice.start();
    // The exit question, should one come.
    while (m_client.isRunning() && sinceChoice.elapsed() < 60000) {
        if (m_client.ask("modal-texts").startsWith("ok "))
            m_client.ask("button-click " +
                         QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("确定"))));
        m_client.waitForExit(100);
    }
    EXPECT_EQ(m_client.waitForExit(), 0) << m_client.error().toStdString();
    EXPECT_LT(sinceChoice.elapsed(), kWellWithinTheBoundMs) << m_client.output().toStdString();
    EXPECT_FALSE(
        m_service.waitFor(QJsonObject{{"service", "user_centre"}, {"kind", "logout"}}, mark).isEmpty())
        << m_service.error().toStdString();
    EXPECT_FALSE(m_client.output().contains("the way out overran its bound"))
        << m_client.output().toStdString();
}

// SIGTERM comes while the page holds the GUI thread (a script that never
// ends, a request to a server that never answers): the client ends with 0
// within the way out's bound, and the service saw the clerk sign out.
struct SHoldCase
{
    const char* what; // the test's name
    QString (*page)();
    const char* heldFrom; // the report after which the GUI thread is held
};

void PrintTo(const SHoldCase& c, std::ostream* os)
{
    *os << c.what;
}

class SignalWhileAPageHolds : public PageHoldingTheClient, public ::testing::WithParamInterface<SHoldCase>
{
};

TEST_P(SignalWhileAPageHolds, TheClientEndsWithinTheBoundSignedOut)
{
    const SHoldCase& c = GetParam();
    const int start = m_service.mark();
    showManagementPage(c.page());
    if (HasFatalFailure())
        return;
    ASSERT_FALSE(got(c.heldFrom, start).isEmpty()) << m_service.error().toStdString();
    const int mark = m_service.mark();
    QElapsedTimer sinceSignal;
    sinceSignal.start();
    ASSERT_EQ(::kill(pid_t(m_client.pid()), SIGTERM), 0);
    EXPECT_EQ(m_client.waitForExit(), 0) << m_client.error().toStdString();
    EXPECT_LT(sinceSignal.elapsed(), kWellWithinTheBoundMs) << m_client.output().toStdString();
    EXPECT_FALSE(
        m_service.waitFor(QJsonObject{{"service", "message_server"}, {"kind", "sign_out"}}, mark).isEmpty())
        << m_service.error().toStdString();
    EXPECT_FALSE(
        m_service.waitFor(QJsonObject{{"service", "user_centre"}, {"kind", "logout"}}, mark).isEmpty())
        << m_service.error().toStdString();
    EXPECT_TRUE(m_client.output().contains("KWZKF: SIGTERM, signing out")) << m_client.output().toStdString();
    EXPECT_FALSE(m_client.output().contains("the way out overran its bound"))
        << m_client.output().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Pages, SignalWhileAPageHolds,
    ::testing::Values(SHoldCase{"ScriptThatNeverEnds", &loopingPage, "looping"},
                      SHoldCase{"ServerThatNeverAnswers", &silentServerPage, "silent-asked"},
                      SHoldCase{"ScriptThatBeginsAgainAndAgain", &loopingAgainPage, "looping"},
                      SHoldCase{"ChainOfShortScripts", &chainingPage, "looping"}),
    [](const ::testing::TestParamInfo<SHoldCase>& info) { return std::string(info.param.what); });

} // namespace xvfb_page_hold
