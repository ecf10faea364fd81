// End to end: one visitor's two conversations with the clerk start and end in
// the same second, and the answer of one upload is lost (the client killed,
// or ended by a signal, while it was out). At the next sign-in the look-up
// before the resend takes only the record of what that conversation sent:
// the service ends with two records, each with its own lines, its own
// handling (the clerk's, or the unclassified one) and its own state.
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

namespace samesecond {

constexpr int kVisitor = 70101; // off line in the world until it arrives
const QString kV = QString::number(kVisitor);
const QString kRecordAdd = "CVZBaseChatRecord__Add";
const QString kRecordLookup = "CVZBaseChatRecord__checkRecordByTime";

enum class EVZLost
{
    LaterStoredKill,       // the later one stored, its answer held; SIGKILL
    LaterStoredSigterm,    // the later one stored, answered after 30 s; SIGTERM
    EarlierUnstoredKill,   // the earlier one held unstored; SIGKILL
    EarlierUnstoredSigterm // the earlier one unstored, answered after 30 s; SIGTERM
};

struct SVZSameSecondCase
{
    EVZLost lost;
    bool handled; // the clerk submits a handling for each
    const char* name;
};

void PrintTo(const SVZSameSecondCase& c, std::ostream* out)
{
    *out << c.name;
}

class EndToEndSameSecond : public vztest::SignedInClerkTest,
                           public ::testing::WithParamInterface<SVZSameSecondCase>
{
protected:
    std::string records(vztest::HeadlessClient& client) { return client.records().join("\n").toStdString(); }

    QJsonObject remoteApi(const QJsonObject& command)
    {
        return m_service.call({{"cmd", "remote_api"}, {"command", command}}).value("answer").toObject();
    }

    int calls(const QString& method, int since) { return remoteApiCalls(method, since); }

    QJsonArray stored() { return storedChatRecords(kVisitor); }

    // Two records with a handling each, and nothing out.
    bool settled(vztest::HeadlessClient& client)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 60000) {
            const QJsonArray records = stored();
            int deals = 0;
            for (const QJsonValue& v : records)
                deals += v.toObject().value("deals").toArray().size();
            if (records.size() >= 2 && deals >= 2 &&
                remoteApi({{"cmd", "stats"}}).value("in_flight").toInt() == 0)
                return true;
            client.ask("advance 100 100");
        }
        return false;
    }

    template <typename Pred> bool serviceReaches(Pred done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > 60000)
                return false;
            QThread::msleep(50);
        }
        return true;
    }

    // One conversation: the clerk's line first (its time is the client's,
    // which stands still), then the visitor's, then the end. With the
    // handling on, the clerk submits the remark for it.
    void converse(const QString& clerkLine, const QString& visitorLine, const QString& remark)
    {
        const QString line = "<msg><m t=\"" + clerkLine + "\"/></msg>";
        ASSERT_EQ(m_client.ask("chat-send " + kV + " " + QString::fromLatin1(QUrl::toPercentEncoding(line))),
                  "ok 0");
        const int from = m_client.records().size();
        ASSERT_TRUE(m_service.ok(
            {{"cmd", "visitors"},
             {"steps", QJsonArray{QJsonObject{{"visitor", kVisitor}, {"do", "chat"}, {"text", visitorLine}}}},
             {"pace", 0}}))
            << m_service.error().toStdString();
        ASSERT_TRUE(m_client.waitForRecord("main.showChatRecord(1:" + kV, from)) << records(m_client);
        const QString handling = GetParam().handled
                                     ? "handling -1 1 " + QString::fromLatin1(QUrl::toPercentEncoding(remark))
                                     : QString("handling off");
        ASSERT_EQ(m_client.ask(handling), "ok 0");
        EXPECT_EQ(m_client.ask("chat-end " + kV), "ok 0");
    }
};

TEST_P(EndToEndSameSecond, EachConversationEndsOnItsOwnRecordWithItsOwnHandling)
{
    const SVZSameSecondCase c = GetParam();
    const int begin = m_service.mark();
    ASSERT_TRUE(m_service.ok({{"cmd", "visitors"},
                              {"steps", QJsonArray{QJsonObject{{"visitor", kVisitor}, {"do", "arrive"}}}},
                              {"pace", 0}}))
        << m_service.error().toStdString();
    ASSERT_TRUE(m_client.waitForRecord("main.addVisitor(1:" + kV)) << records(m_client);

    const bool laterLost = c.lost == EVZLost::LaterStoredKill || c.lost == EVZLost::LaterStoredSigterm;
    const bool killed = c.lost == EVZLost::LaterStoredKill || c.lost == EVZLost::EarlierUnstoredKill;
    // Stored with its answer lost, or never stored and its answer lost.
    QJsonObject lostAnswer =
        laterLost ? QJsonObject{{"kind", "world"}, {"answer_first", true}} : QJsonObject{{"kind", "empty"}};
    if (killed) {
        lostAnswer["gate"] = true;
        lostAnswer["gate_timeout"] = 180;
    } else {
        lostAnswer["delay"] = 15; // longer than any way out waits for an upload
    }

    if (!laterLost) {
        ASSERT_TRUE(m_service.scriptRemoteApi(kRecordAdd, QJsonArray{lostAnswer}));
    }
    converse("甲方的话", "第一次", "第一次的处理");
    if (HasFatalFailure())
        return;
    if (laterLost) {
        ASSERT_FALSE(m_service.waitFor({{"kind", "chat_record"}}, begin).isEmpty())
            << m_service.error().toStdString();
        ASSERT_TRUE(m_service.scriptRemoteApi(kRecordAdd, QJsonArray{lostAnswer}));
    }
    converse("乙方的话", "第二次", "第二次的处理");
    if (HasFatalFailure())
        return;

    // The lost one is out (both uploads reached the service: a loaded
    // machine may not have sent the second yet); the other is stored and
    // handled before the client goes.
    ASSERT_TRUE(serviceReaches([&] { return calls(kRecordAdd, begin) >= 2; })) << records(m_client);
    ASSERT_FALSE(m_service.waitFor({{"kind", "chat_deal"}}, begin).isEmpty()) << records(m_client);
    ASSERT_TRUE(serviceReaches([&] {
        return remoteApi({{"cmd", "stats"}}).value("in_flight").toInt() <= 1;
    })) << records(m_client);
    if (killed) {
        killHard(m_client);
        remoteApi({{"cmd", "release_all"}}); // the answer goes to nobody
    } else {
        ASSERT_EQ(::kill(pid_t(m_client.pid()), SIGTERM), 0);
        EXPECT_EQ(finishExit(m_client), 0) << m_client.output().toStdString();
    }
    ASSERT_TRUE(serviceReaches([&] {
        return remoteApi({{"cmd", "stats"}}).value("in_flight").toInt() == 0;
    }));

    const int since = m_service.mark();
    vztest::HeadlessClient again;
    ASSERT_TRUE(signIn(again)) << again.error().toStdString();
    ASSERT_TRUE(settled(again)) << QJsonDocument(stored()).toJson().toStdString() << records(again);
    again.ask("advance 2000 100");
    EXPECT_EQ(again.ask("exit yes"), "ok 0");
    EXPECT_EQ(finishExit(again), 0) << again.output().toStdString();
    EXPECT_GE(calls(kRecordLookup, since), 1) << "looked up before it went again";

    const QJsonArray records = stored();
    ASSERT_EQ(records.size(), 2) << QJsonDocument(records).toJson().toStdString();
    EXPECT_EQ(records.at(0).toObject().value("starttime").toInt(),
              records.at(1).toObject().value("starttime").toInt())
        << "the two conversations did not start in one second";
    int withFirst = 0;
    int withSecond = 0;
    for (const QJsonValue& v : records) {
        const QJsonObject record = v.toObject();
        const QString lines = record.value("contentstr").toString();
        const bool first = lines.contains("甲方的话") && lines.contains("第一次");
        const bool second = lines.contains("乙方的话") && lines.contains("第二次");
        EXPECT_NE(first, second) << "a record with the lines of both, or of none:\n" << lines.toStdString();
        withFirst += first;
        withSecond += second;
        const QJsonArray deals = record.value("deals").toArray();
        ASSERT_EQ(deals.size(), 1) << "not one handling on record " << record.value("id").toInt();
        const QJsonObject deal = deals.at(0).toObject();
        if (c.handled) {
            EXPECT_EQ(deal.value("remark").toString(), first ? "第一次的处理" : "第二次的处理");
            EXPECT_EQ(deal.value("dealstatus").toInt(), 1);
            EXPECT_EQ(record.value("state").toInt(), 1);
        } else {
            EXPECT_EQ(deal.value("clerkid").toInt(), -1);
            EXPECT_EQ(deal.value("chattypename").toString(), QStringLiteral("未分类"));
            EXPECT_EQ(record.value("state").toInt(), 2);
        }
    }
    EXPECT_EQ(withFirst, 1);
    EXPECT_EQ(withSecond, 1);
}

INSTANTIATE_TEST_SUITE_P(
    EitherAnswerLost, EndToEndSameSecond,
    ::testing::Values(
        SVZSameSecondCase{EVZLost::LaterStoredKill, true, "LaterStoredKillHandled"},
        SVZSameSecondCase{EVZLost::LaterStoredKill, false, "LaterStoredKillUnclassified"},
        SVZSameSecondCase{EVZLost::LaterStoredSigterm, true, "LaterStoredSigtermHandled"},
        SVZSameSecondCase{EVZLost::LaterStoredSigterm, false, "LaterStoredSigtermUnclassified"},
        SVZSameSecondCase{EVZLost::EarlierUnstoredKill, true, "EarlierUnstoredKillHandled"},
        SVZSameSecondCase{EVZLost::EarlierUnstoredKill, false, "EarlierUnstoredKillUnclassified"},
        SVZSameSecondCase{EVZLost::EarlierUnstoredSigterm, true, "EarlierUnstoredSigtermHandled"},
        SVZSameSecondCase{EVZLost::EarlierUnstoredSigterm, false, "EarlierUnstoredSigtermUnclassified"}),
    [](const ::testing::TestParamInfo<SVZSameSecondCase>& info) { return std::string(info.param.name); });

} // namespace samesecond
