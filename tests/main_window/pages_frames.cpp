// What a management page, and a frame of another origin inside it, may ask
// of the client beyond links and boxes: a modal dialog never opens (it would
// hold the page in a loop of QtWebKit's own), a frame sends the top page
// elsewhere only when it is of the top's origin or the clerk pressed in it,
// a press belongs to the top document it was made in, a silenced page stays
// silent through its own reloads, a file chooser opens only on a press, and
// a frame of another origin reads at most the top's origin as its referrer.
#include "VZManagementContent.h"
#include "VZMessageWindow.h"
#include "VZModalRunner.h"
#include "VZShell.h"
#include "VZWebPage.h"
#include "pages_fixture.h"

#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <QWebHistory>
#include <QWebView>

#include <memory>

using pagestest::PageServer;

namespace {

TEST(TopNavigationPolicy, EveryFrameThatMayHaveAskedMustBeOfTheTopsOriginOrPressedIn)
{
    const QUrl top(QStringLiteral("https://desk.example.com/kf/home?token=t"));
    const QUrl same(QStringLiteral("https://desk.example.com/kf/other"));
    const QUrl ad(QStringLiteral("https://ads.example.net/frame"));
    const QUrl adOrigin(QStringLiteral("https://ads.example.net"));
    const QUrl adOtherPort(QStringLiteral("https://ads.example.net:8443"));
    const QUrl topOrigin(QStringLiteral("https://desk.example.com"));
    const QUrl sandboxed; // a unique origin
    const QUrl none;
    const struct
    {
        const char* what;
        QUrl topUrl;
        QList<QUrl> askers;
        QUrl pressedIn;
        bool allowed;
    } cases[] = {
        {"the top's own script", top, {same}, none, true},
        {"a frame of another origin, unasked", top, {ad}, none, false},
        {"a frame of another origin after a press in it", top, {ad}, adOrigin, true},
        {"a frame of another origin after a press in the top", top, {ad}, topOrigin, false},
        {"a frame of another port after a press in its neighbour", top, {ad}, adOtherPort, false},
        {"the top or a frame of another origin, unasked", top, {topOrigin, ad}, none, false},
        {"the top or a frame of another origin, after a press in the top",
         top,
         {topOrigin, ad},
         topOrigin,
         false},
        {"the top or a frame of another origin, after a press in that frame",
         top,
         {topOrigin, ad},
         adOrigin,
         true},
        {"two frames of other origins, a press in one", top, {ad, adOtherPort}, adOrigin, false},
        {"a sandboxed frame, even after a press", top, {sandboxed}, topOrigin, false},
        {"nobody else", top, {}, none, true},
        {"nothing shown yet", QUrl(), {ad}, none, true},
        {"a blank top", QUrl(QStringLiteral("about:blank")), {ad}, none, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vzweb::topNavigationAllowed(c.topUrl, c.askers, c.pressedIn), c.allowed) << c.what;
}

// The management page on 127.0.0.1 with a frame of the same server named
// localhost: another origin on loopback.
class FramesTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.start()); }

    // Shows the management content with a top page that holds body and, in
    // a frame named "ad" of the other origin, frameBody.
    void show(const QString& body, const QString& frameBody)
    {
        const QUrl frameUrl =
            server.page(QStringLiteral("<html><body style='margin:0'>%1</body></html>").arg(frameBody),
                        QStringLiteral("localhost"));
        home = server.page(
            QStringLiteral(
                "<html><head><style>button{display:block;margin:2px;width:200px;height:30px}"
                "</style></head><body>%1"
                "<iframe id='ad' style='width:320px;height:120px' src='%2'></iframe></body></html>")
                .arg(body, QString::fromLatin1(frameUrl.toEncoded())));
        content = pagestest::showManagementContent(home);
        ASSERT_NE(content, nullptr) << "the page did not load";
        ASSERT_TRUE(vztest::pumpUntil(
            [&] {
                const QList<QWebFrame*> frames = frame()->childFrames();
                return !frames.isEmpty() && !frames.first()->findFirstElement(QStringLiteral("#in")).isNull();
            },
            pagestest::kLoadTimeoutMs))
            << "the frame did not load";
    }

    QWebFrame* frame() { return content->page()->mainFrame(); }
    QWebFrame* adFrame() { return frame()->childFrames().first(); }
    QString title() { return pagestest::evaluate(frame(), QStringLiteral("document.title")); }
    bool titleBecomes(const QString& wanted)
    {
        return vztest::pumpUntil([&] { return title() == wanted; }, pagestest::kLoadTimeoutMs);
    }
    void click(const QString& id) { pagestest::clickElement(content->view(), QStringLiteral("#") + id); }
    // The clerk's click on an element of the frame.
    void clickInFrame(const QString& id)
    {
        const QWebElement element = adFrame()->findFirstElement(QStringLiteral("#") + id);
        ASSERT_FALSE(element.isNull());
        const QPoint at = adFrame()->geometry().topLeft() + element.geometry().center() -
                          adFrame()->scrollPosition() - frame()->scrollPosition();
        QTest::mouseClick(content->view(), Qt::LeftButton, Qt::NoModifier, at);
    }
    bool logged(const QString& part)
    {
        return vztest::pumpUntil([&] { return log.count(part) > 0; }, pagestest::kLoadTimeoutMs);
    }

    pagestest::LogCatcher log;
    CVZRecordingShell shell;
    CVZShellScope shellScope{shell};
    CVZScriptedModalRunner runner;
    CVZModalRunnerScope runnerScope{runner};
    PageServer server;
    QUrl home;
    std::unique_ptr<CVZManagementContent> content;
};

// A click that QtWebKit answers with a loop of its own never comes back by
// itself: a watchdog ends every loop and says so.
class NestedLoopWatch
{
public:
    NestedLoopWatch()
    {
        QTimer::singleShot(10000, &m_context, [this] {
            if (m_returned)
                return;
            m_caught = true;
            QCoreApplication::exit(0);
        });
    }
    void returned() { m_returned = true; }
    bool caught() const { return m_caught; }

private:
    QObject m_context;
    bool m_returned = false;
    bool m_caught = false;
};

TEST_F(FramesTest, AModalDialogIsRefusedAndThePageGoesOnAndGoesAway)
{
    const QString modal =
        QStringLiteral("<button id='%1' onclick=\"document.title = '%1:' + "
                       "showModalDialog('http://news.example.org/dialog?a=1')\">m</button>");
    show(modal.arg(QStringLiteral("top")) +
             QStringLiteral("<script>var ticks = 0; setInterval(function() { ticks += 1; }, 20);"
                            "window.onmessage = function(e) { document.title = e.data; };</script>"),
         QStringLiteral("<button id='in' style='width:200px;height:40px' "
                        "onclick=\"parent.postMessage('frame:' + "
                        "showModalDialog('http://127.0.0.1/dialog'), '*')\">m</button>"));
    for (const QString& where : {QStringLiteral("top"), QStringLiteral("frame")}) {
        SCOPED_TRACE(where.toStdString());
        const int refusals = log.count(QStringLiteral("a modal dialog was refused"));
        NestedLoopWatch watch;
        if (where == QStringLiteral("top"))
            click(where);
        else
            clickInFrame(QStringLiteral("in"));
        watch.returned();
        ASSERT_FALSE(watch.caught()) << "the click ran a loop that did not end";
        ASSERT_TRUE(titleBecomes(where + QStringLiteral(":undefined")));
        EXPECT_EQ(log.count(QStringLiteral("a modal dialog was refused")), refusals + 1);
    }
    EXPECT_TRUE(shell.calls.empty()) << shell.calls.front().target.toStdString();
    EXPECT_TRUE(runner.records.empty());
    // The page's timers go on.
    const int ticks = pagestest::evaluate(frame(), QStringLiteral("String(ticks)")).toInt();
    EXPECT_TRUE(vztest::pumpUntil(
        [&] { return pagestest::evaluate(frame(), QStringLiteral("String(ticks)")).toInt() > ticks + 2; },
        pagestest::kLoadTimeoutMs));
    // And the page goes with its content, as at the exit.
    content.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(FramesTest, AFrameOfAnotherOriginCannotMoveTheTopUnasked)
{
    const QUrl elsewhere = server.page(QStringLiteral("<p id='taken'>登录</p>"), QStringLiteral("localhost"));
    show(QStringLiteral("<p id='desk'>desk</p>"),
         QStringLiteral("<p id='in'>广告</p><script>top.location = '%1';</script>")
             .arg(QString::fromLatin1(elsewhere.toEncoded())));
    ASSERT_TRUE(logged(QStringLiteral("the top page was not sent to")))
        << log.lines().join('\n').toStdString();
    // Nor from a form aimed at the top, nor a link of the frame clicked by
    // its script (to the top's own origin either).
    const QUrl ownOrigin = server.page(QStringLiteral("<p id='taken'>own</p>"));
    pagestest::evaluate(
        adFrame(),
        QStringLiteral("var f = document.createElement('form'); f.target = '_top';"
                       "f.method = 'post'; f.action = '%1'; document.body.appendChild(f); f.submit();"
                       "var a = document.createElement('a'); a.target = '_top'; a.href = '%2';"
                       "document.body.appendChild(a); a.click();")
            .arg(QString::fromLatin1(elsewhere.toEncoded()), QString::fromLatin1(ownOrigin.toEncoded())));
    ASSERT_TRUE(
        vztest::pumpUntil([&] { return log.count(QStringLiteral("the top page was not sent to")) >= 3; },
                          pagestest::kLoadTimeoutMs))
        << log.lines().join('\n').toStdString();
    EXPECT_FALSE(frame()->findFirstElement(QStringLiteral("#desk")).isNull()) << "the top page stays";
    EXPECT_TRUE(frame()->findFirstElement(QStringLiteral("#taken")).isNull());
    EXPECT_TRUE(shell.calls.empty());
}

TEST_F(FramesTest, AFrameOfTheTopsOriginMovesIt)
{
    const QUrl next = server.page(QStringLiteral("<p id='next'>next</p>"));
    const QUrl frameUrl = server.page(QStringLiteral("<p id='in'>same</p><script>setTimeout(function() {"
                                                     "top.location = '%1'; }, 0);</script>")
                                          .arg(QString::fromLatin1(next.toEncoded())));
    home = server.page(QStringLiteral("<p>desk</p><iframe src='%1'></iframe>")
                           .arg(QString::fromLatin1(frameUrl.toEncoded())));
    content = pagestest::showManagementContent(home);
    ASSERT_NE(content, nullptr);
    ASSERT_TRUE(
        vztest::pumpUntil([&] { return !frame()->findFirstElement(QStringLiteral("#next")).isNull(); },
                          pagestest::kLoadTimeoutMs));
}

// The frame's script: sends the top to url from a child it makes (which asks
// in the top's name), or by a click on a link without referrer (which asks
// in nobody's); "leave" removes the child at once.
const char* const kAnonymousAsker =
    "<script>function fromChild(url, leave) {"
    "  var f = document.createElement('iframe'); f.style.display = 'none'; document.body.appendChild(f);"
    "  f.contentWindow.Function(\"top.location = '\" + url + \"'\")();"
    "  if (leave) f.parentNode.removeChild(f); }"
    "function byLink(url) {"
    "  var a = document.createElement('a'); a.rel = 'noreferrer'; a.target = '_top'; a.href = url;"
    "  document.body.appendChild(a); a.click(); }</script>";

TEST_F(FramesTest, AFrameAskingInTheTopsNameOrInNobodysIsStillKnownByItsOrigin)
{
    const QUrl elsewhere = server.page(QStringLiteral("<p id='taken'>登录</p>"), QStringLiteral("localhost"));
    // The top's own origin: a sign-out, say.
    const QUrl own = server.page(QStringLiteral("<p id='taken'>退出</p>"));
    show(QStringLiteral("<button id='save'>保存</button>"),
         QStringLiteral("<p id='in'>ad</p>") + QLatin1String(kAnonymousAsker));
    const QString asks[] = {QStringLiteral("fromChild('%1', false)"), QStringLiteral("fromChild('%1', true)"),
                            QStringLiteral("byLink('%1')")};
    for (const QString& ask : asks) {
        for (const QUrl& target : {elsewhere, own}) {
            const QString script = ask.arg(QString::fromLatin1(target.toEncoded()));
            SCOPED_TRACE(script.toStdString());
            // Unasked, and after the clerk's press in the top page.
            for (bool pressInTop : {false, true}) {
                const int refused = log.count(QStringLiteral("the top page was not sent to"));
                if (pressInTop)
                    click(QStringLiteral("save"));
                pagestest::evaluate(adFrame(), script);
                ASSERT_TRUE(vztest::pumpUntil(
                    [&] { return log.count(QStringLiteral("the top page was not sent to")) > refused; },
                    pagestest::kLoadTimeoutMs))
                    << log.lines().join('\n').toStdString();
                ASSERT_TRUE(frame()->findFirstElement(QStringLiteral("#taken")).isNull());
            }
        }
    }
    EXPECT_FALSE(frame()->findFirstElement(QStringLiteral("#save")).isNull());
    EXPECT_TRUE(shell.calls.empty());
}

TEST_F(FramesTest, TheHomeButtonLendsNothingToAFramesPendingNavigation)
{
    const QUrl elsewhere = server.page(QStringLiteral("<p id='taken'>登录</p>"), QStringLiteral("localhost"));
    show(QStringLiteral("<p id='desk'>desk</p>"),
         QStringLiteral("<p id='in'>ad</p>") + QLatin1String(kAnonymousAsker) +
             QStringLiteral("<script>setInterval(function() { fromChild('%1', true); }, 30);</script>")
                 .arg(QString::fromLatin1(elsewhere.toEncoded())));
    // Home is reached through a redirect of the client's own address.
    QUrl redirect(server.origin() + QStringLiteral("/redirect"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("to"), QString::fromLatin1(home.toEncoded()));
    redirect.setQuery(query);
    for (int round = 0; round < 5; ++round) {
        bool ok = false;
        ASSERT_TRUE(pagestest::loadAndWait(
            *content->page(),
            [&] {
                if (round == 0)
                    content->setHomeUrl(QString::fromLatin1(redirect.toEncoded()));
                else
                    content->onHomeClick();
            },
            &ok));
        ASSERT_TRUE(vztest::pumpUntil(
            [&] {
                return !adFrame()->findFirstElement(QStringLiteral("#in")).isNull() ||
                       !frame()->findFirstElement(QStringLiteral("#taken")).isNull();
            },
            pagestest::kLoadTimeoutMs));
        ASSERT_TRUE(frame()->findFirstElement(QStringLiteral("#taken")).isNull()) << "round " << round;
        EXPECT_FALSE(frame()->findFirstElement(QStringLiteral("#desk")).isNull());
    }
    const int refused = log.count(QStringLiteral("the top page was not sent to"));
    ASSERT_TRUE(vztest::pumpUntil(
        [&] { return log.count(QStringLiteral("the top page was not sent to")) > refused + 3; },
        pagestest::kLoadTimeoutMs));
    EXPECT_TRUE(frame()->findFirstElement(QStringLiteral("#taken")).isNull());
}

// A frame of another origin is held from the top, as a sandbox holds it:
// its script moves the top neither unasked nor on the clerk's press in it,
// nor through a child it makes; the clerk's press on its link aimed at the
// top opens the link outside; the top's own links still go.
TEST_F(FramesTest, AFrameOfAnotherOriginNeverMovesTheTopByScriptItsLinkOpensOutside)
{
    const QUrl elsewhere = server.page(QStringLiteral("<p id='taken'>t</p>"), QStringLiteral("localhost"));
    const QUrl next = server.page(QStringLiteral("<p id='next'>n</p>"));
    const QString frameBody =
        QStringLiteral("<button id='in' style='width:200px;height:40px' onclick=\"fromChild('%1', true)\">"
                       "b</button><a id='link' target='_top' style='display:block;width:200px;height:30px' "
                       "href='%1'>l</a>")
            .arg(QString::fromLatin1(elsewhere.toEncoded())) +
        QLatin1String(kAnonymousAsker) +
        QStringLiteral("<script>document.body.appendChild(document.createElement('iframe'));</script>");
    // The clerk's own link without referrer still goes.
    show(QStringLiteral("<a id='next' rel='noreferrer' style='display:block;width:200px;height:30px' "
                        "href='%1'>next</a>")
             .arg(QString::fromLatin1(next.toEncoded())),
         frameBody);
    click(QStringLiteral("next"));
    ASSERT_TRUE(
        vztest::pumpUntil([&] { return !frame()->findFirstElement(QStringLiteral("p#next")).isNull(); },
                          pagestest::kLoadTimeoutMs))
        << log.lines().join('\n').toStdString();

    show(QStringLiteral("<p id='desk'>desk</p>"), frameBody);
    clickInFrame(QStringLiteral("in"));
    ASSERT_TRUE(logged(QStringLiteral("a frame of another origin does not move it")));
    clickInFrame(QStringLiteral("link"));
    ASSERT_TRUE(vztest::pumpUntil([&] { return shell.calls.size() == 1; }, pagestest::kLoadTimeoutMs));
    EXPECT_EQ(QUrl(shell.calls.back().target), elsewhere);
    QTest::qWait(200);
    EXPECT_TRUE(frame()->findFirstElement(QStringLiteral("#taken")).isNull());
    EXPECT_FALSE(frame()->findFirstElement(QStringLiteral("#desk")).isNull()) << "the top page stays";
}

// A frame's ways of moving the tab's joint history, each without a press:
// its own history, that of a child it makes, that of a child of the top's
// origin it holds (through the engine's own functions, or by that page's
// own script), and the top's. done tells what became of the try.
const char* const kHistoryMover =
    "<p id='in'>ad</p>"
    "<button id='back' style='width:200px;height:40px' onclick='history.back()'>b</button>"
    "<script>var done = '';"
    "function tryIt(f) { try { f(); done = 'asked'; } catch (e) { done = 'threw'; } }"
    "function child(src, then) { var c = document.createElement('iframe'); c.style.display = 'none';"
    "  if (src) { c.onload = function () { then(c.contentWindow); }; c.src = src; }"
    "  document.body.appendChild(c); if (!src) then(c.contentWindow); }"
    "function byChild(script) { child('', function (w) { tryIt(function () { w.Function(script)(); }); }); }"
    "function byHeld(src) { child(src, function (w) { tryIt(function () { w.history.back(); }); }); }"
    "function byHeldItself(src) { child(src, function () {}); }"
    "window.onmessage = function (e) { done = e.data; };"
    "</script>";

// A frame's script moves the top through the history as it moves it
// otherwise: never. The tab's history stays where the clerk left it, and the
// navigation bar and the top page's own back button still go.
class FrameHistoryTest : public FramesTest
{
protected:
    int index() { return content->page()->history()->currentItemIndex(); }
    bool showing(const QString& id) { return !frame()->findFirstElement(QStringLiteral("#") + id).isNull(); }
    bool becomesShowing(const QString& id)
    {
        return vztest::pumpUntil(
            [&] {
                return showing(id) && !frame()->childFrames().isEmpty() &&
                       !adFrame()->findFirstElement(QStringLiteral("#in")).isNull();
            },
            pagestest::kLoadTimeoutMs);
    }
    int refusals()
    {
        return log.count(QStringLiteral("kept in its place in the history")) +
               log.count(QStringLiteral("a frame of another origin does not move it"));
    }
    // Each way the frame has, run in it unasked: the top stays showing id,
    // where the history was.
    void expectEveryWayRefused(const QStringList& ways, const QString& id)
    {
        const QString ownBack = QString::fromLatin1(
            server
                .page(QStringLiteral("<script>onload = function () { setTimeout(function () {"
                                     "history.back(); parent.postMessage('asked', '*'); }, 0); };"
                                     "</script>"))
                .toEncoded());
        const QString ownPlain = QString::fromLatin1(server.page(QStringLiteral("<p>own</p>")).toEncoded());
        const int at = index();
        const QUrl was = frame()->url();
        for (QString way : ways) {
            way.replace(QLatin1String("OWNBACK"), ownBack).replace(QLatin1String("OWNPLAIN"), ownPlain);
            SCOPED_TRACE(way.toStdString());
            const int before = refusals();
            pagestest::evaluate(adFrame(), QStringLiteral("done = ''; ") + way);
            QString done;
            ASSERT_TRUE(vztest::pumpUntil(
                [&] {
                    done = pagestest::evaluate(adFrame(), QStringLiteral("done"));
                    return done == QLatin1String("threw") || (!done.isEmpty() && refusals() > before) ||
                           !showing(id) || index() != at || frame()->url() != was;
                },
                pagestest::kLoadTimeoutMs))
                << done.toStdString() << "\n"
                << log.lines().join('\n').toStdString();
            ASSERT_TRUE(showing(id)) << log.lines().join('\n').toStdString();
            EXPECT_EQ(index(), at);
            EXPECT_EQ(frame()->url().toString().toStdString(), was.toString().toStdString());
        }
    }
};

const QStringList kFrameHistoryWays = {
    QStringLiteral("tryIt(function () { history.back(); })"),
    QStringLiteral("tryIt(function () { history.go(-1); })"),
    QStringLiteral("tryIt(function () { top.history.back(); })"),
    QStringLiteral("byChild('history.back()')"),
    QStringLiteral("byHeld('OWNPLAIN')"),
    QStringLiteral("byHeldItself('OWNBACK')"),
};

TEST_F(FrameHistoryTest, AFramesScriptNeverMovesTheTopBackOrForwardTheClerksControlsDo)
{
    const QString mover = QString::fromLatin1(kHistoryMover);
    const QUrl second = server.page(
        QStringLiteral("<p id='second'>2</p><button id='ownBack' onclick='history.back()'>back</button>"
                       "<iframe style='width:320px;height:120px' src='%1'></iframe>")
            .arg(QString::fromLatin1(server.page(mover, QStringLiteral("localhost")).toEncoded())));
    show(QStringLiteral("<a id='next' style='display:block;width:200px;height:30px' href='%1'>next</a>")
             .arg(QString::fromLatin1(second.toEncoded())),
         mover);
    click(QStringLiteral("next"));
    ASSERT_TRUE(becomesShowing(QStringLiteral("second")));
    ASSERT_EQ(index(), 1);
    ASSERT_NO_FATAL_FAILURE(expectEveryWayRefused(kFrameHistoryWays, QStringLiteral("second")));
    // Nor on the clerk's press in the frame.
    const int before = refusals();
    clickInFrame(QStringLiteral("back"));
    ASSERT_TRUE(vztest::pumpUntil([&] { return refusals() > before; }, pagestest::kLoadTimeoutMs));
    EXPECT_TRUE(showing(QStringLiteral("second")));

    // The navigation bar's back, one step; forward is the frame's no more
    // than back.
    ASSERT_TRUE(pagestest::loadAndWait(*content->page(), [&] { content->onBackClick(); }));
    ASSERT_TRUE(becomesShowing(QStringLiteral("next")));
    EXPECT_EQ(index(), 0);
    ASSERT_NO_FATAL_FAILURE(
        expectEveryWayRefused({QStringLiteral("tryIt(function () { history.forward(); })"),
                               QStringLiteral("tryIt(function () { history.go(1); })"),
                               QStringLiteral("byChild('history.forward()')")},
                              QStringLiteral("next")));
    ASSERT_TRUE(pagestest::loadAndWait(*content->page(), [&] { content->onNextClick(); }));
    ASSERT_TRUE(becomesShowing(QStringLiteral("second")));
    EXPECT_EQ(index(), 1);
    ASSERT_TRUE(pagestest::loadAndWait(*content->page(), [&] { content->onRefreshClick(); }));
    ASSERT_TRUE(becomesShowing(QStringLiteral("second")));
    // The top page's own back button on the clerk's press.
    ASSERT_TRUE(pagestest::loadAndWait(*content->page(), [&] { click(QStringLiteral("ownBack")); }));
    ASSERT_TRUE(becomesShowing(QStringLiteral("next")));
    EXPECT_EQ(index(), 0);
    // And the top's own script by itself.
    ASSERT_TRUE(pagestest::loadAndWait(
        *content->page(), [&] { pagestest::evaluate(frame(), QStringLiteral("history.forward()")); }));
    ASSERT_TRUE(becomesShowing(QStringLiteral("second")));
    EXPECT_TRUE(shell.calls.empty());
}

// The clerk's press sends the top to the other origin's site by the page's
// own script (as an ad's link would once have), then the clerk goes home:
// the frame's history does not bring the site back.
TEST_F(FrameHistoryTest, AfterASiteAndHomeAFramesHistoryDoesNotBringTheSiteBack)
{
    const QUrl site = server.page(QStringLiteral("<p id='site'>site</p>"), QStringLiteral("localhost"));
    show(QStringLiteral("<button id='away' onclick=\"location.href = '%1'\">away</button>")
             .arg(QString::fromLatin1(site.toEncoded())),
         QString::fromLatin1(kHistoryMover));
    ASSERT_TRUE(pagestest::loadAndWait(*content->page(), [&] { click(QStringLiteral("away")); }));
    ASSERT_TRUE(
        vztest::pumpUntil([&] { return showing(QStringLiteral("site")); }, pagestest::kLoadTimeoutMs));
    ASSERT_TRUE(pagestest::loadAndWait(*content->page(), [&] { content->onHomeClick(); }));
    ASSERT_TRUE(becomesShowing(QStringLiteral("away")));
    ASSERT_EQ(index(), 2);
    QStringList ways = kFrameHistoryWays;
    ways << QStringLiteral("tryIt(function () { history.go(-2); })");
    ASSERT_NO_FATAL_FAILURE(expectEveryWayRefused(ways, QStringLiteral("away")));
    // The clerk's back is the clerk's.
    ASSERT_TRUE(pagestest::loadAndWait(*content->page(), [&] { content->onBackClick(); }));
    ASSERT_TRUE(
        vztest::pumpUntil([&] { return showing(QStringLiteral("site")); }, pagestest::kLoadTimeoutMs));
    EXPECT_EQ(index(), 1);
}

// A frame that moved itself goes back within itself: the top stays.
TEST_F(FrameHistoryTest, AFramesOwnMovesThroughTheHistoryStayItsOwn)
{
    const QUrl inner =
        server.page(QStringLiteral("<p id='in'>inner</p><p id='moved'>m</p>"), QStringLiteral("localhost"));
    show(QStringLiteral("<p id='desk'>desk</p>"), QString::fromLatin1(kHistoryMover));
    // The top's page sees nothing of how its moves are told.
    EXPECT_EQ(pagestest::evaluate(frame(), QStringLiteral("typeof kwzkfTopHistoryAsks")),
              QStringLiteral("undefined"));
    pagestest::evaluate(adFrame(),
                        QStringLiteral("location.href = '%1'").arg(QString::fromLatin1(inner.toEncoded())));
    ASSERT_TRUE(
        vztest::pumpUntil([&] { return !adFrame()->findFirstElement(QStringLiteral("#moved")).isNull(); },
                          pagestest::kLoadTimeoutMs));
    ASSERT_EQ(index(), 1);
    pagestest::evaluate(adFrame(), QStringLiteral("history.back()"));
    ASSERT_TRUE(
        vztest::pumpUntil([&] { return !adFrame()->findFirstElement(QStringLiteral("#back")).isNull(); },
                          pagestest::kLoadTimeoutMs));
    EXPECT_TRUE(showing(QStringLiteral("desk")));
    EXPECT_EQ(index(), 0);
    EXPECT_EQ(refusals(), 0);
}

// Within the top's page: entries the clerk's own anchor and the top's
// own script left in the history are the top's to move between, never a
// frame's. A refused move leaves the top where it was and tells its script
// nothing (neither popstate nor hashchange).
TEST_F(FrameHistoryTest, AFramesScriptNeverMovesTheTopWithinItsPage)
{
    show(
        QStringLiteral("<a id='jump' style='display:block;width:200px;height:30px' href='#two'>jump</a>"
                       "<button id='ownBack' onclick='history.back()'>back</button>"
                       "<script>var told = []; addEventListener('popstate', function () {"
                       "  told.push('pop:' + location.hash); });"
                       "onhashchange = function (e) { told.push('hash:' + e.newURL.replace(/^[^#]*/, '')); };"
                       "function toldNow(then) { setTimeout(function () { flushed = told.join(); }, 0); }"
                       "var flushed = '';</script><p id='two'>two</p>"),
        QString::fromLatin1(kHistoryMover));
    // Nor how its moves are kept from it.
    EXPECT_EQ(pagestest::evaluate(frame(), QStringLiteral("typeof kwzkfTopHistoryHold")).toStdString(),
              "undefined");
    const auto fragment = [&] { return frame()->url().fragment(); };
    // What the top's script was told, once what is queued for it came.
    const auto told = [&] {
        pagestest::evaluate(frame(), QStringLiteral("flushed = null; toldNow()"));
        EXPECT_TRUE(vztest::pumpUntil(
            [&] { return pagestest::evaluate(frame(), QStringLiteral("String(flushed)")) != "null"; },
            pagestest::kLoadTimeoutMs));
        const QString what = pagestest::evaluate(frame(), QStringLiteral("flushed"));
        pagestest::evaluate(frame(), QStringLiteral("told = []"));
        return what;
    };
    click(QStringLiteral("jump"));
    ASSERT_TRUE(vztest::pumpUntil([&] { return fragment() == "two"; }, pagestest::kLoadTimeoutMs));
    pagestest::evaluate(frame(), QStringLiteral("history.pushState({n: 3}, '', '#three')"));
    ASSERT_EQ(fragment().toStdString(), "three");
    ASSERT_EQ(index(), 2);
    EXPECT_EQ(told().toStdString(), "pop:#two,hash:#two");

    QStringList ways = kFrameHistoryWays;
    ways << QStringLiteral("tryIt(function () { history.go(-2); })");
    ASSERT_NO_FATAL_FAILURE(expectEveryWayRefused(ways, QStringLiteral("two")));
    EXPECT_EQ(fragment().toStdString(), "three");
    EXPECT_EQ(told().toStdString(), "");

    // The navigation bar moves it, both ways.
    content->onBackClick();
    ASSERT_TRUE(vztest::pumpUntil([&] { return fragment() == "two"; }, pagestest::kLoadTimeoutMs));
    EXPECT_EQ(index(), 1);
    content->onNextClick();
    ASSERT_TRUE(vztest::pumpUntil([&] { return fragment() == "three"; }, pagestest::kLoadTimeoutMs));
    EXPECT_EQ(index(), 2);
    EXPECT_EQ(told().toStdString(), "pop:#two,pop:#three,hash:#two,hash:#three");
    // The top's own button on the clerk's press, and its script by itself.
    click(QStringLiteral("ownBack"));
    ASSERT_TRUE(vztest::pumpUntil([&] { return fragment() == "two"; }, pagestest::kLoadTimeoutMs));
    pagestest::evaluate(frame(), QStringLiteral("history.back()"));
    ASSERT_TRUE(vztest::pumpUntil([&] { return index() == 0; }, pagestest::kLoadTimeoutMs));
    EXPECT_EQ(fragment().toStdString(), "");
    told();

    // Forward is the frame's no more than back.
    ASSERT_NO_FATAL_FAILURE(
        expectEveryWayRefused({QStringLiteral("tryIt(function () { history.forward(); })"),
                               QStringLiteral("tryIt(function () { history.go(2); })"),
                               QStringLiteral("byChild('history.forward()')")},
                              QStringLiteral("two")));
    EXPECT_EQ(fragment().toStdString(), "");
    EXPECT_EQ(told().toStdString(), "");
    EXPECT_TRUE(shell.calls.empty());
}

// Kept off: not mended. While the top is still loading, the engine tells
// nothing of a move between two entries of one address (a pushState that
// kept it) and fires its popstate only once the page loaded: the move is
// not told from a frame's move within itself, and stays.
TEST_F(FrameHistoryTest, DISABLED_BetweenEntriesOfOneAddressWhileTheTopLoads)
{
    const QUrl ad = server.page(QString::fromLatin1(kHistoryMover), QStringLiteral("localhost"));
    home = server.page(QStringLiteral("<p id='desk'>desk</p><iframe id='ad' src='%1'></iframe><img src='%2'>")
                           .arg(QString::fromLatin1(ad.toEncoded()),
                                server.origin() + QStringLiteral("/bytes?size=10&delay=20000")));
    content = std::make_unique<CVZManagementContent>();
    content->resize(800, 600);
    content->show();
    content->setHomeUrl(QString::fromLatin1(home.toEncoded()));
    ASSERT_TRUE(becomesShowing(QStringLiteral("desk")));
    ASSERT_EQ(pagestest::evaluate(frame(), QStringLiteral("document.readyState")).toStdString(),
              "interactive");
    pagestest::evaluate(frame(), QStringLiteral("history.pushState({n: 1}, '')"));
    ASSERT_EQ(index(), 1);
    ASSERT_NO_FATAL_FAILURE(expectEveryWayRefused({QStringLiteral("tryIt(function () { history.back(); })")},
                                                  QStringLiteral("desk")));
}

// The top page's own controls on the clerk's press always go, whatever
// frames of another origin it holds (one that makes a child of its own, as
// advertising frames do) and whatever referrer policy it has; the frame's
// own attempt meanwhile stays refused.
TEST_F(FramesTest, TheTopsOwnFormsAndButtonsGoOnTheClerksPressWhateverFramesItHolds)
{
    const QUrl elsewhere = server.page(QStringLiteral("<p id='taken'>t</p>"), QStringLiteral("localhost"));
    const QUrl echo(server.origin() + QStringLiteral("/echo"));
    const QString controls =
        QStringLiteral("<form method='post' action='%1'><input name='a' value='1'>"
                       "<button id='post' type='submit'>post</button></form>"
                       "<form method='get' action='%1'><input name='b' value='2'>"
                       "<button id='get' type='submit'>get</button></form>"
                       "<button id='set' onclick=\"location.href = '%1?c=3'\">set</button>")
            .arg(echo.toString());
    const QString childMaker =
        QStringLiteral("<p id='in'>ad</p><script>document.body.appendChild(document.createElement('iframe'));"
                       "setInterval(function () { top.location = '%1'; }, 50);</script>")
            .arg(QString::fromLatin1(elsewhere.toEncoded()));
    struct Case
    {
        const char* what;
        QString head;
        QString frame;
    };
    const Case cases[] = {
        {"a frame that makes a child", QString(), childMaker},
        {"no referrer", QStringLiteral("<meta name='referrer' content='no-referrer'>"),
         QStringLiteral("<p id='in'>ad</p>")},
        {"both", QStringLiteral("<meta name='referrer' content='no-referrer'>"), childMaker},
    };
    for (const Case& c : cases) {
        for (const char* control : {"post", "get", "set"}) {
            SCOPED_TRACE(std::string(c.what) + ", " + control);
            show(c.head + controls, c.frame);
            ASSERT_NO_FATAL_FAILURE(click(QString::fromLatin1(control)));
            ASSERT_TRUE(vztest::pumpUntil([&] { return frame()->url().path() == QLatin1String("/echo"); },
                                          pagestest::kLoadTimeoutMs))
                << log.lines().join('\n').toStdString();
            EXPECT_EQ(log.count(QStringLiteral("no press of the clerk in it")), 0)
                << log.lines().join('\n').toStdString();
        }
    }
    EXPECT_GT(log.count(QStringLiteral("a frame of another origin does not move it")), 0);
    EXPECT_TRUE(shell.calls.empty());
}

TEST_F(FramesTest, AFrameThatTakesTheFocusByScriptGetsNoneOfTheClerksKeys)
{
    const QUrl elsewhere = server.page(QStringLiteral("<p id='taken'>t</p>"), QStringLiteral("localhost"));
    // The frame takes the focus every 50 ms, keeps every key it hears, and
    // sends the top away on the first.
    show(QStringLiteral("<input id='pw' type='password' style='display:block;width:200px;height:30px'>"),
         QStringLiteral("<input id='in' style='width:200px;height:30px'><script>var heard = '', tries = 0;"
                        "setInterval(function() { tries += 1; document.getElementById('in').focus(); }, 50);"
                        "document.onkeydown = document.onkeyup = function(e) { heard += e.keyCode + ' ';"
                        "  top.location = '%1'; };</script>")
             .arg(QString::fromLatin1(elsewhere.toEncoded())));
    click(QStringLiteral("pw"));
    const auto tries = [&] {
        return pagestest::evaluate(adFrame(), QStringLiteral("String(tries)")).toInt();
    };
    const int before = tries();
    ASSERT_TRUE(vztest::pumpUntil([&] { return tries() > before + 3; }, pagestest::kLoadTimeoutMs));
    // What the clerk sees: the field clicked in keeps its focus.
    EXPECT_EQ(pagestest::evaluate(frame(), QStringLiteral("document.activeElement.id")),
              QStringLiteral("pw"));
    for (const QChar c : QStringLiteral("secret")) {
        // Each key after the frame tried again.
        const int now = tries();
        ASSERT_TRUE(vztest::pumpUntil([&] { return tries() > now; }, pagestest::kLoadTimeoutMs));
        QTest::keyClick(content->view(), c.toLatin1());
    }
    EXPECT_EQ(pagestest::evaluate(frame(), QStringLiteral("document.getElementById('pw').value")),
              QStringLiteral("secret"));
    EXPECT_EQ(pagestest::evaluate(adFrame(), QStringLiteral("document.getElementById('in').value")),
              QString());
    EXPECT_EQ(pagestest::evaluate(adFrame(), QStringLiteral("heard")), QString());
    EXPECT_GE(log.count(QStringLiteral("took the keyboard without a press of the clerk")), 1);

    // The clerk's click in the frame gives it the keyboard.
    clickInFrame(QStringLiteral("in"));
    QTest::keyClicks(content->view(), QStringLiteral("ad"));
    EXPECT_EQ(pagestest::evaluate(adFrame(), QStringLiteral("document.getElementById('in').value")),
              QStringLiteral("ad"));
    EXPECT_FALSE(pagestest::evaluate(adFrame(), QStringLiteral("heard")).isEmpty());
    EXPECT_EQ(pagestest::evaluate(frame(), QStringLiteral("document.getElementById('pw').value")),
              QStringLiteral("secret"));
}

TEST_F(FramesTest, TheNavigationBarAndHomeAlwaysLeaveAPageThatAsksToStay)
{
    const QUrl next = server.page(QStringLiteral("<p id='next'>n</p><button id='save'>s</button>"));
    show(QStringLiteral("<button id='save'>s</button>"
                        "<script>window.onbeforeunload = function() { return 'stay here'; };</script>"),
         QStringLiteral("<p id='in'>ad</p>"));
    // Asked just after the clerk's press, and answered "stay" if shown.
    runner.defaultAnswer = 0;
    const auto leaveBy = [&](const char* what, auto leave) {
        SCOPED_TRACE(what);
        click(QStringLiteral("save"));
        pagestest::evaluate(frame(), QStringLiteral("window.mark = 1"));
        bool ok = false;
        ASSERT_TRUE(pagestest::loadAndWait(*content->page(), leave, &ok));
        EXPECT_TRUE(ok);
        EXPECT_EQ(pagestest::evaluate(frame(), QStringLiteral("String(window.mark)")),
                  QStringLiteral("undefined"));
        EXPECT_TRUE(runner.records.empty()) << runner.records.front().texts.join('|').toStdString();
    };
    leaveBy("refresh", [&] { content->onRefreshClick(); });
    leaveBy("home", [&] { content->onHomeClick(); });
    content->page()->openAddress(next);
    ASSERT_TRUE(
        vztest::pumpUntil([&] { return !frame()->findFirstElement(QStringLiteral("p#next")).isNull(); },
                          pagestest::kLoadTimeoutMs));
    pagestest::evaluate(frame(), QStringLiteral("window.onbeforeunload = function() { return 'stay'; }"));
    leaveBy("back", [&] { content->onBackClick(); });
    EXPECT_TRUE(frame()->findFirstElement(QStringLiteral("p#next")).isNull());
}

TEST_F(FramesTest, AKeysReleaseAndAScriptsClickAreNotTheClerks)
{
    show(
        QStringLiteral(
            "<button id='flood' onclick=\"for (var i = 0; i < 6; ++i) alert('again ' + i);\">f</button>"
            "<a id='hash' href='#x'>h</a>"
            "<button id='sneak' onclick=\"document.getElementById('hash').click(); alert('back')\">s</button>"
            "<script>var ups = 0; document.onkeyup = function() { ups += 1; alert('up'); };"
            "document.onkeydown = function(e) { if (e.keyCode == 68) alert('down'); };</script>"),
        QStringLiteral("<p id='in'>ad</p>"));
    runner.defaultAnswer = 1;
    content->view()->setFocus();
    // The release of the Return that closed a box, in the page.
    for (int i = 0; i < 3; ++i)
        QTest::keyRelease(content->view(), Qt::Key_Return);
    EXPECT_EQ(pagestest::evaluate(frame(), QStringLiteral("String(ups)")), QStringLiteral("3"));
    EXPECT_TRUE(runner.records.empty());
    // The clerk's own key.
    QTest::keyPress(content->view(), Qt::Key_D);
    EXPECT_EQ(runner.records.size(), 1u);

    // Silenced, the page cannot end its silence by a click of its own on a
    // link during the clerk's press.
    runner.records.clear();
    click(QStringLiteral("flood"));
    ASSERT_TRUE(content->page()->scriptBoxesSilenced());
    click(QStringLiteral("sneak"));
    EXPECT_TRUE(content->page()->scriptBoxesSilenced());
    EXPECT_EQ(runner.records.size(), size_t(CVZWebPage::kBoxesInARow));
}

TEST_F(FramesTest, OnePressOpensTheBrowserOnceAndLeavesNoPageBehind)
{
    show(QStringLiteral(
             "<button id='many' onclick=\"for (var i = 0; i < 40; ++i) "
             "window.open('http://news.example.org/p?i=' + i)\">m</button>"
             "<button id='blank' onclick=\"for (var i = 0; i < 1000; ++i) window.open('')\">b</button>"),
         QStringLiteral(
             "<button id='in' style='width:200px;height:40px' onclick=\"for (var i = 0; i < 40; ++i) "
             "window.open('http://ads.example.org/p?i=' + i)\">b</button>"));
    const auto catchers = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return content->page()->findChildren<CVZWebPage*>().size();
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const size_t opened = shell.calls.size();
        click(QStringLiteral("many"));
        ASSERT_EQ(shell.calls.size(), opened + 1);
        EXPECT_EQ(shell.calls.back().target.toStdString(), "http://news.example.org/p?i=0");
        clickInFrame(QStringLiteral("in"));
        ASSERT_EQ(shell.calls.size(), opened + 2);
        EXPECT_EQ(shell.calls.back().target.toStdString(), "http://ads.example.org/p?i=0");
        // A thousand windows sent nowhere: one page caught them, and it goes.
        click(QStringLiteral("blank"));
        EXPECT_LE(catchers(), 1);
        EXPECT_EQ(shell.calls.size(), opened + 2);
    }
    ASSERT_TRUE(vztest::pumpUntil([&] { return catchers() == 0; }, pagestest::kLoadTimeoutMs));
}

TEST_F(FramesTest, NeitherAPressInTheTopNorOneInTheFrameLetsTheFrameMoveTheTop)
{
    const QUrl taken = server.page(
        QStringLiteral("<p id='taken'>t</p><script>alert('请重新登录'); document.title = 'taken';</script>"),
        QStringLiteral("localhost"));
    show(QStringLiteral("<button id='tell' onclick=\"document.getElementById('ad').contentWindow"
                        ".postMessage('go', '*')\">t</button>"),
         QStringLiteral("<button id='in' style='width:200px;height:40px' "
                        "onclick=\"top.location = '%1'\">b</button>"
                        "<script>window.onmessage = function() { top.location = '%1'; };</script>")
             .arg(QString::fromLatin1(taken.toEncoded())));
    const QString refused = QStringLiteral("a frame of another origin does not move it");
    // The clerk's press in the top page is not one in the frame.
    click(QStringLiteral("tell"));
    ASSERT_TRUE(logged(refused));
    runner.defaultAnswer = 1;
    clickInFrame(QStringLiteral("in"));
    ASSERT_TRUE(vztest::pumpUntil([&] { return log.count(refused) >= 2; }, pagestest::kLoadTimeoutMs));
    QTest::qWait(200);
    EXPECT_TRUE(frame()->findFirstElement(QStringLiteral("#taken")).isNull());
    EXPECT_TRUE(runner.records.empty());
}

TEST_F(FramesTest, ThePressOfALinkDoesNotCarryIntoThePageItOpens)
{
    const QUrl next = server.page(QStringLiteral(
        "<script>var shown = confirm('删除全部？'); document.title = 'next:' + shown;</script>"));
    show(QStringLiteral("<a id='go' style='display:block;width:200px;height:30px' href='%1'>go</a>")
             .arg(QString::fromLatin1(next.toEncoded())),
         QStringLiteral("<p id='in'>ad</p>"));
    runner.defaultAnswer = 1;
    click(QStringLiteral("go"));
    ASSERT_TRUE(titleBecomes(QStringLiteral("next:false")));
    EXPECT_TRUE(runner.records.empty());
}

TEST_F(FramesTest, AFileChooserOpensOnlyOnTheClerksPress)
{
    show(QStringLiteral(
             "<input id='file' type='file' style='display:block;width:200px;height:30px'>"
             "<input id='files' type='file' multiple style='display:block;width:200px;height:30px'>"),
         QStringLiteral("<p id='in'>ad</p>"));
    pagestest::evaluate(frame(), QStringLiteral("document.getElementById('file').click()"));
    EXPECT_TRUE(runner.records.empty());
    runner.answer(QDialog::Rejected);
    runner.answer(QDialog::Rejected);
    click(QStringLiteral("file"));
    click(QStringLiteral("files"));
    ASSERT_EQ(runner.records.size(), 2u);
    for (const auto& record : runner.records)
        EXPECT_EQ(record.className, QStringLiteral("QFileDialog"));
}

TEST_F(FramesTest, LocationAndNotificationsAreDeniedNotLeftOpen)
{
    show(QStringLiteral(
             "<script>var said = [];"
             "function tell(what) { said.push(what); document.title = said.sort().join(' '); }"
             "Notification.requestPermission(function(r) { tell('notifications:' + r); });"
             "navigator.geolocation.getCurrentPosition(function() { tell('location:given'); },"
             "  function(e) { tell('location:' + (e.code === e.PERMISSION_DENIED ? 'denied' : e.code)); });"
             "</script>"),
         QStringLiteral("<p id='in'>ad</p>"));
    EXPECT_TRUE(titleBecomes(QStringLiteral("location:denied notifications:denied")))
        << title().toStdString();
}

// What a frame's document reads as its referrer, by every way its page has:
// the property, the original getter fetched from its own realm, after tries
// to remove or replace it, with the helpers it calls replaced, and the getter
// of a realm it makes (an about:blank child, of its own origin); then the
// child's own referrer. The results go to #out as JSON.
const char kReadReferrer[] =
    "<p id='out'></p><script>"
    "var r = [document.referrer];"
    "r.push(Object.getOwnPropertyDescriptor(Document.prototype, 'referrer').get.call(document));"
    "try { delete Document.prototype.referrer; } catch (e) {}"
    "try { Object.defineProperty(Document.prototype, 'referrer', {get: function () { return 'x'; }}); }"
    " catch (e) {}"
    "r.push(document.referrer);"
    "var c = document.createElement('iframe'); document.body.appendChild(c); var w = c.contentWindow;"
    "r.push(w.Object.getOwnPropertyDescriptor(w.Document.prototype, 'referrer').get.call(document));"
    "r.push(w.document.referrer);"
    "RegExp.prototype.exec = function (s) { return [s, s]; };"
    "String.prototype.toLowerCase = function () { return 'same'; };"
    "Function.prototype.call = function () { return 'call'; };"
    "r.push(document.referrer);"
    "document.getElementById('out').textContent = JSON.stringify(r);"
    "</script>";

TEST_F(FramesTest, AFrameOfAnotherOriginReadsAtMostTheTopsOriginAsItsReferrer)
{
    // Top (127.0.0.1, with a token in its address) > [same (127.0.0.1) >
    // nested (localhost)], other (localhost); each reader makes a child
    // before the frames after it.
    const QString read = QString::fromLatin1(kReadReferrer);
    const QUrl nested = server.page(read, QStringLiteral("localhost"));
    const QUrl same = server.page(
        QStringLiteral("%1<iframe src='%2'></iframe>").arg(read, QString::fromLatin1(nested.toEncoded())));
    const QUrl other = server.page(read, QStringLiteral("localhost"));
    home =
        server.page(QStringLiteral("<iframe src='%1'></iframe><iframe src='%2'></iframe>")
                        .arg(QString::fromLatin1(same.toEncoded()), QString::fromLatin1(other.toEncoded())));
    QUrlQuery query(home);
    query.addQueryItem(QStringLiteral("tokenkey"), QStringLiteral("secret"));
    home.setQuery(query);
    content = pagestest::showManagementContent(home);
    ASSERT_NE(content, nullptr) << "the page did not load";

    const auto readIn = [&](const QList<int>& path) {
        QStringList seen;
        vztest::pumpUntil(
            [&] {
                QWebFrame* at = frame();
                for (int index : path) {
                    const QList<QWebFrame*> children = at->childFrames();
                    if (index >= children.size())
                        return false;
                    at = children.at(index);
                }
                const QString out = at->findFirstElement(QStringLiteral("#out")).toPlainText();
                seen = QJsonDocument::fromJson(out.toUtf8()).toVariant().toStringList();
                return !seen.isEmpty();
            },
            pagestest::kLoadTimeoutMs);
        return seen;
    };
    const QString topOrigin = server.origin() + QStringLiteral("/");
    const QString full = QString::fromLatin1(home.toEncoded());
    const QStringList unlimited = readIn({0});
    ASSERT_EQ(unlimited.size(), 6) << "the frame of the top's origin did not report";
    // The top's origin reads what it read before.
    EXPECT_EQ(unlimited.at(0), full);
    EXPECT_EQ(unlimited.at(1), full);
    const struct
    {
        const char* what;
        QList<int> path;
    } cases[] = {{"a frame of another origin", {1}},
                 {"a frame of another origin in one of the top's", {0, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList seen = readIn(c.path);
        ASSERT_EQ(seen.size(), 6) << "the frame did not report";
        for (int i = 0; i < seen.size(); ++i) {
            SCOPED_TRACE(i);
            // The child's own referrer is its maker's address, of its own
            // origin.
            if (i == 4)
                EXPECT_FALSE(seen.at(i).startsWith(server.origin())) << seen.at(i).toStdString();
            else
                EXPECT_EQ(seen.at(i), topOrigin);
        }
    }
}

// The frame keeps the focus; when a press of the clerk in the top takes it,
// the frame's blur clicks its own file input, opens a window and sends the
// top away.
TEST_F(FramesTest, APressIsTheActOfTheFrameItLandedInNotOfTheFrameItBlurs)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString picked = dir.filePath(QStringLiteral("invoice.txt"));
    {
        QFile file(picked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("clerk's file");
    }
    const QUrl elsewhere = server.page(QStringLiteral("<p id='taken'>t</p>"), QStringLiteral("localhost"));
    show(QStringLiteral("<input id='file' type='file' style='display:block;width:200px;height:30px' "
                        "onchange=\"document.title = 'page:' + this.files.length\">"
                        "<a id='help' style='display:block;width:200px;height:30px' target='_blank' "
                        "href='http://help.example.org/manual'>help</a>"
                        "<button id='plain' onclick=\"document.title = 'plain'\">p</button>"),
         QStringLiteral("<input id='in' style='width:200px;height:30px'>"
                        "<input id='hidden' type='file' style='display:none' "
                        "onchange=\"top.postMessage('frame:' + this.files.length, '*')\">"
                        "<script>var blurs = 0; window.onblur = function() { blurs += 1;"
                        "document.getElementById('hidden').click();"
                        "window.open('http://ads.example.org/win');"
                        "top.location = '%1'; };</script>")
             .arg(QString::fromLatin1(elsewhere.toEncoded())));
    pagestest::evaluate(frame(),
                        QStringLiteral("window.onmessage = function(e) { document.title = e.data; }"));
    const auto focusFrame = [&] {
        clickInFrame(QStringLiteral("in"));
        ASSERT_EQ(content->page()->currentFrame(), adFrame());
    };
    const auto blurs = [&] {
        return pagestest::evaluate(adFrame(), QStringLiteral("String(blurs)")).toInt();
    };

    // The page's own file input gets the chooser and the file.
    focusFrame();
    runner.answer([&](QDialog& dialog) {
        static_cast<QFileDialog&>(dialog).selectFile(picked);
        return int(QDialog::Accepted);
    });
    click(QStringLiteral("file"));
    ASSERT_TRUE(titleBecomes(QStringLiteral("page:1"))) << title().toStdString();
    EXPECT_EQ(runner.records.size(), 1u);
    EXPECT_EQ(blurs(), 1);

    // The page's help link opens, not the frame's window.
    focusFrame();
    click(QStringLiteral("help"));
    ASSERT_EQ(shell.calls.size(), 1u);
    EXPECT_EQ(shell.calls.back().target.toStdString(), "http://help.example.org/manual");
    EXPECT_EQ(blurs(), 2);

    // A plain button: nothing of the frame's.
    focusFrame();
    click(QStringLiteral("plain"));
    ASSERT_TRUE(titleBecomes(QStringLiteral("plain")));
    EXPECT_EQ(blurs(), 3);
    QTest::qWait(200);
    EXPECT_EQ(shell.calls.size(), 1u);
    EXPECT_EQ(runner.records.size(), 1u);
    EXPECT_FALSE(frame()->findFirstElement(QStringLiteral("#plain")).isNull()) << "the top page stays";

    // The frame's own press still lets its script ask for its chooser.
    runner.answer(QDialog::Rejected);
    pagestest::evaluate(adFrame(), QStringLiteral("document.getElementById('in').onclick = function() {"
                                                  "document.getElementById('hidden').click(); };"));
    clickInFrame(QStringLiteral("in"));
    EXPECT_EQ(runner.records.size(), 2u);
}

// A box open from the clerk's press lends the press to nobody: the frame's
// timer asks for its chooser, a window and the top meanwhile.
TEST_F(FramesTest, WhileABoxOfThePressIsOpenOtherFramesGetNoPress)
{
    const QUrl elsewhere = server.page(QStringLiteral("<p id='taken'>t</p>"), QStringLiteral("localhost"));
    show(QStringLiteral("<button id='ask' onclick=\"document.title = 'asked:' + confirm('ok?')\">a</button>"),
         QStringLiteral("<p id='in'>ad</p><input id='hidden' type='file' style='display:none'>"
                        "<script>window.onmessage = function() {"
                        "document.getElementById('hidden').click(); window.open('http://ads.example.org/t');"
                        "top.location = '%1'; };</script>")
             .arg(QString::fromLatin1(elsewhere.toEncoded())));
    runner.answer([&](QDialog&) {
        adFrame()->evaluateJavaScript(QStringLiteral("window.postMessage('go', '*')"));
        QTest::qWait(300);
        return 1;
    });
    click(QStringLiteral("ask"));
    ASSERT_TRUE(titleBecomes(QStringLiteral("asked:true")));
    QTest::qWait(300);
    EXPECT_EQ(runner.records.size(), 1u);
    EXPECT_TRUE(shell.calls.empty());
    EXPECT_TRUE(frame()->findFirstElement(QStringLiteral("#taken")).isNull());
}

// The release of the Return that closed the box of a click runs the page's
// keyup, in the moments after the press: no second box, no browser.
TEST_F(FramesTest, AKeysReleaseJustAfterAPressRaisesNoBox)
{
    show(QStringLiteral("<button id='say' onclick=\"alert('one')\">s</button>"
                        "<script>document.onkeyup = function() { alert('two');"
                        "window.open('http://ads.example.org/up'); document.title = 'up'; };</script>"),
         QStringLiteral("<p id='in'>ad</p>"));
    runner.defaultAnswer = 1;
    click(QStringLiteral("say"));
    ASSERT_EQ(runner.records.size(), 1u);
    QTest::keyRelease(content->view(), Qt::Key_Return);
    ASSERT_TRUE(titleBecomes(QStringLiteral("up")));
    EXPECT_EQ(runner.records.size(), 1u);
    EXPECT_TRUE(shell.calls.empty());
    // The clerk's next click speaks again.
    click(QStringLiteral("say"));
    EXPECT_EQ(runner.records.size(), 2u);
}

// A link of the top's origin that answers with a redirect to another origin
// opens there as a direct link would; the same from a script does not.
TEST_F(FramesTest, AClerksLinkThatRedirectsElsewhereOpensOutside)
{
    const QUrl away = server.page(QStringLiteral("<p>away</p>"), QStringLiteral("localhost"));
    const QUrl stay = server.page(QStringLiteral("<p id='stayed'>s</p>"));
    const auto via = [&](const QUrl& to) {
        QUrl url = server.page(QString());
        url.setPath(QStringLiteral("/redirect"));
        url.setQuery(QStringLiteral("to=") + QString::fromLatin1(QUrl::toPercentEncoding(to.toString())));
        return QString::fromLatin1(url.toEncoded());
    };
    show(QStringLiteral("<a id='out' style='display:block;width:200px;height:30px' href='%1'>o</a>"
                        "<a id='twice' style='display:block;width:200px;height:30px' href='%2'>t</a>"
                        "<a id='in' style='display:block;width:200px;height:30px' href='%3'>i</a>")
             .arg(via(away), via(QUrl(via(away))), via(stay)),
         QStringLiteral("<p id='in'>ad</p>"));
    // By a script, no press: nothing opens.
    pagestest::evaluate(frame(), QStringLiteral("document.getElementById('out').click()"));
    ASSERT_TRUE(logged(QStringLiteral("browser not opened without a click of the user")));
    EXPECT_TRUE(shell.calls.empty());
    click(QStringLiteral("out"));
    ASSERT_TRUE(vztest::pumpUntil([&] { return shell.calls.size() == 1; }, pagestest::kLoadTimeoutMs));
    EXPECT_EQ(QUrl(shell.calls.back().target), away);
    click(QStringLiteral("twice"));
    ASSERT_TRUE(vztest::pumpUntil([&] { return shell.calls.size() == 2; }, pagestest::kLoadTimeoutMs));
    EXPECT_EQ(QUrl(shell.calls.back().target), away);
    EXPECT_FALSE(frame()->findFirstElement(QStringLiteral("#out")).isNull()) << "the page stays";
    // Within the origin it loads in place.
    click(QStringLiteral("in"));
    ASSERT_TRUE(
        vztest::pumpUntil([&] { return !frame()->findFirstElement(QStringLiteral("#stayed")).isNull(); },
                          pagestest::kLoadTimeoutMs));
    EXPECT_EQ(shell.calls.size(), 2u);
}

// The page floods the clerk with boxes on one click, then loads itself
// again and again.
class SilenceTest : public FramesTest
{
protected:
    void SetUp() override
    {
        FramesTest::SetUp();
        if (HasFatalFailure())
            return;
        show(QStringLiteral("<button id='flood' onclick=\"for (var i = 0; i < 6; ++i) alert('again ' + i);"
                            "document.title = 'flooded'\">f</button>"
                            "<button id='say' onclick=\"alert('said')\">s</button>"
                            "<a id='link' style='display:block' href='/'>l</a>"),
             QStringLiteral("<p id='in'>ad</p>"));
        runner.defaultAnswer = 1;
        click(QStringLiteral("flood"));
        ASSERT_TRUE(titleBecomes(QStringLiteral("flooded")));
        ASSERT_EQ(runner.records.size(), static_cast<size_t>(CVZWebPage::kBoxesInARow));
        ASSERT_TRUE(content->page()->scriptBoxesSilenced());
    }

    // The clerk clicks "say": whether a box showed.
    bool saySpeaks()
    {
        const size_t before = runner.records.size();
        click(QStringLiteral("say"));
        return runner.records.size() > before;
    }
    template <typename Start> void loadBy(Start start)
    {
        bool ok = false;
        ASSERT_TRUE(pagestest::loadAndWait(*content->page(), start, &ok));
        ASSERT_TRUE(ok);
    }

    vzplat::ManualTimerClock clock;
};

TEST_F(SilenceTest, ThePagesOwnReloadsKeepItSilentTheClerksNavigationEndsIt)
{
    EXPECT_FALSE(saySpeaks());
    for (int round = 0; round < 2; ++round) {
        loadBy([&] { pagestest::evaluate(frame(), QStringLiteral("location.reload()")); });
        EXPECT_TRUE(content->page()->scriptBoxesSilenced());
        EXPECT_FALSE(saySpeaks()) << "round " << round;
    }
    // The navigation bar's refresh is the clerk's.
    loadBy([&] { content->onRefreshClick(); });
    EXPECT_FALSE(content->page()->scriptBoxesSilenced());
    EXPECT_TRUE(saySpeaks());
}

TEST_F(SilenceTest, TheClerksLinkAndHomeEndIt)
{
    // The link leads to the same page.
    pagestest::evaluate(frame(), QStringLiteral("document.getElementById('link').href = location.href"));
    loadBy([&] { click(QStringLiteral("link")); });
    EXPECT_FALSE(content->page()->scriptBoxesSilenced());
    EXPECT_TRUE(saySpeaks());

    runner.records.clear();
    click(QStringLiteral("flood"));
    ASSERT_TRUE(content->page()->scriptBoxesSilenced());
    loadBy([&] { content->onHomeClick(); });
    EXPECT_TRUE(saySpeaks());
}

TEST_F(SilenceTest, ItEndsByItselfAfterSomeMinutes)
{
    clock.advance(CVZWebPage::kSilencedForMs - 1000);
    EXPECT_TRUE(content->page()->scriptBoxesSilenced());
    EXPECT_FALSE(saySpeaks());
    clock.advance(1000);
    EXPECT_FALSE(content->page()->scriptBoxesSilenced());
    EXPECT_TRUE(saySpeaks());
}

} // namespace
