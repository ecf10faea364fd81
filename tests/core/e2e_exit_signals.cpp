// End to end: a desktop that ends the client without asking (shutdown or
// logout: SIGTERM; Ctrl-C: SIGINT; the terminal closed: SIGHUP) gets the
// tray's exit: the open conversation's record uploaded, the clerk offline,
// signed out of the message server and logged out of the user centre, and
// the process gone with code 0 within seconds.
#include "vztest_clerk_log.h"
#include "vztest_signed_in.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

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
    visitorArrivesAndChats(kSignalledVisitor, "还在吗");
    if (HasFatalFailure())
        return;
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

// The program ends (a signal here; the tray's exit takes the same way out)
// while a visitor's file is still arriving: the client signs out as ever,
// and the received files keep nothing of the file it did not finish.
class EndToEndExitDuringDownload : public vztest::SignedInClerkTest
{
protected:
    bool received(const QJsonObject& event, int since) { return !m_service.waitFor(event, since).isEmpty(); }
};

TEST_F(EndToEndExitDuringDownload, APartlyReceivedFileIsRemovedWhenTheClientEnds)
{
    // Eight pieces of 1,250,000 bytes, 5 s apart: still arriving at the signal.
    ASSERT_TRUE(
        m_service.ok({{"cmd", "web"}, {"path", "/control/file?name=big.bin&size=10000000&pause=5000"}}))
        << m_service.error().toStdString();
    const QString key = QString::number(kSignalledVisitor);
    const int mark = m_service.mark();
    const int from = m_client.records().size();
    ASSERT_TRUE(m_service.ok(
        {{"cmd", "visitors"},
         {"steps",
          QJsonArray{QJsonObject{{"visitor", kSignalledVisitor}, {"do", "arrive"}},
                     QJsonObject{{"visitor", kSignalledVisitor}, {"do", "chat"}, {"text", "发个文件"}},
                     QJsonObject{{"visitor", kSignalledVisitor}, {"do", "offer"}, {"file", "big.bin"}}}},
         {"pace", 0}}))
        << m_service.error().toStdString();
    ASSERT_FALSE(m_service.waitFor({{"service", "visitors"}, {"kind", "done"}}, mark).isEmpty());
    ASSERT_TRUE(m_client.waitForRecord("main.onFileSendStart(1:" + key, from))
        << m_client.error().toStdString();
    const QString line = m_client.records().at(m_client.findRecord("main.onFileSendStart(1:" + key, from));
    const QRegularExpressionMatch offer = QRegularExpression("transfer:(-?\\d+) ").match(line);
    ASSERT_TRUE(offer.hasMatch()) << line.toStdString();

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString target = folder.filePath("big.bin");
    EXPECT_EQ(m_client.ask("file-accept " + key + " " + offer.captured(1) + " " +
                           QString::fromLatin1(QUrl::toPercentEncoding(target))),
              "ok 0");
    // The first piece has been written, to the part file beside the name.
    const auto arriving = [&folder]() {
        const QStringList parts = QDir(folder.path()).entryList({"big.bin.kwzkf-*.part"}, QDir::Files);
        return parts.size() == 1 ? QFileInfo(folder.filePath(parts[0])).size() : qint64(0);
    };
    QElapsedTimer waited;
    waited.start();
    while (arriving() == 0 && waited.elapsed() < 60000)
        m_client.ask("advance 1 1");
    ASSERT_GT(arriving(), 0) << "the download never began";
    ASSERT_LT(arriving(), 10000000) << "the file was to be still arriving";
    EXPECT_FALSE(QFileInfo::exists(target)) << "nothing under the name before the file is whole";

    const int since = m_service.mark();
    ASSERT_EQ(::kill(pid_t(m_client.pid()), SIGTERM), 0);
    EXPECT_EQ(m_client.waitForExit(), 0) << m_client.error().toStdString();
    EXPECT_TRUE(m_client.output().contains("KWZKF: 1 file transfers stopped"))
        << m_client.output().toStdString();
    EXPECT_TRUE(QDir(folder.path()).isEmpty(QDir::NoDotAndDotDot | QDir::AllEntries))
        << QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).join(", ").toStdString();
    EXPECT_TRUE(received({{"service", "message_server"}, {"kind", "sign_out"}}, since))
        << m_service.error().toStdString();
}

// A conversation the clerk serves, open when the program is ended.
class EndToEndExitWithAConversation : public vztest::SignedInClerkTest
{
protected:
    void SetUp() override
    {
        vztest::SignedInClerkTest::SetUp();
        if (HasFatalFailure())
            return;
        visitorArrivesAndChats(kSignalledVisitor, kLine);
    }

    bool received(const QJsonObject& event, int since) { return !m_service.waitFor(event, since).isEmpty(); }

    // The chat records the service holds of the visitor.
    QJsonArray recordsOfTheVisitor()
    {
        QJsonArray records;
        for (const QJsonValue& v : m_service.call({{"cmd", "world"}, {"path", QJsonArray{"chat_records"}}})
                                       .value("data")
                                       .toArray()) {
            if (v.toObject().value("visitorid").toInt() == kSignalledVisitor)
                records.append(v);
        }
        return records;
    }

    // The clerk log of the client's user, as the client left it.
    QString clerkLog() { return vztest::clerkLogsUnder(clientEnvironment().value("HOME")); }

    const QString kKey = QString::number(kSignalledVisitor);
    const QString kLine = QStringLiteral("还在吗");
};

// With the handling dialog on, the way out of a signal ends the conversation
// the clerk serves as the tray's exit does, but asks no one: the stand-in,
// which answers every handling dialog it is shown, is never shown one; the
// conversation goes up once without a handling of the clerk's, and the clerk
// log names it.
TEST_F(EndToEndExitWithAConversation, ASignalOpensNoHandlingDialogAndTheLogNamesTheConversationNotHandled)
{
    const QString remark = QStringLiteral("无人提交的处理意见");
    ASSERT_EQ(m_client.ask("handling -1 1 " + QString::fromLatin1(QUrl::toPercentEncoding(remark))), "ok 0");
    // The way out ends the conversations it counts, as the visitor list has them.
    ASSERT_EQ(m_client.ask("refresh"), "ok");
    ASSERT_TRUE(m_client.waitUntil([&]() { return m_client.status("transferred") >= 1; },
                                   "the conversation counted by the way out"))
        << m_client.error().toStdString();
    const int since = m_service.mark();

    ASSERT_EQ(::kill(pid_t(m_client.pid()), SIGTERM), 0);
    EXPECT_EQ(m_client.waitForExit(), 0) << m_client.error().toStdString();

    EXPECT_TRUE(received({{"service", "message_server"}, {"kind", "sign_out"}}, since))
        << m_service.error().toStdString();
    EXPECT_TRUE(received({{"service", "user_centre"}, {"kind", "logout"}}, since))
        << m_service.error().toStdString();
    const QJsonArray records = recordsOfTheVisitor();
    ASSERT_EQ(records.size(), 1) << "the conversation goes up once";
    EXPECT_TRUE(records.at(0).toObject().value("contentstr").toString().contains(kLine));
    for (const QJsonValue& deal : records.at(0).toObject().value("deals").toArray())
        EXPECT_NE(deal.toObject().value("remark").toString().toStdString(), remark.toStdString())
            << "a handling no clerk gave";
    const QString log = clerkLog();
    EXPECT_TRUE(log.contains("conversation with visitor " + kKey + " not handled")) << log.toStdString();
}

// The service stops answering with a conversation open (its process stopped,
// as kill -STOP does): a signal's way out ends within its bound (seconds, not
// the 20 to 25 that a wait for the uploads and another before the sign-out
// took), with code 0, and the logout it sent to the user centre is there
// once the service runs again.
TEST_F(EndToEndExitWithAConversation, AStoppedServiceHoldsTheWayOutOfASignalNoLongerThanItsBound)
{
    const int since = m_service.mark();
    {
        const vztest::CVZProcessStopped stopped(m_service.pid());
        ASSERT_EQ(::kill(pid_t(m_client.pid()), SIGTERM), 0);
        QElapsedTimer took;
        took.start();
        EXPECT_EQ(m_client.waitForExit(), 0) << m_client.error().toStdString();
        // The bound is about 6 s; the margin is for a loaded machine.
        EXPECT_LT(took.elapsed(), 15000);
        EXPECT_TRUE(m_client.output().contains("KWZKF: SIGTERM, signing out"))
            << m_client.output().toStdString();
    }
    EXPECT_TRUE(received({{"service", "user_centre"}, {"kind", "logout"}}, since))
        << "the logout never reached the service\n"
        << m_service.error().toStdString();
}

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
