// The embedded pages under openbox with two origins, in the real client: the
// service's pages at 127.0.0.1 (their addresses carry the clerk's token),
// the pages of others at localhost (the same server by another name). The
// clerk's real presses send the management page and the history page to
// the other origin, which learns no more than the origin it came from; an
// export link leaves the page as it was and the bar says the file was not
// taken; a frame of the other origin sends the service's Strict and Lax
// cookies with none of its requests while the page's own carry them; and a
// frame's script selections never reach the primary selection while the
// clerk's own drags do.
#include "chat_client_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Named: the test programs are unity builds.
namespace xvfb_page_origins {

// A visitor of web site 301 whose conversation opens the history page.
constexpr int kVisitor = 70101;

QString base64Url(const QString& html)
{
    return QString::fromLatin1(
        html.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString page(const QString& body)
{
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset='utf-8'></head>"
                          "<body style='margin:0'>%1</body></html>")
        .arg(body);
}

// The page of the other origin: what it reads of where it came from, by
// each way a page has, reported to its own server.
QString readerPage()
{
    return page(QStringLiteral(
        "<p id='reader'>reader</p><script>"
        "var r = [document.referrer];"
        "r.push(Object.getOwnPropertyDescriptor(Document.prototype, 'referrer').get.call(document));"
        "var c = document.createElement('iframe'); document.body.appendChild(c);"
        "var w = c.contentWindow;"
        "r.push(w.Object.getOwnPropertyDescriptor(w.Document.prototype, 'referrer').get.call(document));"
        "r.push(window.name); r.push(String(window.opener));"
        "new Image().src = '/got?from=reader&r=' + encodeURIComponent(JSON.stringify(r));"
        "</script>"));
}

class PagesOfTwoOrigins : public vztest::ChatClientTest
{
protected:
    QString displayName() const override { return QStringLiteral("display_wm_tray"); }

    void SetUp() override
    {
        m_turn = vztest::takeDisplayTurn(displayName());
        ASSERT_TRUE(m_turn) << "the display stayed in use for 10 minutes";
        vztest::ChatClientTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_client.waitUntil(
            [&]() { return m_client.ask("main-window state") == "ok shown=1 minimized=0"; },
            "the main window on the screen"))
            << m_client.error().toStdString();
        const int port =
            QUrl(m_service.description().value("urls").toObject().value("web").toString()).port();
        ASSERT_GT(port, 0);
        m_own = QStringLiteral("http://127.0.0.1:%1").arg(port);
        m_other = QStringLiteral("http://localhost:%1").arg(port);
    }

    void TearDown() override
    {
        vztest::ChatClientTest::TearDown();
        m_client.stop();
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

    // What a middle click pastes, as another program reads it; "<none>" when
    // no program holds the primary selection.
    QString primarySelection()
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_display);
        tool.setProcessEnvironment(env);
        tool.start("xclip", {"-o", "-selection", "primary"});
        if (!tool.waitForStarted(60000))
            return QStringLiteral("<no xclip: bash scripts/setup>");
        if (!tool.waitForFinished(60000))
            return QStringLiteral("<xclip got no answer>");
        return tool.exitCode() == 0 ? QString::fromUtf8(tool.readAllStandardOutput())
                                    : QStringLiteral("<none>");
    }

    // The screen spot of an element of a view's top frame.
    QStringList spot(const QString& view, const QString& selector)
    {
        const QString answer = m_client.ask("ui-web-spot " + view + " " + selector);
        EXPECT_TRUE(answer.startsWith("ok ")) << answer.toStdString();
        return answer.startsWith("ok ") ? answer.mid(3).split(',') : QStringList();
    }

    // The clerk's real click on an element of a view's top frame.
    void clickIn(const QString& view, const QString& selector)
    {
        const QStringList xy = spot(view, selector);
        ASSERT_EQ(xy.size(), 2);
        x11({"mousemove", xy[0], xy[1]});
        x11({"click", "1"});
    }

    // The clerk's real drag from one spot to another, in steps.
    void drag(int x0, int y0, int x1, int y1)
    {
        x11({"mousemove", QString::number(x0), QString::number(y0)});
        x11({"mousedown", "1"});
        for (int step = 1; step <= 8; ++step) {
            x11({"mousemove", QString::number(x0 + (x1 - x0) * step / 8),
                 QString::number(y0 + (y1 - y0) * step / 8)});
        }
        x11({"mouseup", "1"});
    }

    // A request the service's web server got at seq since or later.
    QJsonObject request(const QString& path, const QString& from, int since)
    {
        return m_service.waitFor(
            [&](const QJsonObject& e) {
                return e.value("service").toString() == "web" && e.value("path").toString() == path &&
                       (from.isEmpty() || e.value("query").toObject().value("from").toString() == from);
            },
            since);
    }

    static QString header(const QJsonObject& request, const char* name)
    {
        return request.value("headers").toObject().value(QLatin1String(name)).toString();
    }

    // Every request since that went to the other origin, as its host header tells.
    QList<QJsonObject> requestsToOther(int since)
    {
        QList<QJsonObject> found;
        const QJsonArray events =
            m_service.call(QJsonObject{{"cmd", "events"}, {"since", since}}).value("events").toArray();
        for (const QJsonValue& value : events) {
            const QJsonObject e = value.toObject();
            if (e.value("service").toString() == "web" && header(e, "host").startsWith("localhost"))
                found << e;
        }
        return found;
    }

    // Shows page in the management tab; it is loaded once selector is in it.
    void showManagementPage(const QString& html, const QString& selector)
    {
        ASSERT_TRUE(
            m_service.ok(QJsonObject{{"cmd", "web"}, {"path", "/control/management?b64=" + base64Url(html)}}))
            << m_service.error().toStdString();
        ASSERT_EQ(m_client.ask("main-tab 1"), "ok");
        ASSERT_TRUE(m_client.waitUntil(
            [&]() { return m_client.ask("ui-web-spot managementView " + selector).startsWith("ok "); },
            "the management page loaded"))
            << m_client.output().toStdString();
    }

    // A visitor in conversation, and the history page of the visitor shown.
    void showHistoryPage(const QString& html, const QString& selector)
    {
        ASSERT_TRUE(
            m_service.ok(QJsonObject{{"cmd", "web"}, {"path", "/control/history?b64=" + base64Url(html)}}))
            << m_service.error().toStdString();
        playVisitor({QJsonObject{{"visitor", kVisitor}, {"do", "arrive"}},
                     QJsonObject{{"visitor", kVisitor}, {"do", "chat"}, {"text", QStringLiteral("你好")}}});
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(vztest::act(m_client, "ui-click chatHistoryTool", "the history button"));
        ASSERT_TRUE(m_client.waitUntil(
            [&]() { return m_client.ask("ui-web-spot chattingHistoryView " + selector).startsWith("ok "); },
            "the history page loaded"))
            << m_client.output().toStdString();
    }

    // The page of the other origin reports what it read; each of its ways
    // gives only the origin the page came from, and no request to the other
    // origin carries the token.
    void expectOnlyTheOriginReachedTheOther(int since)
    {
        const QJsonObject reader = request("/got", "reader", since);
        ASSERT_FALSE(reader.isEmpty()) << m_service.error().toStdString() << "\n"
                                       << m_client.output().toStdString();
        const QJsonArray read =
            QJsonDocument::fromJson(reader.value("query").toObject().value("r").toString().toUtf8()).array();
        ASSERT_EQ(read.size(), 5) << reader.value("query").toObject().value("r").toString().toStdString();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(read[i].toString().toStdString(), (m_own + "/").toStdString()) << "way " << i;
        EXPECT_EQ(read[3].toString().toStdString(), "") << "window.name";
        EXPECT_EQ(read[4].toString().toStdString(), "null") << "window.opener";
        const QList<QJsonObject> seen = requestsToOther(since);
        EXPECT_FALSE(seen.isEmpty());
        for (const QJsonObject& e : seen) {
            const QString text = QString::fromUtf8(QJsonDocument(e).toJson(QJsonDocument::Compact));
            EXPECT_FALSE(text.contains("tokenkey")) << text.toStdString();
            EXPECT_TRUE(header(e, "referer").isEmpty() || header(e, "referer") == m_own + "/" ||
                        header(e, "referer").startsWith(m_other))
                << text.toStdString();
        }
    }

    std::unique_ptr<QLockFile> m_turn;
    QString m_own;   // the service's origin
    QString m_other; // another origin on the same server
};

// The service's page leaves for the other origin on the clerk's press: by
// its script, or by a form sent by GET or POST.
struct SLeaveCase
{
    const char* name;
    const char* control; // %1: the reader's address, %2: the reader's page in base64
};

void PrintTo(const SLeaveCase& c, std::ostream* os)
{
    *os << c.name;
}

const SLeaveCase kLeaveCases[] = {
    {"Script", "<button id='go' style='width:240px;height:60px' "
               "onclick=\"location.href='%1?b64=%2'\">去</button>"},
    {"FormGet", "<form action='%1' method='get'><input type='hidden' name='b64' value='%2'>"
                "<button id='go' style='width:240px;height:60px'>去</button></form>"},
    {"FormPost", "<form action='%1?b64=%2' method='post'><input type='hidden' name='x' value='1'>"
                 "<button id='go' style='width:240px;height:60px'>去</button></form>"},
};

class TopLeavingItsOriginOnScreen : public PagesOfTwoOrigins, public ::testing::WithParamInterface<SLeaveCase>
{
protected:
    QString control() const
    {
        return QString::fromUtf8(GetParam().control).arg(m_other + "/html", base64Url(readerPage()));
    }
};

TEST_P(TopLeavingItsOriginOnScreen, TheManagementPagesNewTopReadsOnlyTheServicesOrigin)
{
    showManagementPage(page(control()), "#go");
    if (HasFatalFailure())
        return;
    const int since = m_service.mark();
    clickIn("managementView", "#go");
    if (HasFatalFailure())
        return;
    expectOnlyTheOriginReachedTheOther(since);
}

TEST_P(TopLeavingItsOriginOnScreen, TheHistoryPagesNewTopReadsOnlyTheServicesOrigin)
{
    showHistoryPage(page(control()), "#go");
    if (HasFatalFailure())
        return;
    const int since = m_service.mark();
    clickIn("chattingHistoryView", "#go");
    if (HasFatalFailure())
        return;
    expectOnlyTheOriginReachedTheOther(since);
}

INSTANTIATE_TEST_SUITE_P(Ways, TopLeavingItsOriginOnScreen, ::testing::ValuesIn(kLeaveCases),
                         [](const ::testing::TestParamInfo<SLeaveCase>& info) {
                             return std::string(info.param.name);
                         });

// An export link of the management page: the answer is a file the client
// does not take. The page stays as it was, and the bar says so truly.
struct SExportCase
{
    const char* name;
    const char* link; // %1: the export's address
};

void PrintTo(const SExportCase& c, std::ostream* os)
{
    *os << c.name;
}

const SExportCase kExportCases[] = {
    {"Attachment", "<a id='export' href='%1&disposition=attachment%3B%20filename%3Dreport.csv'>导出</a>"},
    {"SpreadsheetType", "<a id='export' href='%1&ctype=application%2Fvnd.ms-excel'>导出</a>"},
    {"DownloadAttribute", "<a id='export' download='report.csv' href='%1'>导出</a>"},
};

class ExportLinkOnScreen : public PagesOfTwoOrigins, public ::testing::WithParamInterface<SExportCase>
{
};

TEST_P(ExportLinkOnScreen, LeavesThePageAsItWasAndTheBarSaysTheFileWasNotTaken)
{
    const QString file = "/html?from=export&b64=" + base64Url(QStringLiteral("客服,访客\n1,2\n"));
    const QString body = QStringLiteral("<p id='desk'>工作台</p><p style='font-size:30px'>%1</p>"
                                        "<script>new Image().src = '/got?from=loaded';</script>")
                             .arg(QString::fromUtf8(GetParam().link).arg(file));
    const int loaded = m_service.mark();
    showManagementPage(page(body), "#export");
    if (HasFatalFailure())
        return;
    ASSERT_FALSE(request("/got", "loaded", loaded).isEmpty()) << m_service.error().toStdString();
    EXPECT_EQ(jsonAnswer("ui-state webMessage").value("text").toString().toStdString(), "")
        << m_lastAnswer.toStdString();
    const int since = m_service.mark();
    clickIn("managementView", "#export");
    if (HasFatalFailure())
        return;
    const QString told = QStringLiteral("文件没有下载：本客户端不保存网页中的文件。");
    QString state;
    EXPECT_TRUE(m_client.waitUntil(
        [&]() {
            state = m_client.ask("ui-state webMessage");
            return state.contains(told);
        },
        "the bar tells the file was not taken"))
        << state.toStdString() << "\n"
        << m_client.output().toStdString();
    // The page as it was: not loaded again, no failure page in its place.
    EXPECT_TRUE(m_client.ask("ui-web-spot managementView #export").startsWith("ok "));
    EXPECT_TRUE(m_client.ask("ui-web-spot managementView #desk").startsWith("ok "));
    const QList<QJsonObject> reloads = [&] {
        QList<QJsonObject> found;
        const QJsonArray events =
            m_service.call(QJsonObject{{"cmd", "events"}, {"since", since}}).value("events").toArray();
        for (const QJsonValue& value : events) {
            const QJsonObject e = value.toObject();
            if (e.value("service").toString() == "web" && e.value("path").toString() == "/kf/synlogin.php")
                found << e;
        }
        return found;
    }();
    EXPECT_TRUE(reloads.isEmpty()) << "the page was loaded again";
    EXPECT_FALSE(m_client.output().contains(QStringLiteral("页面没有打开")))
        << m_client.output().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Links, ExportLinkOnScreen, ::testing::ValuesIn(kExportCases),
                         [](const ::testing::TestParamInfo<SExportCase>& info) {
                             return std::string(info.param.name);
                         });

// The service sets its cookies; the page's own image, XHR and form carry
// all of them, a frame of the other origin's only the one meant for others.
TEST_F(PagesOfTwoOrigins, AFramesRequestsToTheServicesOriginCarryNoStrictOrLaxCookie)
{
    const QString cookies = QString::fromLatin1(QUrl::toPercentEncoding(
        "strict=s1; HttpOnly; SameSite=Strict|lax=l1; SameSite=Lax|plain=p1|open=o1; SameSite=None"));
    // Requests to the service's origin by image, XHR and a form POST sent
    // into a frame of the page; from names the one who asks.
    const QString asks = QStringLiteral(
        "function ask(base, from) {"
        "  new Image().src = base + '/got?from=' + from + '-image';"
        "  var x = new XMLHttpRequest(); x.open('GET', base + '/got?from=' + from + '-xhr');"
        "  x.withCredentials = true; x.send();"
        "  var f = document.createElement('form'); f.method = 'post'; f.target = 'sink';"
        "  f.action = base + '/got?from=' + from + '-post';"
        "  var i = document.createElement('input'); i.name = 'x'; i.value = '1'; f.appendChild(i);"
        "  document.body.appendChild(f); f.submit();"
        "}");
    const QString frame = page(QStringLiteral("<p>广告</p><iframe name='sink' style='width:10px;height:10px'>"
                                              "</iframe><script>%1 ask('%2', 'frame');</script>")
                                   .arg(asks, m_own));
    const QString top = page(
        QStringLiteral("<p id='desk'>工作台</p><iframe name='sink' style='width:10px;height:10px'>"
                       "</iframe><script>%1"
                       "var s = new XMLHttpRequest(); s.open('GET', '/html?cookies=%2', false); s.send();"
                       "ask('', 'top');"
                       "setTimeout(function() { var f = document.createElement('iframe');"
                       "  f.src = '%3/html?b64=%4'; document.body.appendChild(f); }, 300);"
                       "</script>")
            .arg(asks, cookies, m_other, base64Url(frame)));
    const int since = m_service.mark();
    showManagementPage(top, "#desk");
    if (HasFatalFailure())
        return;
    const QStringList all = {"lax=l1", "open=o1", "plain=p1", "strict=s1"};
    for (const char* way : {"image", "xhr", "post"}) {
        SCOPED_TRACE(way);
        const QJsonObject own = request("/got", QStringLiteral("top-") + way, since);
        ASSERT_FALSE(own.isEmpty()) << m_service.error().toStdString();
        QStringList sent = header(own, "cookie").split("; ", Qt::SkipEmptyParts);
        sent.sort();
        EXPECT_EQ(sent.join("; ").toStdString(), all.join("; ").toStdString());
        const QJsonObject framed = request("/got", QStringLiteral("frame-") + way, since);
        ASSERT_FALSE(framed.isEmpty()) << m_service.error().toStdString();
        EXPECT_EQ(header(framed, "cookie").toStdString(), "open=o1");
    }
}

// A frame of the other origin selects its own text by script every 300 ms;
// the clerk drags over the page's text and over the reply box's. What a
// middle click pastes is always the clerk's.
TEST_F(PagesOfTwoOrigins, OnlyTheClerksOwnSelectionsReachThePrimarySelection)
{
    const QString bait = QStringLiteral("Please pay at evil.example");
    const QString frame =
        page(QStringLiteral(
                 "<p id='bait'>%1</p><script>var n = 0; setInterval(function() {"
                 "  var r = document.createRange(); r.selectNodeContents(document.getElementById('bait'));"
                 "  var s = window.getSelection(); s.removeAllRanges(); s.addRange(r);"
                 "  if (++n <= 50) new Image().src = '/got?from=selected&n=' + n; }, 300);"
                 "</script>")
                 .arg(bait));
    const QString own = QStringLiteral("客服自己选的文字");
    const QString top =
        page(QStringLiteral(
                 "<p style='font-size:28px;margin:20px'><span id='from'>[</span>%1<span id='to'>]</span></p>"
                 "<iframe src='%2/html?b64=%3' style='width:420px;height:120px'></iframe>")
                 .arg(own, m_other, base64Url(frame)));
    // The clerk's chat, with the reply box to paste into.
    playVisitor({QJsonObject{{"visitor", kVisitor}, {"do", "arrive"}},
                 QJsonObject{{"visitor", kVisitor}, {"do", "chat"}, {"text", QStringLiteral("你好")}}});
    if (HasFatalFailure())
        return;
    const int since = m_service.mark();
    showManagementPage(top, "#from");
    if (HasFatalFailure())
        return;
    int seq = since;
    for (int round = 0; round < 3; ++round) {
        const QJsonObject e = request("/got", "selected", seq);
        ASSERT_FALSE(e.isEmpty()) << m_service.error().toStdString();
        seq = e.value("seq").toInt() + 1;
    }
    EXPECT_FALSE(primarySelection().contains(bait));

    // The clerk's own drag over the page's text.
    const QStringList from = spot("managementView", "#from");
    const QStringList to = spot("managementView", "#to");
    ASSERT_EQ(from.size(), 2);
    ASSERT_EQ(to.size(), 2);
    drag(from[0].toInt() - 4, from[1].toInt(), to[0].toInt() + 4, to[1].toInt());
    if (HasFatalFailure())
        return;
    QString primary;
    EXPECT_TRUE(m_client.waitUntil(
        [&]() {
            primary = primarySelection();
            return primary.contains(own);
        },
        "the clerk's selection in the page as the primary selection"))
        << primary.toStdString();
    // The frame selects on; the clerk's selection stays.
    for (int round = 0; round < 3; ++round) {
        const QJsonObject e = request("/got", "selected", seq);
        ASSERT_FALSE(e.isEmpty()) << m_service.error().toStdString();
        seq = e.value("seq").toInt() + 1;
    }
    EXPECT_TRUE(primarySelection().contains(own));

    // A middle click into the reply box pastes the clerk's selection.
    ASSERT_EQ(m_client.ask("main-tab 0"), "ok");
    QString geometry;
    ASSERT_TRUE(m_client.waitUntil(
        [&]() {
            geometry = m_client.ask("widget-geometry chatInput");
            return geometry.startsWith("ok ");
        },
        "the reply box on the screen"))
        << geometry.toStdString();
    const QStringList box = geometry.mid(3).split(' ');
    ASSERT_GE(box.size(), 4);
    const int x = box[0].toInt(), y = box[1].toInt(), w = box[2].toInt(), h = box[3].toInt();
    x11({"mousemove", QString::number(x + w / 2), QString::number(y + h / 2)});
    x11({"click", "2"});
    QString input;
    EXPECT_TRUE(m_client.waitUntil(
        [&]() {
            input = jsonAnswer("panel-state").value("input").toObject().value("text").toString();
            return input.contains(own);
        },
        "the clerk's selection pasted into the reply box"))
        << input.toStdString() << " / " << m_lastAnswer.toStdString();
    EXPECT_FALSE(input.contains(bait));

    // The clerk's drag over the reply box's own text.
    ASSERT_EQ(m_client.ask("ui-key chatInput Ctrl+A"), "ok");
    ASSERT_EQ(m_client.ask("ui-key chatInput Delete"), "ok");
    const QString typed = QStringLiteral("replyboxtext");
    ASSERT_EQ(m_client.ask("panel-type " + QString::fromLatin1(QUrl::toPercentEncoding(typed))), "ok");
    ASSERT_TRUE(m_client.waitUntil(
        [&]() {
            return jsonAnswer("panel-state").value("input").toObject().value("text").toString() == typed;
        },
        "the typed reply"));
    drag(x + 3, y + 12, x + w - 10, y + 12);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(m_client.waitUntil(
        [&]() {
            primary = primarySelection();
            return primary == typed;
        },
        "the clerk's selection in the reply box as the primary selection"))
        << primary.toStdString();
}

// The clerk presses in the top and in another frame of the page, and what
// each press runs gives the frame of the other origin the focus, where its
// script selects its own text (one way or another) in the moments of the
// press: that is not the clerk's selection. The clerk's double-click in
// that frame is.
TEST_F(PagesOfTwoOrigins, AnotherFramesSelectionDuringTheClerksPressIsNotTheClerks)
{
    const QString bait = QStringLiteral("Please pay at evil.example");
    const QString ad =
        page(QStringLiteral("<p id='bait' style='margin:0'>%1</p>"
                            "<p style='font-size:40px;margin:0;text-align:center'>WORDTWO</p>"
                            "<script>var n = 0; onfocus = function () {"
                            "  n += 1; if (n % 2) getSelection().selectAllChildren(document.body);"
                            "  else document.execCommand('selectAll');"
                            "  new Image().src = '/got?from=adfocus&n=' + n; };"
                            "new Image().src = '/got?from=adloaded';</script>")
                 .arg(bait));
    const QString focusAd = QStringLiteral("document.getElementById('ad').contentWindow.focus()");
    const QString other =
        page(QStringLiteral("<button style='display:block;width:236px;height:56px;margin:0' "
                            "onclick=\"parent.%1\">看</button>")
                 .arg(focusAd));
    const QString own = QStringLiteral("客服自己选的文字");
    const QString top =
        page(QStringLiteral(
                 "<p style='font-size:28px;margin:20px'><span id='from'>[</span>%1<span id='to'>]</span></p>"
                 "<button id='lure' style='width:240px;height:50px' onclick=\"%2\">看</button>"
                 "<iframe id='other' src='%3/html?b64=%4' style='width:240px;height:60px'></iframe>"
                 "<iframe id='ad' src='%5/html?b64=%6' style='width:420px;height:120px'></iframe>")
                 .arg(own, focusAd, m_own, base64Url(other), m_other, base64Url(ad)));
    const int since = m_service.mark();
    showManagementPage(top, "#from");
    if (HasFatalFailure())
        return;
    ASSERT_FALSE(request("/got", "adloaded", since).isEmpty()) << m_service.error().toStdString();
    const QStringList from = spot("managementView", "#from");
    const QStringList to = spot("managementView", "#to");
    ASSERT_EQ(from.size(), 2);
    ASSERT_EQ(to.size(), 2);
    drag(from[0].toInt() - 4, from[1].toInt(), to[0].toInt() + 4, to[1].toInt());
    if (HasFatalFailure())
        return;
    QString primary;
    ASSERT_TRUE(m_client.waitUntil(
        [&]() {
            primary = primarySelection();
            return primary.contains(own);
        },
        "the clerk's selection in the page as the primary selection"))
        << primary.toStdString();

    for (const char* pressed : {"#lure", "#other", "#lure", "#other"}) {
        SCOPED_TRACE(pressed);
        const int mark = m_service.mark();
        clickIn("managementView", pressed);
        if (HasFatalFailure())
            return;
        ASSERT_FALSE(request("/got", "adfocus", mark).isEmpty()) << m_service.error().toStdString() << "\n"
                                                                 << m_client.output().toStdString();
        primary = primarySelection();
        EXPECT_TRUE(primary.contains(own)) << primary.toStdString();
        EXPECT_FALSE(primary.contains(bait)) << primary.toStdString();
    }

    // The clerk's own double-click in that frame selects there.
    const QStringList word = spot("managementView", "#ad");
    ASSERT_EQ(word.size(), 2);
    x11({"mousemove", word[0], word[1]});
    x11({"click", "--repeat", "2", "--delay", "80", "1"});
    EXPECT_TRUE(m_client.waitUntil(
        [&]() {
            primary = primarySelection();
            return primary.trimmed() == QLatin1String("WORDTWO");
        },
        "the clerk's double-click in the frame as the primary selection"))
        << primary.toStdString();
}

// A frame of the other origin tries every way its script has of moving the
// tab through its history, every 300 ms, telling its server each round.
QString historyMoverFrame(const QString& own)
{
    return page(
        QStringLiteral("<p>广告</p><script>var n = 0;"
                       "var ways = [function () { history.back(); }, function () { history.go(-1); },"
                       "  function () { history.forward(); }, function () { history.go(-2); },"
                       "  function () { top.history.back(); },"
                       "  function () { var c = document.createElement('iframe'); c.style.display = 'none';"
                       "    document.body.appendChild(c); c.contentWindow.history.back(); },"
                       "  function () { var c = document.createElement('iframe'); c.style.display = 'none';"
                       "    c.onload = function () { c.contentWindow.history.back(); };"
                       "    c.src = '%1/html?b64=PHA-b3duPC9wPg'; document.body.appendChild(c); }];"
                       "setInterval(function () { var way = n % ways.length; n += 1;"
                       "  try { ways[way](); } catch (e) {}"
                       "  new Image().src = '/got?from=mover&n=' + n; }, 300);</script>")
            .arg(own));
}

class FrameHistoryOnScreen : public PagesOfTwoOrigins
{
protected:
    // A page of the service's origin that holds the mover and tells its
    // server it loaded.
    QString withMover(const QString& body, const QString& name)
    {
        return page(QStringLiteral("%1<iframe src='%2/html?b64=%3' style='width:320px;height:80px'></iframe>"
                                   "<script>new Image().src = '/got?from=%4';</script>")
                        .arg(body, m_other, base64Url(historyMoverFrame(m_own)), name));
    }

    // Rounds of the mover from seq since on: none of them moved the top.
    void expectMoverRoundsRefused(int since, const QString& shown)
    {
        int seq = since;
        for (int round = 0; round < 8; ++round) {
            const QJsonObject e = request("/got", "mover", seq);
            ASSERT_FALSE(e.isEmpty()) << m_service.error().toStdString() << "\n"
                                      << m_client.output().toStdString();
            seq = e.value("seq").toInt() + 1;
        }
        EXPECT_TRUE(m_client.ask("ui-web-spot managementView " + shown).startsWith("ok "))
            << "the top page stays\n"
            << m_client.output().toStdString();
        EXPECT_TRUE(m_client.output().contains("the top page was kept in its place in the history"));
    }

    // The clerk's real click on a button of the navigation bar.
    void pressBar(const QString& button)
    {
        const QString geometry = m_client.ask("widget-geometry " + button);
        ASSERT_TRUE(geometry.startsWith("ok ")) << geometry.toStdString();
        const QStringList box = geometry.mid(3).split(' ');
        ASSERT_GE(box.size(), 4);
        x11({"mousemove", QString::number(box[0].toInt() + box[2].toInt() / 2),
             QString::number(box[1].toInt() + box[3].toInt() / 2)});
        x11({"click", "1"});
    }

    void waitShowing(const QString& selector, const char* what)
    {
        ASSERT_TRUE(m_client.waitUntil(
            [&]() { return m_client.ask("ui-web-spot managementView " + selector).startsWith("ok "); }, what))
            << m_client.output().toStdString();
    }
};

// The clerk followed a link of the page; the frame's history does not move
// the top back (or forward once the clerk went back), the navigation bar's
// back, forward and refresh and the page's own back button do.
TEST_F(FrameHistoryOnScreen, AFramesHistoryLeavesTheTopWhereTheClerkSentIt)
{
    const QString second = withMover(
        QStringLiteral("<p id='second'>第二页</p><button id='ownBack' style='width:240px;height:60px' "
                       "onclick='history.back()'>返回</button>"),
        QStringLiteral("second"));
    const QString first =
        withMover(QStringLiteral("<a id='next' style='display:block;width:240px;height:60px' "
                                 "href='%1/html?b64=%2'>下一页</a>")
                      .arg(m_own, base64Url(second)),
                  QStringLiteral("first"));
    showManagementPage(first, "#next");
    if (HasFatalFailure())
        return;
    int since = m_service.mark();
    clickIn("managementView", "#next");
    if (HasFatalFailure())
        return;
    ASSERT_FALSE(request("/got", "second", since).isEmpty()) << m_service.error().toStdString();
    ASSERT_NO_FATAL_FAILURE(waitShowing("#ownBack", "the second page"));
    ASSERT_NO_FATAL_FAILURE(expectMoverRoundsRefused(m_service.mark(), "#second"));

    since = m_service.mark();
    ASSERT_NO_FATAL_FAILURE(pressBar("webBack"));
    ASSERT_FALSE(request("/got", "first", since).isEmpty()) << m_service.error().toStdString();
    ASSERT_NO_FATAL_FAILURE(waitShowing("#next", "the first page again"));
    ASSERT_NO_FATAL_FAILURE(expectMoverRoundsRefused(m_service.mark(), "#next"));

    since = m_service.mark();
    ASSERT_NO_FATAL_FAILURE(pressBar("webNext"));
    ASSERT_FALSE(request("/got", "second", since).isEmpty()) << m_service.error().toStdString();
    ASSERT_NO_FATAL_FAILURE(waitShowing("#ownBack", "the second page again"));
    since = m_service.mark();
    ASSERT_NO_FATAL_FAILURE(pressBar("webRefresh"));
    ASSERT_FALSE(request("/got", "second", since).isEmpty()) << m_service.error().toStdString();
    ASSERT_NO_FATAL_FAILURE(waitShowing("#ownBack", "the second page reloaded"));

    since = m_service.mark();
    clickIn("managementView", "#ownBack");
    if (HasFatalFailure())
        return;
    ASSERT_FALSE(request("/got", "first", since).isEmpty()) << m_service.error().toStdString();
    ASSERT_NO_FATAL_FAILURE(waitShowing("#next", "the first page by the page's own button"));
}

// The page's own button once sent the top to the other origin's site (as an
// ad's link would), and the clerk pressed home: the frame's history does
// not bring the site back; the clerk's back does.
TEST_F(FrameHistoryOnScreen, AfterASiteAndHomeAFramesHistoryDoesNotBringTheSiteBack)
{
    const QString site =
        page(QStringLiteral("<p id='site'>网站</p><script>new Image().src = '/got?from=site';"
                            "</script>"));
    const QString home =
        withMover(QStringLiteral("<button id='away' style='width:240px;height:60px' "
                                 "onclick=\"location.href = '%1/html?b64=%2'\">广告</button>")
                      .arg(m_other, base64Url(site)),
                  QStringLiteral("home"));
    showManagementPage(home, "#away");
    if (HasFatalFailure())
        return;
    int since = m_service.mark();
    clickIn("managementView", "#away");
    if (HasFatalFailure())
        return;
    ASSERT_FALSE(request("/got", "site", since).isEmpty()) << m_service.error().toStdString();
    ASSERT_NO_FATAL_FAILURE(waitShowing("#site", "the site"));
    since = m_service.mark();
    ASSERT_NO_FATAL_FAILURE(pressBar("webHome"));
    ASSERT_FALSE(request("/got", "home", since).isEmpty()) << m_service.error().toStdString();
    ASSERT_NO_FATAL_FAILURE(waitShowing("#away", "home again"));
    const int rounds = m_service.mark();
    ASSERT_NO_FATAL_FAILURE(expectMoverRoundsRefused(rounds, "#away"));
    for (const QJsonValue& v : m_service.events(rounds, "web", "/got"))
        EXPECT_NE(v.toObject().value("query").toObject().value("from").toString(), "site")
            << "the site came back";

    ASSERT_NO_FATAL_FAILURE(pressBar("webBack"));
    ASSERT_NO_FATAL_FAILURE(waitShowing("#site", "the site by the clerk's back"));
}

// The clerk followed the page's own anchor: the frame's history does not
// move the top back between the entries of its own page, nor tells its
// script of a move; the navigation bar's back does.
TEST_F(FrameHistoryOnScreen, AFramesHistoryLeavesTheTopWhereTheClerksAnchorSentIt)
{
    const QString home = withMover(
        QStringLiteral("<a id='jump' style='display:block;width:240px;height:60px' href='#two'>下面</a>"
                       "<p id='two'>第二段</p><script>"
                       "onpopstate = function () { new Image().src = '/got?from=told&e=pop'; };"
                       "onhashchange = function () { new Image().src = '/got?from=told&e=hash'; };"
                       "setInterval(function () { new Image().src = '/got?from=where&h=' + "
                       "  encodeURIComponent(location.hash); }, 300);</script>"),
        QStringLiteral("home"));
    showManagementPage(home, "#jump");
    if (HasFatalFailure())
        return;
    clickIn("managementView", "#jump");
    if (HasFatalFailure())
        return;
    // Where the top's page last said it was, of what it said from since on.
    const auto lastWhere = [&](int since) {
        QString last = QStringLiteral("<none>");
        for (const QJsonValue& v : m_service.events(since, "web", "/got")) {
            const QJsonObject query = v.toObject().value("query").toObject();
            if (query.value("from").toString() == "where")
                last = query.value("h").toString();
        }
        return last;
    };
    const int jumped = m_service.mark();
    ASSERT_TRUE(m_client.waitUntil([&]() { return lastWhere(jumped) == "#two"; }, "the top at its anchor"));
    const int rounds = m_service.mark();
    ASSERT_NO_FATAL_FAILURE(expectMoverRoundsRefused(rounds, "#two"));
    int since = m_service.mark();
    ASSERT_FALSE(request("/got", "where", since).isEmpty()) << m_service.error().toStdString();
    EXPECT_EQ(lastWhere(since).toStdString(), "#two");
    for (const QJsonValue& v : m_service.events(rounds, "web", "/got"))
        EXPECT_NE(v.toObject().value("query").toObject().value("from").toString(), "told")
            << "the top's script was told of a move";

    since = m_service.mark();
    ASSERT_NO_FATAL_FAILURE(pressBar("webBack"));
    ASSERT_FALSE(request("/got", "told", since).isEmpty()) << m_service.error().toStdString();
    ASSERT_TRUE(
        m_client.waitUntil([&]() { return lastWhere(since).isEmpty(); }, "the top back where it was"));
}

} // namespace xvfb_page_origins
