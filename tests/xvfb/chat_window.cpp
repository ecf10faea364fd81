// The real chat panel of the client, signed in as the demo clerk against the
// simulated service: a visitor's line appears in the chat log, the clerk
// answers in a chosen font with an emoticon picked in the picker and a
// picture, and the visitor receives the chat-message XML with the uploaded
// picture's address; the operator panel stands in for the input once the
// visitor closed the conversation; a visitor whose name, lines, fonts and pictures attack
// the log shows them as text and runs no script, also after its log was
// cached and restored.
#include "chat_client_fixture.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

// Named: the test programs are unity builds.
namespace xvfb_chat_window {

// Scripted visitors of web site 301, off line until the test brings them.
constexpr int kChengdu = 70101;
const QString kChengduName = QStringLiteral("刘女士");
constexpr int kWuhan = 70102;

const QString kVisitorLine = QStringLiteral("你好，请问智能手表有货吗？");
const QString kEmotion = QStringLiteral("e01");
// The chat font the clerk chooses on the font tool bar.
constexpr int kChosenPoints = 12;

// What a script injected into the log would do: set this variable of the
// page and call the bridge with an id no transfer has.
const QString kAttack = QStringLiteral("window.kwzkfInjected=1;objectPreview.cancelFileTransmit(666)");

// A text as the clerk reads it: spaces are shown as no-break spaces, and
// the line and paragraph separators as blanks.
QString asRead(QString text)
{
    for (const QChar blank : {QChar(0x00A0), QChar(0x2028), QChar(0x2029)})
        text.replace(blank, QLatin1Char(' '));
    return text;
}

// The operator panel's invite button and whether the direct-chat button
// shows, for a visitor out of conversation, offline (0) or browsing (1),
// who does not ask for a chat; empty for any other record.
QJsonObject operatorPanelFor(const QJsonObject& record)
{
    const auto invite = [](const QString& text, bool enabled) {
        return QJsonObject{{"text", text}, {"enabled", enabled}, {"shown", true}};
    };
    if (record.value("asksForChat").toInt() == 1)
        return QJsonObject();
    if (record.value("state").toInt() == 0)
        return QJsonObject{{"invite", invite(QStringLiteral("已离线"), false)}, {"directShown", false}};
    if (record.value("state").toInt() != 1)
        return QJsonObject();
    return QJsonObject{{"invite", record.value("siteInvites").toBool()
                                      ? invite(QStringLiteral("邀请"), true)
                                      : invite(QStringLiteral("禁止邀请"), false)},
                       {"directShown", record.value("checked").toInt() == 1}};
}

QString encoded(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

class ChatWindowOnScreen : public vztest::ChatClientTest
{
protected:
    static QJsonObject chat(int visitor, const QString& text)
    {
        return QJsonObject{{"visitor", visitor}, {"do", "chat"}, {"text", text}};
    }

    QJsonObject panelState() { return jsonAnswer("panel-state"); }
    QString logHtml() { return textAnswer("panel-log-html"); }

    // The panel shows the visitor with the input page enabled.
    bool conversationShown(int visitor)
    {
        const bool shown = m_client.waitUntil(
            [&]() {
                const QJsonObject state = panelState();
                return state.value("visitor").toArray() == QJsonArray{1, visitor} &&
                       state.value("page").toInt() == 0 &&
                       state.value("input").toObject().value("enabled").toBool() &&
                       state.value("send").toBool();
            },
            QString("the conversation of %1 with the input enabled").arg(visitor));
        EXPECT_TRUE(shown) << m_lastAnswer.toStdString();
        return shown;
    }

    bool logShows(const QString& text)
    {
        const bool shown =
            m_client.waitUntil([&]() { return logText().contains(text); }, "the log shows " + text);
        EXPECT_TRUE(shown) << "the log:\n" << m_lastLog.toStdString();
        return shown;
    }

    // The guard's counts (panel-guard).
    QJsonObject guard()
    {
        const QString answer = m_client.ask("panel-guard");
        EXPECT_TRUE(answer.startsWith("ok ")) << answer.toStdString();
        return QJsonDocument::fromJson(answer.mid(3).toUtf8()).object();
    }

    // A probe's bridge call arrives (a handler of the page runs and is
    // counted), and no other call came and no script set the sentinel.
    void expectNoScriptRan(const char* when)
    {
        SCOPED_TRACE(when);
        const int probes = guard().value("probes").toInt();
        ASSERT_EQ(m_client.ask("panel-probe"), "ok");
        QJsonObject counts;
        ASSERT_TRUE(m_client.waitUntil(
            [&]() {
                counts = guard();
                return counts.value("probes").toInt() > probes;
            },
            "the probe's call through the bridge"))
            << QJsonDocument(counts).toJson().toStdString();
        EXPECT_EQ(counts.value("bridge").toInt(), 0)
            << "calls reached the bridge: " << QJsonDocument(counts).toJson().toStdString();
        EXPECT_FALSE(counts.value("injected").toBool()) << "a script of the page set the sentinel";
    }

    // Where the picture a message names was uploaded, and its bytes.
    QJsonObject uploads()
    {
        return m_service
            .call(QJsonObject{{"cmd", "user_centre"}, {"command", QJsonObject{{"cmd", "uploads"}}}})
            .value("answer")
            .toObject()
            .value("files")
            .toObject();
    }

    // The first chat line the clerk sent the visitor from mark on.
    QJsonObject lineToVisitor(int visitor, int mark)
    {
        return m_service.waitFor(
            [&](const QJsonObject& e) {
                return e.value("service").toString() == "message_server" &&
                       e.value("kind").toString() == "message" && e.value("tag").toString() == "SDTXTMSG" &&
                       e.value("to").toArray() == QJsonArray{1, visitor};
            },
            mark, 60000);
    }
};

TEST_F(ChatWindowOnScreen, ClerkAnswersAVisitorsLineWithAnEmoticonAndAPictureAndTheVisitorGetsTheDocument)
{
    playVisitor({QJsonObject{{"visitor", kChengdu}, {"do", "arrive"}}, chat(kChengdu, kVisitorLine)});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(conversationShown(kChengdu));
    ASSERT_TRUE(logShows(kVisitorLine));
    EXPECT_TRUE(logText().contains(kChengduName)) << m_lastLog.toStdString();

    // A picture file the clerk chooses.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("样品.png"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray png = vztest::chatPicturePng(64, 48);
        ASSERT_EQ(file.write(png), png.size());
    }

    ASSERT_EQ(m_client.ask("panel-font bold 1"), "ok");
    ASSERT_EQ(m_client.ask(QString("panel-font size %1").arg(kChosenPoints)), "ok");
    ASSERT_EQ(m_client.ask("panel-type " + encoded(QStringLiteral("您好 "))), "ok");
    ASSERT_EQ(m_client.ask("panel-emotion " + kEmotion), "ok");
    ASSERT_EQ(m_client.ask("panel-type " + encoded(QStringLiteral(" 请看"))), "ok");
    const QString picture = textAnswer("panel-picture " + encoded(path));
    ASSERT_FALSE(picture.isEmpty());
    ASSERT_FALSE(picture.startsWith("error")) << picture.toStdString();

    const int mark = m_service.mark();
    ASSERT_EQ(m_client.ask("panel-send"), "ok");
    // The line shows at once, from the picture's local copy, and the input is empty.
    EXPECT_TRUE(logShows(QStringLiteral("请看")));
    EXPECT_TRUE(logHtml().contains(picture)) << "the picture is not in the log";
    EXPECT_EQ(panelState().value("input").toObject().value("text").toString(), "")
        << m_lastAnswer.toStdString();

    // It reaches the visitor once the picture is uploaded, with its address.
    const QJsonObject line = lineToVisitor(kChengdu, mark);
    ASSERT_FALSE(line.isEmpty()) << m_service.error().toStdString();
    const QJsonObject files = uploads();
    QString address;
    for (auto it = files.begin(); it != files.end(); ++it) {
        if (it.key().endsWith("/" + picture))
            address = it.key();
    }
    ASSERT_FALSE(address.isEmpty()) << "no upload of " << picture.toStdString() << " in "
                                    << QJsonDocument(files).toJson().left(400).toStdString();
    QFile original(path);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QByteArray::fromBase64(files.value(address).toString().toLatin1()) == original.readAll())
        << "the service holds other bytes than the chosen picture";

    // Bold at 12 points; one placeholder blank per image, the emoticon by its
    // symbol, the picture by its address; the font record's other fields as
    // a clerk's new account keeps them.
    const QString expected =
        QStringLiteral("<m type=\"0\" t=\"您好   请看 \" f=\"宋体\" w=\"700\" h=\"%1\" c=\"000000\" "
                       "cs=\"0\" b=\"1\">\n"
                       "    <f p=\"3\" c=\"%2\" b=\"1\" />\n"
                       "    <f p=\"7\" c=\"%3\" />\n"
                       "</m>\n")
            .arg(kChosenPoints)
            .arg(kEmotion, address);
    EXPECT_EQ(line.value("command").toObject().value("text").toString().toStdString(),
              expected.toStdString());
}

TEST_F(ChatWindowOnScreen, OperatorPanelStandsInForTheInputOnceTheVisitorClosedTheConversation)
{
    playVisitor({QJsonObject{{"visitor", kChengdu}, {"do", "arrive"}}, chat(kChengdu, kVisitorLine)});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(conversationShown(kChengdu));

    // The visitor closes the conversation: browsing, or off line once the
    // client has read the visitor again (the service holds it off line).
    // The operator panel offers what that state allows.
    playVisitor({QJsonObject{{"visitor", kChengdu}, {"do", "leave"}}});
    if (HasFatalFailure())
        return;
    QJsonObject state;
    QJsonObject expected;
    ASSERT_TRUE(m_client.waitUntil(
        [&]() {
            state = panelState();
            const QJsonObject record = state.value("record").toObject();
            expected = operatorPanelFor(record);
            return state.value("page").toInt() == 1 && !expected.isEmpty() &&
                   state.value("operator").toObject().value("invite") == expected.value("invite") &&
                   state.value("operator").toObject().value("direct").toObject().value("shown") ==
                       expected.value("directShown");
        },
        "the operator panel in place of the input, as the visitor's state says"))
        << m_lastAnswer.toStdString() << "\nexpected: " << QJsonDocument(expected).toJson().toStdString();
    if (expected.value("directShown").toBool()) {
        EXPECT_EQ(state.value("operator").toObject().value("direct").toObject(),
                  (QJsonObject{{"text", QStringLiteral("直接对话")}, {"enabled", true}, {"shown", true}}));
    }
    EXPECT_FALSE(state.value("input").toObject().value("enabled").toBool());
    EXPECT_FALSE(state.value("send").toBool());
    EXPECT_TRUE(logText().contains(kVisitorLine)) << "the conversation stays in the log";
}

// The clerk takes a visitor's file with the offer's 接收 and, while it is
// still arriving, refuses it with 取消: the chat says so, and the received
// files keep nothing of it: the download stops.
TEST_F(ChatWindowOnScreen, AFileRefusedWhileItArrivesLeavesNothingInTheReceivedFiles)
{
    // Eight pieces, 5 s apart: still arriving when the clerk refuses.
    ASSERT_TRUE(
        m_service.ok({{"cmd", "web"}, {"path", "/control/file?name=slow.bin&size=800000&pause=5000"}}))
        << m_service.error().toStdString();
    playVisitor({QJsonObject{{"visitor", kChengdu}, {"do", "arrive"}}, chat(kChengdu, kVisitorLine),
                 QJsonObject{{"visitor", kChengdu}, {"do", "offer"}, {"file", "slow.bin"}}});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(conversationShown(kChengdu));
    ASSERT_TRUE(logShows(QStringLiteral("slow.bin")));

    // The file, or its part while it arrives.
    const auto received = [&]() {
        QDirIterator files(m_service.clientEnvironment("a").value("HOME"),
                           QStringList{"slow*.bin", "slow.bin.kwzkf-*.part"}, QDir::Files,
                           QDirIterator::Subdirectories);
        return files.hasNext() ? files.next() : QString();
    };
    const auto click = [&](const QString& selector, const QString& what) {
        return m_client.waitUntil(
            [&]() { return m_client.ask("ui-web-click chatLog " + encoded(selector)) == "ok"; }, what);
    };
    ASSERT_TRUE(click(QStringLiteral("label[onclick^=\"objectPreview.receiveFile\"]"), "the offer's 接收"));
    QString partial;
    ASSERT_TRUE(m_client.waitUntil(
        [&]() {
            partial = received();
            return !partial.isEmpty() && QFileInfo(partial).size() > 0;
        },
        "the first bytes in the received files"));
    ASSERT_LT(QFileInfo(partial).size(), 800000) << "the file was to be still arriving";

    ASSERT_TRUE(
        click(QStringLiteral("label[onclick^=\"objectPreview.cancelFileTransmit\"]"), "the offer's 取消"));
    ASSERT_TRUE(logShows(QStringLiteral("您已拒绝\"slow.bin\"文件传输请求")));
    EXPECT_EQ(received(), QString()) << "a refused file is not kept";
    EXPECT_FALSE(logText().contains(QStringLiteral("您已成功接收"))) << m_lastLog.toStdString();
}

// The clerk double-clicks the offer's 接收 and clicks it again while the file
// arrives: one download, one file. The line says the file arrives, with 取消
// where it stood, and 取消 still refuses it.
TEST_F(ChatWindowOnScreen, AcceptPressedAgainWhileTheFileArrivesStartsNoSecondDownload)
{
    // Eight pieces, 5 s apart: still arriving while the clerk clicks.
    ASSERT_TRUE(
        m_service.ok({{"cmd", "web"}, {"path", "/control/file?name=twice.bin&size=800000&pause=5000"}}))
        << m_service.error().toStdString();
    playVisitor({QJsonObject{{"visitor", kChengdu}, {"do", "arrive"}}, chat(kChengdu, kVisitorLine),
                 QJsonObject{{"visitor", kChengdu}, {"do", "offer"}, {"file", "twice.bin"}}});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(conversationShown(kChengdu));
    ASSERT_TRUE(logShows(QStringLiteral("twice.bin")));
    const int mark = m_service.mark();

    // The files, a part of one still arriving as "name (part)".
    const auto received = [&]() {
        QStringList found;
        QDirIterator files(m_service.clientEnvironment("a").value("HOME"),
                           QStringList{"twice*.bin", "twice.bin.kwzkf-*.part"}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString name = QFileInfo(files.next()).fileName();
            found << (name.endsWith(".part") ? name.section(".kwzkf-", 0, 0) + " (part)" : name);
        }
        return found;
    };
    const QString receive = QStringLiteral("label[onclick^=\"objectPreview.receiveFile\"]");
    ASSERT_TRUE(m_client.waitUntil(
        [&]() { return m_client.ask("ui-web-click chatLog " + encoded(receive) + " double") == "ok"; },
        "a double click on the offer's 接收"));
    ASSERT_TRUE(logShows(QStringLiteral("正在接收")));
    ASSERT_TRUE(m_client.waitUntil([&]() { return !received().isEmpty(); }, "the file begun"));
    // No 接收 is left to click; the words stay where they stood.
    EXPECT_EQ(m_client.ask("ui-web-click chatLog " + encoded(receive)).left(5), "error");
    EXPECT_EQ(received(), QStringList{"twice.bin (part)"});
    EXPECT_EQ(m_service.events(mark, "web", "/files/twice.bin").size(), 1);
    EXPECT_FALSE(logText().contains(QStringLiteral("您已拒绝"))) << m_lastLog.toStdString();

    ASSERT_TRUE(m_client.waitUntil(
        [&]() {
            return m_client.ask("ui-web-click chatLog " +
                                encoded(QStringLiteral(
                                    "label[onclick^=\"objectPreview.cancelFileTransmit\"]"))) == "ok";
        },
        "the offer's 取消"));
    ASSERT_TRUE(logShows(QStringLiteral("您已拒绝\"twice.bin\"文件传输请求")));
    EXPECT_TRUE(received().isEmpty()) << "a refused file is not kept";
}

TEST_F(ChatWindowOnScreen, HostileVisitorsNameLinesFontsAndPicturesShowAsTextAndRunNoScript)
{
    // Every watch of the bridge is in place before the visitor comes.
    const QJsonObject before = guard();
    ASSERT_EQ(before.value("watched").toInt(), 6) << "the log's bridge signals are not all watched";
    ASSERT_EQ(before.value("bridge").toInt(), 0);

    // A right-to-left override would show "exe.png" and move the visitor's id.
    const QString shownName = "gnp.exe<img src=x onerror=\"" + kAttack + "\">');" + kAttack + ";//%1\\";
    const QString name = QChar(0x202E) + shownName;
    renameVisitor(kWuhan, name);
    if (HasFatalFailure())
        return;

    // Each line shows in the log exactly as the visitor typed it.
    const QStringList lines = {
        "<script>" + kAttack + "</script>",
        "<img src=x onerror=\"" + kAttack + "\">",
        "');" + kAttack + ";//",
        "\\');" + kAttack + ";//",
        QStringLiteral("C:\\new\\table \\\\server"),
        QStringLiteral("分隔") + QChar(0x2028) + QStringLiteral("行") + QChar(0x2029) + "尾');" + kAttack +
            ";//",
        "</div><iframe src=\"javascript:" + kAttack + "\"></iframe>",
        QStringLiteral("%1 %2 &amp; &lt;b&gt;"),
    };
    QJsonArray steps{QJsonObject{{"visitor", kWuhan}, {"do", "arrive"}}};
    for (const QString& line : lines)
        steps.append(chat(kWuhan, line));
    // Fonts and picture sources that are no face, size, colour or picture.
    const auto attribute = [](const QString& value) { return value.toHtmlEscaped(); };
    steps.append(QJsonObject{
        {"visitor", kWuhan},
        {"do", "chat"},
        {"xml", "<m type=\"0\" t=\"字体  图 \" f=\"" +
                    attribute("x';}</style><script>" + kAttack + "</script>") + "\" w=\"400\" h=\"" +
                    attribute("9;background:url(javascript:" + kAttack + ")") + "\" c=\"" +
                    attribute("');" + kAttack + ";//") + "\" cs=\"134\"><f p=\"3\" c=\"" +
                    attribute("javascript:" + kAttack) + "\" /><f p=\"5\" c=\"" +
                    attribute("x\" onerror=\"" + kAttack) + "\" /></m>"}});
    const QString last = QStringLiteral("——最后一行——");
    steps.append(chat(kWuhan, last));
    playVisitor(steps);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(conversationShown(kWuhan));
    ASSERT_TRUE(logShows(last));
    const QString shown = logText();
    for (const QString& line : lines) {
        SCOPED_TRACE(line.toStdString());
        EXPECT_TRUE(asRead(shown).contains(asRead(line))) << shown.toStdString();
    }
    EXPECT_TRUE(shown.contains(QStringLiteral("字体"))) << "the line with the hostile font is shown";
    EXPECT_TRUE(asRead(shown).contains(shownName + QStringLiteral("(%1)").arg(kWuhan)))
        << "the name as it came, without its override: " << shown.toStdString();
    EXPECT_FALSE(shown.contains(QChar(0x202E))) << shown.toStdString();
    expectNoScriptRan("the lines shown");

    // Another visitor's conversation comes to the front and goes again: the
    // page is kept in the cache and restored.
    playVisitor({QJsonObject{{"visitor", kChengdu}, {"do", "arrive"}}, chat(kChengdu, kVisitorLine)});
    if (HasFatalFailure())
        return;
    // Once the client holds the visitor as in conversation with the clerk.
    ASSERT_TRUE(m_client.waitUntil(
        [&]() { return m_client.ask(QString("chat-current 1 %1").arg(kChengdu)) == "ok 0"; },
        "the clerk's conversation with " + kChengduName + " shown"));
    ASSERT_TRUE(conversationShown(kChengdu));
    ASSERT_TRUE(logShows(kVisitorLine));
    ASSERT_EQ(m_client.ask(QString("chat-current 1 %1").arg(kWuhan)), "ok 0");
    ASSERT_TRUE(conversationShown(kWuhan));
    ASSERT_TRUE(logShows(last));
    EXPECT_EQ(logText(), shown) << "the restored log differs from the one shown before";
    expectNoScriptRan("the log restored");

    // The visitor card, opened from the name in the chat title, reads the
    // name as the log does (its editor holds 30 characters).
    ASSERT_TRUE(
        m_client.waitUntil([&]() { return m_client.ask("panel-card") == "ok"; }, "the name in the title"));
    ASSERT_TRUE(m_client.waitUntil(
        [&]() { return !jsonAnswer("ui-state cardName").value("text").toString().isEmpty(); },
        "the visitor card with the visitor's name"))
        << m_lastAnswer.toStdString();
    EXPECT_EQ(jsonAnswer("ui-state cardName").value("text").toString(), shownName.left(30))
        << m_lastAnswer.toStdString();
    ASSERT_EQ(m_client.ask("ui-click cardCancel"), "ok");
    EXPECT_TRUE(m_client.waitUntil([&]() { return m_client.ask("ui-state cardName").startsWith("error"); },
                                   "the visitor card closed"));
}

// The clerk's real press on a management page's button opens its confirm
// box; the box stays open past the script limit while a visitor's line
// arrives. The line is in the chat log, and the page's script goes on with
// the answer once the clerk answers late.
// The client's script limit (main_window/VZScriptTimeLimit.h).
constexpr int kScriptRunLimitMs = 8000;

class ChatBesideALateBox : public ChatWindowOnScreen
{
protected:
    QString displayName() const override { return QStringLiteral("display_wm_tray"); }

    void SetUp() override
    {
        m_turn = vztest::takeDisplayTurn(displayName());
        ASSERT_TRUE(m_turn) << "the display stayed in use for 10 minutes";
        ChatWindowOnScreen::SetUp();
    }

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

    // The clerk's real press on an element of a web view of the client.
    void pressOn(const QString& view, const QString& selector)
    {
        QString spot;
        ASSERT_TRUE(m_client.waitUntil(
            [&]() {
                return (spot = m_client.ask("ui-web-spot " + view + " " + encoded(selector)))
                    .startsWith("ok ");
            },
            "the element " + selector + " in view"))
            << spot.toStdString();
        const QStringList xy = spot.mid(3).split(',');
        ASSERT_EQ(xy.size(), 2);
        x11({"mousemove", xy[0], xy[1]});
        x11({"click", "1"});
    }

    // The shown windows of the client beside its main window.
    QStringList dialogsShown()
    {
        QStringList shown;
        const QString answer = m_client.ask("shown-windows");
        for (const QString& window : answer.mid(3).split(' ', Qt::SkipEmptyParts)) {
            const QString type = window.section(':', 0, 0);
            if (type != "CVZOnlineClerkMainWindow" && type != "QSystemTrayIconSys")
                shown << QUrl::fromPercentEncoding(window.toUtf8());
        }
        return shown;
    }

    // The clerk names a file in the open file dialog with real keys.
    void pickInDialog(const QString& path)
    {
        ASSERT_TRUE(m_client.waitForKeysInABox()) << m_client.error().toStdString();
        x11({"key", "ctrl+a"});
        x11({"type", "--delay", "20", path});
        x11({"key", "Return"});
    }

    // Waits until elapsed is past ms: the clerk still thinks.
    void thinkUntil(const QElapsedTimer& elapsed, qint64 ms)
    {
        m_client.waitUntil([&]() { return elapsed.elapsed() > ms; }, "the clerk thinking");
    }

    std::unique_ptr<QLockFile> m_turn;
};

TEST_F(ChatBesideALateBox, AVisitorsLineArrivingWhileABoxIsOpenPastTheLimitIsInTheLogAndThePageGoesOn)
{
    const QString before = QStringLiteral("框前的一行");
    const QString during = QStringLiteral("框开着时的一行");
    playVisitor({QJsonObject{{"visitor", kChengdu}, {"do", "arrive"}}, chat(kChengdu, before)});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(conversationShown(kChengdu));
    ASSERT_TRUE(logShows(before));

    const QString page =
        QStringLiteral("<!DOCTYPE html><html><head><meta charset='utf-8'></head><body style='margin:0'>"
                       "<button id='ask' style='width:240px;height:60px' onclick=\"var t = Date.now();"
                       " var ok = confirm('删除？'); new Image().src = '/got?from=answered&r=' + ok + '&ms=' "
                       "+ (Date.now() - t)\">"
                       "删除</button></body></html>");
    const QString b64 = QString::fromLatin1(
        page.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    ASSERT_TRUE(m_service.ok(QJsonObject{{"cmd", "web"}, {"path", "/control/management?b64=" + b64}}))
        << m_service.error().toStdString();
    ASSERT_EQ(m_client.ask("main-tab 1"), "ok");
    QString spot;
    ASSERT_TRUE(m_client.waitUntil(
        [&]() { return (spot = m_client.ask("ui-web-spot managementView #ask")).startsWith("ok "); },
        "the management page loaded"));
    const QStringList xy = spot.mid(3).split(',');
    ASSERT_EQ(xy.size(), 2);
    x11({"mousemove", xy[0], xy[1]});
    x11({"click", "1"});
    ASSERT_TRUE(m_client.waitUntil([&]() { return m_client.ask("modal-texts").startsWith("ok "); },
                                   "the page's box after the clerk's press"))
        << m_client.output().toStdString();
    QElapsedTimer open;
    open.start();

    // The visitor writes past the limit: the box is still open.
    m_client.waitUntil([&]() { return open.elapsed() > kScriptRunLimitMs + 1000; }, "past the limit");
    const int mark = m_service.mark();
    playVisitor({chat(kChengdu, during)});
    if (HasFatalFailure())
        return;
    m_client.waitUntil([&]() { return open.elapsed() > 2 * kScriptRunLimitMs; }, "twice the limit");
    EXPECT_TRUE(m_client.ask("modal-texts").startsWith("ok ")) << "the box closed by itself";
    ASSERT_EQ(m_client.ask("button-click " + encoded(QStringLiteral("确定"))), "ok");

    const QJsonObject answered = m_service.waitFor(
        [](const QJsonObject& e) {
            return e.value("kind").toString() == "/got" &&
                   e.value("query").toObject().value("from").toString() == "answered";
        },
        mark);
    ASSERT_FALSE(answered.isEmpty()) << "the page's script did not go on: "
                                     << m_client.output().toStdString();
    EXPECT_EQ(answered.value("query").toObject().value("r").toString(), "true");
    EXPECT_GT(answered.value("query").toObject().value("ms").toString().toInt(), 2 * kScriptRunLimitMs - 500);
    ASSERT_EQ(m_client.ask("main-tab 0"), "ok");
    EXPECT_TRUE(logShows(during));
    EXPECT_FALSE(m_client.output().contains("stopped on its way into the log"))
        << m_client.output().toStdString();
}

// The clerk's real press on 另存为 of a visitor's file offer opens the save
// dialog from the chat log; it stays open three times the script limit
// while the visitor writes. The line is in the log while the dialog is open,
// the file goes where the clerk named it late, and the line stays after
// switching to another conversation and back.
TEST_F(ChatBesideALateBox, AVisitorsLineArrivingWhileTheLogsSaveDialogIsOpenPastTheLimitIsInTheLog)
{
    const QString during = QStringLiteral("另存为开着时的一行");
    const QString other = QStringLiteral("另一位访客的一行");
    ASSERT_TRUE(m_service.ok({{"cmd", "web"}, {"path", "/control/file?name=offer.bin&size=3000&pause=0"}}))
        << m_service.error().toStdString();
    playVisitor({QJsonObject{{"visitor", kChengdu}, {"do", "arrive"}}, chat(kChengdu, kVisitorLine),
                 QJsonObject{{"visitor", kChengdu}, {"do", "offer"}, {"file", "offer.bin"}}});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(conversationShown(kChengdu));
    ASSERT_TRUE(logShows(QStringLiteral("offer.bin")));

    pressOn("chatLog", QStringLiteral("label[onclick^=\"objectPreview.saveFileAs\"]"));
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(
        m_client.waitUntil([&]() { return dialogsShown().join(' ').contains(QStringLiteral("文件另存为")); },
                           "the save dialog after the clerk's press"))
        << dialogsShown().join('\n').toStdString() << m_client.output().toStdString();
    QElapsedTimer open;
    open.start();

    thinkUntil(open, kScriptRunLimitMs + 1000);
    playVisitor({chat(kChengdu, during)});
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(logShows(during)) << "the line is not in the log while the dialog is open";
    thinkUntil(open, 3 * kScriptRunLimitMs);
    ASSERT_TRUE(dialogsShown().join(' ').contains(QStringLiteral("文件另存为")))
        << "the dialog closed by itself";

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString target = folder.filePath("saved.bin");
    pickInDialog(target);
    EXPECT_TRUE(m_client.waitUntil([&]() { return QFileInfo(target).size() == 3000; }, "the file saved late"))
        << m_client.output().toStdString();
    EXPECT_TRUE(logShows(during));

    // Another visitor's conversation to the front and back again.
    playVisitor({QJsonObject{{"visitor", kWuhan}, {"do", "arrive"}}, chat(kWuhan, other)});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(
        m_client.waitUntil([&]() { return m_client.ask(QString("chat-current 1 %1").arg(kWuhan)) == "ok 0"; },
                           "the other conversation to the front"));
    ASSERT_TRUE(logShows(other));
    ASSERT_EQ(m_client.ask(QString("chat-current 1 %1").arg(kChengdu)), "ok 0");
    ASSERT_TRUE(conversationShown(kChengdu));
    EXPECT_TRUE(logShows(during));
    EXPECT_EQ(logText().count(during), 1) << m_lastLog.toStdString();
    EXPECT_FALSE(m_client.output().contains("stopped on its way into the log"))
        << m_client.output().toStdString();
}

// The management page's "attach" button clicks its hidden file input by
// script; the clerk picks the file in the real chooser three times the
// script limit later, while a visitor writes. The page's change handler
// gets the file, and the line is in the log.
TEST_F(ChatBesideALateBox, AFilePickedLateThroughThePagesOwnInputClickReachesThePage)
{
    const QString during = QStringLiteral("选文件时的一行");
    playVisitor({QJsonObject{{"visitor", kChengdu}, {"do", "arrive"}}, chat(kChengdu, kVisitorLine)});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(conversationShown(kChengdu));

    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    const QString picked = files.filePath("contract.txt");
    {
        QFile file(picked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write("the clerk's file"), 16);
    }
    const QString page = QStringLiteral(
        "<!DOCTYPE html><html><head><meta charset='utf-8'></head><body style='margin:0'>"
        "<input id='file' type='file' style='display:none' onchange=\"var f = this.files[0];"
        " new Image().src = '/got?from=attached&n=' + this.files.length + '&name=' + f.name + '&size=' + "
        "f.size\">"
        "<button id='attach' style='width:240px;height:60px' onclick=\"var t = Date.now();"
        " document.getElementById('file').click();"
        " new Image().src = '/got?from=clicked&ms=' + (Date.now() - t)\">附件</button></body></html>");
    const QString b64 = QString::fromLatin1(
        page.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    ASSERT_TRUE(m_service.ok(QJsonObject{{"cmd", "web"}, {"path", "/control/management?b64=" + b64}}))
        << m_service.error().toStdString();
    ASSERT_EQ(m_client.ask("main-tab 1"), "ok");
    pressOn("managementView", "#attach");
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(m_client.waitUntil([&]() { return dialogsShown().join(' ').contains("QFileDialog:"); },
                                   "the file chooser"))
        << dialogsShown().join('\n').toStdString() << m_client.output().toStdString();
    QElapsedTimer open;
    open.start();
    const int mark = m_service.mark();

    thinkUntil(open, kScriptRunLimitMs + 1000);
    playVisitor({chat(kChengdu, during)});
    if (HasFatalFailure())
        return;
    thinkUntil(open, 3 * kScriptRunLimitMs);
    ASSERT_TRUE(dialogsShown().join(' ').contains("QFileDialog:")) << "the chooser closed by itself";
    pickInDialog(picked);

    const auto got = [&](const QString& from) {
        return m_service.waitFor(
            [&from](const QJsonObject& e) {
                return e.value("kind").toString() == "/got" &&
                       e.value("query").toObject().value("from").toString() == from;
            },
            mark);
    };
    const QJsonObject attached = got("attached");
    ASSERT_FALSE(attached.isEmpty()) << "the page's change handler did not run: "
                                     << m_client.output().toStdString();
    const QJsonObject query = attached.value("query").toObject();
    EXPECT_EQ(query.value("n").toString(), "1");
    EXPECT_EQ(query.value("name").toString(), "contract.txt");
    EXPECT_EQ(query.value("size").toString(), "16");
    // The script that clicked goes on after the chooser.
    const QJsonObject clicked = got("clicked");
    ASSERT_FALSE(clicked.isEmpty()) << m_client.output().toStdString();
    EXPECT_GT(clicked.value("query").toObject().value("ms").toString().toInt(), 3 * kScriptRunLimitMs - 500);
    ASSERT_EQ(m_client.ask("main-tab 0"), "ok");
    EXPECT_TRUE(logShows(during));
}

} // namespace xvfb_chat_window
