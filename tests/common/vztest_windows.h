#pragma once
// The client with its real windows (kwzkf_e2e) signed in as the demo clerk
// against the simulated service, on the display of the test run's Xvfb (the
// CTest fixture "xvfb" starts it; tests/xvfb/xvfb_fixture.sh). Without
// Xvfb the test is skipped, with the reason. A test that fails leaves a
// picture of the client's windows in KWZKF_BINARY_DIR/xvfb-failures/ and
// names it in its failure message. For the test programs that define
// KWZKF_XVFB_DIR (the fixture's folder); KWZKF_TEST_DISPLAY overrides the
// display for a run by hand.

#include "vztest_signed_in.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLockFile>
#include <QProcessEnvironment>
#include <QString>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>

namespace vztest {

// The test run's display (":N"); empty with the reason in why. The fixture
// starts three: "display" without a window manager, "display_wm_tray" under
// openbox with a notification area, "display_wm" (1024x768) under openbox
// without one.
inline QString testDisplay(QString& why, const QString& name = QStringLiteral("display"))
{
    const QString given = qEnvironmentVariable("KWZKF_TEST_DISPLAY");
    if (!given.isEmpty() && name == "display")
        return given;
    QFile file(QString(KWZKF_XVFB_DIR) + "/" + name);
    if (!file.open(QIODevice::ReadOnly)) {
        why = "no Xvfb of this test run (" + file.fileName() +
              " is missing): run the window tests through ctest, whose fixture starts it, or set "
              "KWZKF_TEST_DISPLAY";
        return QString();
    }
    const QString display = QString::fromUtf8(file.readAll()).trimmed();
    if (display == "none") {
        why = name == "display"
                  ? "Xvfb is not installed (apt-get install xvfb): the window tests are skipped"
                  : "openbox, trayer or xdotool is not installed (bash scripts/setup): the window-manager "
                    "tests are skipped";
        return QString();
    }
    return display;
}

// A driver command that acts on the windows: it answers "ok" once the
// widget it names is there, which may take a while.
inline bool act(HeadlessClient& client, const QString& command, const QString& what)
{
    QString answer;
    const bool done = client.waitUntil(
        [&]() {
            answer = client.ask(command);
            return answer == "ok";
        },
        what);
    EXPECT_TRUE(done) << command.toStdString() << " -> " << answer.toStdString() << "\n"
                      << client.error().toStdString();
    return done;
}

// One X pointer and keyboard per display: the tests of a display take turns,
// each holding the returned lock while it runs; none after 10 minutes.
inline std::unique_ptr<QLockFile> takeDisplayTurn(const QString& name)
{
    auto turn = std::make_unique<QLockFile>(QString(KWZKF_XVFB_DIR) + "/" + name + ".turn");
    turn->setStaleLockTime(0);
    if (!turn->tryLock(600000))
        return nullptr;
    return turn;
}

// After a failed test: a picture of the client's windows, named in a
// failure message (the test's name in KWZKF_BINARY_DIR/xvfb-failures/).
inline void keepFailurePicture(HeadlessClient& client)
{
    if (!::testing::Test::HasFailure() || !client.isRunning())
        return;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString folder = QString(KWZKF_BINARY_DIR) + "/xvfb-failures";
    const QString path = folder + "/" + QString("%1.%2.png").arg(test->test_suite_name()).arg(test->name());
    QDir().mkpath(folder);
    const QString answer = client.ask("screenshot " + QUrl::toPercentEncoding(path));
    if (answer == "ok")
        ADD_FAILURE() << "the client's windows at the failure: " << path.toStdString();
    else
        ADD_FAILURE() << "no picture of the windows at the failure (" << answer.toStdString() << ")";
}

// The environment of a client with real windows on the test run's display.
inline QProcessEnvironment onDisplay(QProcessEnvironment env, const QString& display)
{
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", display);
    return env;
}

// A clerk new to this computer is asked once after the sign-in whether to
// upload the sentences kept here; the clerk answers 忽略, as the question
// holds up the loading of the work area until it is answered. False (with
// the client's error) when no question came.
inline bool ignoreSentenceUpload(HeadlessClient& client)
{
    const QString ignore = QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("忽略")));
    return client.waitUntil([&]() { return client.ask("ui-button " + ignore) == "ok"; },
                            "the question whether to upload the sentences kept here");
}

// Visitor steps of the service's world played against the clerk of uid (the
// service's own clerk when uid is 0), waited for until all were sent.
inline void playVisitorSteps(SimulatedService& service, const QJsonArray& steps, int uid = 0)
{
    const int mark = service.mark();
    QJsonObject command{{"cmd", "visitors"}, {"steps", steps}, {"pace", 0}};
    if (uid != 0)
        command.insert("uid", uid);
    ASSERT_TRUE(service.ok(command)) << service.error().toStdString();
    const QJsonObject done = service.waitFor({{"service", "visitors"}, {"kind", "done"}}, mark);
    ASSERT_FALSE(done.isEmpty()) << service.error().toStdString();
    ASSERT_EQ(done.value("error").toString(), "");
}

// The colleague lihua (uid colleagueUid) signed in with client "b" of the
// service, and seeing the clerk of uid clerkUid among the colleagues.
inline void signInColleague(SimulatedService& service, HeadlessClient& colleague, int colleagueUid,
                            int clerkUid)
{
    const int mark = service.mark();
    ASSERT_TRUE(colleague.startSignedIn(service.clientEnvironment("b"), "lihua", "lihua-pass"))
        << colleague.error().toStdString();
    ASSERT_FALSE(service
                     .waitFor(QJsonObject{{"service", "message_server"},
                                          {"kind", "sign_in"},
                                          {"key", QJsonArray{0, colleagueUid}}},
                              mark)
                     .isEmpty())
        << service.error().toStdString();
    ASSERT_TRUE(colleague.waitForRecord("main.addClerk(0:" + QString::number(clerkUid)))
        << colleague.error().toStdString();
}

class WindowClientTest : public SignedInClerkTest
{
protected:
    WindowClientTest() { m_client.setProgram(HeadlessClient::programPath("kwzkf_e2e")); }

    void SetUp() override
    {
        QString why;
        m_display = testDisplay(why, displayName());
        if (m_display.isEmpty())
            GTEST_SKIP() << why.toStdString();
        SignedInClerkTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(ignoreSentenceUpload(m_client)) << m_client.error().toStdString();
    }

    void TearDown() override { keepFailurePicture(m_client); }

    // Which of the fixture's displays the client runs on.
    virtual QString displayName() const { return QStringLiteral("display"); }

    QProcessEnvironment clientEnvironment() override
    {
        return onDisplay(SignedInClerkTest::clientEnvironment(), m_display);
    }

    // Visitor steps of the service's world played against the clerk, waited
    // for until all were sent.
    void playVisitor(const QJsonArray& steps) { playVisitorSteps(m_service, steps); }

    // A view's rows as the driver reads them (widget-rows), or an empty
    // array with the answer in error.
    QJsonArray rows(const QString& view, QString& error)
    {
        const QString answer = m_client.ask("widget-rows " + view);
        if (!answer.startsWith("ok ")) {
            error = answer;
            return QJsonArray();
        }
        return QJsonDocument::fromJson(answer.mid(3).toUtf8()).array();
    }

    // A widget's text (widget-text), or the driver's error answer.
    QString widgetText(const QString& name)
    {
        const QString answer = m_client.ask("widget-text " + name);
        if (answer == "ok")
            return QString();
        return answer.startsWith("ok ") ? QUrl::fromPercentEncoding(answer.mid(3).toUtf8()) : answer;
    }

    QString m_display;
};

} // namespace vztest
