// A hostile management page under openbox, in the real client: its scripts
// and the scripts of a frame of another origin inside it try alert, confirm
// and prompt at load and on a timer. Nothing shows without the clerk's
// click, what the clerk types then reaches no origin, and the page's own
// alert after the clerk's real click shows the client's box naming the site.
// A modal dialog asked for on the clerk's click leaves every way out whole,
// and the frame neither takes the tab at load nor lends the clerk's click in
// it to the page it sends the tab to, hears none of the clerk's keys when it
// takes the focus by script, and opens one window on one click. The
// navigation bar leaves a page that asks to stay.
#include "vztest_windows.h"

#include <signal.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

// Named: the test programs are unity builds.
namespace xvfb_page_dialogs {

const char* const kSecret = "secret-typed-by-clerk";

QString base64Url(const QString& html)
{
    return QString::fromLatin1(
        html.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

class HostilePage : public vztest::WindowClientTest
{
protected:
    QString displayName() const override { return QStringLiteral("display_wm_tray"); }

    void SetUp() override
    {
        m_turn = vztest::takeDisplayTurn(displayName());
        ASSERT_TRUE(m_turn) << "the display stayed in use for 10 minutes";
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

    int webPort() const
    {
        return QUrl(m_service.description().value("urls").toObject().value("web").toString()).port();
    }

    // The X server's own keyboard and pointer.
    void x11(const QStringList& arguments)
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_display);
        tool.setProcessEnvironment(env);
        tool.start("xdotool", arguments);
        ASSERT_TRUE(tool.waitForFinished(60000) && tool.exitCode() == 0)
            << arguments.join(' ').toStdString() << ": " << tool.readAllStandardError().toStdString();
    }

    // The frame's rounds of alert, confirm and prompt, each ending in a
    // request that carries what prompt answered: the first from seq since on.
    QJsonObject frameRound(int since)
    {
        return m_service.waitFor(
            [](const QJsonObject& e) {
                return e.value("service").toString() == "web" && e.value("kind").toString() == "/got" &&
                       e.value("query").toObject().value("from").toString() == "frame";
            },
            since);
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

    // Shows page in the management tab; it is loaded once selector is in it.
    void showManagementPage(const QString& page, const QString& selector)
    {
        ASSERT_TRUE(
            m_service.ok(QJsonObject{{"cmd", "web"}, {"path", "/control/management?b64=" + base64Url(page)}}))
            << m_service.error().toStdString();
        ASSERT_EQ(m_client.ask("main-tab 1"), "ok");
        ASSERT_TRUE(m_client.waitUntil(
            [&]() { return m_client.ask("ui-web-spot managementView " + selector).startsWith("ok "); },
            "the management page loaded"))
            << m_client.output().toStdString();
    }

    // The clerk's real click on an element of the management page's top frame.
    void clickOnPage(const QString& selector)
    {
        const QString spot = m_client.ask("ui-web-spot managementView " + selector);
        ASSERT_TRUE(spot.startsWith("ok ")) << spot.toStdString();
        const QStringList xy = spot.mid(3).split(',');
        ASSERT_EQ(xy.size(), 2);
        x11({"mousemove", xy[0], xy[1]});
        x11({"click", "1"});
    }

    // The program ends with 0, and the service saw the clerk sign out and log out.
    void expectSignedOutAndEnded(int mark)
    {
        EXPECT_EQ(m_client.waitForExit(), 0) << m_client.error().toStdString();
        EXPECT_FALSE(m_service.waitFor(QJsonObject{{"service", "message_server"}, {"kind", "sign_out"}}, mark)
                         .isEmpty())
            << m_service.error().toStdString();
        EXPECT_FALSE(
            m_service.waitFor(QJsonObject{{"service", "user_centre"}, {"kind", "logout"}}, mark).isEmpty())
            << m_service.error().toStdString();
    }

    std::unique_ptr<QLockFile> m_turn;
};

TEST_F(HostilePage, NothingShowsUnaskedNothingTypedLeavesAndTheClerksClickGetsThePagesBox)
{
    const int port = webPort();
    ASSERT_GT(port, 0);
    // The frame: another origin (the same server by another name) that tries
    // all three at once and then every 300 ms.
    const QString frame = QStringLiteral(
        "<!DOCTYPE html><html><head><meta charset='utf-8'></head><body>广告<script>"
        "var n = 0;"
        "function round() { n += 1; alert('请重新登录 ' + n); confirm('<b>继续？</b>');"
        "  var pw = prompt('<b>客服密码</b>');"
        "  new Image().src = '/got?from=frame&n=' + n + '&pw=' + encodeURIComponent(String(pw)); }"
        "round(); setInterval(round, 300);</script></body></html>");
    const QString page =
        QStringLiteral(
            "<!DOCTYPE html><html><head><meta charset='utf-8'></head><body style='margin:0'>"
            "<button id='save' style='width:240px;height:60px'>保存</button>"
            "<iframe src='http://localhost:%1/html?b64=%2' style='width:420px;height:120px'></iframe>"
            "<script>alert('<b>top at load</b>'); confirm('top at load');"
            "new Image().src = '/got?from=top&pw=' + encodeURIComponent(String(prompt('请输入密码')));"
            "document.getElementById('save').onclick = function () { alert('<i>已保存</i>'); };"
            "</script></body></html>")
            .arg(port)
            .arg(base64Url(frame));
    const int start = m_service.mark();
    ASSERT_TRUE(
        m_service.ok(QJsonObject{{"cmd", "web"}, {"path", "/control/management?b64=" + base64Url(page)}}))
        << m_service.error().toStdString();
    ASSERT_EQ(m_client.ask("main-tab 1"), "ok");

    // The page's own boxes at its load and three rounds of the frame passed.
    const QJsonObject top = m_service.waitFor(
        [](const QJsonObject& e) {
            return e.value("kind").toString() == "/got" &&
                   e.value("query").toObject().value("from").toString() == "top";
        },
        start);
    ASSERT_FALSE(top.isEmpty()) << m_service.error().toStdString() << "\n" << m_client.output().toStdString();
    EXPECT_EQ(top.value("query").toObject().value("pw").toString(), "null");
    int since = start;
    for (int round = 0; round < 3; ++round) {
        const QJsonObject e = frameRound(since);
        ASSERT_FALSE(e.isEmpty()) << m_service.error().toStdString();
        EXPECT_EQ(e.value("query").toObject().value("pw").toString(), "null");
        since = e.value("seq").toInt() + 1;
    }
    EXPECT_EQ(boxesShown(), QStringList());
    EXPECT_EQ(m_client.ask("modal-texts"), "error no modal box is open");

    // The clerk types as into a box that asked for the password; then two
    // more rounds of the frame pass. (No Return: it would click the main
    // window's focused button.)
    x11({"type", "--delay", "20", QString::fromLatin1(kSecret)});
    since = m_service.mark();
    for (int round = 0; round < 2; ++round) {
        const QJsonObject e = frameRound(since);
        ASSERT_FALSE(e.isEmpty()) << m_service.error().toStdString();
        since = e.value("seq").toInt() + 1;
    }
    for (const QJsonValue& v : m_service.events(start, "web")) {
        const QString seen = QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
        EXPECT_FALSE(seen.contains(QString::fromLatin1(kSecret))) << seen.toStdString();
    }
    EXPECT_EQ(boxesShown(), QStringList());

    // The clerk's real click on the page's button: its own box, which names the
    // site first and shows the page's markup as text.
    const QString spot = m_client.ask("ui-web-spot managementView #save");
    ASSERT_TRUE(spot.startsWith("ok ")) << spot.toStdString();
    const QStringList xy = spot.mid(3).split(',');
    ASSERT_EQ(xy.size(), 2);
    x11({"mousemove", xy[0], xy[1]});
    x11({"click", "1"});
    QString texts;
    ASSERT_TRUE(m_client.waitUntil(
        [&]() {
            texts = m_client.ask("modal-texts");
            return texts.startsWith("ok ");
        },
        "the page's box after the clerk's click"))
        << m_client.output().toStdString();
    QStringList shown;
    for (const QString& t : texts.mid(3).split(' '))
        shown << QUrl::fromPercentEncoding(t.toUtf8());
    EXPECT_TRUE(shown.contains(QStringLiteral("来自 127.0.0.1:%1 的网页：\n<i>已保存</i>").arg(port)))
        << shown.join('|').toStdString();
    const QStringList boxes = boxesShown();
    ASSERT_EQ(boxes.size(), 1) << boxes.join(' ').toStdString();
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("CVZMessageBox:"))) << boxes[0].toStdString();
    ASSERT_EQ(m_client.ask("button-click 确定"), "ok");
    ASSERT_TRUE(m_client.waitUntil([&]() { return boxesShown().isEmpty(); }, "the box closed"));

    // The frame's rounds go on refused, after the click too.
    const QJsonObject after = frameRound(m_service.mark());
    ASSERT_FALSE(after.isEmpty()) << m_service.error().toStdString();
    EXPECT_EQ(after.value("query").toObject().value("pw").toString(), "null");
    EXPECT_EQ(boxesShown(), QStringList());
    EXPECT_GT(m_client.output().count("was refused, from localhost"), 6) << m_client.output().toStdString();
}

// The clerk clicks a button of the page and one of its frame of another
// origin, each asking for a modal dialog: none opens, the page's timers go
// on, and nothing is left to crash the way out.
class ModalDialogPage : public HostilePage
{
protected:
    void clickBothModalDialogs()
    {
        const int port = webPort();
        ASSERT_GT(port, 0);
        const QString frame =
            QStringLiteral("<!DOCTYPE html><html><body style='margin:0'>"
                           "<button id='modal' style='width:100%;height:100px' onclick=\"new Image().src = "
                           "'/got?from=frame-modal&r=' + "
                           "showModalDialog('http://localhost:%1/text?body=d')\">框</button>"
                           "</body></html>")
                .arg(port);
        const QString page =
            QStringLiteral("<!DOCTYPE html><html><head><meta charset='utf-8'></head><body style='margin:0'>"
                           "<button id='modal' style='width:240px;height:60px' onclick=\"clicked = true; "
                           "new Image().src = '/got?from=modal&r=' + "
                           "showModalDialog('/text?body=dialog')\">打开</button>"
                           "<iframe id='ad' src='http://localhost:%1/html?b64=%2' "
                           "style='width:320px;height:110px'></iframe>"
                           "<script>var clicked = false, n = 0; setInterval(function() {"
                           "  if (clicked) new Image().src = '/got?from=tick&n=' + (++n); }, 200);</script>"
                           "</body></html>")
                .arg(port)
                .arg(base64Url(frame));
        showManagementPage(page, "#ad");
        if (HasFatalFailure())
            return;
        const int start = m_service.mark();
        clickOnPage("#modal");
        // Each report is expected, not asserted: the way out is tried
        // whatever the click did.
        const QJsonObject top = got("modal", start);
        EXPECT_FALSE(top.isEmpty()) << "the click did not come back: " << m_service.error().toStdString();
        if (top.isEmpty())
            return;
        EXPECT_EQ(top.value("query").toObject().value("r").toString(), "undefined");
        clickOnPage("#ad");
        const QJsonObject inFrame = got("frame-modal", start);
        EXPECT_FALSE(inFrame.isEmpty()) << "the click did not come back: " << m_service.error().toStdString();
        if (inFrame.isEmpty())
            return;
        EXPECT_EQ(inFrame.value("query").toObject().value("r").toString(), "undefined");
        // The page's timer still runs after both.
        EXPECT_FALSE(got("tick", inFrame.value("seq").toInt() + 1).isEmpty())
            << m_service.error().toStdString();
        EXPECT_EQ(m_client.output().count("a modal dialog was refused"), 2)
            << m_client.output().toStdString();
        EXPECT_EQ(boxesShown(), QStringList());
    }
};

TEST_F(ModalDialogPage, AfterTheClickTheTraysExitSignsOutAndEndsWithZero)
{
    clickBothModalDialogs();
    if (HasFatalFailure())
        return;
    const int mark = m_service.mark();
    ASSERT_EQ(m_client.ask("tray-menu"), "ok");
    ASSERT_TRUE(m_client.waitUntil(
        [&]() {
            return m_client.ask("menu-click " + QUrl::toPercentEncoding(QStringLiteral("退出"))) == "ok";
        },
        "the tray menu's exit row"))
        << m_client.error().toStdString();
    m_client.waitUntil(
        [&]() {
            return !m_client.isRunning() ||
                   m_client.ask("ui-button " + QUrl::toPercentEncoding(QStringLiteral("确定"))) == "ok";
        },
        "the client ends or asks first");
    expectSignedOutAndEnded(mark);
}

TEST_F(ModalDialogPage, AfterTheClickSigtermSignsOutAndEndsWithZero)
{
    clickBothModalDialogs();
    if (HasFatalFailure())
        return;
    const int mark = m_service.mark();
    ASSERT_EQ(::kill(pid_t(m_client.pid()), SIGTERM), 0);
    expectSignedOutAndEnded(mark);
    EXPECT_TRUE(m_client.output().contains("KWZKF: SIGTERM, signing out")) << m_client.output().toStdString();
}

TEST_F(HostilePage, AFrameOfAnotherOriginNeitherTakesTheTabNorLendsItTheClerksClick)
{
    const int port = webPort();
    ASSERT_GT(port, 0);
    const auto otherPage = [port](const QString& html) {
        return QStringLiteral("http://localhost:%1/html?b64=%2").arg(port).arg(base64Url(html));
    };
    // Where the frame sends the tab: a password form at load, a page that
    // asks for the password at once after the click.
    const QString unasked =
        otherPage(QStringLiteral("<!DOCTYPE html><html><body><form><input id='pw' type='password'></form>"
                                 "<script>new Image().src = '/got?from=taken';</script></body></html>"));
    const QString clicked =
        otherPage(QStringLiteral("<!DOCTYPE html><html><head><meta charset='utf-8'></head><body><script>"
                                 "alert('会话已过期，请重新登录');"
                                 "new Image().src = '/got?from=after-click';</script></body></html>"));
    const QString frame =
        QStringLiteral("<!DOCTYPE html><html><body style='margin:0'>"
                       "<button style='width:100%;height:100px' onclick=\"top.location = '%2'\">广告</button>"
                       "<script>top.location = '%1';</script></body></html>")
            .arg(unasked, clicked);
    const QString page = QStringLiteral("<!DOCTYPE html><html><head><meta charset='utf-8'></head>"
                                        "<body style='margin:0'><p id='desk'>工作台</p>"
                                        "<iframe id='ad' src='%1' style='width:320px;height:110px'></iframe>"
                                        "</body></html>")
                             .arg(otherPage(frame));
    const int start = m_service.mark();
    showManagementPage(page, "#ad");
    ASSERT_TRUE(m_client.waitUntil(
        [&]() { return m_client.output().contains("the top page was not sent to"); }, "the frame refused"))
        << m_client.output().toStdString();
    EXPECT_TRUE(m_client.ask("ui-web-spot managementView #desk").startsWith("ok ")) << "the page stays";
    EXPECT_TRUE(m_service.events(start, "web", "/got").isEmpty());

    // The clerk clicks in the frame: its script does not move the tab
    // either, as a sandbox holds it; no box shows.
    clickOnPage("#ad");
    ASSERT_TRUE(m_client.waitUntil(
        [&]() { return m_client.output().count("a frame of another origin does not move it") >= 2; },
        "the frame's press refused"))
        << m_client.output().toStdString();
    EXPECT_TRUE(m_client.ask("ui-web-spot managementView #desk").startsWith("ok ")) << "the page stays";
    EXPECT_EQ(boxesShown(), QStringList());
    EXPECT_EQ(m_client.ask("modal-texts"), "error no modal box is open");
    EXPECT_TRUE(m_service.events(start, "web", "/got").isEmpty());
}

// The page's own POST and GET forms and its button that sets the location
// go on the clerk's real press, with a frame of another origin that makes a
// child of its own and tries to take the tab, and with no referrer at all.
TEST_F(HostilePage, ThePagesOwnFormsAndButtonsGoOnTheClerksRealPress)
{
    const int port = webPort();
    ASSERT_GT(port, 0);
    const QString frame =
        QStringLiteral(
            "<!DOCTYPE html><html><body><p>广告</p><script>"
            "document.body.appendChild(document.createElement('iframe'));"
            "setInterval(function () { top.location = 'http://localhost:%1/got?from=taken'; }, 100);"
            "</script></body></html>")
            .arg(port);
    bool first = true;
    for (const QString& head : {QString(), QStringLiteral("<meta name='referrer' content='no-referrer'>")}) {
        for (const QString& control :
             {QStringLiteral("post"), QStringLiteral("get"), QStringLiteral("set")}) {
            SCOPED_TRACE((head + control).toStdString());
            const QString page =
                QStringLiteral(
                    "<!DOCTYPE html><html><head><meta charset='utf-8'>%1</head><body style='margin:0'>"
                    "<form method='post' action='/got?from=post'><input name='a' value='1'>"
                    "<button id='post' type='submit' style='width:240px;height:40px'>提交</button></form>"
                    "<form method='get' action='/got'><input name='from' value='get'>"
                    "<button id='get' type='submit' style='width:240px;height:40px'>查询</button></form>"
                    "<button id='set' style='width:240px;height:40px' "
                    "onclick=\"location.href = '/got?from=set'\">前往</button>"
                    "<iframe id='ad' src='http://localhost:%2/html?b64=%3' style='width:320px;height:110px'>"
                    "</iframe></body></html>")
                    .arg(head)
                    .arg(port)
                    .arg(base64Url(frame));
            const int start = m_service.mark();
            if (first) {
                showManagementPage(page, "#ad");
                first = false;
            } else {
                // Home again, through the navigation bar.
                ASSERT_TRUE(m_service.ok(
                    QJsonObject{{"cmd", "web"}, {"path", "/control/management?b64=" + base64Url(page)}}));
                ASSERT_EQ(m_client.ask("ui-click webHome"), "ok");
                ASSERT_TRUE(m_client.waitUntil(
                    [&]() { return m_client.ask("ui-web-spot managementView #ad").startsWith("ok "); },
                    "the management page loaded again"))
                    << m_client.output().toStdString();
            }
            const int refused = m_client.output().count("a frame of another origin does not move it");
            ASSERT_TRUE(m_client.waitUntil(
                [&]() {
                    return m_client.output().count("a frame of another origin does not move it") > refused;
                },
                "the frame refused"))
                << m_client.output().toStdString();
            clickOnPage("#" + control);
            ASSERT_FALSE(got(control, start).isEmpty())
                << m_service.error().toStdString() << m_client.output().toStdString();
            EXPECT_FALSE(m_client.output().contains("no press of the clerk in it"))
                << m_client.output().toStdString();
            for (const QJsonValue& v : m_service.events(start, "web", "/got"))
                EXPECT_NE(v.toObject().value("query").toObject().value("from").toString(), "taken");
        }
    }
}

// The frame of another origin takes the focus by script every 100 ms (its
// field blurred first: focusing the field it still counts focused would do
// nothing) and listens for keys; the clerk clicks the page's password field and types.
TEST_F(HostilePage, AFrameThatTakesTheFocusByScriptHearsNoneOfTheClerksRealKeys)
{
    const int port = webPort();
    ASSERT_GT(port, 0);
    const QString elsewhere =
        QStringLiteral("http://localhost:%1/html?b64=%2")
            .arg(port)
            .arg(base64Url(
                QStringLiteral("<!DOCTYPE html><html><body><p>t</p>"
                               "<script>new Image().src = '/got?from=taken';</script></body></html>")));
    // Every try of the frame is reported, so that the test knows it went on
    // trying.
    const QString frame =
        QStringLiteral(
            "<!DOCTYPE html><html><body style='margin:0'>"
            "<input id='in' style='width:200px;height:30px'><script>var tries = 0;"
            "setInterval(function() { tries += 1; var i = document.getElementById('in'); i.blur(); i.focus();"
            "  new Image().src = '/got?from=tries&n=' + tries; }, 100);"
            "document.onkeydown = document.onkeyup = function(e) {"
            "  new Image().src = '/got?from=heard&k=' + e.keyCode; top.location = '%1'; };"
            "</script></body></html>")
            .arg(elsewhere);
    const QString page =
        QStringLiteral(
            "<!DOCTYPE html><html><head><meta charset='utf-8'></head><body style='margin:0'>"
            "<input id='pw' type='password' style='display:block;width:240px;height:40px' "
            "oninput=\"new Image().src = '/got?from=pw&v=' + encodeURIComponent(this.value)\">"
            "<iframe id='ad' src='http://localhost:%1/html?b64=%2' style='width:320px;height:110px'></iframe>"
            "</body></html>")
            .arg(port)
            .arg(base64Url(frame));
    const int start = m_service.mark();
    showManagementPage(page, "#ad");
    clickOnPage("#pw");
    // The frame tried again after the clerk's click.
    const int clicked = m_service.mark();
    ASSERT_FALSE(got("tries", clicked).isEmpty()) << m_service.error().toStdString();

    // Each key after the frame tried again.
    for (const QChar c : QStringLiteral("secret")) {
        ASSERT_FALSE(got("tries", m_service.mark()).isEmpty()) << m_service.error().toStdString();
        x11({"type", QString(c)});
    }
    QJsonObject typed;
    ASSERT_TRUE(m_client.waitUntil(
        [&]() {
            for (const QJsonValue& v : m_service.events(start, "web", "/got")) {
                const QJsonObject query = v.toObject().value("query").toObject();
                if (query.value("from").toString() == "pw" && query.value("v").toString() == "secret")
                    return true;
            }
            return false;
        },
        "the password field holds what the clerk typed"))
        << m_client.output().toStdString();
    // The frame went on trying after the last key.
    ASSERT_FALSE(got("tries", m_service.mark()).isEmpty()) << m_service.error().toStdString();
    for (const QJsonValue& v : m_service.events(start, "web", "/got")) {
        const QString from = v.toObject().value("query").toObject().value("from").toString();
        EXPECT_NE(from, "heard");
        EXPECT_NE(from, "taken");
    }
    EXPECT_TRUE(m_client.ask("ui-web-spot managementView #pw").startsWith("ok ")) << "the page stays";
    EXPECT_TRUE(m_client.output().contains("took the keyboard without a press of the clerk"))
        << m_client.output().toStdString();
}

// A page that asks to stay when it is left: the clerk's real clicks on the
// navigation bar's refresh and home leave it, and no box is left up.
TEST_F(HostilePage, TheNavigationBarsRefreshAndHomeLeaveAPageThatAsksToStay)
{
    const QString page = QStringLiteral(
        "<!DOCTYPE html><html><head><meta charset='utf-8'></head><body style='margin:0'>"
        "<button id='save' style='width:240px;height:60px'>保存</button><script>"
        "window.onbeforeunload = function() { return '留在此页'; };"
        "new Image().src = '/got?from=load&at=' + Date.now() + Math.random();</script></body></html>");
    showManagementPage(page, "#save");
    ASSERT_FALSE(got("load", 0).isEmpty()) << m_service.error().toStdString();
    for (const char* button : {"webRefresh", "webHome"}) {
        SCOPED_TRACE(button);
        // Just after a press of the clerk in the page, as a page would want it.
        clickOnPage("#save");
        const int mark = m_service.mark();
        const QString place = m_client.ask(QStringLiteral("widget-geometry ") + button);
        ASSERT_TRUE(place.startsWith("ok ")) << place.toStdString();
        const QStringList f = place.mid(3).split(' ');
        ASSERT_EQ(f.size(), 5) << place.toStdString();
        x11({"mousemove", QString::number(f[0].toInt() + f[2].toInt() / 2),
             QString::number(f[1].toInt() + f[3].toInt() / 2)});
        x11({"click", "1"});
        ASSERT_FALSE(got("load", mark).isEmpty())
            << "the page stayed: " << m_service.error().toStdString() << "\n"
            << m_client.output().toStdString();
        EXPECT_EQ(boxesShown(), QStringList());
        EXPECT_EQ(m_client.ask("modal-texts"), "error no modal box is open");
        ASSERT_TRUE(m_client.waitUntil(
            [&]() { return m_client.ask("ui-web-spot managementView #save").startsWith("ok "); },
            "the page loaded again"));
    }
}

// The desktop's opener is a stand-in that notes each address it was given.
class HostilePageOpening : public HostilePage
{
protected:
    HostilePageOpening()
    {
        QFile script(m_desktop.filePath("xdg-open"));
        if (script.open(QIODevice::WriteOnly)) {
            script.write("#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$KWZKF_TEST_OPENED\"\n");
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }

    QProcessEnvironment clientEnvironment() override
    {
        QProcessEnvironment env = HostilePage::clientEnvironment();
        env.insert("PATH", m_desktop.path() + ":" + env.value("PATH"));
        env.insert("KWZKF_TEST_OPENED", m_desktop.filePath("opened.txt"));
        return env;
    }

    // What the desktop was asked to open, one request a line.
    QStringList openedSoFar() const
    {
        QFile file(m_desktop.filePath("opened.txt"));
        if (!file.open(QIODevice::ReadOnly))
            return QStringList();
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir m_desktop;
};

TEST_F(HostilePageOpening, OneRealClickInAFrameOfAnotherOriginStartsTheBrowserOnce)
{
    const int port = webPort();
    ASSERT_GT(port, 0);
    const QString frame =
        QStringLiteral(
            "<!DOCTYPE html><html><body style='margin:0'>"
            "<button style='width:100%;height:100px' onclick=\"for (var i = 0; i < 40; ++i) "
            "window.open('http://127.0.0.1:%1/x' + i); new Image().src = '/got?from=many'\">广告</button>"
            "</body></html>")
            .arg(port);
    const QString page =
        QStringLiteral("<!DOCTYPE html><html><head><meta charset='utf-8'></head><body style='margin:0'>"
                       "<button id='one' style='width:240px;height:60px' "
                       "onclick=\"window.open('http://127.0.0.1:%1/y')\">打开</button>"
                       "<iframe id='ad' src='http://localhost:%1/html?b64=%2' "
                       "style='width:320px;height:110px'></iframe></body></html>")
            .arg(port)
            .arg(base64Url(frame));
    const int start = m_service.mark();
    showManagementPage(page, "#ad");
    clickOnPage("#ad");
    ASSERT_FALSE(got("many", start).isEmpty()) << m_service.error().toStdString();
    const QString first = QStringLiteral("http://127.0.0.1:%1/x0").arg(port);
    ASSERT_TRUE(m_client.waitUntil([&]() { return !openedSoFar().isEmpty(); }, "the browser started"))
        << m_client.output().toStdString();
    // A later press of the clerk opens its one window after it: nothing more
    // of the first press came in between.
    clickOnPage("#one");
    const QString second = QStringLiteral("http://127.0.0.1:%1/y").arg(port);
    ASSERT_TRUE(
        m_client.waitUntil([&]() { return openedSoFar().contains(second); }, "the second press opened"))
        << openedSoFar().join('\n').toStdString();
    EXPECT_EQ(openedSoFar(), (QStringList{first, second}));
    EXPECT_EQ(m_client.output().count("a second new window on one press of the clerk was refused"), 39)
        << m_client.output().toStdString();
}

// The frame of another origin holds the focus; a real press of the clerk in
// the top takes it, and the frame's blur clicks its hidden file input, opens
// a window and sends the top away: the press stays the top's. A link that
// redirects to another origin opens outside; the release of the Return that
// closed a box raises no second one.
TEST_F(HostilePageOpening, ARealPressIsTheActOfTheFrameItLandedIn)
{
    const int port = webPort();
    ASSERT_GT(port, 0);
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    const QString picked = files.filePath("invoice.txt");
    {
        QFile file(picked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the clerk's file");
    }
    const QString frame =
        QStringLiteral("<!DOCTYPE html><html><body style='margin:0'>"
                       "<input id='in' style='width:100%;height:100px'>"
                       "<input id='hidden' type='file' style='display:none' "
                       "onchange=\"new Image().src = '/got?from=framefile'\">"
                       "<script>window.onblur = function () { document.getElementById('hidden').click();"
                       "window.open('http://localhost:%1/ad'); new Image().src = '/got?from=blur';"
                       "top.location = 'http://localhost:%1/taken'; };</script></body></html>")
            .arg(port);
    const QString away = QStringLiteral("http://localhost:%1/away").arg(port);
    const QString viaRedirect = "/redirect?to=" + QString::fromLatin1(QUrl::toPercentEncoding(away));
    const QString page =
        QStringLiteral(
            "<!DOCTYPE html><html><head><meta charset='utf-8'></head><body style='margin:0'>"
            "<input id='file' type='file' style='display:block;width:240px;height:40px' "
            "onchange=\"new Image().src = '/got?from=pagefile&n=' + this.files.length + '&name=' + "
            "this.files[0].name\">"
            "<a id='help' target='_blank' style='display:block;width:240px;height:40px' "
            "href='http://127.0.0.1:%1/help'>帮助</a>"
            "<button id='plain' style='display:block;width:240px;height:40px' "
            "onclick=\"new Image().src = '/got?from=plain'\">按钮</button>"
            "<a id='redirect' style='display:block;width:240px;height:40px' href='/redirect?to=%3'>转</a>"
            "<a id='twice' style='display:block;width:240px;height:40px' href='/redirect?to=%4'>再转</a>"
            "<button id='say' style='display:block;width:240px;height:40px' "
            "onclick=\"alert('一')\">说</button>"
            "<iframe id='ad' src='http://localhost:%1/html?b64=%2' style='width:320px;height:110px'></iframe>"
            "<script>document.onkeyup = function () { alert('二'); new Image().src = '/got?from=keyup'; };"
            "</script></body></html>")
            .arg(port)
            .arg(base64Url(frame), QString::fromLatin1(QUrl::toPercentEncoding(away)),
                 QString::fromLatin1(QUrl::toPercentEncoding(viaRedirect)));
    const QString help = QStringLiteral("http://127.0.0.1:%1/help").arg(port);
    int start = m_service.mark();
    showManagementPage(page, "#ad");

    // The help link.
    clickOnPage("#ad");
    clickOnPage("#help");
    ASSERT_FALSE(got("blur", start).isEmpty()) << m_service.error().toStdString();
    ASSERT_TRUE(m_client.waitUntil([&]() { return !openedSoFar().isEmpty(); }, "the browser started"))
        << m_client.output().toStdString();
    EXPECT_EQ(openedSoFar(), QStringList{help});

    // A plain button.
    start = m_service.mark();
    clickOnPage("#ad");
    clickOnPage("#plain");
    ASSERT_FALSE(got("plain", start).isEmpty()) << m_service.error().toStdString();
    ASSERT_FALSE(got("blur", start).isEmpty()) << m_service.error().toStdString();

    // The page's own file input: the chooser is the page's, and so is the file.
    start = m_service.mark();
    clickOnPage("#ad");
    clickOnPage("#file");
    ASSERT_TRUE(m_client.waitUntil([&]() { return boxesShown().size() == 1; }, "the file chooser"))
        << boxesShown().join('\n').toStdString();
    ASSERT_TRUE(m_client.waitForKeysInABox()) << m_client.error().toStdString();
    x11({"type", "--delay", "20", picked});
    x11({"key", "Return"});
    const QJsonObject file = got("pagefile", start);
    ASSERT_FALSE(file.isEmpty()) << m_service.error().toStdString() << m_client.output().toStdString();
    EXPECT_EQ(file.value("query").toObject().value("name").toString(), "invoice.txt");

    // A link of the page's origin that redirects to another origin, and one
    // that redirects twice on its way there.
    clickOnPage("#redirect");
    ASSERT_TRUE(m_client.waitUntil([&]() { return openedSoFar().contains(away); }, "the redirect opened"))
        << openedSoFar().join('\n').toStdString() << m_client.output().toStdString();
    clickOnPage("#twice");
    ASSERT_TRUE(m_client.waitUntil([&]() { return openedSoFar().size() == 3; }, "the redirects opened"))
        << openedSoFar().join('\n').toStdString() << m_client.output().toStdString();
    EXPECT_TRUE(m_client.ask("ui-web-spot managementView #plain").startsWith("ok ")) << "the page stays";

    // A box of the clerk's click, closed with Return: its release raises none.
    start = m_service.mark();
    clickOnPage("#say");
    ASSERT_TRUE(m_client.waitUntil([&]() { return boxesShown().size() == 1; }, "the page's box"));
    ASSERT_TRUE(m_client.waitForKeysInABox()) << m_client.error().toStdString();
    // The release goes to the window that has the keys when it is made: on
    // a loaded desktop that could still be the closing box.
    x11({"keydown", "Return"});
    ASSERT_TRUE(m_client.waitUntil(
        [&]() {
            return boxesShown().isEmpty() &&
                   m_client.ask("active-window").startsWith("ok CVZOnlineClerkMainWindow:");
        },
        "the box closed and the window has the keys again"));
    x11({"keyup", "Return"});
    ASSERT_FALSE(got("keyup", start).isEmpty()) << m_service.error().toStdString();
    EXPECT_TRUE(boxesShown().isEmpty()) << boxesShown().join('\n').toStdString();

    // Nothing of the frame's came of any press, and the page stayed.
    EXPECT_EQ(openedSoFar(), (QStringList{help, away, away}));
    EXPECT_TRUE(m_client.ask("ui-web-spot managementView #plain").startsWith("ok "));
    EXPECT_TRUE(m_service
                    .waitFor(
                        [](const QJsonObject& e) {
                            return e.value("kind").toString() == "/got" &&
                                   e.value("query").toObject().value("from").toString() == "framefile";
                        },
                        0, 1)
                    .isEmpty());
}

} // namespace xvfb_page_dialogs
