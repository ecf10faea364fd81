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
const QString kTransferVisitorName = QStringLiteral("成都访客"); // its card's name
// The demo clerk (clerk 9001, nick name "小演") and its colleague lihua
// (clerk 9002), both of web site 301 and its group "售前咨询".
constexpr int kFirstUid = 5001;
constexpr int kSecondUid = 5002;
const QString kFirstNick = QStringLiteral("小演");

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
        ASSERT_TRUE(client.start(m_service.clientEnvironment(name), {account, password}))
            << client.error().toStdString();
        ASSERT_TRUE(client.waitForRecord("tray.updateMenu(state=3", 0, 5000)) << client.error().toStdString();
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
    QJsonArray visitorInbox()
    {
        QJsonArray all;
        const QJsonObject answer = m_service.call(
            {{"cmd", "message_server"},
             {"command", QJsonObject{{"cmd", "visitor_inbox"}, {"visitor", kTransferVisitor}}}});
        for (const QJsonValue& server : answer.value("answers").toArray()) {
            for (const QJsonValue& entry :
                 server.toObject().value("answer").toObject().value("inbox").toArray())
                all.append(entry);
        }
        return all;
    }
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
    // heard it: everything the client sent before has arrived by then.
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

    std::string secondRecords(int from = 0) { return m_second.records().mid(from).join("\n").toStdString(); }

    vztest::SimulatedService m_service;
    vztest::HeadlessClient m_first;
    vztest::HeadlessClient m_second;
};

TEST_F(EndToEndTransfer, ColleagueGetsTheVisitorOnlyAfterTheRecordWasAnsweredAndShowsThatConversation)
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

    // The visitor arrives on site 301, whose clerks both hear of it, and
    // writes to the first clerk, who answers.
    const QJsonObject arrive{{"visitor", kTransferVisitor}, {"do", "arrive"}};
    playVisitor({arrive}, kSecondUid);
    ASSERT_TRUE(m_second.waitForRecord("main.addVisitor(1:" + v)) << m_second.error().toStdString();
    const QString visitorLine = QStringLiteral("你好，请问智能手表有货吗？");
    const QString clerkLine = QStringLiteral("有货，我请售后同事为您办理。");
    playVisitor({arrive, QJsonObject{{"visitor", kTransferVisitor}, {"do", "chat"}, {"text", visitorLine}}},
                kFirstUid);
    ASSERT_TRUE(m_first.waitForRecord("main.addTalkingVisitor(1:" + v)) << m_first.error().toStdString();
    EXPECT_EQ(m_first.ask("chat-send " + v + " " + percentEncoded(chatLine(clerkLine))), "ok 0");
    ASSERT_FALSE(m_service.waitFor([&](const QJsonObject&) { return inboxCount("SDTXTMSG") >= 1; }, 0, 60000)
                     .isEmpty())
        << m_service.error().toStdString();

    // The service holds its answer to the chat record until released (the
    // world stores the record then); the test releases it well within the
    // gate's own time-out.
    ASSERT_TRUE(remoteApi({{"cmd", "script"},
                           {"method", kRecordUpload},
                           {"actions", QJsonArray{QJsonObject{{"kind", "world"},
                                                              {"method", kRecordUpload},
                                                              {"gate", true},
                                                              {"gate_timeout", 300}}}}})
                    .value("ok")
                    .toBool())
        << m_service.error().toStdString();

    const int transferMark = m_service.mark();
    const int firstFrom = m_first.records().size();
    const int secondFrom = m_second.records().size();
    const QString reason = QStringLiteral("转售后");
    EXPECT_EQ(m_first.ask("transfer " + QString::number(kSecondUid) + " " + v + " " + percentEncoded(reason)),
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
    const QJsonObject upload = remoteCalls(kRecordUpload, transferMark).at(0).toObject();
    const QString uploaded =
        upload.value("params").toObject().value("this").toObject().value("contentstr").toString();
    EXPECT_TRUE(uploaded.contains(visitorLine) && uploaded.contains(clerkLine)) << uploaded.toStdString();
    EXPECT_EQ(upload.value("params").toObject().value("this").toObject().value("clerkid").toInt(), 9001);

    // While the answer is held both clients carry on (each one's next pulse
    // reaches the service), yet no transfer command left the first clerk: the
    // colleague and the visitor have nothing, and the colleague asks for no
    // history.
    ASSERT_TRUE(pulseHeard(m_first, kFirstUid)) << m_service.error().toStdString();
    ASSERT_TRUE(pulseHeard(m_second, kSecondUid)) << m_service.error().toStdString();
    EXPECT_TRUE(transferCommands(transferMark).isEmpty());
    EXPECT_EQ(inboxCount("TRANCLER"), 0);
    EXPECT_TRUE(remoteCalls(kRecordDownload, transferMark).isEmpty());
    {
        const QStringList seen = m_second.records();
        EXPECT_LT(findIn(seen, "main.addTalkingVisitor(1:" + v, {}, secondFrom), 0)
            << secondRecords(secondFrom);
        EXPECT_LT(findIn(seen, "main.showTipInfo", {"转交给您"}, secondFrom), 0) << secondRecords(secondFrom);
    }

    const int releaseMark = m_service.mark();
    ASSERT_TRUE(remoteApi({{"cmd", "release"}, {"call", held.value("held").toArray().at(0).toInt()}})
                    .value("ok")
                    .toBool());

    // The record is stored, then the transfer goes to the colleague (and to
    // the visitor), then the colleague downloads the record.
    const QJsonObject toColleague = m_service.waitFor(
        [&](const QJsonObject& e) {
            return e.value("service").toString() == "message_server" &&
                   e.value("kind").toString() == "message" && e.value("tag").toString() == "TRANCLER" &&
                   e.value("to").toArray() == QJsonArray{0, kSecondUid};
        },
        transferMark, 60000);
    ASSERT_FALSE(toColleague.isEmpty()) << m_service.error().toStdString();
    EXPECT_EQ(toColleague.value("from").toArray(), (QJsonArray{0, kFirstUid}));
    const QJsonObject stored = m_service.waitFor(
        QJsonObject{{"service", "remote_api"}, {"kind", "chat_record"}, {"visitorid", kTransferVisitor}},
        transferMark);
    ASSERT_FALSE(stored.isEmpty()) << m_service.error().toStdString();
    EXPECT_GE(stored.value("seq").toInt(), releaseMark);
    EXPECT_LT(stored.value("seq").toInt(), toColleague.value("seq").toInt());
    for (const QJsonValue& e : transferCommands(transferMark))
        EXPECT_GE(e.toObject().value("seq").toInt(), releaseMark) << "a transfer command before the release";

    ASSERT_TRUE(m_second.waitForRecord("main.appendMessageHtml(1:" + v, secondFrom))
        << m_second.error().toStdString();
    const QJsonArray downloads = remoteCalls(kRecordDownload, transferMark);
    ASSERT_EQ(downloads.size(), 1);
    const QJsonObject asked = downloads.at(0).toObject();
    EXPECT_GT(asked.value("seq").toInt(), toColleague.value("seq").toInt());
    const QJsonObject askedFor = asked.value("params").toObject().value("this").toObject();
    EXPECT_EQ(askedFor.value("visitorid").toInt(), kTransferVisitor);
    EXPECT_EQ(askedFor.value("websiteid").toInt(), kTransferSite) << "the visitor's own web site";
    const QJsonObject colleagueLogin = m_service.waitFor(
        QJsonObject{{"service", "user_centre"}, {"kind", "login"}, {"uid", kSecondUid}, {"outcome", "ok"}});
    EXPECT_EQ(asked.value("params").toObject().value("tokenkey").toString(),
              colleagueLogin.value("token").toString())
        << "asked by the colleague";
    EXPECT_GE(inboxCount("TRANCLER"), 1) << "the visitor hears of the transfer too";

    // The colleague is told who handed the visitor over and why, then sees
    // the conversation: the last clerk's name, the visitor's line and the
    // first clerk's answer, in that order, under the names the record gives.
    const QStringList seen = m_second.records();
    const std::string context = secondRecords(secondFrom);
    EXPECT_GE(findIn(seen, "main.showTipInfo", {"客服@@因@@事由已将该访客@@转交给您。", kFirstNick, reason},
                     secondFrom),
              0)
        << context;
    const int tip = findIn(seen, "main.formatLastChatTip(\"" + kFirstNick + "\")", {}, secondFrom);
    ASSERT_GE(tip, 0) << context;
    const int first =
        findIn(seen, "main.formatHistoryMessage(name=\"" + kTransferVisitorName + "\"", {visitorLine}, tip);
    ASSERT_GT(first, tip) << context;
    const int second =
        findIn(seen, "main.formatHistoryMessage(name=\"" + kFirstNick + "\"", {clerkLine}, first);
    ASSERT_GT(second, first) << context;
    const int shown = findIn(seen, "main.appendMessageHtml(1:" + v, {}, second);
    ASSERT_GT(shown, second) << context;
    EXPECT_TRUE(seen[shown].contains(visitorLine) && seen[shown].contains(clerkLine)) << context;
    EXPECT_LT(findIn(seen, "main.formatHistoryMessage(", {oldLine}, secondFrom), 0) << "an older record";
}

} // namespace
