// End to end: the clerk's session with the message server keeps itself
// alive. A try-later answer and a lost session are retried after 20 s on the
// client's virtual clock, each outage with a series of its own.
#include "vztest_headless_client.h"
#include "vztest_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <gtest/gtest.h>

namespace {

class EndToEndSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_service.start()) << m_service.error().toStdString();
        m_env = m_service.clientEnvironment("a");
    }

    int signIns(int since = 0) { return m_service.events(since, "message_server", "sign_in").size(); }

    // Lets the client handle what arrived, without moving its clock much.
    void settle(vztest::HeadlessClient& client)
    {
        for (int i = 0; i < 20; ++i)
            client.ask("advance 1 1");
    }

    // Advances the client's clock by ms in 100 ms steps.
    void advance(vztest::HeadlessClient& client, int ms) { client.ask(QString("advance %1 100").arg(ms)); }

    // Waits (real time) for an event with these fields from since on, the
    // client taking what arrives meanwhile.
    QJsonObject nextEvent(vztest::HeadlessClient& client, const QJsonObject& match, int since)
    {
        return m_service.waitFor(
            [&](const QJsonObject& e) {
                for (auto it = match.begin(); it != match.end(); ++it) {
                    if (e.value(it.key()) != it.value())
                        return false;
                }
                return true;
            },
            since, 60000, [&]() { client.ask("advance 1 1"); });
    }

    // Waits (real time) for the next sign-in from since on; the client's clock
    // creeps on meanwhile, so that a late answer still reaches its timer.
    QJsonObject nextSignIn(vztest::HeadlessClient& client, int since)
    {
        return m_service.waitFor(
            [](const QJsonObject& e) {
                return e.value("service").toString() == "message_server" &&
                       e.value("kind").toString() == "sign_in";
            },
            since, 60000, [&]() { client.ask("advance 10 10"); });
    }

    vztest::SimulatedService m_service;
    QProcessEnvironment m_env;
};

TEST_F(EndToEndSession, TryLaterAndLostSessionsAreRetriedAfterTwentySeconds)
{
    ASSERT_TRUE(m_service.setSignInScript(QJsonArray{12})) << m_service.error().toStdString();
    vztest::HeadlessClient client;
    const QJsonObject account = m_service.account();
    ASSERT_TRUE(client.start(m_env, {account.value("name").toString(), account.value("password").toString()}))
        << client.error().toStdString();
    advance(client, 1600); // the login window's auto-login
    const QJsonObject first = nextSignIn(client, 0);
    ASSERT_FALSE(first.isEmpty()) << m_service.error().toStdString();
    EXPECT_EQ(first.value("status").toInt(), 12);
    settle(client);

    // Nothing before 20 s; the retry signs in.
    advance(client, 19500);
    settle(client);
    EXPECT_EQ(signIns(), 1);
    advance(client, 600);
    const QJsonObject retry = nextSignIn(client, first.value("seq").toInt() + 1);
    ASSERT_FALSE(retry.isEmpty()) << m_service.error().toStdString();
    EXPECT_EQ(retry.value("status").toInt(), 0);
    ASSERT_TRUE(client.waitForRecord("tray.updateMenu(state=3")) << client.error().toStdString();

    // Two outages in a row (server restarted), each with a new series.
    for (int outage = 1; outage <= 2; ++outage) {
        SCOPED_TRACE(outage);
        const int since = m_service.mark();
        ASSERT_TRUE(m_service.setPulseScript(QJsonArray{6})) << m_service.error().toStdString();
        advance(client, 15100); // the next pulse
        ASSERT_FALSE(
            m_service
                .waitFor(QJsonObject{{"service", "message_server"}, {"kind", "pulse"}, {"status", 6}}, since)
                .isEmpty())
            << m_service.error().toStdString();
        settle(client);
        const int before = signIns(since);
        advance(client, 19500);
        settle(client);
        EXPECT_EQ(signIns(since), before) << "no sign-in before the 20 s";
        advance(client, 600);
        const QJsonObject again = nextSignIn(client, since);
        ASSERT_FALSE(again.isEmpty()) << m_service.error().toStdString();
        EXPECT_EQ(again.value("status").toInt(), 0);
        settle(client);
        EXPECT_EQ(client.status("state"), 3);
    }

    EXPECT_EQ(client.ask("exit yes"), "ok 0");
    EXPECT_EQ(client.waitForExit(), 0) << client.output().toStdString();
}

// A session lost to a restarted service that refuses every sign-in of the
// series: the clerk is shown offline (tray picture and tool tip, head and
// status button) as soon as the loss is noticed, and the remote API, which
// still answers, holds the clerk off line; the clerk is told once the series
// gives up. Choosing 在线 then signs in again at once; refused, nobody hears
// the clerk is on line (neither the remote API nor a colleague); accepted,
// the state is told after the sign-in and shown again.
TEST_F(EndToEndSession, ALostSessionIsShownOfflineAndAGivenUpSeriesLeavesAWayBack)
{
    vztest::HeadlessClient client;
    const QJsonObject account = m_service.account();
    ASSERT_TRUE(
        client.startSignedIn(m_env, account.value("name").toString(), account.value("password").toString()))
        << client.error().toStdString();
    ASSERT_TRUE(client.waitForRecord("tray.setStateIcon(1)", 0, 5000)) << client.error().toStdString();
    const int before = client.records().size();

    QJsonArray refusals;
    for (int i = 0; i < 20; ++i)
        refusals.append("refuse");
    ASSERT_TRUE(m_service.setSignInScript(refusals)) << m_service.error().toStdString();
    // Every pulse hears "restarted": an answer that comes after the client's
    // virtual clock gave its pulse up is followed by the next pulse.
    ASSERT_TRUE(m_service.setPulseScript(QJsonArray{6, 6, 6, 6, 6})) << m_service.error().toStdString();
    const int outage = m_service.mark();
    advance(client, 15100);
    ASSERT_FALSE(
        m_service
            .waitFor(QJsonObject{{"service", "message_server"}, {"kind", "pulse"}, {"status", 6}}, outage)
            .isEmpty())
        << m_service.error().toStdString();
    ASSERT_TRUE(client.waitForRecord("tray.setStateIcon(0)", before, 4 * 15000))
        << client.error().toStdString();
    // From here on nothing may say the clerk works (what went out while the
    // session was up may still arrive before).
    const int noticed = m_service.mark();
    EXPECT_GE(client.findRecord("tray.setUserText(", before), 0);
    EXPECT_TRUE(client.records().mid(before).filter("tray.setUserText(").last().contains("\"离线\""))
        << client.records().mid(before).join("\n").toStdString();
    const QStringList heads = client.records().mid(before).filter("main.setClerkHeadInfo(");
    ASSERT_FALSE(heads.isEmpty());
    EXPECT_TRUE(heads.last().contains(", 0, ")) << heads.last().toStdString();
    EXPECT_FALSE(nextEvent(client,
                           QJsonObject{{"service", "remote_api"}, {"kind", "clerk_state"}, {"state", 0}},
                           outage)
                     .isEmpty())
        << "the remote API was not told the clerk is off line";

    // 16 refused tries, 20 s and then 25 s apart; then the clerk is told, once.
    ASSERT_TRUE(client.waitForRecord("main.onConnectionLost", before, 20000 + 16 * 25000 + 1000, 500))
        << client.error().toStdString();
    const int lost = m_service.mark();
    EXPECT_EQ(signIns(outage), 16);
    advance(client, 60000);
    settle(client);
    EXPECT_EQ(signIns(lost), 0) << "the series gave up";
    EXPECT_EQ(client.records().mid(before).filter("main.onConnectionLost").size(), 1);
    EXPECT_EQ(client.records().mid(before).filter("tray.setStateIcon(1)").size(), 0)
        << "never shown online while lost";

    // The clerk chooses to be online while the server still refuses: one
    // sign-in at once, refused, and nobody hears the clerk is on line.
    ASSERT_TRUE(m_service.setSignInScript(QJsonArray{"refuse"})) << m_service.error().toStdString();
    ASSERT_TRUE(m_service.setPulseScript(QJsonArray{})) << m_service.error().toStdString();
    EXPECT_EQ(client.ask("state 1"), "ok 0");
    const QJsonObject refused = nextSignIn(client, lost);
    ASSERT_FALSE(refused.isEmpty()) << m_service.error().toStdString();
    EXPECT_NE(refused.value("status").toInt(), 0);
    settle(client);
    advance(client, 5000);
    settle(client);
    // What the service and the colleagues were told since the loss: off line
    // only. A message sent while the session was up may still arrive (again)
    // after it; the same message id is no new word.
    QSet<qint64> sentBefore;
    for (const QJsonValue& v : m_service.events(0, "message_server", "message")) {
        if (v.toObject().value("seq").toInt() < noticed)
            sentBefore.insert(v.toObject().value("message_id").toVariant().toLongLong());
    }
    const auto toldWorking = [&](int since, int until) {
        QStringList told;
        for (const QJsonValue& v : m_service.events(since)) {
            const QJsonObject e = v.toObject();
            if (until >= 0 && e.value("seq").toInt() >= until)
                break;
            if (e.contains("message_id") &&
                sentBefore.contains(e.value("message_id").toVariant().toLongLong()))
                continue;
            if (e.value("service").toString() == "remote_api" &&
                e.value("kind").toString() == "clerk_state" && e.value("state").toInt() != 0)
                told << QString("clerk_state %1").arg(e.value("state").toInt());
            const QJsonObject command = e.value("command").toObject();
            if (e.value("kind").toString() == "message" && command.value("tag").toString() == "CLESTATU" &&
                command.value("state").toInt() != 0)
                told << QString("CLESTATU %1 at %2, id %3: %4")
                            .arg(command.value("state").toInt())
                            .arg(e.value("seq").toInt())
                            .arg(e.value("message_id").toVariant().toLongLong())
                            .arg(QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact)));
        }
        return told;
    };
    EXPECT_EQ(toldWorking(noticed, -1).join("; ").toStdString(), "") << "told on line without a session";
    EXPECT_EQ(client.records().mid(before).filter("tray.setStateIcon(1)").size(), 0);

    // Accepted at a later try of the series the choice started (a sign-in
    // answered too late for the virtual clock: the next try): the state goes
    // out after the sign-in, and is shown again.
    ASSERT_TRUE(m_service.setSignInScript(QJsonArray{})) << m_service.error().toStdString();
    const int back = client.records().size();
    const int beforeAccept = m_service.mark();
    ASSERT_TRUE(client.waitUntil(
        [&] {
            client.ask("advance 100 100");
            return client.status("session") == 2;
        },
        "signed in again"))
        << client.error().toStdString();
    int accepted = -1;
    for (const QJsonValue& v : m_service.events(beforeAccept, "message_server", "sign_in")) {
        if (v.toObject().value("status").toInt() == 0)
            accepted = v.toObject().value("seq").toInt();
    }
    ASSERT_GE(accepted, 0);
    EXPECT_EQ(toldWorking(noticed, accepted).join("; ").toStdString(), "") << "told before the sign-in";
    const QJsonObject online = nextEvent(
        client, QJsonObject{{"service", "remote_api"}, {"kind", "clerk_state"}, {"state", 1}}, accepted);
    EXPECT_FALSE(online.isEmpty()) << m_service.error().toStdString();
    ASSERT_TRUE(client.waitForRecord("tray.setStateIcon(1)", back, 60000)) << client.error().toStdString();
    EXPECT_EQ(client.status("state"), 3);

    EXPECT_EQ(client.ask("exit yes"), "ok 0");
    EXPECT_EQ(client.waitForExit(), 0) << client.output().toStdString();
}

} // namespace
