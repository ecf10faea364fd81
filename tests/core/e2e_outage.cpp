// End to end: no line is lost without a word across an outage of the message
// server. In each of three outages (the session dropped by the server, the
// server silent until the client gives the session up, the server restarted)
// the visitor and the clerk write before the loss is noticed, while the
// session is down and after it is back; every line both ways is counted:
// each visitor line is shown once, each clerk line reaches the visitor once
// or is shown in its chat as not sent.
#include "vztest_signed_in.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

#include <gtest/gtest.h>

#include <iostream>

namespace {

constexpr int kOutageVisitor = 70101;
const QString kOutageV = QString::number(kOutageVisitor);
const QString kNotSentNotice =
    "main.showChatNotice(1, " + kOutageV + ", 2, \"连接已断开，消息未发送，请稍后重发。\"";

class EndToEndOutage : public vztest::SignedInClerkTest
{
protected:
    void SetUp() override
    {
        vztest::SignedInClerkTest::SetUp();
        if (HasFatalFailure())
            return;
        visitorArrivesAndChats(kOutageVisitor, "在吗？");
    }

    std::string records() { return m_client.records().join("\n").toStdString(); }

    QJsonObject server(const QJsonObject& command)
    {
        return m_service.call({{"cmd", "message_server"}, {"command", command}, {"host", m_host}});
    }

    // A visitor line, through the server the clerk signed in at; its message id.
    qint64 visitorSays(const QString& text)
    {
        const QJsonObject answer = server({{"cmd", "visitor_send"},
                                           {"visitor", kOutageVisitor},
                                           {"to", QJsonArray{0, m_uid}},
                                           {"tag", "SDTXTMSG"},
                                           {"fields", QJsonObject{{"text", text}}}});
        EXPECT_TRUE(answer.value("ok").toBool()) << m_service.error().toStdString();
        m_visitorLines << text;
        return answer.value("answers")
            .toArray()
            .at(0)
            .toObject()
            .value("answer")
            .toObject()
            .value("message_id")
            .toVariant()
            .toLongLong();
    }

    // Whether the client acknowledged the relayed message.
    bool acknowledged(qint64 messageId)
    {
        const QJsonObject relays = server({{"cmd", "relays"}})
                                       .value("answers")
                                       .toArray()
                                       .at(0)
                                       .toObject()
                                       .value("answer")
                                       .toObject()
                                       .value("relays")
                                       .toObject();
        const QString key = QString("%1>0:%2").arg(messageId).arg(m_uid);
        return relays.value(key).toObject().value("acked").toInt() > 0;
    }

    // Until the condition holds, letting the client take what arrives
    // (its clock barely moves); false after timeoutMs of real time.
    template <typename Pred> bool eventually(Pred done, int timeoutMs = 60000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > timeoutMs)
                return false;
            settle();
        }
        return true;
    }

    // Waits until a record mentions the text.
    bool recorded(const QString& text)
    {
        return eventually([&] {
            for (const QString& r : m_client.records())
                if (r.contains(text))
                    return true;
            return false;
        });
    }

    // A clerk line: accepted ("ok 0") or refused at once ("ok 1").
    void clerkSays(const QString& text)
    {
        const QString xml = "<msg><m t=\"" + text + "\"/></msg>";
        const QString answer =
            m_client.ask("chat-send " + kOutageV + " " + QString::fromLatin1(QUrl::toPercentEncoding(xml)));
        ASSERT_TRUE(answer == "ok 0" || answer == "ok 1") << answer.toStdString();
        m_clerkLines << text;
    }

    // Lets the client take what arrived, its clock barely moving.
    void settle()
    {
        for (int i = 0; i < 30; ++i)
            m_client.ask("advance 1 1");
    }
    void advance(int ms) { m_client.ask(QString("advance %1 100").arg(ms)); }

    // Until the client signed in again after `since`.
    bool signedInAgain(int since)
    {
        return !m_service
                    .waitFor(
                        [](const QJsonObject& e) {
                            return e.value("service").toString() == "message_server" &&
                                   e.value("kind").toString() == "sign_in" && e.value("status").toInt() == 0;
                        },
                        since, 60000, [&]() { m_client.ask("advance 100 100"); })
                    .isEmpty();
    }

    // How often each visitor line was shown in the chat (live, or queued
    // and shown when the chat opens), and how often each clerk line reached
    // the visitor.
    int shown(const QString& text)
    {
        int n = 0;
        for (const QString& r : m_client.records()) {
            if ((r.startsWith("main.showChatRecord(1:" + kOutageV) ||
                 r.startsWith("main.openChat(1:" + kOutageV)) &&
                r.contains(text))
                n += r.count(text);
        }
        return n;
    }
    // A block the client sent again because the virtual clock outran the
    // server's acknowledgement carries the same message id, and the server
    // drops it ("duplicate"): the visitor sees it once. A line sent again
    // under a new id would count twice.
    int arrived(const QString& text)
    {
        int n = 0;
        for (const QJsonValue& v : m_service.visitorMail("inbox", kOutageVisitor, m_host)) {
            const QJsonObject entry = v.toObject();
            n += !entry.value("duplicate").toBool() &&
                 entry.value("command").toObject().value("text").toString().contains("\"" + text + "\"");
        }
        return n;
    }
    int notSentNotices()
    {
        int n = 0;
        for (const QString& r : m_client.records())
            n += r.startsWith(kNotSentNotice);
        return n;
    }

    QStringList m_visitorLines;
    QStringList m_clerkLines;
};

TEST_F(EndToEndOutage, EveryLineOfThreeOutagesArrivesOrIsShownAsNotSent)
{
    struct Outage
    {
        const char* name;
        QJsonObject begin; // the server's fault
    };
    const Outage outages[] = {
        {"dropped", QJsonObject{{"cmd", "drop"}, {"to", QJsonArray{0, 0}}}},
        {"paused", QJsonObject{{"cmd", "pause"}, {"on", true}}},
        {"restarted", QJsonObject{{"cmd", "restart"}}},
    };
    int noticesBefore = notSentNotices();
    for (const Outage& outage : outages) {
        SCOPED_TRACE(outage.name);
        const QString name = outage.name;
        m_visitorLines.clear();
        m_clerkLines.clear();
        const int since = m_service.mark();

        visitorSays("visitor before " + name);
        clerkSays("clerk before " + name);
        ASSERT_TRUE(recorded("visitor before " + name)) << records();

        QJsonObject fault = outage.begin;
        if (fault.contains("to"))
            fault["to"] = QJsonArray{0, m_uid};
        ASSERT_TRUE(server(fault).value("ok").toBool()) << m_service.error().toStdString();
        // Not noticed yet: both sides write.
        visitorSays("visitor unnoticed " + name);
        clerkSays("clerk unnoticed " + name);
        settle();

        if (name == "paused") {
            // Four undelivered pulses give the session up; then the server
            // speaks again and a line reaches the old session before the
            // retry signs in.
            for (int i = 0; i < 4 && m_client.status("session") == 2; ++i) {
                advance(15100);
                advance(3000);
            }
            ASSERT_NE(m_client.status("session"), 2) << records();
            clerkSays("clerk while down " + name);
            ASSERT_TRUE(server({{"cmd", "pause"}, {"on", false}}).value("ok").toBool());
            const qint64 late = visitorSays("visitor to the old session " + name);
            ASSERT_TRUE(eventually([&] { return acknowledged(late); })) << "the old session took the line";
        } else {
            // The next pulse tells: 5 signs in again at once, 6 stops the
            // session and retries after 20 s.
            advance(15100);
            settle();
            if (name == "restarted") {
                ASSERT_TRUE(eventually([&] { return m_client.status("session") == 4; })) << records();
                clerkSays("clerk while down " + name);
            }
        }
        ASSERT_TRUE(signedInAgain(since)) << m_service.error().toStdString() << records();
        // The stored messages are fetched 5 s after the sign-in.
        advance(6000);
        settle();
        visitorSays("visitor after " + name);
        clerkSays("clerk after " + name);
        settle();
        advance(31000); // one tick: anything still waiting would go now
        settle();
        m_client.ask("chat-open 1 " + kOutageV);

        int lostSilently = 0;
        for (const QString& line : m_visitorLines) {
            eventually([&] { return shown(line) > 0; }, 20000);
            const int n = shown(line);
            EXPECT_EQ(n, 1) << line.toStdString() << "\n" << records();
            lostSilently += n == 0;
        }
        const int notices = notSentNotices() - noticesBefore;
        int arrivedLines = 0;
        for (const QString& line : m_clerkLines) {
            eventually([&] { return arrived(line) > 0; }, 5000);
            const int n = arrived(line);
            EXPECT_LE(n, 1) << line.toStdString();
            arrivedLines += n > 0;
        }
        const int clerkLost = m_clerkLines.size() - arrivedLines - notices;
        lostSilently += clerkLost > 0 ? clerkLost : 0;
        std::cout << "[ outage " << outage.name << " ] visitor lines " << m_visitorLines.size()
                  << ", clerk lines " << m_clerkLines.size() << " (" << arrivedLines << " arrived, "
                  << notices << " shown as not sent), lost silently " << lostSilently << std::endl;
        EXPECT_EQ(lostSilently, 0) << records();
        EXPECT_EQ(arrivedLines + notices, m_clerkLines.size()) << "each clerk line arrives or is shown, once";
        noticesBefore = notSentNotices();
    }

    EXPECT_EQ(m_client.ask("exit yes"), "ok 0");
    EXPECT_EQ(m_client.waitForExit(), 0) << m_client.output().toStdString();
}

// The whole service freezes (message server and remote API, as under a
// stopped process) just before the clerk ends a conversation with the
// handling dialog on and submits a remark; the client gives the session up
// while the record's upload waits. Once the service is back the conversation
// is stored once, and the handling the clerk submitted goes up with it.
TEST_F(EndToEndOutage, AHandlingSubmittedWhileTheServiceIsFrozenReachesItWithItsRecord)
{
    const QString remark = "已退款，请查收";
    clerkSays("好的，马上处理");
    ASSERT_TRUE(eventually([&] { return arrived("好的，马上处理") > 0; }));
    ASSERT_EQ(m_client.ask("handling -1 1 " + QString::fromLatin1(QUrl::toPercentEncoding(remark))), "ok 0");

    const auto remoteApi = [&](const QJsonObject& command) {
        return m_service.call({{"cmd", "remote_api"}, {"command", command}}).value("answer").toObject();
    };
    const int since = m_service.mark();
    ASSERT_TRUE(server({{"cmd", "pause"}, {"on", true}}).value("ok").toBool())
        << m_service.error().toStdString();
    ASSERT_TRUE(remoteApi({{"cmd", "freeze"}, {"on", true}}).value("frozen").toBool())
        << m_service.error().toStdString();

    EXPECT_EQ(m_client.ask("chat-end " + kOutageV), "ok 0");
    ASSERT_TRUE(recorded("main.submitHandling(1:" + kOutageV)) << records();
    // The record's upload waits at the frozen remote API.
    ASSERT_TRUE(eventually([&] {
        return remoteApi({{"cmd", "stats"}}).value("frozen_waiting").toInt() >= 1;
    })) << records();
    // The pulses go unanswered until the session is given up.
    for (int i = 0; i < 4 && m_client.status("session") == 2; ++i) {
        advance(15100);
        advance(3000);
    }
    ASSERT_NE(m_client.status("session"), 2) << records();

    ASSERT_TRUE(remoteApi({{"cmd", "freeze"}, {"on", false}}).contains("frozen"));
    ASSERT_TRUE(server({{"cmd", "pause"}, {"on", false}}).value("ok").toBool());
    ASSERT_TRUE(signedInAgain(since)) << m_service.error().toStdString() << records();

    const QJsonObject deal =
        m_service.waitFor([](const QJsonObject& e) { return e.value("kind").toString() == "chat_deal"; },
                          since, 60000, [&]() { m_client.ask("advance 100 100"); });
    ASSERT_FALSE(deal.isEmpty()) << "the handling never reached the service\n"
                                 << m_service.error().toStdString();
    const QJsonArray stored =
        m_service.call({{"cmd", "world"}, {"path", QJsonArray{"chat_records"}}}).value("data").toArray();
    QJsonArray ofVisitor;
    for (const QJsonValue& v : stored) {
        if (v.toObject().value("visitorid").toInt() == kOutageVisitor)
            ofVisitor.append(v);
    }
    ASSERT_EQ(ofVisitor.size(), 1) << "the conversation stored once";
    const QJsonObject record = ofVisitor.at(0).toObject();
    EXPECT_TRUE(record.value("contentstr").toString().contains("好的，马上处理"));
    EXPECT_EQ(deal.value("recordid").toInt(), record.value("id").toInt());
    const QJsonArray deals = record.value("deals").toArray();
    ASSERT_EQ(deals.size(), 1);
    EXPECT_EQ(deals.at(0).toObject().value("remark").toString(), remark);
    EXPECT_EQ(deals.at(0).toObject().value("dealstatus").toInt(), 1);

    EXPECT_EQ(m_client.ask("exit yes"), "ok 0");
    EXPECT_EQ(m_client.waitForExit(), 0) << m_client.output().toStdString();
}

// The remote API refuses the record while the clerk ends a conversation with
// the handling dialog on, and the clerk quits before it takes it. The record
// and the handling the clerk submitted wait on this computer; at the next
// start the record goes up once, and the handling with it.
TEST_F(EndToEndOutage, AHandlingSubmittedBeforeTheClerkQuitsDuringAnOutageGoesUpAtTheNextStart)
{
    const QString remark = "下次登录再提交";
    clerkSays("请稍等");
    ASSERT_TRUE(eventually([&] { return arrived("请稍等") > 0; }));
    ASSERT_EQ(m_client.ask("handling -1 1 " + QString::fromLatin1(QUrl::toPercentEncoding(remark))), "ok 0");

    const QString add = "CVZBaseChatRecord__Add";
    const QJsonObject http500{{"kind", "status"}, {"status", 500}};
    ASSERT_TRUE(m_service.scriptRemoteApi(add, QJsonArray{http500, http500, http500}))
        << m_service.error().toStdString();
    const int since = m_service.mark();
    const auto refused = [&] {
        int n = 0;
        for (const QJsonValue& v : m_service.events(since, "remote_api", "call"))
            n += v.toObject().value("method").toString() == add;
        return n;
    };
    EXPECT_EQ(m_client.ask("chat-end " + kOutageV), "ok 0");
    ASSERT_TRUE(recorded("main.submitHandling(1:" + kOutageV)) << records();
    ASSERT_TRUE(eventually([&] { return refused() >= 3; })) << m_service.error().toStdString();

    EXPECT_EQ(m_client.ask("exit yes"), "ok 0");
    EXPECT_EQ(m_client.waitForExit(), 0) << m_client.output().toStdString();
    EXPECT_EQ(refused(), 3);
    const auto ofVisitor = [&] {
        QJsonArray found;
        for (const QJsonValue& v : m_service.call({{"cmd", "world"}, {"path", QJsonArray{"chat_records"}}})
                                       .value("data")
                                       .toArray()) {
            if (v.toObject().value("visitorid").toInt() == kOutageVisitor)
                found.append(v);
        }
        return found;
    };
    ASSERT_TRUE(ofVisitor().isEmpty());

    const int restart = m_service.mark();
    vztest::HeadlessClient again;
    ASSERT_TRUE(signIn(again)) << again.error().toStdString();
    const QJsonObject deal =
        m_service.waitFor([](const QJsonObject& e) { return e.value("kind").toString() == "chat_deal"; },
                          restart, 60000, [&]() { again.ask("advance 100 100"); });
    ASSERT_FALSE(deal.isEmpty()) << "the handling never reached the service\n"
                                 << m_service.error().toStdString();
    const QJsonArray stored = ofVisitor();
    ASSERT_EQ(stored.size(), 1) << "the conversation stored once";
    const QJsonObject record = stored.at(0).toObject();
    EXPECT_TRUE(record.value("contentstr").toString().contains("请稍等"));
    EXPECT_EQ(deal.value("recordid").toInt(), record.value("id").toInt());
    const QJsonArray deals = record.value("deals").toArray();
    ASSERT_EQ(deals.size(), 1);
    EXPECT_EQ(deals.at(0).toObject().value("remark").toString(), remark);
    EXPECT_EQ(deals.at(0).toObject().value("dealstatus").toInt(), 1);

    EXPECT_EQ(again.ask("exit yes"), "ok 0");
    EXPECT_EQ(again.waitForExit(), 0) << again.output().toStdString();
}

} // namespace
