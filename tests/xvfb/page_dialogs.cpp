// A hostile management page under openbox, in the real client: its scripts
// and the scripts of a frame of another origin inside it try alert, confirm
// and prompt at load and on a timer. Nothing shows without the clerk's
// click, what the clerk types then reaches no origin, and the page's own
// alert after the clerk's real click shows the client's box naming the site.
#include "vztest_windows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QStringList>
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

} // namespace xvfb_page_dialogs
