// End to end: conversations of the real client program (headless windows)
// against the whole simulated service. A visitor's line, its reminders and
// the conversation list; the clerk's reply and the typing preview; the
// invitation and its answers; a direct chat; ending a chat and its chat
// record; every open conversation uploaded when the clerk leaves.
#include "vztest_clerk_log.h"
#include "vztest_signed_in.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Scripted visitors of the demo world, off line until a test brings them.
constexpr int kVisitor = 70101;
constexpr int kOtherVisitor = 70102;
// On line in the demo world, browsing web site 301.
constexpr int kBrowsingVisitor = 70001;

QString words(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

class EndToEndConversation : public vztest::SignedInClerkTest
{
protected:
    void SetUp() override
    {
        vztest::SignedInClerkTest::SetUp();
        if (HasFatalFailure())
            return;
        // The online visitors are listed: the managers know the world.
        ASSERT_TRUE(m_client.waitForRecord("main.addVisitor(1:" + QString::number(kBrowsingVisitor)))
            << m_client.error().toStdString();
    }

    // Runs visitor steps of the world (arrive, browse, chat, leave) and waits
    // until they were all sent.
    void visitors(const QJsonArray& steps)
    {
        const int mark = m_service.mark();
        ASSERT_TRUE(m_service.ok({{"cmd", "visitors"}, {"steps", steps}, {"pace", 0}}))
            << m_service.error().toStdString();
        const QJsonObject done = m_service.waitFor({{"service", "visitors"}, {"kind", "done"}}, mark);
        ASSERT_FALSE(done.isEmpty()) << m_service.error().toStdString();
        ASSERT_EQ(done.value("error").toString(), "");
    }
    void arrive(int visitor) { visitors({QJsonObject{{"visitor", visitor}, {"do", "arrive"}}}); }
    void say(int visitor, const QString& text)
    {
        visitors({QJsonObject{{"visitor", visitor}, {"do", "chat"}, {"text", text}}});
    }

    // One command of a visitor to the clerk, through the server it signed in at.
    void visitorSends(int visitor, const QString& tag, const QJsonObject& fields)
    {
        const QJsonObject command{{"cmd", "visitor_send"},
                                  {"visitor", visitor},
                                  {"to", QJsonArray{0, m_uid}},
                                  {"tag", tag},
                                  {"fields", fields}};
        ASSERT_TRUE(m_service.ok({{"cmd", "message_server"}, {"command", command}, {"host", m_host}}))
            << m_service.error().toStdString();
    }

    // What the clerk sent a visitor so far (decoded commands).
    QJsonArray inbox(int visitor) { return m_service.visitorMail("inbox", visitor, m_host); }

    // What a visitor sent the clerk (decoded commands with their times), of one tag.
    QJsonArray outbox(int visitor, const QString& tag)
    {
        QJsonArray out;
        for (const QJsonValue& v : m_service.visitorMail("outbox", visitor, m_host)) {
            if (v.toObject().value("command").toObject().value("tag").toString() == tag)
                out.append(v);
        }
        return out;
    }

    // The first command with this tag in a visitor's inbox, waiting for it.
    QJsonObject waitForInbox(int visitor, const QString& tag, int skip = 0)
    {
        QJsonObject found;
        m_service.waitFor(
            [&](const QJsonObject&) {
                int seen = 0;
                for (const QJsonValue& v : inbox(visitor)) {
                    const QJsonObject entry = v.toObject();
                    if (entry.value("command").toObject().value("tag").toString() == tag && seen++ == skip) {
                        found = entry;
                        return true;
                    }
                }
                return false;
            },
            0, 60000);
        return found;
    }

    // Remote-API calls of one method from `since` on.
    QJsonArray calls(const QString& method, int since = 0)
    {
        QJsonArray out;
        for (const QJsonValue& v : m_service.events(since, "remote_api", "call")) {
            if (v.toObject().value("method").toString() == method)
                out.append(v);
        }
        return out;
    }

    // Waits until `count` calls of a method were made from `since` on.
    bool waitForCalls(const QString& method, int count, int since = 0)
    {
        const QJsonObject e = m_service.waitFor(
            [&](const QJsonObject&) { return calls(method, since).size() >= count; }, since, 60000);
        return !e.isEmpty();
    }

    QString drive(const QString& line) { return m_client.ask(line); }

    // Waits until the client's log holds `count` lines with `text` (the log
    // is flushed line by line).
    bool waitForLogLines(const QString& text, int count)
    {
        const QString home = m_service.clientEnvironment("a").value("HOME");
        QElapsedTimer timer;
        timer.start();
        int seen = 0;
        while (timer.elapsed() < 60000) {
            seen = vztest::clerkLogsUnder(home).count(text);
            if (seen >= count)
                return true;
            m_client.ask("ping");
            QThread::msleep(20);
        }
        ADD_FAILURE() << "the log has " << seen << " lines with " << text.toStdString() << ", not " << count;
        return false;
    }
    std::string records() { return m_client.records().join("\n").toStdString(); }
};

const QString kV = QString::number(kVisitor);

TEST_F(EndToEndConversation, VisitorLineRemindsPlaysItsSoundAndMarksTheConversationAsNewMessage)
{
    // The first conversation comes to the front by itself; the second waits.
    const QString other = QString::number(kOtherVisitor);
    visitors({QJsonObject{{"visitor", kVisitor}, {"do", "arrive"}},
              QJsonObject{{"visitor", kOtherVisitor}, {"do", "arrive"}},
              QJsonObject{{"visitor", kVisitor}, {"do", "chat"}, {"text", "在吗？"}}});
    ASSERT_TRUE(m_client.waitForRecord("main.showChatRecord(1:" + kV)) << records();
    // The message sound plays at most once in 3 s.
    ASSERT_EQ(drive("advance 3500 500"), "ok");

    const int from = m_client.records().size();
    say(kOtherVisitor, "保修期是多久？");
    ASSERT_TRUE(m_client.waitForRecord("remindBox.setMessage(1:" + other + ", 1, ", from)) << records();
    EXPECT_GE(m_client.findRecord("sound.play(", from), 0) << records();
    EXPECT_GE(m_client.findRecord("main.addTalkingVisitor(1:" + other + ", 2)", from), 0) << records();
    EXPECT_GE(m_client.findRecord("tray.startBlink(7", from), 0) << records();
    EXPECT_LT(m_client.findRecord("main.showChatRecord(1:" + other, from), 0) << "kept as unread\n"
                                                                              << records();

    // Opening the chat hands the queued line to the chat panel.
    const int open = m_client.records().size();
    EXPECT_EQ(drive("chat-open 1 " + other), "ok 0");
    const int shown = m_client.findRecord("main.openChat(1:" + other + ", n=1, ", open);
    ASSERT_GE(shown, 0) << records();
    EXPECT_TRUE(m_client.records().at(shown).contains("保修期是多久？")) << records();
}

TEST_F(EndToEndConversation, ClerkReplyReachesTheVisitorAsAResentTextAndTheTypingPreviewReachesTheWindow)
{
    arrive(kVisitor);
    say(kVisitor, "在吗？");
    ASSERT_TRUE(m_client.waitForRecord("main.addTalkingVisitor(1:" + kV)) << records();

    const int from = m_client.records().size();
    visitorSends(kVisitor, "INPUTCLE", {{"text", "我想问一下"}});
    ASSERT_TRUE(m_client.waitForRecord("main.showVisitorInputting(1:" + kV + ", \"我想问一下\")", from))
        << records();

    const QString reply = "<msg><m t=\"您好，有货。\"/></msg>";
    EXPECT_EQ(drive("chat-send " + kV + " " + words(reply)), "ok 0");
    const QJsonObject got = waitForInbox(kVisitor, "SDTXTMSG");
    ASSERT_FALSE(got.isEmpty()) << m_service.error().toStdString();
    const QJsonObject command = got.value("command").toObject();
    EXPECT_EQ(command.value("text").toString(), reply);
    EXPECT_EQ(command.value("sender").toArray(), (QJsonArray{0, m_uid}));
    EXPECT_EQ(got.value("flag").toBool(), true) << "the reply goes with the resend flag";
}

TEST_F(EndToEndConversation, LineWrittenWhileTheSessionIsDownIsReportedAsNotSentAndNothingIsLost)
{
    arrive(kVisitor);
    say(kVisitor, "在吗？");
    ASSERT_TRUE(m_client.waitForRecord("main.addTalkingVisitor(1:" + kV)) << records();

    // The server restarted: the session waits 20 s for its next sign-in.
    const int since = m_service.mark();
    ASSERT_TRUE(m_service.setPulseScript(QJsonArray{6})) << m_service.error().toStdString();
    drive("advance 15100 100");
    ASSERT_FALSE(
        m_service.waitFor(QJsonObject{{"service", "message_server"}, {"kind", "pulse"}, {"status", 6}}, since)
            .isEmpty())
        << m_service.error().toStdString();
    for (int i = 0; i < 20; ++i)
        drive("advance 1 1");

    const int from = m_client.records().size();
    EXPECT_EQ(drive("chat-send " + kV + " " + words("<msg><m t=\"稍等\"/></msg>")), "ok 1");
    EXPECT_TRUE(m_client.waitForRecord(
        "main.showChatNotice(1, " + kV + ", 2, \"连接已断开，消息未发送，请稍后重发。\"", from))
        << records();

    // Back on line, the same line goes out and reaches the visitor once.
    drive("advance 20500 100");
    ASSERT_FALSE(m_service
                     .waitFor(
                         [](const QJsonObject& e) {
                             return e.value("service").toString() == "message_server" &&
                                    e.value("kind").toString() == "sign_in";
                         },
                         since, 60000, [&]() { m_client.ask("advance 10 10"); })
                     .isEmpty())
        << m_service.error().toStdString();
    QString answer;
    for (int i = 0;
         i < 200 && (answer = drive("chat-send " + kV + " " + words("<msg><m t=\"稍等\"/></msg>"))) != "ok 0";
         ++i)
        drive("advance 10 10");
    EXPECT_EQ(answer, "ok 0");
    const QJsonObject got = waitForInbox(kVisitor, "SDTXTMSG");
    ASSERT_FALSE(got.isEmpty());
    int copies = 0;
    for (const QJsonValue& v : inbox(kVisitor))
        copies += v.toObject().value("command").toObject().value("text").toString().contains("稍等");
    EXPECT_EQ(copies, 1);
}

TEST_F(EndToEndConversation, VisitorsFileOfferIsSavedUnderItsBareNameBesideAnExistingFileByteForByte)
{
    constexpr int kSize = 70000;
    ASSERT_TRUE(m_service.ok({{"cmd", "web"}, {"path", "/control/file?name=offer.bin&size=70000"}}))
        << m_service.error().toStdString();
    QUrl web(m_service.description().value("urls").toObject().value("web").toString());
    web.setPath("/files/offer.bin");
    const QString url = web.toString();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile existing(folder.filePath("offer.bin"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("the clerk's own file");
    existing.close();

    arrive(kVisitor);
    say(kVisitor, "我发个文件给你");
    ASSERT_TRUE(m_client.waitForRecord("main.addTalkingVisitor(1:" + kV)) << records();
    // The offer names a path; only its last part may count.
    const int from = m_client.records().size();
    visitorSends(kVisitor, "CLEFILET", {{"file_url", url}, {"file_name", "../../tmp/offer.bin"}});
    ASSERT_TRUE(m_client.waitForRecord("main.onFileSendStart(1:" + kV, from)) << records();
    const QString line = m_client.records().at(m_client.findRecord("main.onFileSendStart(1:" + kV, from));
    const QRegularExpressionMatch offer = QRegularExpression("transfer:(-?\\d+) \"([^\"]*)\"").match(line);
    ASSERT_TRUE(offer.hasMatch()) << line.toStdString();
    EXPECT_EQ(offer.captured(2), "offer.bin");
    EXPECT_GE(m_client.findRecord("remindBox.setMessage(1:" + kV + ", 3, ", from), 0) << records();

    const int accepted = m_client.records().size();
    EXPECT_EQ(drive("file-accept " + kV + " " + offer.captured(1) + " " + words(folder.filePath("picked"))),
              "ok 0");
    ASSERT_TRUE(m_client.waitForRecord("main.onFileTransmitFinished(", accepted)) << records();

    // The clerk's own file is untouched; the offer went beside it.
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("the clerk's own file"));
    QFile received(folder.filePath("offer (1).bin"));
    ASSERT_TRUE(received.open(QIODevice::ReadOnly))
        << QDir(folder.path()).entryList().join(", ").toStdString();
    QByteArray expected(kSize, '\0');
    for (int i = 0; i < kSize; ++i)
        expected[i] = static_cast<char>((i * 31 + 7) & 0xFF);
    EXPECT_TRUE(received.readAll() == expected) << "the bytes the service holds";
    EXPECT_FALSE(QFile::exists("/tmp/offer.bin") &&
                 QFileInfo("/tmp/offer.bin").lastModified().secsTo(QDateTime::currentDateTime()) < 60);
}

TEST_F(EndToEndConversation, InvitationGoesOutAndEachAnswerIsHandled)
{
    const QString v = QString::number(kBrowsingVisitor);
    const auto stateEvent = [&](int state, int since) {
        return m_service.waitFor(QJsonObject{{"service", "remote_api"},
                                             {"kind", "visitor_state"},
                                             {"visitorid", kBrowsingVisitor},
                                             {"state", state}},
                                 since);
    };
    struct Case
    {
        int reply;
        int state; // the visitor's state the service is told
    };
    int invitations = 0;
    for (const Case& c : {Case{0, 3}, Case{2, 3}, Case{1, 2}}) {
        SCOPED_TRACE(c.reply);
        const int mark = m_service.mark();
        const int from = m_client.records().size();
        EXPECT_EQ(drive("invite " + v), "ok 0");
        ASSERT_FALSE(waitForInbox(kBrowsingVisitor, "CLEINVIT", invitations++).isEmpty())
            << m_service.error().toStdString();
        ASSERT_FALSE(stateEvent(4, mark).isEmpty()) << m_service.error().toStdString();
        visitorSends(kBrowsingVisitor, "INVIREPY", {{"reply", c.reply}});
        EXPECT_FALSE(stateEvent(c.state, mark).isEmpty()) << m_service.error().toStdString();
        // The invitation made the visitor the chat in front: the answers show there.
        if (c.reply == 0) {
            EXPECT_TRUE(m_client.waitForRecord("main.onInviteReply(1:" + v + ", \"\")", from)) << records();
            // A refusal goes back to browsing after 5 s.
            EXPECT_FALSE(m_service
                             .waitFor(
                                 [&](const QJsonObject& e) {
                                     return e.value("kind").toString() == "visitor_state" &&
                                            e.value("visitorid").toInt() == kBrowsingVisitor &&
                                            e.value("state").toInt() == 1;
                                 },
                                 mark, 60000, [&]() { m_client.ask("advance 500 100"); })
                             .isEmpty());
        } else if (c.reply == 2) {
            EXPECT_TRUE(m_client.waitForRecord(
                "main.onInviteReply(1:" + v + ", \"手动邀请次数已满,不能继续邀请访客通话。\")", from))
                << records();
        } else {
            EXPECT_TRUE(m_client.waitForRecord("main.refreshVisitorState(1:" + v, from)) << records();
        }
    }
    // In conversation now: a further invitation is refused in the chat, nothing is sent.
    const int from = m_client.records().size();
    EXPECT_EQ(drive("invite " + v), "ok 0");
    EXPECT_TRUE(m_client.waitForRecord(
        "main.showChatNotice(1, " + v + ", 2, \"访客正在通话中，不能再邀请通话！\"", from))
        << records();
    int sent = 0;
    for (const QJsonValue& e : inbox(kBrowsingVisitor))
        sent += e.toObject().value("command").toObject().value("tag").toString() == "CLEINVIT";
    EXPECT_EQ(sent, invitations);
}

TEST_F(EndToEndConversation, DirectChatAnsweredZeroTakesTheVisitorAndTwentyLeavesItToTheColleague)
{
    // 70001 browses; 70002 is in conversation with the colleague 9002.
    struct Case
    {
        int err;
        int visitor;
    };
    for (const Case& c : {Case{0, kBrowsingVisitor}, Case{20, 70002}}) {
        SCOPED_TRACE(c.err);
        const QString v = QString::number(c.visitor);
        const int mark = m_service.mark();
        const int from = m_client.records().size();
        EXPECT_EQ(drive("direct " + v), "ok 0");
        ASSERT_FALSE(m_service
                         .waitFor(QJsonObject{{"service", "remote_api"},
                                              {"kind", "call"},
                                              {"method", "CVZBaseVisitCount__DirectChatting"}},
                                  mark)
                         .isEmpty())
            << m_service.error().toStdString();
        ASSERT_TRUE(m_client.waitForRecord("main.updateVisitor(1:" + v, from)) << records();
        if (c.err == 0) {
            EXPECT_FALSE(m_service
                             .waitFor(QJsonObject{{"service", "remote_api"},
                                                  {"kind", "visitor_state"},
                                                  {"visitorid", c.visitor},
                                                  {"state", 2}},
                                      mark)
                             .isEmpty());
        }
    }
}

// The record's content is compared with the document written out here by
// hand, as TinyXML's printer lays it out: the declaration, four blanks per
// level, each line re-printed from its own chat-message XML. An attribute
// value holding a double quote is printed between single quotes.
TEST_F(EndToEndConversation, EndingAChatSendsCloseThenTheChatRecordThenItsStateAndTheUnclassifiedHandling)
{
    ASSERT_EQ(m_uid, 5001) << "the demo account";
    arrive(kVisitor);
    say(kVisitor, "你好，运费 <10元> & \"包邮\"吗？");
    ASSERT_TRUE(m_client.waitForRecord("main.addTalkingVisitor(1:" + kV)) << records();
    ASSERT_TRUE(m_client.waitForRecord("main.showChatRecord(1:" + kV)) << records();
    // Written as the chat panel may write it; the record holds it as TinyXML prints it.
    const QString reply =
        "<m type=\"0\" t=\"包邮 &amp; 送货上门 &gt; 3天 'VIP'\" f=\"微软雅黑\" w=\"700\" h=\"12\" "
        "c=\"ff0000\" cs=\"134\" b=\"1\"/>";
    EXPECT_EQ(drive("chat-send " + kV + " " + words(reply)), "ok 0");
    ASSERT_FALSE(waitForInbox(kVisitor, "SDTXTMSG").isEmpty());
    const int second = m_client.records().size();
    visitors({QJsonObject{
        {"visitor", kVisitor}, {"do", "chat"}, {"text", "好的"}, {"emotions", QJsonArray{"e01"}}}});
    ASSERT_TRUE(m_client.waitForRecord("main.showChatRecord(1:" + kV, second)) << records();
    EXPECT_EQ(
        drive("chat-send " + kV + " " +
              words("<m type=\"0\" t=\"再见\" f=\"宋体\" w=\"400\" h=\"10\" c=\"000000\" cs=\"134\" />")),
        "ok 0");
    ASSERT_FALSE(waitForInbox(kVisitor, "SDTXTMSG", 1).isEmpty());

    const int mark = m_service.mark();
    EXPECT_EQ(drive("chat-end " + kV), "ok 0");
    ASSERT_FALSE(waitForInbox(kVisitor, "CLECLOSE").isEmpty()) << m_service.error().toStdString();
    ASSERT_TRUE(waitForCalls("CVZBaseChatRecord__Add", 1, mark)) << m_service.error().toStdString();
    const QJsonObject record = calls("CVZBaseChatRecord__Add", mark).at(0).toObject();

    // Each line's time is the one its command carried.
    const QJsonArray visitorLines = outbox(kVisitor, "SDTXTMSG");
    ASSERT_EQ(visitorLines.size(), 2);
    const auto timeOf = [](const QJsonValue& entry) {
        return QString::number(entry.toObject().value("command").toObject().value("time").toInt());
    };
    const QString expected =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
            "<messagelist>\n"
            "    <message from=\"70101\" fromtype=\"1\" fromname=\"刘女士\" to=\"5001\" totype=\"0\" "
            "toname=\"小演\" sendtime=\"%1\" messagetype=\"1\">\n"
            "        <m type=\"0\" t='你好，运费 &lt;10元&gt; &amp; &quot;包邮&quot;吗？' f=\"宋体\" "
            "w=\"400\" "
            "h=\"10\" c=\"000000\" cs=\"134\" />\n"
            "    </message>\n"
            "    <message from=\"5001\" fromtype=\"0\" fromname=\"小演\" to=\"70101\" totype=\"1\" "
            "toname=\"刘女士\" sendtime=\"%2\" messagetype=\"1\">\n"
            "        <m type=\"0\" t=\"包邮 &amp; 送货上门 &gt; 3天 &apos;VIP&apos;\" f=\"微软雅黑\" "
            "w=\"700\" "
            "h=\"12\" c=\"ff0000\" cs=\"134\" b=\"1\" />\n"
            "    </message>\n"
            "    <message from=\"70101\" fromtype=\"1\" fromname=\"刘女士\" to=\"5001\" totype=\"0\" "
            "toname=\"小演\" sendtime=\"%3\" messagetype=\"1\">\n"
            "        <m type=\"0\" t=\"好的 \" f=\"宋体\" w=\"400\" h=\"10\" c=\"000000\" cs=\"134\">\n"
            "            <f p=\"2\" c=\"e01\" b=\"1\" />\n"
            "        </m>\n"
            "    </message>\n"
            "    <message from=\"5001\" fromtype=\"0\" fromname=\"小演\" to=\"70101\" totype=\"1\" "
            "toname=\"刘女士\" sendtime=\"%4\" messagetype=\"1\">\n"
            "        <m type=\"0\" t=\"再见\" f=\"宋体\" w=\"400\" h=\"10\" c=\"000000\" cs=\"134\" />\n"
            "    </message>\n"
            "</messagelist>\n")
            .arg(timeOf(visitorLines.at(0)), timeOf(waitForInbox(kVisitor, "SDTXTMSG")),
                 timeOf(visitorLines.at(1)), timeOf(waitForInbox(kVisitor, "SDTXTMSG", 1)));
    const QString sent =
        record.value("params").toObject().value("this").toObject().value("contentstr").toString();
    EXPECT_EQ(sent.toStdString(), expected.toStdString());
    // The store keeps it as it came.
    const QJsonArray stored =
        m_service.call(QJsonObject{{"cmd", "world"}, {"path", QJsonArray{"chat_records"}}})
            .value("data")
            .toArray();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.at(0).toObject().value("contentstr").toString().toStdString(), expected.toStdString());
    EXPECT_EQ(stored.at(0).toObject().value("visitorid").toInt(), kVisitor);

    // Then the record's state, after the record, and its handling: the
    // clerk classified nothing, so it is the unclassified one.
    ASSERT_TRUE(waitForCalls("CVZBaseRecordState__Add", 1, mark)) << m_service.error().toStdString();
    const int recordSeq = record.value("seq").toInt();
    EXPECT_GT(calls("CVZBaseRecordState__Add", mark).at(0).toObject().value("seq").toInt(), recordSeq);
    EXPECT_EQ(calls("CVZBaseRecordState__Add", mark)
                  .at(0)
                  .toObject()
                  .value("params")
                  .toObject()
                  .value("this")
                  .toObject()
                  .value("state")
                  .toInt(),
              2)
        << "not handled";
    ASSERT_TRUE(waitForCalls("CVZBaseDealRecord__Add", 1, mark)) << m_service.error().toStdString();
    const QJsonObject deal = calls("CVZBaseDealRecord__Add", mark)
                                 .at(0)
                                 .toObject()
                                 .value("params")
                                 .toObject()
                                 .value("this")
                                 .toObject();
    EXPECT_EQ(deal.value("clerkid").toInt(), -1) << "a clerk named for a handling nobody gave";
    EXPECT_EQ(deal.value("dealstatus").toInt(), 2);
    EXPECT_EQ(deal.value("chattypename").toString(), QStringLiteral("未分类"));
    EXPECT_EQ(deal.value("remark").toString(), QString());
    ASSERT_FALSE(m_service.waitFor({{"kind", "chat_deal"}}, mark).isEmpty())
        << m_service.error().toStdString();
    const QJsonArray kept =
        m_service.call(QJsonObject{{"cmd", "world"}, {"path", QJsonArray{"chat_records"}}})
            .value("data")
            .toArray();
    ASSERT_EQ(kept.at(0).toObject().value("deals").toArray().size(), 1) << "the service took it once";
}

TEST_F(EndToEndConversation, TrayExitWithFiveOpenConversationsLeavesFiveChatRecords)
{
    QJsonArray steps;
    const int ids[] = {70001, 70003, 70004, kVisitor, kOtherVisitor};
    for (int id : {kVisitor, kOtherVisitor})
        steps.append(QJsonObject{{"visitor", id}, {"do", "arrive"}});
    for (int id : ids)
        steps.append(
            QJsonObject{{"visitor", id}, {"do", "chat"}, {"text", "第" + QString::number(id) + "行"}});
    visitors(steps);
    for (int id : ids)
        ASSERT_TRUE(m_client.waitForRecord("main.addTalkingVisitor(1:" + QString::number(id))) << records();

    const int mark = m_service.mark();
    EXPECT_EQ(drive("exit yes"), "ok 0");
    EXPECT_EQ(m_client.waitForExit(), 0);
    EXPECT_EQ(calls("CVZBaseChatRecord__Add", mark).size(), 5) << m_service.error().toStdString();
}

// Visitors the service reports in conversation with this clerk count as
// transferred to the clerk: the tray's exit asks first, and declined it
// changes nothing (no conversation ends, no record goes up, the clerk stays
// signed in); consented, the conversation ends before the client quits.
TEST_F(EndToEndConversation, TrayExitDeclinedWhileAChatIsTransferredToTheClerkLeavesEverythingRunning)
{
    arrive(kVisitor);
    say(kVisitor, "在吗");
    ASSERT_TRUE(m_client.waitForRecord("main.addTalkingVisitor(1:" + kV)) << records();
    ASSERT_TRUE(waitForLogLines("onCheckoutVisitorState", 1)); // the arrival's read
    // The site's next list has the visitor's state read again: in conversation here.
    const int mark = m_service.mark();
    ASSERT_FALSE(
        m_service
            .waitFor(
                [&](const QJsonObject&) { return calls("CVZBaseVisitorState__checkout", mark).size() >= 1; },
                mark, 60000, [&]() { m_client.ask("advance 10000 1000"); })
            .isEmpty())
        << m_service.error().toStdString();
    // A read the service answered before it had the clerk's own state change
    // is read again: the visitor counts as transferred once a read holds.
    ASSERT_TRUE(m_client.waitUntil([&] { return drive("status").contains("transferred=1"); },
                                   "the visitor counted as transferred to the clerk"))
        << m_client.error().toStdString() << records();

    const int declined = m_service.mark();
    const int before = m_client.records().size();
    EXPECT_EQ(drive("exit no"), "ok 1");
    EXPECT_GE(m_client.findRecord("tray.confirm(transferred=1, answer=no", before), 0) << records();
    EXPECT_EQ(drive("status").section(' ', 0, 1), "ok state=3");
    EXPECT_TRUE(drive("status").contains("tray=1"));
    visitors({QJsonObject{{"visitor", kVisitor}, {"do", "chat"}, {"text", "还在吗"}}});
    ASSERT_TRUE(m_client.waitForRecord("main.showChatRecord(1:" + kV, before)) << records();
    EXPECT_EQ(calls("CVZBaseChatRecord__Add", declined).size(), 0);
    for (const QJsonValue& v : inbox(kVisitor))
        EXPECT_NE(v.toObject().value("command").toObject().value("tag").toString(), "CLECLOSE");
    EXPECT_TRUE(m_service.events(declined, "user_centre", "logout").isEmpty());

    EXPECT_EQ(drive("exit yes"), "ok 0");
    EXPECT_EQ(m_client.waitForExit(), 0);
    EXPECT_FALSE(waitForInbox(kVisitor, "CLECLOSE").isEmpty());
    EXPECT_EQ(calls("CVZBaseChatRecord__Add", declined).size(), 1);
}

TEST_F(EndToEndConversation, SignedInElsewhereWithThreeConversationsUploadsThreeRecordsBeforeQuitting)
{
    QJsonArray steps;
    const int ids[] = {70001, 70003, kVisitor};
    steps.append(QJsonObject{{"visitor", kVisitor}, {"do", "arrive"}});
    for (int id : ids)
        steps.append(
            QJsonObject{{"visitor", id}, {"do", "chat"}, {"text", "第" + QString::number(id) + "行"}});
    visitors(steps);
    for (int id : ids)
        ASSERT_TRUE(m_client.waitForRecord("main.addTalkingVisitor(1:" + QString::number(id))) << records();

    const int mark = m_service.mark();
    ASSERT_TRUE(m_service.resign("10.1.2.3")) << m_service.error().toStdString();
    EXPECT_EQ(m_client.waitForExit(), 0);
    const QJsonArray uploads = calls("CVZBaseChatRecord__Add", mark);
    EXPECT_EQ(uploads.size(), 3);
    // Each went out before the client signed out of the user centre.
    const QJsonArray logouts = m_service.events(mark, "user_centre", "logout");
    if (!logouts.isEmpty() && uploads.size() == 3) {
        EXPECT_LT(uploads.last().toObject().value("seq").toInt(),
                  logouts.at(0).toObject().value("seq").toInt());
    }
}

// The service answers the chat record's upload with HTTP 500: the record goes
// up once and twice more at once, then waits for the module's 60 s timer,
// whose tick sends it again; stored then, its state follows and the timer
// stops.
TEST_F(EndToEndConversation, UploadAnsweredWithHttp500IsResentTwiceAtOnceThenOnTheMinuteTick)
{
    const QString add = "CVZBaseChatRecord__Add";
    const QJsonObject http500{{"kind", "status"}, {"status", 500}};
    ASSERT_TRUE(m_service.scriptRemoteApi(add, QJsonArray{http500, http500, http500}))
        << m_service.error().toStdString();
    arrive(kVisitor);
    say(kVisitor, "你好");
    ASSERT_TRUE(m_client.waitForRecord("main.addTalkingVisitor(1:" + kV)) << records();

    const int mark = m_service.mark();
    EXPECT_EQ(drive("chat-end " + kV), "ok 0");
    ASSERT_TRUE(waitForCalls(add, 3, mark)) << m_service.error().toStdString();
    // The client's log says when the third failure was handled: from then on
    // only the timer sends the record.
    ASSERT_TRUE(waitForLogLines("onUploadChatMessage", 3));

    ASSERT_EQ(drive("advance 59000 1000"), "ok");
    EXPECT_EQ(calls(add, mark).size(), 3) << "resent before the minute";
    ASSERT_EQ(drive("advance 1000 1000"), "ok");
    ASSERT_TRUE(waitForCalls(add, 4, mark)) << m_service.error().toStdString();
    EXPECT_EQ(calls(add, mark).at(3).toObject().value("answered_by").toString(), "world");
    ASSERT_TRUE(waitForCalls("CVZBaseRecordState__Add", 1, mark)) << m_service.error().toStdString();
    ASSERT_TRUE(waitForLogLines("onUploadChatMessage", 4));

    ASSERT_EQ(drive("advance 120000 1000"), "ok"); // stored: the timer stopped
    EXPECT_EQ(calls(add, mark).size(), 4);
}

} // namespace
