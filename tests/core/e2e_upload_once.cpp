// End to end: a conversation's record and the handling the clerk submitted
// with it reach the service once each, whatever happens to an upload on its
// way: refused, stored with its answer lost to a killed client, still out
// at a signal's or the tray's way out (also in a frozen service), or
// answered past the call's time limit. An upload that may have reached the service is looked up
// there (the clerk's records of its time, the handlings of its record)
// before it goes again; one the service refused goes again as it is.
#include "vztest_signed_in.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <ostream>
#include <sys/types.h>

namespace {

constexpr int kOnceVisitor = 70102; // off line in the world until it arrives
const QString kOnceV = QString::number(kOnceVisitor);
const QString kRecordAdd = "CVZBaseChatRecord__Add";
const QString kDealAdd = "CVZBaseDealRecord__Add";
const QString kRecordLookup = "CVZBaseChatRecord__checkRecordByTime";
const QString kDealLookup = "CVZBaseDealRecord__checkList";

enum class EVZFault
{
    RecordRefused,        // 500 three times, then the service is back
    RecordStoredThenKill, // stored, its answer held; SIGKILL; started again
    DealUnansweredExit,   // the handling's call held unstored; 退出; started again
    DealStoredThenKill,   // stored, its answer held; SIGKILL; started again
    RecordSlowAtSigterm,  // stored, answered after 20 s; SIGTERM meanwhile; started again
    DealSlowAtSigterm,    // the same for the handling
    RecordPastCallLimit,  // stored, answered past the call's time limit
    RecordFrozenAtExit,   // 退出 while frozen; started again after the thaw
};

struct SVZOnceCase
{
    EVZFault fault;
    const char* name;
    bool restarts;
    QString lookup; // the look-up the case needs; empty: none may be made
};

void PrintTo(const SVZOnceCase& c, std::ostream* out)
{
    *out << c.name;
}

class EndToEndUploadOnce : public vztest::SignedInClerkTest, public ::testing::WithParamInterface<SVZOnceCase>
{
protected:
    std::string records(vztest::HeadlessClient& client) { return client.records().join("\n").toStdString(); }

    QJsonObject remoteApi(const QJsonObject& command)
    {
        return m_service.call({{"cmd", "remote_api"}, {"command", command}}).value("answer").toObject();
    }
    bool script(const QString& method, const QJsonObject& action)
    {
        return m_service.scriptRemoteApi(method, QJsonArray{action});
    }

    int calls(const QString& method, int since) { return remoteApiCalls(method, since); }

    // The remote API's calls since the mark, one a line, for failure messages.
    std::string trail(int since)
    {
        QString text = "remote API calls:\n";
        for (const QJsonValue& v : m_service.events(since, "remote_api", "call")) {
            const QString method = v.toObject().value("method").toString();
            if (method.startsWith("CVZBaseChatRecord") || method.startsWith("CVZBaseDealRecord")) {
                QJsonObject params = v.toObject().value("params").toObject();
                params["this"] = params.value("this").toObject().value("starttime");
                text += "  " + method + " " + QJsonDocument(params).toJson(QJsonDocument::Compact) + "\n";
            }
        }
        return text.toStdString();
    }

    // The visitor's records at the service, each with its handlings.
    QJsonArray stored() { return storedChatRecords(kOnceVisitor); }
    int storedDeals()
    {
        int n = 0;
        for (const QJsonValue& v : stored())
            n += v.toObject().value("deals").toArray().size();
        return n;
    }

    // Until the service's state satisfies done, with no client to move.
    template <typename Pred> bool serviceReaches(Pred done, int timeoutMs = 60000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > timeoutMs)
                return false;
            QThread::msleep(50);
        }
        return true;
    }

    // The handling went up or was looked up since the mark, and nothing is
    // out any more.
    bool settled(vztest::HeadlessClient& client, int since)
    {
        return eventually(client, [&] {
            return storedDeals() >= 1 && calls(kDealAdd, since) + calls(kDealLookup, since) >= 1 &&
                   remoteApi({{"cmd", "stats"}}).value("in_flight").toInt() == 0;
        });
    }

    const QString m_remark = "只提交一次";
};

TEST_P(EndToEndUploadOnce, TheRecordAndItsHandlingAreStoredOnce)
{
    const SVZOnceCase c = GetParam();
    const int begin = m_service.mark();
    ASSERT_TRUE(m_service.ok(
        {{"cmd", "visitors"},
         {"steps",
          QJsonArray{QJsonObject{{"visitor", kOnceVisitor}, {"do", "arrive"}},
                     QJsonObject{{"visitor", kOnceVisitor}, {"do", "chat"}, {"text", "退款到账了吗？"}}}},
         {"pace", 0}}))
        << m_service.error().toStdString();
    ASSERT_TRUE(m_client.waitForRecord("main.showChatRecord(1:" + kOnceV)) << records(m_client);
    const QString line = "<msg><m t=\"" + QString("已经处理") + "\"/></msg>";
    ASSERT_EQ(m_client.ask("chat-send " + kOnceV + " " + QString::fromLatin1(QUrl::toPercentEncoding(line))),
              "ok 0");
    ASSERT_EQ(m_client.ask("handling -1 1 " + QString::fromLatin1(QUrl::toPercentEncoding(m_remark))),
              "ok 0");

    const QJsonObject held{{"kind", "world"}, {"answer_first", true}, {"gate", true}, {"gate_timeout", 180}};
    // Longer than any way out waits for an upload.
    const QJsonObject slow{{"kind", "world"}, {"answer_first", true}, {"delay", 30}};
    switch (c.fault) {
    case EVZFault::RecordRefused: {
        const QJsonObject http500{{"kind", "status"}, {"status", 500}};
        ASSERT_TRUE(m_service.scriptRemoteApi(kRecordAdd, QJsonArray{http500, http500, http500}));
        break;
    }
    case EVZFault::RecordStoredThenKill:
    case EVZFault::RecordFrozenAtExit:
        if (c.fault == EVZFault::RecordStoredThenKill)
            ASSERT_TRUE(script(kRecordAdd, held));
        else
            ASSERT_TRUE(remoteApi({{"cmd", "freeze"}, {"on", true}}).value("frozen").toBool());
        break;
    case EVZFault::DealUnansweredExit:
        ASSERT_TRUE(
            script(kDealAdd, {{"kind", "status"}, {"status", 500}, {"gate", true}, {"gate_timeout", 180}}));
        break;
    case EVZFault::DealStoredThenKill:
        ASSERT_TRUE(script(kDealAdd, held));
        break;
    case EVZFault::RecordSlowAtSigterm:
        ASSERT_TRUE(script(kRecordAdd, slow));
        break;
    case EVZFault::DealSlowAtSigterm:
        ASSERT_TRUE(script(kDealAdd, slow));
        break;
    case EVZFault::RecordPastCallLimit:
        // The limit of 120 s made 4 s; the service stores the record at once
        // and answers after the client gave the call up.
        ASSERT_EQ(m_client.ask("http-limit 4"), "ok 4");
        ASSERT_TRUE(script(kRecordAdd, {{"kind", "world"}, {"answer_first", true}, {"delay", 10}}));
        break;
    }

    EXPECT_EQ(m_client.ask("chat-end " + kOnceV), "ok 0");
    ASSERT_TRUE(m_client.waitForRecord("main.submitHandling(1:" + kOnceV)) << records(m_client);

    switch (c.fault) {
    case EVZFault::RecordRefused:
        // Three refusals at once; the minute's tick sends it again.
        ASSERT_TRUE(eventually(m_client, [&] { return calls(kRecordAdd, begin) >= 4; }))
            << m_service.error().toStdString();
        break;
    case EVZFault::RecordStoredThenKill:
    case EVZFault::DealStoredThenKill:
    case EVZFault::DealUnansweredExit: {
        const QJsonArray heldCalls =
            remoteApi({{"cmd", "held"}, {"count", 1}, {"timeout", 60}}).value("held").toArray();
        ASSERT_EQ(heldCalls.size(), 1) << records(m_client);
        if (c.fault == EVZFault::DealUnansweredExit) {
            EXPECT_EQ(m_client.ask("exit yes"), "ok 0");
            EXPECT_EQ(finishExit(m_client), 0) << m_client.output().toStdString();
        } else {
            killHard(m_client);
        }
        // The answer goes to nobody.
        remoteApi({{"cmd", "release_all"}});
        ASSERT_TRUE(serviceReaches([&] {
            return remoteApi({{"cmd", "stats"}}).value("in_flight").toInt() == 0;
        }));
        break;
    }
    case EVZFault::RecordSlowAtSigterm:
    case EVZFault::DealSlowAtSigterm: {
        const QString kind = c.fault == EVZFault::RecordSlowAtSigterm ? "chat_record" : "chat_deal";
        ASSERT_FALSE(m_service.waitFor({{"kind", kind}}, begin).isEmpty()) << m_service.error().toStdString();
        ASSERT_EQ(::kill(pid_t(m_client.pid()), SIGTERM), 0);
        EXPECT_EQ(finishExit(m_client), 0) << m_client.output().toStdString();
        break;
    }
    case EVZFault::RecordPastCallLimit:
        break;
    case EVZFault::RecordFrozenAtExit:
        ASSERT_TRUE(eventually(m_client, [&] {
            return remoteApi({{"cmd", "stats"}}).value("frozen_waiting").toInt() >= 1;
        })) << records(m_client);
        EXPECT_EQ(m_client.ask("exit yes"), "ok 0");
        EXPECT_EQ(finishExit(m_client), 0) << m_client.output().toStdString();
        ASSERT_TRUE(remoteApi({{"cmd", "freeze"}, {"on", false}}).contains("frozen"));
        ASSERT_TRUE(serviceReaches([&] {
            const QJsonObject stats = remoteApi({{"cmd", "stats"}});
            return stats.value("frozen_waiting").toInt() == 0 && stats.value("in_flight").toInt() == 0;
        }));
        break;
    }

    const int since = c.restarts ? m_service.mark() : begin;
    std::unique_ptr<vztest::HeadlessClient> again;
    vztest::HeadlessClient* client = &m_client;
    if (c.restarts) {
        again = std::make_unique<vztest::HeadlessClient>();
        ASSERT_TRUE(signIn(*again)) << again->error().toStdString();
        client = again.get();
    }
    ASSERT_TRUE(settled(*client, since)) << trail(begin) << QJsonDocument(stored()).toJson().toStdString();
    client->ask("advance 2000 100");
    EXPECT_EQ(client->ask("exit yes"), "ok 0");
    EXPECT_EQ(finishExit(*client), 0) << client->output().toStdString();

    const QJsonArray records = stored();
    ASSERT_EQ(records.size(), 1) << "the conversation stored once";
    const QJsonObject record = records.at(0).toObject();
    EXPECT_TRUE(record.value("contentstr").toString().contains("已经处理"));
    const QJsonArray deals = record.value("deals").toArray();
    ASSERT_EQ(deals.size(), 1) << "the handling stored once, on that record";
    EXPECT_EQ(deals.at(0).toObject().value("remark").toString(), m_remark);
    EXPECT_EQ(deals.at(0).toObject().value("dealstatus").toInt(), 1);
    if (c.lookup.isEmpty()) {
        EXPECT_EQ(calls(kRecordLookup, begin) + calls(kDealLookup, begin), 0)
            << "a refused upload needs no look-up";
    } else {
        EXPECT_GE(calls(c.lookup, since), 1) << "looked up before it went again\n" << trail(begin);
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryWayAnUploadCanFail, EndToEndUploadOnce,
    ::testing::Values(SVZOnceCase{EVZFault::RecordRefused, "RecordRefused", false, QString()},
                      SVZOnceCase{EVZFault::RecordStoredThenKill, "RecordStoredThenKill", true,
                                  kRecordLookup},
                      SVZOnceCase{EVZFault::DealUnansweredExit, "DealUnansweredExit", true, kDealLookup},
                      SVZOnceCase{EVZFault::DealStoredThenKill, "DealStoredThenKill", true, kDealLookup},
                      SVZOnceCase{EVZFault::RecordSlowAtSigterm, "RecordSlowAtSigterm", true, kRecordLookup},
                      SVZOnceCase{EVZFault::DealSlowAtSigterm, "DealSlowAtSigterm", true, kDealLookup},
                      SVZOnceCase{EVZFault::RecordPastCallLimit, "RecordPastCallLimit", false, kRecordLookup},
                      SVZOnceCase{EVZFault::RecordFrozenAtExit, "RecordFrozenAtExit", true, kRecordLookup}),
    [](const ::testing::TestParamInfo<SVZOnceCase>& info) { return std::string(info.param.name); });

} // namespace
