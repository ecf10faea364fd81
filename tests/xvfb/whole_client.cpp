// The whole client on the screen, driven only through its windows with the
// mouse and keyboard events a clerk's hands give (the driver's ui-* commands,
// widgets found by objectName): the clerk signs in from the login window, a
// visitor arrives, the clerk opens the chat from the visitor table, answers
// with a frequent sentence and a typed line, offers a frequent file from the
// side tabs, takes the visitor's file from the offer in the log, hands the
// visitor to a signed-in colleague through the transfer dialog, chooses the
// other send key in the settings window and leaves through the tray. The
// service holds the lines, the file offer, the chat record and the transfer;
// the clerk's settings file holds the send key.
#include "chat_client_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUrl>

#include <gtest/gtest.h>

// Named: the test programs are unity builds.
namespace xvfb_whole_client {

constexpr int kDemoUid = 5001;
constexpr int kColleagueUid = 5002;
// A scripted visitor of web site 301, off line until the test brings it.
constexpr int kVisitor = 70101;
const QString kVisitorName = QStringLiteral("刘女士");
const QString kColleagueName = QStringLiteral("李华");

const QString kVisitorLine = QStringLiteral("你好，请问智能手表有货吗？");
// A public sentence of web site 301 in the service's world: its row shows
// the title, the chat gets the content.
const QString kSentenceTitle = QStringLiteral("欢迎");
const QString kSentence = QStringLiteral("您好，欢迎光临示例商城！");
const QString kAnswer = QStringLiteral("您好，有货的，今天下单明天发货。");
const QString kReason = QStringLiteral("转售后");

// A frequent file of web site 301 in the service's world.
const QString kFrequentFile = QStringLiteral("价目表");
const QString kFrequentFileUrl = QStringLiteral("/upload/files/a.b/list.pdf");

// The file a scripted visitor offers, as the service's web site keeps it.
const QString kOfferedFile = QStringLiteral("hello.txt");
const QByteArray kOfferedBytes("hello, clerk\n");
const QString kReceiveLink = QStringLiteral("label[onclick^=\"objectPreview.receiveFile\"]");

// The signed-in clerk's settings, in the clerk's own folder.
const QString kSettingsFile = QStringLiteral("配置.db");

// The visitor table's columns as shown (the web-site id column is hidden).
constexpr int kNameColumn = 2;
constexpr int kActionColumn = 11;

QString words(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

class WholeClientOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString why;
        m_display = vztest::testDisplay(why);
        if (m_display.isEmpty())
            GTEST_SKIP() << why.toStdString();
        vztest::SimulatedService::Options options;
        options.clients = QStringList{"a", "b"};
        options.link << vztest::installedArtwork();
        ASSERT_TRUE(m_service.start(options)) << m_service.error().toStdString();
        // No account on the command line: the login window is where the clerk starts.
        m_client.setProgram(vztest::HeadlessClient::programPath("kwzkf_e2e"));
        ASSERT_TRUE(m_client.start(vztest::onDisplay(m_service.clientEnvironment("a"), m_display)))
            << m_client.error().toStdString();
    }

    void TearDown() override { vztest::keepFailurePicture(m_client); }

    bool act(const QString& command, const QString& what) { return vztest::act(m_client, command, what); }

    QJsonObject widgetState(const QString& name)
    {
        const QString answer = m_client.ask("ui-state " + name);
        return answer.startsWith("ok ") ? QJsonDocument::fromJson(answer.mid(3).toUtf8()).object()
                                        : QJsonObject();
    }

    // The virtual clock moves on (the sign-in's timers, 10 s of them) until
    // the client is signed in, the controller's login state 3; then only
    // barely, for as long as a loaded machine needs (60 s of real time).
    bool signedIn()
    {
        QElapsedTimer real;
        real.start();
        for (int advanced = 0;; advanced += 100) {
            if (m_client.status("state") == 3)
                return true;
            if (!m_client.isRunning() || real.elapsed() > 60000) {
                ADD_FAILURE() << "not signed in (" << m_client.ask("status").toStdString() << ")\n"
                              << m_client.output().toStdString();
                return false;
            }
            m_client.ask(advanced < 10000 ? "advance 100 100" : "advance 1 1");
        }
    }

    void signInColleague() { vztest::signInColleague(m_service, m_colleague, kColleagueUid, kDemoUid); }

    void playVisitor(const QJsonArray& steps, int uid) { vztest::playVisitorSteps(m_service, steps, uid); }

    // The visitor's row of the table, as it reads; empty while it has none.
    QJsonArray tableRow(const QString& name)
    {
        const QString answer = m_client.ask("widget-rows visitorTable");
        m_lastAnswer = answer;
        if (!answer.startsWith("ok "))
            return QJsonArray();
        for (const QJsonValue& row : QJsonDocument::fromJson(answer.mid(3).toUtf8()).array()) {
            if (row.toArray().at(kNameColumn).toString() == name)
                return row.toArray();
        }
        return QJsonArray();
    }

    QJsonObject panelState()
    {
        m_lastAnswer = m_client.ask("panel-state");
        return m_lastAnswer.startsWith("ok ") ? QJsonDocument::fromJson(m_lastAnswer.mid(3).toUtf8()).object()
                                              : QJsonObject();
    }

    QString logText()
    {
        const QString answer = m_client.ask("panel-log");
        return answer.startsWith("ok ") ? QUrl::fromPercentEncoding(answer.mid(3).toUtf8()) : QString();
    }

    // The first event of the message server carrying tag from one party to another.
    QJsonObject messageEvent(const QString& tag, const QJsonArray& from, const QJsonArray& to, int mark,
                             const QString& containing = QString())
    {
        return m_service.waitFor(
            [&](const QJsonObject& e) {
                return e.value("service").toString() == "message_server" &&
                       e.value("kind").toString() == "message" && e.value("tag").toString() == tag &&
                       e.value("from").toArray() == from && e.value("to").toArray() == to &&
                       (containing.isEmpty() ||
                        QJsonDocument(e.value("command").toObject()).toJson().contains(containing.toUtf8()));
            },
            mark, 60000);
    }

    // The file of that name somewhere in the clerk's home (the received
    // files, the settings); empty while none is there.
    QString receivedFile(const QString& name)
    {
        QDirIterator files(m_service.clientEnvironment("a").value("HOME"), QStringList{name}, QDir::Files,
                           QDirIterator::Subdirectories);
        return files.hasNext() ? files.next() : QString();
    }

    // A value of the signed-in clerk's settings file, read as a stranger to
    // the client reads it; "(none)" when it holds no such key.
    QString storedSetting(const QString& key)
    {
        const QString path = receivedFile(kSettingsFile);
        if (path.isEmpty())
            return "(no " + kSettingsFile + ")";
        QProcess python;
        python.start(QString::fromStdString(vztest::python3()),
                     {"-c",
                      "import sqlite3, sys\n"
                      "row = sqlite3.connect(sys.argv[1]).execute("
                      "'SELECT ConfigValue FROM TConfig WHERE ConfigName = ?', (sys.argv[2],)).fetchone()\n"
                      "print(row[0] if row else '(none)')\n",
                      path, key});
        if (!python.waitForFinished(60000) || python.exitCode() != 0)
            return "(unreadable: " + QString::fromUtf8(python.readAllStandardError()) + ")";
        return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
    }

    QString m_display;
    vztest::SimulatedService m_service;
    vztest::HeadlessClient m_client;
    vztest::HeadlessClient m_colleague;
    QString m_lastAnswer;
};

TEST_F(WholeClientOnScreen, ClerkServesAVisitorThroughTheWindowsFromSignInToExit)
{
    const QJsonArray clerk{0, kDemoUid};
    const QJsonArray visitor{1, kVisitor};
    const QString v = QString::number(kVisitor);

    // Sign-in from the login window, typed as the clerk types.
    const int signInMark = m_service.mark();
    ASSERT_TRUE(act("ui-type loginAccount demo", "the login window's account box"));
    ASSERT_TRUE(act("ui-type loginPassword demo-pass", "the login window's password box"));
    ASSERT_TRUE(act("ui-click loginButton", "the login button"));
    ASSERT_TRUE(signedIn());
    const QJsonObject login =
        m_service.waitFor(QJsonObject{{"service", "user_centre"}, {"kind", "login"}}, signInMark);
    EXPECT_EQ(login.value("account").toString(), "demo") << QJsonDocument(login).toJson().toStdString();
    EXPECT_EQ(login.value("outcome").toString(), "ok");
    ASSERT_FALSE(m_service
                     .waitFor(QJsonObject{{"service", "message_server"}, {"kind", "sign_in"}, {"key", clerk}},
                              signInMark)
                     .isEmpty())
        << m_service.error().toStdString();
    EXPECT_FALSE(widgetState("loginWindow").value("shown").toBool()) << "the login window stays open";
    ASSERT_TRUE(vztest::ignoreSentenceUpload(m_client)) << m_client.error().toStdString();

    // Room for the side tabs' names: the clerk gives the window the screen.
    ASSERT_EQ(m_client.ask("main-window maximize"), "ok");

    signInColleague();
    if (HasFatalFailure())
        return;

    // A visitor arrives and shows in the table with its chat button.
    playVisitor({QJsonObject{{"visitor", kVisitor}, {"do", "arrive"}}}, kColleagueUid);
    playVisitor({QJsonObject{{"visitor", kVisitor}, {"do", "arrive"}}}, kDemoUid);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(m_client.waitUntil(
        [&]() { return tableRow(kVisitorName).at(kActionColumn).toString() == QStringLiteral("对话 邀请"); },
        "the arriving visitor's row with its chat button"))
        << m_lastAnswer.toStdString();

    // The clerk clicks the row's chat button: the conversation opens in the chat panel.
    const int chatMark = m_service.mark();
    ASSERT_TRUE(act("ui-item-click visitorTable " + words(QStringLiteral("对话")) + " " + words(kVisitorName),
                    "the chat button in the visitor's row"));
    ASSERT_TRUE(m_client.waitUntil(
        [&]() {
            const QJsonObject state = panelState();
            return state.value("visitor").toArray() == visitor &&
                   state.value("input").toObject().value("enabled").toBool();
        },
        "the visitor's conversation in the chat panel"))
        << m_lastAnswer.toStdString();
    EXPECT_FALSE(m_service
                     .waitFor(QJsonObject{{"service", "remote_api"},
                                          {"kind", "visitor_state"},
                                          {"visitorid", kVisitor},
                                          {"state", 2}},
                              chatMark)
                     .isEmpty())
        << "the service holds the visitor in a conversation: " << m_service.error().toStdString();

    // The visitor asks; the clerk answers.
    playVisitor({QJsonObject{{"visitor", kVisitor}, {"do", "chat"}, {"text", kVisitorLine}}}, kDemoUid);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(m_client.waitUntil([&]() { return logText().contains(kVisitorLine); }, "the visitor's line"))
        << logText().toStdString();
    // The first answer is a public sentence of the visitor's web site: a
    // double click on it in the side tabs' sentence tree puts it into the input.
    const int sentenceMark = m_service.mark();
    ASSERT_TRUE(act("ui-tab " + words(QStringLiteral("常用语")), "the side tabs' sentences tab"));
    ASSERT_TRUE(act("ui-item-click sentenceTree " + words(kSentenceTitle) + " double", "the sentence's row"));
    ASSERT_TRUE(m_client.waitUntil(
        [&]() { return panelState().value("input").toObject().value("text").toString() == kSentence; },
        "the sentence in the input"))
        << m_lastAnswer.toStdString() << "\n"
        << m_client.error().toStdString();
    ASSERT_TRUE(act("ui-button " + words(QStringLiteral("发送(S)")), "the send button"));
    EXPECT_FALSE(messageEvent("SDTXTMSG", clerk, visitor, sentenceMark, kSentence).isEmpty())
        << "the sentence reaches the visitor: " << m_service.error().toStdString();

    // The second one the clerk types.
    const int answerMark = m_service.mark();
    ASSERT_TRUE(act("ui-type chatInput " + words(kAnswer), "the chat input"));
    ASSERT_TRUE(m_client.waitUntil(
        [&]() { return panelState().value("input").toObject().value("text").toString() == kAnswer; },
        "the answer typed into the input"))
        << m_lastAnswer.toStdString() << "\n"
        << m_client.error().toStdString();
    ASSERT_TRUE(act("ui-button " + words(QStringLiteral("发送(S)")), "the send button"));
    EXPECT_FALSE(messageEvent("SDTXTMSG", clerk, visitor, answerMark, kAnswer).isEmpty())
        << "the answer reaches the visitor: " << m_service.error().toStdString();
    EXPECT_TRUE(m_client.waitUntil([&]() { return logText().contains(kAnswer); }, "the answer in the log"));

    // A frequent file of the visitor's web site, from the side tabs' files
    // tab: a double click on its row offers it to the visitor.
    const int fileMark = m_service.mark();
    ASSERT_TRUE(act("ui-tab " + words(QStringLiteral("常用文件")), "the side tabs' files tab"));
    ASSERT_TRUE(
        act("ui-item-click frequentFileView " + words(kFrequentFile) + " double", "the frequent file's row"));
    const QJsonObject notice = messageEvent("CLEFILET", clerk, visitor, fileMark, kFrequentFile);
    EXPECT_FALSE(notice.isEmpty()) << "the file's offer reaches the visitor: "
                                   << m_service.error().toStdString();
    EXPECT_TRUE(QJsonDocument(notice).toJson().contains(kFrequentFileUrl.toUtf8()))
        << QJsonDocument(notice).toJson().toStdString();
    EXPECT_TRUE(m_client.waitUntil(
        [&]() { return logText().contains(QStringLiteral("您已成功发送\"") + kFrequentFile); },
        "the sent file's line in the log"))
        << logText().toStdString();

    // The visitor offers a file; the clerk takes it with the offer's 接收 in the log.
    playVisitor({QJsonObject{{"visitor", kVisitor}, {"do", "offer"}}}, kDemoUid);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(
        m_client.waitUntil([&]() { return logText().contains(kOfferedFile); }, "the file offer in the log"))
        << logText().toStdString();
    const int acceptMark = m_service.mark();
    ASSERT_TRUE(act("ui-web-click chatLog " + words(kReceiveLink), "the offer's receive link"));
    EXPECT_FALSE(
        m_service.waitFor(QJsonObject{{"service", "web"}, {"path", "/files/" + kOfferedFile}}, acceptMark)
            .isEmpty())
        << "the file is fetched from the service: " << m_service.error().toStdString();
    QString received;
    ASSERT_TRUE(m_client.waitUntil(
        [&]() {
            received = receivedFile(kOfferedFile);
            return !received.isEmpty() && logText().contains(QStringLiteral("您已成功接收"));
        },
        "the received file and its line in the log"))
        << logText().toStdString();
    QFile file(received);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << received.toStdString();
    EXPECT_EQ(file.readAll(), kOfferedBytes);

    // The transfer dialog from the chat panel's tool bar: the colleague's
    // row, a reason, the transfer button.
    const int transferMark = m_service.mark();
    const int colleagueFrom = m_colleague.records().size();
    ASSERT_TRUE(act("ui-click chatTransferButton", "the transfer button"));
    ASSERT_TRUE(act("ui-item-click transferClerkList " + words(kColleagueName), "the colleague in the list"));
    ASSERT_TRUE(act("ui-type transferReason " + words(kReason), "the reason box"));
    ASSERT_TRUE(m_client.waitUntil([&]() { return widgetState("transferReason").value("text") == kReason; },
                                   "the reason typed"));
    ASSERT_TRUE(act("ui-click transferOk", "the dialog's transfer button"));

    // The record of the conversation goes up first, then the transfer.
    const QJsonObject record = m_service.waitFor(
        QJsonObject{{"service", "remote_api"}, {"kind", "call"}, {"method", "CVZBaseChatRecord__Add"}},
        transferMark);
    ASSERT_FALSE(record.isEmpty()) << m_service.error().toStdString();
    const QString content =
        record.value("params").toObject().value("this").toObject().value("contentstr").toString();
    EXPECT_TRUE(content.contains(kVisitorLine) && content.contains(kSentence) && content.contains(kAnswer))
        << content.toStdString();
    EXPECT_FALSE(
        m_service
            .waitFor(QJsonObject{{"service", "remote_api"}, {"kind", "chat_record"}, {"visitorid", kVisitor}},
                     transferMark)
            .isEmpty())
        << "the service keeps the record: " << m_service.error().toStdString();
    const QJsonObject transfer = messageEvent("TRANCLER", clerk, QJsonArray{0, kColleagueUid}, transferMark);
    ASSERT_FALSE(transfer.isEmpty()) << m_service.error().toStdString();
    EXPECT_GT(transfer.value("seq").toInt(), record.value("seq").toInt());
    ASSERT_TRUE(m_colleague.waitForRecord("main.addTalkingVisitor(1:" + v, colleagueFrom))
        << m_colleague.error().toStdString();
    bool told = false;
    for (const QString& line : m_colleague.records().mid(colleagueFrom))
        told = told || (line.startsWith("main.showTipInfo") && line.contains(kReason));
    EXPECT_TRUE(told) << "the colleague is told why";

    // A setting changed in the settings window, opened from the tray's
    // menu: the send key of the hot-key page, to the one not chosen.
    ASSERT_EQ(m_client.ask("tray-menu"), "ok");
    ASSERT_TRUE(act("menu-click " + words(QStringLiteral("系统设置")), "the tray menu's settings row"));
    ASSERT_TRUE(act("ui-click settingsTabHotKey", "the settings window's hot-key tab"));
    ASSERT_TRUE(m_client.waitUntil([&]() { return widgetState("settingsCtrlEnter").value("shown").toBool(); },
                                   "the hot-key page"));
    const bool ctrlEnterBefore = widgetState("settingsCtrlEnter").value("checked").toBool();
    const QString chosen = ctrlEnterBefore ? "settingsEnter" : "settingsCtrlEnter";
    ASSERT_TRUE(act("ui-click " + chosen, "the other send key"));
    ASSERT_TRUE(m_client.waitUntil([&]() { return widgetState(chosen).value("checked").toBool(); },
                                   "the other send key chosen"));
    // The pointer went on to the send key: the tab it clicked lost its hover look.
    EXPECT_FALSE(widgetState("settingsTabHotKey").value("hover").toBool());
    EXPECT_TRUE(widgetState("settingsTabHotKey").contains("hover"));
    ASSERT_TRUE(act("ui-click settingsOk", "the settings window's OK"));
    ASSERT_TRUE(m_client.waitUntil([&]() { return widgetState("settingsWindow").isEmpty(); },
                                   "the settings window closed"));

    // The exit from the tray's menu; a question about conversations it
    // would end is answered yes.
    const int exitMark = m_service.mark();
    ASSERT_EQ(m_client.ask("tray-menu"), "ok");
    ASSERT_TRUE(act("menu-click " + words(QStringLiteral("退出")), "the tray menu's exit row"));
    m_client.waitUntil(
        [&]() {
            return !m_client.isRunning() ||
                   m_client.ask("ui-button " + words(QStringLiteral("确定"))) == "ok";
        },
        "the client ends or asks first");
    EXPECT_EQ(m_client.waitForExit(), 0) << m_client.error().toStdString();
    EXPECT_FALSE(
        m_service
            .waitFor(QJsonObject{{"service", "message_server"}, {"kind", "sign_out"}, {"key", clerk}},
                     exitMark)
            .isEmpty())
        << m_service.error().toStdString();
    EXPECT_FALSE(
        m_service.waitFor(QJsonObject{{"service", "user_centre"}, {"kind", "logout"}}, exitMark).isEmpty())
        << m_service.error().toStdString();

    // The clerk's settings file holds the send key chosen.
    EXPECT_EQ(storedSetting("CtrlEnter"), ctrlEnterBefore ? "0" : "1");
}

} // namespace xvfb_whole_client
