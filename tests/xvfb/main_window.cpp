// The real main window, tray and transfer dialog of the client, signed in as
// the demo clerk against the simulated service, with the colleague lihua
// signed in beside it (the headless client): the visitors in the table, a
// visitor's line blinking its conversation and the tray while the window is
// minimised or hidden, a visitor handed to lihua through the transfer dialog,
// and the exit through the tray menu, with and without a conversation the exit
// would end.
#include "vztest_windows.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <set>
#include <sys/types.h>

// Named: the test programs are unity builds, and the table's test has its own constants.
namespace xvfb_main_window {

constexpr int kDemoUid = 5001;
constexpr int kColleagueUid = 5002;
// Scripted visitors of web site 301, off line until the test brings them.
constexpr int kChengdu = 70101;
const QString kChengduName = QStringLiteral("刘女士");
constexpr int kWuhan = 70102;
const QString kWuhanName = QStringLiteral("吴先生");
const QStringList kOnlineAtStart{"王先生", "李女士", "陈先生", "黄女士"};

const QString kColleagueName = QStringLiteral("李华"); // lihua's display name, nick name 华华
const QString kReason = QStringLiteral("转售后");
const QString kVisitorLine = QStringLiteral("你好，请问智能手表有货吗？");

const char* const kTable = "visitorTable";
const char* const kConversations = "conversationList";
// A conversation that wants the clerk keeps this colour once it stopped flashing.
const QString kAttention = QStringLiteral("#ffd778");

// Three blink periods of the tray.
constexpr int kSteadyMs = 1500;

const QString kExitRow = QStringLiteral("退出");

QString encoded(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

class MainWindowOnScreen : public vztest::WindowClientTest
{
protected:
    vztest::SimulatedService::Options serviceOptions() override
    {
        vztest::SimulatedService::Options options;
        options.clients = QStringList{"a", "b"};
        return options;
    }

    void SetUp() override
    {
        vztest::WindowClientTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Until the program carries the real main window there is nothing here to test.
        if (m_client.ask("main-window state") == "error no main window")
            GTEST_SKIP() << "kwzkf_e2e still shows the stand-in main window";
        ASSERT_TRUE(m_client.waitUntil(
            [&]() {
                QString error;
                std::set<QString> names;
                for (const QJsonValue& row : rows(kTable, error))
                    names.insert(row.toArray().at(2).toString());
                for (const QString& name : kOnlineAtStart) {
                    if (names.count(name) == 0)
                        return false;
                }
                return true;
            },
            "the visitors on line at the sign-in in the table"))
            << m_client.error().toStdString();
    }

    void signInColleague() { vztest::signInColleague(m_service, m_colleague, kColleagueUid, kDemoUid); }

    void playVisitor(const QJsonArray& steps, int uid) { vztest::playVisitorSteps(m_service, steps, uid); }

    void visitorChats(int visitor, int uid)
    {
        playVisitor({QJsonObject{{"visitor", visitor}, {"do", "arrive"}},
                     QJsonObject{{"visitor", visitor}, {"do", "chat"}, {"text", kVisitorLine}}},
                    uid);
    }

    // The conversation list's row of a visitor, -1 when it has none.
    int conversationRow(const QString& name)
    {
        QString error;
        const QJsonArray all = rows(kConversations, error);
        m_lastConversations = error.isEmpty() ? QString::fromUtf8(QJsonDocument(all).toJson()) : error;
        for (int i = 0; i < all.size(); ++i) {
            if (all.at(i).toArray().at(0).toString().startsWith(name))
                return i;
        }
        return -1;
    }

    bool conversationWantsTheClerk(const QString& name)
    {
        QString colour;
        const bool ok = m_client.waitUntil(
            [&]() {
                const int row = conversationRow(name);
                if (row < 0)
                    return false;
                colour = m_client.ask(QString("widget-row-colour %1 %2").arg(kConversations).arg(row));
                return colour == "ok " + kAttention;
            },
            "the conversation of " + name + " in the attention colour");
        EXPECT_TRUE(ok) << "last colour: " << colour.toStdString() << "\nthe list:\n"
                        << m_lastConversations.toStdString() << m_client.error().toStdString();
        return ok;
    }

    // The tray picture, "none" while a blink shows the empty icon.
    QString trayPicture()
    {
        const QString answer = m_client.ask("tray-icon");
        return answer.section("picture=", 1);
    }

    // Blinking: the empty picture and a drawn one alternate.
    bool trayBlinks()
    {
        bool empty = false;
        bool drawn = false;
        const bool ok = m_client.waitUntil(
            [&]() {
                const QString picture = trayPicture();
                empty = empty || picture == "none";
                drawn = drawn || (!picture.isEmpty() && picture != "none");
                return empty && drawn;
            },
            "the tray icon blinks");
        EXPECT_TRUE(ok) << m_client.error().toStdString();
        return ok;
    }

    // The state picture, unchanged through several blink periods.
    bool trayStaysSteady()
    {
        QString last;
        QElapsedTimer unchanged;
        const bool steady = m_client.waitUntil(
            [&]() {
                const QString picture = trayPicture();
                if (picture != last || picture == "none" || picture.isEmpty()) {
                    last = picture;
                    unchanged.start();
                    return false;
                }
                return unchanged.elapsed() >= kSteadyMs;
            },
            "the tray shows its state picture steadily");
        EXPECT_TRUE(steady) << last.toStdString() << m_client.error().toStdString();
        return steady;
    }

    QString mainWindowState() { return m_client.ask("main-window state"); }

    void exitThroughTheTrayMenu()
    {
        ASSERT_EQ(m_client.ask("tray-menu"), "ok");
        ASSERT_TRUE(
            m_client.waitUntil([&]() { return m_client.ask("menu-click " + encoded(kExitRow)) == "ok"; },
                               "the tray menu offers " + kExitRow))
            << m_client.error().toStdString();
    }

    // The program ends with 0, and the service saw the clerk sign out and log out.
    void expectSignedOutAndEnded(int mark)
    {
        EXPECT_EQ(m_client.waitForExit(), 0) << m_client.error().toStdString();
        EXPECT_FALSE(m_service
                         .waitFor(QJsonObject{{"service", "message_server"},
                                              {"kind", "sign_out"},
                                              {"key", QJsonArray{0, kDemoUid}}},
                                  mark)
                         .isEmpty())
            << m_service.error().toStdString();
        EXPECT_FALSE(
            m_service.waitFor(QJsonObject{{"service", "user_centre"}, {"kind", "logout"}}, mark).isEmpty())
            << m_service.error().toStdString();
    }

    vztest::HeadlessClient m_colleague;
    QString m_lastConversations;
};

TEST_F(MainWindowOnScreen, SignedInClerkSeesTheMainWindowAndTheTrayInItsOnlineState)
{
    EXPECT_EQ(mainWindowState(), "ok shown=1 minimized=0");
    const QString tray = m_client.ask("tray-icon");
    EXPECT_TRUE(tray.startsWith("ok visible=1 picture=")) << tray.toStdString();
    EXPECT_NE(trayPicture(), "none");
}

// The service restarts and refuses the sign-ins: beside the clerk's name
// the work area pictures the clerk off line, as the tray does, until the
// session is back.
TEST_F(MainWindowOnScreen, ALostSessionPicturesTheClerkOffLineBesideTheName)
{
    ASSERT_TRUE(m_client.waitUntil([&]() { return m_client.ask("head-picture") == "ok state=1"; },
                                   "the clerk pictured on line"))
        << m_client.ask("head-picture").toStdString() << m_client.error().toStdString();
    QJsonArray refusals;
    for (int i = 0; i < 4; ++i)
        refusals.append("refuse");
    ASSERT_TRUE(m_service.setSignInScript(refusals)) << m_service.error().toStdString();
    ASSERT_TRUE(m_service.setPulseScript(QJsonArray{6, 6, 6, 6, 6})) << m_service.error().toStdString();
    ASSERT_TRUE(m_client.waitUntil(
        [&]() {
            m_client.ask("advance 500 100");
            return m_client.ask("head-picture") == "ok state=0";
        },
        "the clerk pictured off line"))
        << m_client.ask("head-picture").toStdString() << m_client.error().toStdString();
    EXPECT_NE(m_client.status("session"), 2);

    ASSERT_TRUE(m_service.setSignInScript(QJsonArray{})) << m_service.error().toStdString();
    ASSERT_TRUE(m_service.setPulseScript(QJsonArray{})) << m_service.error().toStdString();
    ASSERT_TRUE(m_client.waitUntil(
        [&]() {
            m_client.ask("advance 500 100");
            return m_client.ask("head-picture") == "ok state=1";
        },
        "the clerk pictured on line again"))
        << m_client.ask("head-picture").toStdString() << m_client.error().toStdString();
}

TEST_F(MainWindowOnScreen, VisitorLineBlinksItsConversationAndTheTrayWhileTheWindowIsAway)
{
    // The first conversation becomes the current one; the second, which
    // the clerk has not looked at, wants the clerk.
    visitorChats(kChengdu, kDemoUid);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(m_client.waitUntil([&]() { return conversationRow(kChengduName) >= 0; },
                                   "the conversation of " + kChengduName))
        << m_client.error().toStdString();
    visitorChats(kWuhan, kDemoUid);
    if (HasFatalFailure())
        return;
    conversationWantsTheClerk(kWuhanName);
    // The window is there: the tray keeps its state picture.
    EXPECT_TRUE(trayStaysSteady());

    struct Case
    {
        const char* what;
        const char* away; // main-window command
        int visitor;      // who writes the next line
    };
    const Case cases[] = {{"minimised", "minimize", kChengdu}, {"hidden", "hide", kWuhan}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(m_client.ask(QString("main-window ") + c.away), "ok");
        ASSERT_TRUE(
            m_client.waitUntil([&]() { return m_client.status("shown") == 0; }, "the window counts as away"))
            << m_client.error().toStdString();
        playVisitor({QJsonObject{{"visitor", c.visitor}, {"do", "chat"}, {"text", kVisitorLine}}}, kDemoUid);
        if (HasFatalFailure())
            return;
        trayBlinks();

        // The clerk comes back: the tray stops blinking on the state picture.
        ASSERT_EQ(m_client.ask("main-window show"), "ok");
        EXPECT_TRUE(trayStaysSteady());
    }
}

TEST_F(MainWindowOnScreen, VisitorHandedToASignedInColleagueThroughTheTransferDialog)
{
    signInColleague();
    if (HasFatalFailure())
        return;
    const QString v = QString::number(kChengdu);
    playVisitor({QJsonObject{{"visitor", kChengdu}, {"do", "arrive"}}}, kColleagueUid);
    visitorChats(kChengdu, kDemoUid);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(m_client.waitUntil([&]() { return conversationRow(kChengduName) >= 0; },
                                   "the conversation of " + kChengduName))
        << m_client.error().toStdString();

    const int mark = m_service.mark();
    const int colleagueFrom = m_colleague.records().size();
    ASSERT_EQ(m_client.ask("transfer-open " + v), "ok");
    ASSERT_TRUE(m_client.waitUntil(
        [&]() { return m_client.ask("transfer-choose " + encoded(kColleagueName)) == "ok"; },
        "the transfer dialog lists " + kColleagueName))
        << m_client.error().toStdString();
    ASSERT_EQ(m_client.ask("transfer-reason " + encoded(kReason)), "ok");
    ASSERT_EQ(m_client.ask("widget-click transferOk"), "ok");
    QString result;
    ASSERT_TRUE(m_client.waitUntil(
        [&]() {
            result = m_client.ask("transfer-result");
            return result != "ok open";
        },
        "the transfer dialog closes"))
        << m_client.error().toStdString();
    EXPECT_EQ(result, "ok sent 0");

    // The service passes the transfer from the clerk to lihua, who takes the
    // visitor and is told who handed it over and why.
    const QJsonObject toColleague = m_service.waitFor(
        [&](const QJsonObject& e) {
            return e.value("service").toString() == "message_server" &&
                   e.value("kind").toString() == "message" && e.value("tag").toString() == "TRANCLER" &&
                   e.value("to").toArray() == QJsonArray{0, kColleagueUid};
        },
        mark, 60000);
    ASSERT_FALSE(toColleague.isEmpty()) << m_service.error().toStdString();
    EXPECT_EQ(toColleague.value("from").toArray(), (QJsonArray{0, kDemoUid}));
    ASSERT_TRUE(m_colleague.waitForRecord("main.addTalkingVisitor(1:" + v, colleagueFrom))
        << m_colleague.error().toStdString();
    bool told = false;
    for (const QString& record : m_colleague.records().mid(colleagueFrom))
        told = told || (record.startsWith("main.showTipInfo") && record.contains(kReason) &&
                        record.contains(kChengduName));
    EXPECT_TRUE(told) << m_colleague.records().mid(colleagueFrom).join("\n").toStdString();
}

TEST_F(MainWindowOnScreen, ExitFromTheTrayMenuWithoutTransferredVisitorsSignsOutAtOnce)
{
    const int mark = m_service.mark();
    exitThroughTheTrayMenu();
    expectSignedOutAndEnded(mark);
}

TEST_F(MainWindowOnScreen, ExitFromTheTrayMenuWithAVisitorInConversationAsksFirst)
{
    // A visitor in conversation with the clerk counts for the exit once the
    // client has read the visitor's state, as the visitor-list refresh does.
    visitorChats(kChengdu, kDemoUid);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(m_client.ask("refresh"), "ok");
    ASSERT_TRUE(m_client.waitUntil([&]() { return m_client.status("transferred") >= 1; },
                                   "the visitor counted at the exit"))
        << m_client.error().toStdString();

    const int mark = m_service.mark();
    exitThroughTheTrayMenu();
    // Asked first: the conversation would end.
    ASSERT_TRUE(m_client.waitUntil(
        [&]() { return m_client.ask("button-click " + encoded(QStringLiteral("确定"))) == "ok"; },
        "the exit question"))
        << m_client.error().toStdString();
    expectSignedOutAndEnded(mark);
}

// The desktop ends the session (logout, shutdown: SIGTERM): the real windows
// go and the clerk is signed out as by the tray's exit.
TEST_F(MainWindowOnScreen, TerminatedByTheDesktopTheClientSignsOutAndEnds)
{
    const int mark = m_service.mark();
    ASSERT_EQ(::kill(pid_t(m_client.pid()), SIGTERM), 0);
    expectSignedOutAndEnded(mark);
    EXPECT_TRUE(m_client.output().contains("KWZKF: SIGTERM, signing out")) << m_client.output().toStdString();
}

} // namespace xvfb_main_window
