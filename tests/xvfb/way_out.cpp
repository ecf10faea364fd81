// The ways out of the real client under a window manager (openbox, with a
// notification area), with a conversation open: a signal from the desktop
// ends the client without a dialog even with the handling dialog switched
// on, and 退出 from the tray while the service does not answer takes the
// window away at once; both end within the bound of the way out and sign
// out at the user centre.
#include "chat_client_fixture.h"
#include "vztest_clerk_log.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/types.h>

// Named: the test programs are unity builds.
namespace xvfb_way_out {

// A scripted visitor of web site 301, off line until the test brings it.
constexpr int kVisitor = 70101;
const QString kVisitorName = QStringLiteral("刘女士");
const QString kVisitorLine = QStringLiteral("你好，请问智能手表有货吗？");

// A way out that overran its bound took 20 s and more; it ends within about 6.
constexpr qint64 kWellWithinTheBoundMs = 15000;

QString encoded(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

class WayOutUnderOpenbox : public vztest::ChatClientTest
{
protected:
    QString displayName() const override { return QStringLiteral("display_wm_tray"); }

    void SetUp() override
    {
        // The window-manager tests of this display look at which window is
        // active: ours come and go in a turn of their own.
        m_turn = vztest::takeDisplayTurn(displayName());
        ASSERT_TRUE(m_turn) << "the display stayed in use for 10 minutes";
        vztest::ChatClientTest::SetUp();
    }

    void TearDown() override
    {
        vztest::ChatClientTest::TearDown();
        m_client.stop();
    }

    // The visitor writes; the conversation is in the list.
    void visitorWrites()
    {
        playVisitor({QJsonObject{{"visitor", kVisitor}, {"do", "arrive"}},
                     QJsonObject{{"visitor", kVisitor}, {"do", "chat"}, {"text", kVisitorLine}}});
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_client.waitUntil(
            [&]() {
                QString error;
                for (const QJsonValue& row : rows("conversationList", error)) {
                    if (row.toArray().at(0).toString().startsWith(kVisitorName))
                        return true;
                }
                return false;
            },
            "the conversation in the list"))
            << m_client.error().toStdString();
    }

    // The way out ends the conversations it counts, as the visitor list has
    // them once the client read the visitor's state.
    void conversationCounted()
    {
        ASSERT_EQ(m_client.ask("refresh"), "ok");
        ASSERT_TRUE(m_client.waitUntil([&]() { return m_client.status("transferred") >= 1; },
                                       "the conversation counted by the way out"))
            << m_client.error().toStdString();
    }

    bool received(const QJsonObject& event, int since) { return !m_service.waitFor(event, since).isEmpty(); }

    // The clerk log of the client's user, as the client left it.
    QString clerkLog() { return vztest::clerkLogsUnder(clientEnvironment().value("HOME")); }

    QJsonObject widgetState(const QString& name)
    {
        const QString answer = m_client.ask("ui-state " + name);
        return answer.startsWith("ok ") ? QJsonDocument::fromJson(answer.mid(3).toUtf8()).object()
                                        : QJsonObject();
    }

    std::unique_ptr<QLockFile> m_turn;
};

// 开启对话记录处理功能 is ticked and the clerk serves a visitor when the
// desktop ends the client (SIGTERM): no handling dialog opens, the client
// ends with 0 within the bound, signed out at the message server and the
// user centre, and the clerk log names the conversation that went up
// without its handling.
TEST_F(WayOutUnderOpenbox, ASignalWithTheHandlingDialogOnEndsTheClientWithoutADialog)
{
    ASSERT_EQ(m_client.ask("tray-menu"), "ok");
    ASSERT_TRUE(vztest::act(m_client, "menu-click " + encoded(QStringLiteral("系统设置")),
                            "the tray menu's settings row"));
    ASSERT_TRUE(
        m_client.waitUntil([&]() { return widgetState("settingsClassification").value("shown").toBool(); },
                           "the settings window's general page"))
        << m_client.error().toStdString();
    if (!widgetState("settingsClassification").value("checked").toBool()) {
        ASSERT_TRUE(vztest::act(m_client, "ui-click settingsClassification", "the handling dialog's box"));
    }
    ASSERT_TRUE(
        m_client.waitUntil([&]() { return widgetState("settingsClassification").value("checked").toBool(); },
                           "the handling dialog switched on"))
        << m_client.error().toStdString();
    ASSERT_TRUE(vztest::act(m_client, "ui-click settingsOk", "the settings window's OK"));

    visitorWrites();
    if (HasFatalFailure())
        return;
    conversationCounted();
    if (HasFatalFailure())
        return;

    const int since = m_service.mark();
    ASSERT_EQ(::kill(pid_t(m_client.pid()), SIGTERM), 0);
    QElapsedTimer took;
    took.start();
    // Whatever the client shows until it has gone: never the handling dialog.
    QString dialog;
    while (m_client.isRunning() && dialog.isEmpty() && took.elapsed() < 60000) {
        const QString shown = m_client.ask("shown-windows");
        if (shown.contains("CVZConversationsHandleWidget"))
            dialog = shown;
        m_client.waitForExit(20);
    }
    EXPECT_TRUE(dialog.isEmpty()) << "a dialog waits for the clerk: " << dialog.toStdString();
    EXPECT_EQ(m_client.waitForExit(), 0) << m_client.error().toStdString();
    EXPECT_LT(took.elapsed(), kWellWithinTheBoundMs);

    EXPECT_TRUE(received(QJsonObject{{"service", "message_server"}, {"kind", "sign_out"}}, since))
        << m_service.error().toStdString();
    EXPECT_TRUE(received(QJsonObject{{"service", "user_centre"}, {"kind", "logout"}}, since))
        << m_service.error().toStdString();
    const QString log = clerkLog();
    EXPECT_TRUE(log.contains(QString("conversation with visitor %1 not handled").arg(kVisitor)))
        << log.toStdString();
}

// The service stops answering (its process stopped, as kill -STOP does)
// while the clerk serves a visitor, and the clerk chooses 退出 from the tray
// and agrees to end the conversation: the main window goes at once, the
// client ends within the bound, and the logout it sent reaches the user
// centre once the service runs again.
TEST_F(WayOutUnderOpenbox, ExitFromTheTrayDuringAnOutageTakesTheWindowAwayAtOnce)
{
    visitorWrites();
    if (HasFatalFailure())
        return;
    conversationCounted();
    if (HasFatalFailure())
        return;
    ASSERT_EQ(m_client.ask("main-window state"), "ok shown=1 minimized=0");
    const int since = m_service.mark();
    {
        const vztest::CVZProcessStopped stopped(m_service.pid());
        ASSERT_EQ(m_client.ask("tray-menu"), "ok");
        ASSERT_TRUE(vztest::act(m_client, "menu-click " + encoded(QStringLiteral("退出")),
                                "the tray menu's exit row"));
        // Asked first, as the conversation would end.
        ASSERT_TRUE(
            vztest::act(m_client, "button-click " + encoded(QStringLiteral("确定")), "the exit question"));
        QElapsedTimer took;
        took.start();
        QString state;
        while (m_client.isRunning() && took.elapsed() < 60000) {
            state = m_client.ask("main-window state");
            if (state.startsWith("ok shown=0") || !state.startsWith("ok "))
                break;
            m_client.waitForExit(20);
        }
        const qint64 gone = took.elapsed();
        EXPECT_TRUE(state.startsWith("ok shown=0"))
            << "the window stayed until the end: " << state.toStdString();
        EXPECT_LT(gone, 5000) << "the window went only after " << gone << " ms";
        EXPECT_EQ(m_client.waitForExit(), 0) << m_client.error().toStdString();
        EXPECT_LT(took.elapsed(), kWellWithinTheBoundMs);
    }
    EXPECT_TRUE(received(QJsonObject{{"service", "user_centre"}, {"kind", "logout"}}, since))
        << "the logout never reached the service\n"
        << m_service.error().toStdString();
}

} // namespace xvfb_way_out
