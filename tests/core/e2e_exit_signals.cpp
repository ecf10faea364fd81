// End to end: a desktop that ends the client without asking (shutdown or
// logout: SIGTERM; Ctrl-C: SIGINT; the terminal closed: SIGHUP) gets the
// tray's exit: the open conversation's record uploaded, the clerk offline,
// signed out of the message server and logged out of the user centre, and
// the process gone with code 0 within seconds.
#include "vztest_signed_in.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <string>
#include <sys/types.h>

namespace {

constexpr int kSignalledVisitor = 70001;

struct SVZSignalCase
{
    int signal;
    const char* name;
};

void PrintTo(const SVZSignalCase& c, std::ostream* out)
{
    *out << c.name;
}

class EndToEndExitSignals : public vztest::SignedInClerkTest,
                            public ::testing::WithParamInterface<SVZSignalCase>
{
protected:
    QJsonArray calls(const QString& method, int since)
    {
        QJsonArray out;
        for (const QJsonValue& v : m_service.events(since, "remote_api", "call")) {
            if (v.toObject().value("method").toString() == method)
                out.append(v);
        }
        return out;
    }

    bool received(const QJsonObject& event, int since) { return !m_service.waitFor(event, since).isEmpty(); }
};

TEST_P(EndToEndExitSignals, SignalSignsOutAsTheTraysExitDoes)
{
    const SVZSignalCase c = GetParam();
    const QString key = QString::number(kSignalledVisitor);
    const int mark = m_service.mark();
    ASSERT_TRUE(m_service.ok(
        {{"cmd", "visitors"},
         {"steps",
          QJsonArray{QJsonObject{{"visitor", kSignalledVisitor}, {"do", "arrive"}},
                     QJsonObject{{"visitor", kSignalledVisitor}, {"do", "chat"}, {"text", "还在吗"}}}},
         {"pace", 0}}))
        << m_service.error().toStdString();
    ASSERT_FALSE(m_service.waitFor({{"service", "visitors"}, {"kind", "done"}}, mark).isEmpty());
    ASSERT_TRUE(m_client.waitForRecord("main.addTalkingVisitor(1:" + key)) << m_client.error().toStdString();
    // The state record reached the service before the signal.
    ASSERT_TRUE(received({{"service", "remote_api"}, {"kind", "clerk_state"}, {"state", 1}}, 0))
        << m_service.error().toStdString();
    const int since = m_service.mark();

    ASSERT_EQ(::kill(pid_t(m_client.pid()), c.signal), 0);
    QElapsedTimer took;
    took.start();
    EXPECT_EQ(m_client.waitForExit(), 0) << m_client.error().toStdString();
    // Seconds when the service answers (generous for a loaded machine).
    EXPECT_LT(took.elapsed(), 30000);
    EXPECT_TRUE(m_client.output().contains(QString("KWZKF: %1, signing out").arg(c.name)))
        << m_client.output().toStdString();

    EXPECT_EQ(calls("CVZBaseChatRecord__Add", since).size(), 1);
    EXPECT_TRUE(received({{"service", "remote_api"}, {"kind", "clerk_state"}, {"state", 0}}, since))
        << m_service.error().toStdString();
    EXPECT_TRUE(received({{"service", "message_server"}, {"kind", "sign_out"}}, since))
        << m_service.error().toStdString();
    EXPECT_TRUE(received({{"service", "user_centre"}, {"kind", "logout"}}, since))
        << m_service.error().toStdString();
}

INSTANTIATE_TEST_SUITE_P(EachSignal, EndToEndExitSignals,
                         ::testing::Values(SVZSignalCase{SIGTERM, "SIGTERM"}, SVZSignalCase{SIGINT, "SIGINT"},
                                           SVZSignalCase{SIGHUP, "SIGHUP"}),
                         [](const ::testing::TestParamInfo<SVZSignalCase>& info) {
                             return std::string(info.param.name);
                         });

// A desktop's logout sends more than one signal. The ones after the first,
// sent from the moment the sign-out is under way until the process has gone
// (its teardown included), change nothing: the client ends with code 0, not
// by the signal, and signs out once.
class EndToEndSecondSignal : public EndToEndExitSignals
{
};

TEST_P(EndToEndSecondSignal, SignalsAfterTheFirstNeitherEndTheClientNorRepeatTheSignOut)
{
    const SVZSignalCase second = GetParam();
    ASSERT_TRUE(received({{"service", "remote_api"}, {"kind", "clerk_state"}, {"state", 1}}, 0))
        << m_service.error().toStdString();
    const int since = m_service.mark();
    const pid_t pid = pid_t(m_client.pid());
    ASSERT_EQ(::kill(pid, SIGTERM), 0);

    // The exit has begun once the client says so.
    QElapsedTimer took;
    took.start();
    while (!m_client.output().contains("KWZKF: SIGTERM, signing out") && m_client.isRunning() &&
           took.elapsed() < 60000)
        m_client.waitForExit(10);
    ASSERT_TRUE(m_client.output().contains("KWZKF: SIGTERM, signing out")) << m_client.output().toStdString();

    int code = -1;
    while (code == -1 && took.elapsed() < 60000) {
        ::kill(pid, second.signal);
        code = m_client.waitForExit(10);
    }
    EXPECT_EQ(code, 0) << m_client.error().toStdString();
    EXPECT_EQ(m_client.output().count("signing out"), 1) << m_client.output().toStdString();
    EXPECT_TRUE(received({{"service", "message_server"}, {"kind", "sign_out"}}, since))
        << m_service.error().toStdString();
    EXPECT_EQ(m_service.events(since, "message_server", "sign_out").size(), 1);
}

INSTANTIATE_TEST_SUITE_P(EachSignal, EndToEndSecondSignal,
                         ::testing::Values(SVZSignalCase{SIGTERM, "SIGTERM"}, SVZSignalCase{SIGINT, "SIGINT"},
                                           SVZSignalCase{SIGHUP, "SIGHUP"}),
                         [](const ::testing::TestParamInfo<SVZSignalCase>& info) {
                             return std::string(info.param.name);
                         });

// A signal before anyone signed in ends the client at once, with nothing to
// sign out of.
TEST(EndToEndExitSignalsAtLogin, SignalAtTheLoginWindowEndsTheClientWithoutASignIn)
{
    vztest::SimulatedService service;
    ASSERT_TRUE(service.start()) << service.error().toStdString();
    vztest::HeadlessClient client;
    ASSERT_TRUE(client.start(service.clientEnvironment("a"))) << client.error().toStdString();
    ASSERT_EQ(client.ask("status").section(' ', 0, 0), "ok");
    ASSERT_EQ(::kill(pid_t(client.pid()), SIGTERM), 0);
    EXPECT_EQ(client.waitForExit(), 0) << client.error().toStdString();
    EXPECT_TRUE(service.events(0, "message_server", "sign_in").isEmpty());
    EXPECT_TRUE(service.events(0, "user_centre", "logout").isEmpty());
}

} // namespace
