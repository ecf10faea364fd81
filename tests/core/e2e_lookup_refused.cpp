// End to end: a record stored with its answer lost to a killed client, and a
// service that then refuses every look-up of the clerk's records (a fault, as
// for a read the account has no right to). The next sign-in holds the record
// back only for a bounded time: then it goes again (a second copy rather
// than none), and the clerk log says why. VZ2Data.db keeps nothing of it.
#include "vztest_clerk_log.h"
#include "vztest_signed_in.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <sys/types.h>

namespace lookuprefused {

constexpr int kVisitor = 70101;
const QString kV = QString::number(kVisitor);

class EndToEndLookupRefused : public vztest::SignedInClerkTest
{
protected:
    QJsonObject remoteApi(const QJsonObject& command)
    {
        return m_service.call({{"cmd", "remote_api"}, {"command", command}}).value("answer").toObject();
    }
    QJsonArray stored() { return storedChatRecords(kVisitor); }
    int calls(const QString& method, int since) { return remoteApiCalls(method, since); }
    QString clerkLog() { return vztest::clerkLogsUnder(clientEnvironment().value("HOME")); }

    // The visitor's conversation is stored at once, and its answer is held
    // until the client is killed: the client does not know it was stored.
    void storedWithItsAnswerLost()
    {
        visitorArrivesAndChats(kVisitor, "在吗？");
        if (HasFatalFailure())
            return;
        const QString line = "<msg><m t=\"在的\"/></msg>";
        ASSERT_EQ(m_client.ask("chat-send " + kV + " " + QString::fromLatin1(QUrl::toPercentEncoding(line))),
                  "ok 0");
        ASSERT_EQ(m_client.ask("handling off"), "ok 0");
        ASSERT_TRUE(m_service.scriptRemoteApi(
            "CVZBaseChatRecord__Add",
            QJsonArray{QJsonObject{
                {"kind", "world"}, {"answer_first", true}, {"gate", true}, {"gate_timeout", 180}}}));
        EXPECT_EQ(m_client.ask("chat-end " + kV), "ok 0");
        ASSERT_EQ(remoteApi({{"cmd", "held"}, {"count", 1}, {"timeout", 60}}).value("held").toArray().size(),
                  1);
        killHard(m_client);
        remoteApi({{"cmd", "release_all"}});
        ASSERT_EQ(stored().size(), 1);
    }
};

struct SVZUnusableCase
{
    const char* name;
    QJsonObject answer;
};

void PrintTo(const SVZUnusableCase& c, std::ostream* out)
{
    *out << c.name;
}

class EndToEndLookupUnusable : public EndToEndLookupRefused,
                               public ::testing::WithParamInterface<SVZUnusableCase>
{
};

// Every look-up answered without saying where the record is: the record is
// held back for a bounded span of working time, across a kill, a sign-in
// and a wall clock stepped back an hour, then goes again once.
TEST_P(EndToEndLookupUnusable, ARecordWhoseLookupsGetNoUsableAnswerGoesAgainWithinTheBoundAcrossKills)
{
    const int begin = m_service.mark();
    storedWithItsAnswerLost();
    if (HasFatalFailure())
        return;
    QJsonArray answers;
    for (int i = 0; i < 60; ++i)
        answers.append(GetParam().answer);
    ASSERT_TRUE(m_service.scriptRemoteApi("CVZBaseChatRecord__checkRecordByTime", answers));

    const int since = m_service.mark();
    int worked = 0;
    {
        vztest::HeadlessClient second;
        ASSERT_TRUE(signIn(second)) << second.error().toStdString();
        QElapsedTimer timer;
        timer.start();
        while (calls("CVZBaseChatRecord__checkRecordByTime", since) < 2 && timer.elapsed() < 60000)
            second.ask("advance 100 100");
        ASSERT_GE(calls("CVZBaseChatRecord__checkRecordByTime", since), 2);
        second.ask("advance 240000 1000 20");
        worked += 240;
        ASSERT_EQ(second.ask("clock-step -3600"), "ok");
        second.ask("advance 60000 1000 20");
        worked += 60;
        EXPECT_EQ(calls("CVZBaseChatRecord__Add", since), 0) << "sent again before the bound";
        killHard(second);
    }
    vztest::HeadlessClient third;
    ASSERT_TRUE(signIn(third)) << third.error().toStdString();
    QElapsedTimer timer;
    timer.start();
    while (stored().size() < 2 && timer.elapsed() < 120000 && worked < 1200) {
        third.ask("advance 30000 1000 20");
        worked += 30;
    }
    ASSERT_EQ(stored().size(), 2) << "the record was held back for good";
    // The bound, plus a minute of working time a kill may lose, plus a tick.
    EXPECT_LE(worked, 600 + 60 + 60 + 30) << "the bound started again";
    EXPECT_GE(worked, 600 - 60 - 30) << "sent again before the bound";
    EXPECT_EQ(calls("CVZBaseChatRecord__Add", since), 1);
    EXPECT_EQ(third.ask("exit yes"), "ok 0");
    EXPECT_EQ(finishExit(third), 0) << third.output().toStdString();
    const QString log = clerkLog();
    EXPECT_TRUE(log.contains("chat record of visitor " + kV +
                             ": its look-ups were refused or got no usable answer for 600 s: sent again"))
        << log.toStdString();
    EXPECT_GE(calls("CVZBaseChatRecord__checkRecordByTime", begin), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, EndToEndLookupUnusable,
    ::testing::Values(
        SVZUnusableCase{"gateway_504",
                        QJsonObject{{"kind", "status"}, {"status", 504}, {"body", "Gateway Time-out"}}},
        SVZUnusableCase{"gateway_502", QJsonObject{{"kind", "status"}, {"status", 502}}},
        SVZUnusableCase{
            "html_page",
            QJsonObject{{"kind", "raw"},
                        {"status", 200},
                        {"body", "<!DOCTYPE html><html><body><h1>Maintenance</h1></body></html>"}}},
        SVZUnusableCase{"empty", QJsonObject{{"kind", "empty"}}}),
    [](const ::testing::TestParamInfo<SVZUnusableCase>& info) { return std::string(info.param.name); });

TEST_F(EndToEndLookupRefused, ARecordWhoseLookupsAreRefusedGoesAgainAfterTheirBoundAndTheLogSaysWhy)
{
    const int begin = m_service.mark();
    storedWithItsAnswerLost();
    if (HasFatalFailure())
        return;

    QJsonArray refusals;
    for (int i = 0; i < 40; ++i)
        refusals.append(
            QJsonObject{{"kind", "fault"}, {"code", 403}, {"string", "no right to read records"}});
    ASSERT_TRUE(m_service.scriptRemoteApi("CVZBaseChatRecord__checkRecordByTime", refusals));

    const int since = m_service.mark();
    vztest::HeadlessClient again;
    ASSERT_TRUE(signIn(again)) << again.error().toStdString();
    // Refused at once; then once a minute of the client's clock.
    QElapsedTimer timer;
    timer.start();
    while (calls("CVZBaseChatRecord__checkRecordByTime", since) < 2 && timer.elapsed() < 60000)
        again.ask("advance 100 100");
    ASSERT_GE(calls("CVZBaseChatRecord__checkRecordByTime", since), 2);
    again.ask("advance 300000 1000 20");
    EXPECT_EQ(calls("CVZBaseChatRecord__Add", since), 0) << "sent again before the bound";
    EXPECT_EQ(stored().size(), 1);
    timer.restart();
    while (stored().size() < 2 && timer.elapsed() < 60000)
        again.ask("advance 60000 1000 20");
    ASSERT_EQ(stored().size(), 2) << "the record was held back for good";
    EXPECT_EQ(calls("CVZBaseChatRecord__Add", since), 1);
    const QJsonArray records = stored();
    EXPECT_EQ(records.at(0).toObject().value("contentstr"), records.at(1).toObject().value("contentstr"));
    EXPECT_EQ(again.ask("exit yes"), "ok 0");
    QElapsedTimer exiting;
    exiting.start();
    while (again.isRunning() && exiting.elapsed() < 60000) {
        again.ask("advance 200 100");
        again.waitForExit(50);
    }
    EXPECT_EQ(again.waitForExit(1000), 0) << again.output().toStdString();
    const QString log = clerkLog();
    EXPECT_TRUE(log.contains("chat record of visitor " + kV +
                             ": its look-ups were refused or got no usable answer for 600 s: sent again"))
        << log.toStdString();
    EXPECT_GE(calls("CVZBaseChatRecord__checkRecordByTime", begin), 3);
}

// The same bound for a client killed more often than its minute's tick:
// every run works less than a minute of its clock and is killed, and the
// working time each run adds is not lost with it.
TEST_F(EndToEndLookupRefused,
       ARecordWhoseLookupsGetNoUsableAnswerGoesAgainWithinTheBoundThoughKilledEveryFewSeconds)
{
    storedWithItsAnswerLost();
    if (HasFatalFailure())
        return;
    QJsonArray answers;
    for (int i = 0; i < 300; ++i)
        answers.append(QJsonObject{{"kind", "status"}, {"status", 504}, {"body", "Gateway Time-out"}});
    ASSERT_TRUE(m_service.scriptRemoteApi("CVZBaseChatRecord__checkRecordByTime", answers));

    const int since = m_service.mark();
    constexpr int kRunSeconds = 40;
    // The client keeps its working time on a beat of 5 s: a kill loses at
    // most the time since the last one.
    constexpr int kBeatSeconds = 5;
    int worked = 0;
    for (int run = 0; run < 25 && stored().size() < 2; ++run) {
        SCOPED_TRACE(run);
        const int lookups = calls("CVZBaseChatRecord__checkRecordByTime", since);
        vztest::HeadlessClient client;
        ASSERT_TRUE(signIn(client)) << client.error().toStdString();
        ASSERT_TRUE(eventually(client, [&] {
            return calls("CVZBaseChatRecord__checkRecordByTime", since) > lookups || stored().size() > 1;
        }));
        if (run == 3) {
            ASSERT_EQ(client.ask("clock-step -3600"), "ok");
        }
        // Less than a minute of the client's clock, then killed.
        client.ask("advance " + QString::number(kRunSeconds * 1000) + " 1000 10");
        worked += kRunSeconds;
        killHard(client);
    }
    ASSERT_EQ(stored().size(), 2) << "the record was held back for good after " << worked << " s of work";
    // The bound, plus one run a kill may end before the look-up that sends
    // it, plus what each kill may lose since the last beat.
    EXPECT_LE(worked, 600 + kRunSeconds + worked / kRunSeconds * kBeatSeconds)
        << "the working time of the runs was lost";
    EXPECT_GE(worked, 600 - 60) << "sent again before the bound";
    EXPECT_EQ(calls("CVZBaseChatRecord__Add", since), 1);
    const QString log = clerkLog();
    EXPECT_TRUE(log.contains("chat record of visitor " + kV +
                             ": its look-ups were refused or got no usable answer for 600 s: sent again"))
        << log.toStdString();
}

} // namespace lookuprefused
