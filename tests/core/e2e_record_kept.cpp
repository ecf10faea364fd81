// End to end: every ended conversation reaches the service once, whatever
// the client meets on the way. Killed mid-conversation or with the handling
// dialog open, the conversation goes up at the next sign-in with the lines
// it had and the unclassified handling. A record the service refuses as too
// large, or as a request it cannot read, is kept aside after a bounded
// number of tries and the clerk log says why. An Add answered without its record, or with another
// conversation's id, is looked up, never taken as stored; a record answered after the clerk signed out gets
// its state and handling once.
#include "vztest_clerk_log.h"
#include "vztest_signed_in.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <ostream>

namespace recordkept {

constexpr int kVisitor = 70101; // off line in the world until they arrive
constexpr int kOther = 70102;
const QString kV = QString::number(kVisitor);
const QString kRecordAdd = "CVZBaseChatRecord__Add";
const QString kLookup = "CVZBaseChatRecord__checkRecordByTime";

class EndToEndRecordKept : public vztest::SignedInClerkTest
{
protected:
    QJsonObject remoteApi(const QJsonObject& command)
    {
        return m_service.call({{"cmd", "remote_api"}, {"command", command}}).value("answer").toObject();
    }
    QString clerkLog() { return vztest::clerkLogsUnder(clientEnvironment().value("HOME")); }

    // The visitor arrives and writes, the clerk answers.
    void converse(vztest::HeadlessClient& client, int visitor, const QString& answer)
    {
        visitorArrivesAndChats(visitor, "在吗？");
        if (HasFatalFailure())
            return;
        const QString line = "<msg><m t=\"" + answer + "\"/></msg>";
        ASSERT_EQ(client.ask("chat-send " + QString::number(visitor) + " " +
                             QString::fromLatin1(QUrl::toPercentEncoding(line))),
                  "ok 0");
        // The event loop turns: what arrived is in VZ2Data.db.
        client.ask("advance 100 100");
    }

    // Until done, the client's clock moving.
    template <typename Pred> bool eventually(vztest::HeadlessClient& client, Pred done, int timeoutMs = 60000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > timeoutMs)
                return false;
            client.ask("advance 200 100");
        }
        return true;
    }

    // One record of the visitor with one handling and its state, nothing out.
    bool settledOnce(vztest::HeadlessClient& client, int visitor)
    {
        return eventually(client, [&] {
            const QJsonArray records = storedChatRecords(visitor);
            return records.size() >= 1 && records.at(0).toObject().value("deals").toArray().size() >= 1 &&
                   !records.at(0).toObject().value("state").isNull() &&
                   remoteApi({{"cmd", "stats"}}).value("in_flight").toInt() == 0;
        });
    }

    // Started once more and ended through the tray: nothing more goes.
    void nothingMoreGoes(int visitor)
    {
        const int since = m_service.mark();
        vztest::HeadlessClient last;
        ASSERT_TRUE(signIn(last)) << last.error().toStdString();
        last.ask("advance 130000 1000 5");
        EXPECT_EQ(last.ask("exit yes"), "ok 0");
        EXPECT_EQ(finishExit(last), 0) << last.output().toStdString();
        EXPECT_EQ(storedChatRecords(visitor).size(), 1);
        EXPECT_EQ(remoteApiCalls(kRecordAdd, since), 0);
    }
};

// Killed while the conversation goes on, or while the clerk has the handling
// dialog open for it: the next sign-in uploads it once, with its lines and
// the unclassified handling.
TEST_F(EndToEndRecordKept, AConversationCutByAKillGoesUpOnceAtTheNextSignIn)
{
    for (const bool inDialog : {false, true}) {
        SCOPED_TRACE(inDialog ? "killed with the handling dialog open" : "killed mid-conversation");
        const int visitor = inDialog ? kOther : kVisitor;
        const QString answer = inDialog ? "对话框" : "在的";
        vztest::HeadlessClient& client = m_client;
        if (inDialog) {
            // The first case killed m_client: this one starts anew.
            ASSERT_TRUE(signIn(client)) << client.error().toStdString();
        }
        converse(client, visitor, answer);
        ASSERT_FALSE(HasFatalFailure());
        if (inDialog) {
            // What the clerk picks is never submitted: the dialog stays open.
            ASSERT_EQ(client.ask("handling 1 1 " + QString::fromLatin1(QUrl::toPercentEncoding("未提交"))),
                      "ok 0");
            ASSERT_EQ(client.ask("handling hold"), "ok 0");
            const int from = client.records().size();
            ASSERT_EQ(client.ask("chat-end " + QString::number(visitor)), "ok");
            ASSERT_TRUE(client.waitForRecord("main.showConversationHandle", from))
                << client.records().join("\n").toStdString();
            client.ask("advance 2000 100"); // open a while; nothing goes meanwhile
        }
        const int since = m_service.mark();
        killHard(client);
        ASSERT_EQ(storedChatRecords(visitor).size(), 0);

        vztest::HeadlessClient again;
        ASSERT_TRUE(signIn(again)) << again.error().toStdString();
        ASSERT_TRUE(settledOnce(again, visitor)) << storedChatRecords(visitor).size();
        const QJsonArray records = storedChatRecords(visitor);
        ASSERT_EQ(records.size(), 1);
        const QJsonObject record = records.at(0).toObject();
        const QString content = record.value("contentstr").toString();
        EXPECT_TRUE(content.contains("在吗") && content.contains(answer)) << content.toStdString();
        const QJsonArray deals = record.value("deals").toArray();
        ASSERT_EQ(deals.size(), 1);
        EXPECT_EQ(deals.at(0).toObject().value("clerkid").toInt(), -1);
        EXPECT_EQ(deals.at(0).toObject().value("chattypename").toString(), QStringLiteral("未分类"));
        EXPECT_EQ(record.value("state").toInt(), 2);
        EXPECT_EQ(remoteApiCalls(kRecordAdd, since), 1);
        EXPECT_EQ(again.ask("exit yes"), "ok 0");
        EXPECT_EQ(finishExit(again), 0) << again.output().toStdString();
        if (!inDialog) {
            EXPECT_TRUE(
                clerkLog().contains("conversation with visitor " + QString::number(visitor) +
                                    " cut by the end of an earlier run: uploaded with the lines it had"))
                << clerkLog().toStdString();
        }
        nothingMoreGoes(visitor);
    }
}

struct SVZRefusalCase
{
    const char* name;
    QJsonObject answer;
    const char* why; // as the clerk log gives it
};

void PrintTo(const SVZRefusalCase& c, std::ostream* out)
{
    *out << c.name;
}

class EndToEndRecordRefused : public EndToEndRecordKept, public ::testing::WithParamInterface<SVZRefusalCase>
{
};

// A record the service refuses as too large (HTTP 413), or as a request it
// cannot read (a parse-error or invalid-request fault, under 200 or 500), is
// tried a bounded number of times, then kept aside: the minute's tick, an
// exit and the next sign-in send it no more, and the clerk log says why.
TEST_P(EndToEndRecordRefused, ARecordRefusedAsABadRequestIsKeptAsideAfterBoundedTries)
{
    converse(m_client, kVisitor, "太长");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(m_client.ask("handling off"), "ok 0");
    QJsonArray refusals;
    for (int i = 0; i < 20; ++i)
        refusals.append(GetParam().answer);
    ASSERT_TRUE(m_service.scriptRemoteApi(kRecordAdd, refusals));
    const int since = m_service.mark();
    ASSERT_EQ(m_client.ask("chat-end " + kV), "ok 0");
    const QString why = "chat record of visitor " + kV + " refused as a bad request (" + GetParam().why +
                        ") 3 times: kept aside in the local database, not sent again";
    ASSERT_TRUE(eventually(m_client, [&] { return clerkLog().contains(why); })) << clerkLog().toStdString();
    m_client.ask("advance 190000 1000 5"); // three ticks
    EXPECT_EQ(remoteApiCalls(kRecordAdd, since), 3);
    EXPECT_EQ(remoteApiCalls(kLookup, since), 0) << "a refusal was taken for a lost answer";
    EXPECT_EQ(remoteApiCalls("CVZBaseRecordState__Add", since), 0) << "a refusal was taken for a success";
    EXPECT_EQ(m_client.ask("exit yes"), "ok 0");
    EXPECT_EQ(finishExit(m_client), 0) << m_client.output().toStdString();

    vztest::HeadlessClient again;
    ASSERT_TRUE(signIn(again)) << again.error().toStdString();
    again.ask("advance 130000 1000 5");
    EXPECT_EQ(remoteApiCalls(kRecordAdd, since), 3) << "a record kept aside went again";
    EXPECT_EQ(storedChatRecords(kVisitor).size(), 0);
    EXPECT_EQ(again.ask("exit yes"), "ok 0");
    EXPECT_EQ(finishExit(again), 0) << again.output().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Answers, EndToEndRecordRefused,
    ::testing::Values(
        SVZRefusalCase{"too_large",
                       QJsonObject{{"kind", "status"}, {"status", 413}, {"body", "Request Entity Too Large"}},
                       "HTTP 413"},
        SVZRefusalCase{
            "parse_error_fault",
            QJsonObject{{"kind", "fault"}, {"code", -32700}, {"string", "parse error. not well formed"}},
            "fault -32700, the service cannot read the request"},
        SVZRefusalCase{
            "invalid_request_fault_under_500",
            QJsonObject{{"kind", "raw"},
                        {"status", 500},
                        {"body", "<?xml version=\"1.0\"?><methodResponse><fault><value><struct><member>"
                                 "<name>faultCode</name><value><int>-32600</int></value></member><member>"
                                 "<name>faultString</name><value><string>invalid request</string></value>"
                                 "</member></struct></value></fault></methodResponse>"}},
            "fault -32600, the service cannot read the request, HTTP 500"}),
    [](const ::testing::TestParamInfo<SVZRefusalCase>& info) { return std::string(info.param.name); });

struct SVZAnswerCase
{
    const char* name;
    bool storedByService; // the service stored the call whatever it answered
    bool othersId;        // the answer names the other conversation's record
};

void PrintTo(const SVZAnswerCase& c, std::ostream* out)
{
    *out << c.name;
}

class EndToEndAddAnswer : public EndToEndRecordKept, public ::testing::WithParamInterface<SVZAnswerCase>
{
};

// An Add answered without its record, or with the id of another
// conversation's record, is looked up as after a lost answer: one record of
// this conversation at the service, with its own handling and state, and
// the other record keeps only its own handling.
TEST_P(EndToEndAddAnswer, AnAddWithoutItsOwnRecordIdIsLookedUpNotTakenAsStored)
{
    ASSERT_EQ(m_client.ask("handling off"), "ok 0");
    converse(m_client, kOther, "第一");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(m_client.ask("chat-end " + QString::number(kOther)), "ok 0");
    ASSERT_TRUE(settledOnce(m_client, kOther));
    const int othersId = storedChatRecords(kOther).at(0).toObject().value("id").toInt();

    converse(m_client, kVisitor, "第二");
    ASSERT_FALSE(HasFatalFailure());
    const QJsonObject answer = GetParam().othersId
                                   ? QJsonObject{{"this", QJsonObject{{"id", othersId}}}, {"err", 0}}
                                   : QJsonObject{{"err", 0}};
    const QJsonObject action = GetParam().storedByService
                                   ? QJsonObject{{"kind", "world"}, {"answer_instead", answer}}
                                   : QJsonObject{{"kind", "reply"}, {"value", answer}};
    ASSERT_TRUE(m_service.scriptRemoteApi(kRecordAdd, QJsonArray{action}));
    const int since = m_service.mark();
    ASSERT_EQ(m_client.ask("chat-end " + kV), "ok 0");
    ASSERT_TRUE(settledOnce(m_client, kVisitor));
    m_client.ask("advance 130000 1000 5");

    const QJsonArray records = storedChatRecords(kVisitor);
    ASSERT_EQ(records.size(), 1);
    const QJsonObject record = records.at(0).toObject();
    EXPECT_NE(record.value("id").toInt(), othersId);
    EXPECT_EQ(record.value("deals").toArray().size(), 1);
    EXPECT_EQ(record.value("state").toInt(), 2);
    EXPECT_EQ(storedChatRecords(kOther).at(0).toObject().value("deals").toArray().size(), 1);
    EXPECT_GE(remoteApiCalls(kLookup, since), 1);
    EXPECT_EQ(remoteApiCalls(kRecordAdd, since), GetParam().storedByService ? 1 : 2);
    EXPECT_EQ(m_client.ask("exit yes"), "ok 0");
    EXPECT_EQ(finishExit(m_client), 0) << m_client.output().toStdString();
    EXPECT_TRUE(clerkLog().contains("chat record of visitor " + kV + " answered without a usable record id"))
        << clerkLog().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Answers, EndToEndAddAnswer,
                         ::testing::Values(SVZAnswerCase{"no_record_not_stored", false, false},
                                           SVZAnswerCase{"no_record_stored", true, false},
                                           SVZAnswerCase{"others_id_not_stored", false, true},
                                           SVZAnswerCase{"others_id_stored", true, true}),
                         [](const ::testing::TestParamInfo<SVZAnswerCase>& info) {
                             return std::string(info.param.name);
                         });

// The record's answer comes while the clerk is signed out, or after the
// clerk signed in again: the record gets its handling and its state once.
TEST_F(EndToEndRecordKept, ARecordAnsweredAfterSignOutGetsItsStateAndHandlingOnce)
{
    for (const bool whileSignedOut : {true, false}) {
        SCOPED_TRACE(whileSignedOut ? "answered while signed out" : "answered after the next sign-in");
        const int visitor = whileSignedOut ? kVisitor : kOther;
        converse(m_client, visitor, "稍后");
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(m_client.ask("handling 1 1 " + QString::fromLatin1(QUrl::toPercentEncoding("已处理"))),
                  "ok 0");
        ASSERT_TRUE(m_service.scriptRemoteApi(
            kRecordAdd,
            QJsonArray{QJsonObject{
                {"kind", "world"}, {"answer_first", true}, {"gate", true}, {"gate_timeout", 180}}}));
        const int since = m_service.mark();
        ASSERT_EQ(m_client.ask("chat-end " + QString::number(visitor)), "ok 0");
        ASSERT_EQ(remoteApi({{"cmd", "held"}, {"count", 1}, {"timeout", 60}}).value("held").toArray().size(),
                  1);
        EXPECT_EQ(m_client.ask("switch"), "ok 0");
        if (whileSignedOut) {
            remoteApi({{"cmd", "release_all"}});
            ASSERT_TRUE(eventually(m_client, [&] {
                return remoteApi({{"cmd", "stats"}}).value("in_flight").toInt() == 0;
            }));
            m_client.ask("advance 500 100");
        }
        const QJsonObject account = m_service.account();
        const int from = m_client.records().size();
        EXPECT_EQ(m_client.ask("login " + account.value("name").toString() + " " +
                               account.value("password").toString()),
                  "ok 0");
        ASSERT_TRUE(m_client.waitForRecord("tray.updateMenu(state=3", from, 60000));
        if (!whileSignedOut)
            remoteApi({{"cmd", "release_all"}});
        ASSERT_TRUE(settledOnce(m_client, visitor));
        m_client.ask("advance 130000 1000 5");
        const QJsonArray records = storedChatRecords(visitor);
        ASSERT_EQ(records.size(), 1);
        const QJsonObject record = records.at(0).toObject();
        EXPECT_EQ(record.value("state").toInt(), 1);
        const QJsonArray deals = record.value("deals").toArray();
        ASSERT_EQ(deals.size(), 1);
        EXPECT_EQ(deals.at(0).toObject().value("remark").toString(), QStringLiteral("已处理"));
        EXPECT_EQ(m_service.events(since, QString(), "chat_record_state").size(), 1);
        EXPECT_EQ(remoteApiCalls(kRecordAdd, since), 1);
    }
    EXPECT_EQ(m_client.ask("exit yes"), "ok 0");
    EXPECT_EQ(finishExit(m_client), 0) << m_client.output().toStdString();
}

} // namespace recordkept
