// End to end: a visitor transferred from one clerk to a colleague, both real
// client programs (headless windows) signed in at once against the whole
// simulated service. The transfer command reaches the colleague only after
// the first clerk's chat record was answered; the colleague then downloads
// the visitor's latest record and shows the conversation as history.
#include "vztest_headless_client.h"
#include "vztest_service.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// A scripted visitor of web site 301, off line until the test brings it.
constexpr int kTransferVisitor = 70101;
constexpr int kTransferSite = 301;
const QString kTransferVisitorName = QStringLiteral("刘女士"); // its card's name
// The demo clerk (clerk 9001, nick name "小演") and its colleague lihua
// (clerk 9002), both of web site 301 and its group "售前咨询".
constexpr int kFirstUid = 5001;
constexpr int kSecondUid = 5002;
const QString kFirstNick = QStringLiteral("小演");

const QString kTransferVisitorLine = QStringLiteral("你好，请问智能手表有货吗？");
const QString kTransferClerkLine = QStringLiteral("有货，我请售后同事为您办理。");
const QString kTransferReason = QStringLiteral("转售后");

const QString kRecordUpload = QStringLiteral("CVZBaseChatRecord__Add");
const QString kRecordDownload = QStringLiteral("CVZBaseChatRecord__checkout");

QString percentEncoded(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// One line of chat-message XML, as the chat panel writes it.
QString chatLine(const QString& text)
{
    return "<m type=\"0\" t=\"" + text + "\" f=\"宋体\" w=\"400\" h=\"10\" c=\"000000\" cs=\"134\" />";
}

class EndToEndTransfer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vztest::SimulatedService::Options options;
        options.clients = QStringList{"a", "b"};
        ASSERT_TRUE(m_service.start(options)) << m_service.error().toStdString();
        const QJsonObject demo = m_service.account();
        ASSERT_EQ(demo.value("uid").toInt(), kFirstUid);
        signIn(m_first, "a", demo.value("name").toString(), demo.value("password").toString(), kFirstUid);
        signIn(m_second, "b", "lihua", "lihua-pass", kSecondUid);
        // Each lists the other as a colleague: the transfer goes to a known
        // clerk, and the colleague knows who hands the visitor over.
        ASSERT_TRUE(m_first.waitForRecord("main.addClerk(0:" + QString::number(kSecondUid)))
            << m_first.error().toStdString();
        ASSERT_TRUE(m_second.waitForRecord("main.addClerk(0:" + QString::number(kFirstUid)))
            << m_second.error().toStdString();
    }

    void signIn(vztest::HeadlessClient& client, const QString& name, const QString& account,
                const QString& password, int uid)
    {
        const int mark = m_service.mark();
        ASSERT_TRUE(client.startSignedIn(m_service.clientEnvironment(name), account, password))
            << client.error().toStdString();
        const QJsonObject signedIn = m_service.waitFor(
            QJsonObject{{"service", "message_server"}, {"kind", "sign_in"}, {"key", QJsonArray{0, uid}}},
            mark);
        ASSERT_FALSE(signedIn.isEmpty()) << m_service.error().toStdString();
    }

    // Visitor steps played against the clerk of `uid`, waited for until sent.
    void playVisitor(const QJsonArray& steps, int uid)
    {
        const int mark = m_service.mark();
        ASSERT_TRUE(m_service.ok({{"cmd", "visitors"}, {"steps", steps}, {"uid", uid}, {"pace", 0}}))
            << m_service.error().toStdString();
        const QJsonObject done = m_service.waitFor({{"service", "visitors"}, {"kind", "done"}}, mark);
        ASSERT_FALSE(done.isEmpty()) << m_service.error().toStdString();
        ASSERT_EQ(done.value("error").toString(), "");
    }

    QJsonObject remoteApi(const QJsonObject& command)
    {
        return m_service.call({{"cmd", "remote_api"}, {"command", command}}).value("answer").toObject();
    }

    // The commands the clients sent the visitor so far.
    QJsonArray visitorInbox() { return m_service.visitorMail("inbox", kTransferVisitor); }
    int inboxCount(const QString& tag)
    {
        int n = 0;
        for (const QJsonValue& entry : visitorInbox())
            n += entry.toObject().value("command").toObject().value("tag").toString() == tag;
        return n;
    }

    // Transfer commands the service received from `since` on.
    QJsonArray transferCommands(int since)
    {
        QJsonArray out;
        for (const QJsonValue& v : m_service.events(since, "message_server", "message")) {
            if (v.toObject().value("tag").toString() == "TRANCLER")
                out.append(v);
        }
        return out;
    }

    QJsonArray remoteCalls(const QString& method, int since)
    {
        QJsonArray out;
        for (const QJsonValue& v : m_service.events(since, "remote_api", "call")) {
            if (v.toObject().value("method").toString() == method)
                out.append(v);
        }
        return out;
    }

    // Moves a client's clock past its next pulse and waits until the service
    // heard it: the client's loop ran on, and its channel carried what it
    // had queued before the pulse.
    bool pulseHeard(vztest::HeadlessClient& client, int uid)
    {
        const int mark = m_service.mark();
        if (client.ask("advance 15100 100") != "ok")
            return false;
        return !m_service
                    .waitFor(QJsonObject{{"service", "message_server"},
                                         {"kind", "pulse"},
                                         {"key", QJsonArray{0, uid}}},
                             mark)
                    .isEmpty();
    }

    // Index of the first record from `from` on that starts with prefix and
    // holds every text of `parts`; -1.
    static int findIn(const QStringList& records, const QString& prefix, const QStringList& parts = {},
                      int from = 0)
    {
        for (int i = from; i < records.size(); ++i) {
            if (!records[i].startsWith(prefix))
                continue;
            bool all = true;
            for (const QString& part : parts)
                all = all && records[i].contains(part);
            if (all)
                return i;
        }
        return -1;
    }

    // What the service saw of a transfer made while the chat record's answer
    // was held.
    struct SHeldTransfer
    {
        int transferMark = 0;    // the service's log before the transfer
        int releaseMark = 0;     // and before the held answer was released
        int secondFrom = 0;      // the colleague's records before the transfer
        QJsonObject toColleague; // the transfer command the service passed on
    };

    // The visitor, on site 301 whose clerks both hear of it, writes to the
    // first clerk, who answers and then hands it to the colleague while the
    // service holds its answers to the conversation's chat record (one per
    // upload, each held). Nothing of the transfer may leave the first clerk
    // before the first answer is released; after it the command reaches the
    // colleague.
    void transferWhileTheRecordIsHeld(const QJsonArray& answers, SHeldTransfer& out)
    {
        const QString v = QString::number(kTransferVisitor);
        const QJsonObject arrive{{"visitor", kTransferVisitor}, {"do", "arrive"}};
        playVisitor({arrive}, kSecondUid);
        ASSERT_TRUE(m_second.waitForRecord("main.addVisitor(1:" + v)) << m_second.error().toStdString();
        playVisitor(
            {arrive,
             QJsonObject{{"visitor", kTransferVisitor}, {"do", "chat"}, {"text", kTransferVisitorLine}}},
            kFirstUid);
        ASSERT_TRUE(m_first.waitForRecord("main.addTalkingVisitor(1:" + v)) << m_first.error().toStdString();
        EXPECT_EQ(m_first.ask("chat-send " + v + " " + percentEncoded(chatLine(kTransferClerkLine))), "ok 0");
        ASSERT_FALSE(
            m_service.waitFor([&](const QJsonObject&) { return inboxCount("SDTXTMSG") >= 1; }, 0, 60000)
                .isEmpty())
            << m_service.error().toStdString();

        // Released by the test well within the gate's own time-out.
        QJsonArray gated;
        for (const QJsonValue& answer : answers) {
            QJsonObject action = answer.toObject();
            action.insert("gate", true);
            action.insert("gate_timeout", 300);
            gated.append(action);
        }
        ASSERT_TRUE(remoteApi({{"cmd", "script"}, {"method", kRecordUpload}, {"actions", gated}})
                        .value("ok")
                        .toBool())
            << m_service.error().toStdString();

        out.transferMark = m_service.mark();
        const int firstFrom = m_first.records().size();
        out.secondFrom = m_second.records().size();
        EXPECT_EQ(m_first.ask("transfer " + QString::number(kSecondUid) + " " + v + " " +
                              percentEncoded(kTransferReason)),
                  "ok 0");
        // The first clerk is told at once whom the visitor went to.
        EXPECT_GE(
            findIn(m_first.records(), "main.showTipInfo(0, ",
                   {"您已经把访客@@转交给客服@@，不能再继续给该访客发送信息。", kTransferVisitorName, "华华"},
                   firstFrom),
            0)
            << m_first.records().mid(firstFrom).join("\n").toStdString();
        const QJsonObject held = remoteApi({{"cmd", "held"}, {"count", 1}, {"timeout", 60}});
        ASSERT_EQ(held.value("held").toArray().size(), 1) << m_service.error().toStdString();
        ASSERT_EQ(held.value("methods").toArray().at(0).toString(), kRecordUpload);
        const QJsonObject upload =
            remoteCalls(kRecordUpload, out.transferMark).at(0).toObject().value("params").toObject();
        const QString uploaded = upload.value("this").toObject().value("contentstr").toString();
        EXPECT_TRUE(uploaded.contains(kTransferVisitorLine) && uploaded.contains(kTransferClerkLine))
            << uploaded.toStdString();
        EXPECT_EQ(upload.value("this").toObject().value("clerkid").toInt(), 9001);

        // While the answer is held both clients carry on (each one's next
        // pulse reaches the service), yet no transfer command left the first
        // clerk: the colleague and the visitor have nothing, and the
        // colleague asks for no history.
        ASSERT_TRUE(pulseHeard(m_first, kFirstUid)) << m_service.error().toStdString();
        ASSERT_TRUE(pulseHeard(m_second, kSecondUid)) << m_service.error().toStdString();
        EXPECT_TRUE(transferCommands(out.transferMark).isEmpty());
        EXPECT_EQ(inboxCount("TRANCLER"), 0);
        EXPECT_TRUE(remoteCalls(kRecordDownload, out.transferMark).isEmpty());
        const QStringList seen = m_second.records();
        EXPECT_LT(findIn(seen, "main.addTalkingVisitor(1:" + v, {}, out.secondFrom), 0)
            << secondRecords(out.secondFrom);
        EXPECT_LT(findIn(seen, "main.showTipInfo", {"转交给您"}, out.secondFrom), 0)
            << secondRecords(out.secondFrom);

        out.releaseMark = m_service.mark();
        ASSERT_TRUE(remoteApi({{"cmd", "release"}, {"call", held.value("held").toArray().at(0).toInt()}})
                        .value("ok")
                        .toBool());
        out.toColleague = m_service.waitFor(
            [&](const QJsonObject& e) {
                return e.value("service").toString() == "message_server" &&
                       e.value("kind").toString() == "message" && e.value("tag").toString() == "TRANCLER" &&
                       e.value("to").toArray() == QJsonArray{0, kSecondUid};
            },
            out.transferMark, 60000);
        ASSERT_FALSE(out.toColleague.isEmpty()) << m_service.error().toStdString();
        EXPECT_EQ(out.toColleague.value("from").toArray(), (QJsonArray{0, kFirstUid}));
        for (const QJsonValue& e : transferCommands(out.transferMark))
            EXPECT_GE(e.toObject().value("seq").toInt(), out.releaseMark)
                << "a transfer command before the release";
        // The colleague takes the visitor and, in the same turn, is told who
        // handed it over and why.
        ASSERT_TRUE(m_second.waitForRecord("main.addTalkingVisitor(1:" + v, out.secondFrom))
            << m_second.error().toStdString();
        EXPECT_GE(findIn(m_second.records(), "main.showTipInfo",
                         {"客服@@因@@事由已将该访客@@转交给您。", kFirstNick, kTransferReason,
                          kTransferVisitorName},
                         out.secondFrom),
                  0)
            << secondRecords(out.secondFrom);
    }

    std::string secondRecords(int from = 0) { return m_second.records().mid(from).join("\n").toStdString(); }

    vztest::SimulatedService m_service;
    vztest::HeadlessClient m_first;
    vztest::HeadlessClient m_second;
};

TEST_F(EndToEndTransfer, ColleagueGetsTheVisitorOnlyAfterTheRecordWasStoredAndShowsThatConversation)
{
    const QString v = QString::number(kTransferVisitor);
    // An earlier conversation of the same visitor with another clerk: the
    // colleague must be shown the latest one, not this.
    const QString oldLine = QStringLiteral("上个月的旧问题");
    const QString oldContent = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<messagelist>\n"
                               "    <message from=\"" +
                               v + "\" fromtype=\"1\" fromname=\"" + kTransferVisitorName +
                               "\" to=\"5003\" totype=\"0\" toname=\"磊子\" " +
                               "sendtime=\"1700000000\" messagetype=\"1\">\n        " + chatLine(oldLine) +
                               "\n    </message>\n</messagelist>\n";
    const QJsonObject oldRecord{{"id", 90001},
                                {"websiteid", kTransferSite},
                                {"clerkid", 9003},
                                {"visitorid", kTransferVisitor},
                                {"employeeid", 0},
                                {"starttime", 1700000000},
                                {"endtime", 1700000060},
                                {"date", 1700000060},
                                {"type", ""},
                                {"contentstr", oldContent},
                                {"state", 2},
                                {"deals", QJsonArray()}};
    ASSERT_TRUE(m_service.ok(
        {{"cmd", "world_set"}, {"path", QJsonArray{"chat_records"}}, {"value", QJsonArray{oldRecord}}}))
        << m_service.error().toStdString();

    // The world's own answer, held: it stores the record when released.
    SHeldTransfer transfer;
    transferWhileTheRecordIsHeld(QJsonArray{QJsonObject{{"kind", "world"}, {"method", kRecordUpload}}},
                                 transfer);
    if (HasFatalFailure())
        return;
    const QJsonObject stored = m_service.waitFor(
        QJsonObject{{"service", "remote_api"}, {"kind", "chat_record"}, {"visitorid", kTransferVisitor}},
        transfer.transferMark);
    ASSERT_FALSE(stored.isEmpty()) << m_service.error().toStdString();
    EXPECT_GE(stored.value("seq").toInt(), transfer.releaseMark);
    EXPECT_LT(stored.value("seq").toInt(), transfer.toColleague.value("seq").toInt());

    // Then the colleague downloads the visitor's latest record, on its site.
    ASSERT_TRUE(m_second.waitForRecord("main.appendMessageHtml(1:" + v, transfer.secondFrom))
        << m_second.error().toStdString();
    const QJsonArray downloads = remoteCalls(kRecordDownload, transfer.transferMark);
    ASSERT_EQ(downloads.size(), 1);
    const QJsonObject asked = downloads.at(0).toObject();
    EXPECT_GT(asked.value("seq").toInt(), transfer.toColleague.value("seq").toInt());
    const QJsonObject askedFor = asked.value("params").toObject().value("this").toObject();
    EXPECT_EQ(askedFor.value("visitorid").toInt(), kTransferVisitor);
    EXPECT_EQ(askedFor.value("websiteid").toInt(), kTransferSite) << "the visitor's own web site";
    const QJsonObject colleagueLogin = m_service.waitFor(
        QJsonObject{{"service", "user_centre"}, {"kind", "login"}, {"uid", kSecondUid}, {"outcome", "ok"}});
    EXPECT_EQ(asked.value("params").toObject().value("tokenkey").toString(),
              colleagueLogin.value("token").toString())
        << "asked by the colleague";
    EXPECT_GE(inboxCount("TRANCLER"), 1) << "the visitor hears of the transfer too";

    // The colleague sees the conversation: the last clerk's name, the
    // visitor's line and the first clerk's answer, in that order, under the
    // names the record gives.
    const QStringList seen = m_second.records();
    const std::string context = secondRecords(transfer.secondFrom);
    const int tip = findIn(seen, "main.formatLastChatTip(\"" + kFirstNick + "\")", {}, transfer.secondFrom);
    ASSERT_GE(tip, 0) << context;
    const int first = findIn(seen, "main.formatHistoryMessage(name=\"" + kTransferVisitorName + "\"",
                             {kTransferVisitorLine}, tip);
    ASSERT_GT(first, tip) << context;
    const int second =
        findIn(seen, "main.formatHistoryMessage(name=\"" + kFirstNick + "\"", {kTransferClerkLine}, first);
    ASSERT_GT(second, first) << context;
    const int shown = findIn(seen, "main.appendMessageHtml(1:" + v, {}, second);
    ASSERT_GT(shown, second) << context;
    EXPECT_TRUE(seen[shown].contains(kTransferVisitorLine) && seen[shown].contains(kTransferClerkLine))
        << context;
    EXPECT_LT(findIn(seen, "main.formatHistoryMessage(", {oldLine}, transfer.secondFrom), 0)
        << "an older record";
}

// A failed upload does not keep the visitor from the colleague: the transfer
// follows the failure's answer, while the record's second upload is still
// unanswered.
TEST_F(EndToEndTransfer, ColleagueGetsTheVisitorOnTheAnswerOfAFailedUpload)
{
    SHeldTransfer transfer;
    transferWhileTheRecordIsHeld(QJsonArray{QJsonObject{{"kind", "status"}, {"status", 500}},
                                            QJsonObject{{"kind", "world"}, {"method", kRecordUpload}}},
                                 transfer);
    if (HasFatalFailure())
        return;
    const QJsonObject retry = remoteApi({{"cmd", "held"}, {"count", 1}, {"timeout", 60}});
    ASSERT_EQ(retry.value("held").toArray().size(), 1) << "the record goes up again";
    EXPECT_EQ(retry.value("methods").toArray().at(0).toString(), kRecordUpload);
    EXPECT_TRUE(m_service.events(transfer.transferMark, "remote_api", "chat_record").isEmpty());

    // Once answered, the record is stored after all.
    ASSERT_TRUE(remoteApi({{"cmd", "release"}, {"call", retry.value("held").toArray().at(0).toInt()}})
                    .value("ok")
                    .toBool());
    EXPECT_FALSE(m_service
                     .waitFor(QJsonObject{{"service", "remote_api"},
                                          {"kind", "chat_record"},
                                          {"visitorid", kTransferVisitor},
                                          {"clerkid", 9001}},
                              transfer.transferMark)
                     .isEmpty())
        << m_service.error().toStdString();
}

} // namespace
