// What the clerk sees of a conversation is whole, against the simulated
// service in the real client: a conversation's log keeps every earlier line,
// once and in order, also after the clerk ended it, whichever way the clerk
// comes back to it (the conversation list, 立即查看 in the remind box, the
// table's 对话, the arrival box's 对话); a picture the service names by its own address shows,
// and a double click on a picture opens it (a local one with the desktop's
// viewer, a web one in the browser); a visitor handed to a colleague's
// client goes on with the colleague, the earlier lines in the colleague's
// log, while the handing clerk can no longer write; each conversation's
// handling dialog names its visitor and starts from that visitor's choice.
#include "chat_client_fixture.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

// Named: the test programs are unity builds.
namespace xvfb_conversation_log {

constexpr int kChengdu = 70101;
const QString kChengduName = QStringLiteral("刘女士");
constexpr int kWuhan = 70102;
const QString kWuhanName = QStringLiteral("吴先生");
constexpr int kColleagueUid = 5002;
const QString kColleagueName = QStringLiteral("李华");

const QString kFirst = QStringLiteral("第一行：请问有货吗？");
const QString kAnswer = QStringLiteral("答复：有货的");
const QString kSecond = QStringLiteral("第二行：什么时候发货？");
const QString kThird = QStringLiteral("第三行：好的，谢谢");
const QString kWuhanLine = QStringLiteral("武汉的一行");

// A picture the service keeps under its own address, as an upload.
const QString kServicePicture = QStringLiteral("/upload/77/远程样品.png");

QString words(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QJsonObject step(int visitor, const char* what, const QString& text = QString())
{
    QJsonObject out{{"visitor", visitor}, {"do", what}};
    if (!text.isEmpty())
        out.insert("text", text);
    return out;
}

class ConversationLogOnScreen : public vztest::ChatClientTest
{
protected:
    ConversationLogOnScreen()
    {
        // The desktop's opener: a stand-in that notes what it was given.
        const QString opener = m_desktop.filePath("xdg-open");
        QFile script(opener);
        if (script.open(QIODevice::WriteOnly)) {
            script.write("#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$KWZKF_TEST_OPENED\"\n");
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }

    vztest::SimulatedService::Options serviceOptions() override
    {
        vztest::SimulatedService::Options options = ChatClientTest::serviceOptions();
        options.clients = QStringList{"a", "b"};
        return options;
    }

    QProcessEnvironment clientEnvironment() override
    {
        QProcessEnvironment env = ChatClientTest::clientEnvironment();
        env.insert("PATH", m_desktop.path() + ":" + env.value("PATH"));
        env.insert("KWZKF_TEST_OPENED", opened());
        return env;
    }

    QString opened() const { return m_desktop.filePath("opened.txt"); }
    // What the desktop was asked to open, one request a line.
    QStringList openedSoFar() const
    {
        QFile file(opened());
        if (!file.open(QIODevice::ReadOnly))
            return QStringList();
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    QJsonObject panelState(vztest::HeadlessClient& client)
    {
        m_lastAnswer = client.ask("panel-state");
        return m_lastAnswer.startsWith("ok ") ? QJsonDocument::fromJson(m_lastAnswer.mid(3).toUtf8()).object()
                                              : QJsonObject();
    }

    QString logOf(vztest::HeadlessClient& client)
    {
        const QString answer = client.ask("panel-log");
        m_lastLog = answer.startsWith("ok ") ? QUrl::fromPercentEncoding(answer.mid(3).toUtf8()) : answer;
        return m_lastLog;
    }

    // The panel shows the visitor; with the input enabled when asked.
    bool shows(vztest::HeadlessClient& client, int visitor, bool inputEnabled, const QString& what)
    {
        const bool shown = client.waitUntil(
            [&]() {
                const QJsonObject state = panelState(client);
                return state.value("visitor").toArray() == QJsonArray{1, visitor} &&
                       (!inputEnabled || state.value("input").toObject().value("enabled").toBool());
            },
            what);
        EXPECT_TRUE(shown) << m_lastAnswer.toStdString();
        return shown;
    }

    // The log shows every line of lines exactly once, in this order.
    void expectEachOnceInOrder(const QStringList& lines, const char* way)
    {
        SCOPED_TRACE(way);
        const bool whole = m_client.waitUntil(
            [&]() {
                const QString log = logOf(m_client);
                return log.contains(lines.last());
            },
            QString("the last line in the log (") + way + ")");
        EXPECT_TRUE(whole) << m_lastLog.toStdString();
        const QString log = logOf(m_client);
        int at = -1;
        for (const QString& line : lines) {
            EXPECT_EQ(log.count(line), 1) << line.toStdString() << " in\n" << log.toStdString();
            const int next = log.indexOf(line);
            EXPECT_GT(next, at) << line.toStdString() << " out of order in\n" << log.toStdString();
            at = next;
        }
    }

    // Another visitor's conversation to the front, from the conversation list.
    void showWuhan()
    {
        ASSERT_TRUE(m_client.waitUntil(
            [&]() {
                return m_client.ask("ui-item-click conversationList " + words(kWuhanName) + " double") ==
                       "ok";
            },
            "the second conversation in the list"));
        ASSERT_TRUE(shows(m_client, kWuhan, false, "the second visitor shown"));
        ASSERT_TRUE(m_client.waitUntil([&]() { return logOf(m_client).contains(kWuhanLine); },
                                       "the second visitor's line"))
            << m_lastLog.toStdString();
        EXPECT_FALSE(m_lastLog.contains(kFirst)) << "the first visitor's lines in the second's log";
    }

    QJsonObject popup(const char* box) { return jsonAnswer(QString("popup-state ") + box); }

    // The conversation of the visitor shown: is it in the conversation list?
    bool listed(const QString& name)
    {
        const QString answer = m_client.ask("widget-rows conversationList");
        m_lastAnswer = answer;
        return answer.startsWith("ok ") && answer.contains(name);
    }

    // The clerk ends the conversation shown with 结束对话, looks at the other
    // visitor and closes the ended one in the conversation list (what its ×
    // asks of the core): it leaves the list.
    void endShownConversation()
    {
        ASSERT_TRUE(listed(kChengduName)) << m_lastAnswer.toStdString();
        ASSERT_TRUE(m_client.waitUntil(
            [&]() { return m_client.ask("ui-button " + words(QStringLiteral("结束对话"))) == "ok"; },
            "the end button"));
        ASSERT_TRUE(m_client.waitUntil([&]() { return panelState(m_client).value("page").toInt() == 1; },
                                       "the conversation ended"))
            << m_lastAnswer.toStdString();
        // Closed while the other visitor is shown.
        showWuhan();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(m_client.ask(QString("chat-close %1").arg(kChengdu)), "ok 0");
        ASSERT_TRUE(m_client.waitUntil([&]() { return !listed(kChengduName); }, "the conversation closed"))
            << m_lastAnswer.toStdString();
    }

    QJsonArray pictures() { return QJsonDocument::fromJson(textAnswer("panel-pictures").toUtf8()).array(); }

    QTemporaryDir m_desktop;
};

TEST_F(ConversationLogOnScreen, EveryWayBackToAConversationShowsEachEarlierLineOnceInOrder)
{
    playVisitor({step(kChengdu, "arrive"), step(kChengdu, "chat", kFirst)});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(shows(m_client, kChengdu, true, "the first conversation"));
    ASSERT_TRUE(m_client.waitUntil([&]() { return logOf(m_client).contains(kFirst); }, "the first line"));
    ASSERT_EQ(m_client.ask("panel-type " + words(kAnswer)), "ok");
    ASSERT_EQ(m_client.ask("panel-send"), "ok");
    ASSERT_TRUE(m_client.waitUntil([&]() { return logOf(m_client).contains(kAnswer); }, "the answer"));
    playVisitor({step(kWuhan, "arrive"), step(kWuhan, "chat", kWuhanLine)});
    if (HasFatalFailure())
        return;
    QStringList lines{kFirst, kAnswer};

    // The conversation list, while the conversation goes on.
    showWuhan();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(m_client.waitUntil(
        [&]() {
            return m_client.ask("ui-item-click conversationList " + words(kChengduName) + " double") == "ok";
        },
        "the first conversation in the list"));
    ASSERT_TRUE(shows(m_client, kChengdu, true, "the first conversation again"));
    expectEachOnceInOrder(lines, "the conversation list");

    // From here on the clerk ends the conversation before looking at the
    // other visitor; it leaves the list, and comes back by another way.
    endShownConversation();
    if (HasFatalFailure())
        return;

    // 立即查看 in the remind box of the visitor's next line, which came
    // while the window was away.
    showWuhan();
    if (HasFatalFailure())
        return;
    ASSERT_EQ(m_client.ask("main-window hide"), "ok");
    playVisitor({step(kChengdu, "chat", kSecond)});
    if (HasFatalFailure())
        return;
    lines << kSecond;
    ASSERT_TRUE(m_client.waitUntil(
        [&]() {
            const QJsonObject box = popup("remind");
            return box.value("shown").toBool() && QJsonDocument(box).toJson().contains(kSecond.toUtf8());
        },
        "the remind box of the second line"))
        << m_lastAnswer.toStdString();
    ASSERT_EQ(m_client.ask("popup-click remind " + words(QStringLiteral("立即查看"))), "ok");
    ASSERT_TRUE(shows(m_client, kChengdu, true, "the conversation from the remind box"));
    expectEachOnceInOrder(lines, "the remind box");
    endShownConversation();
    if (HasFatalFailure())
        return;

    // The table's 对话.
    showWuhan();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(m_client.waitUntil(
        [&]() {
            return m_client.ask("ui-item-click visitorTable " + words(QStringLiteral("对话")) + " " +
                                words(kChengduName)) == "ok";
        },
        "the chat button in the visitor's row"));
    ASSERT_TRUE(shows(m_client, kChengdu, false, "the conversation from the table"));
    playVisitor({step(kChengdu, "chat", kThird)});
    if (HasFatalFailure())
        return;
    lines << kThird;
    expectEachOnceInOrder(lines, "the table's chat button");
    endShownConversation();
    if (HasFatalFailure())
        return;

    // The arrival box's 对话, once the visitor has come back to the site.
    playVisitor({step(kChengdu, "leave"), step(kChengdu, "arrive")});
    if (HasFatalFailure())
        return;
    showWuhan();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(m_client.waitUntil(
        [&]() {
            const QJsonObject box = popup("arrival");
            return box.value("shown").toBool() &&
                   box.value("title").toString().contains(QString::number(kChengdu));
        },
        "the arrival box of the returning visitor"))
        << m_lastAnswer.toStdString();
    ASSERT_EQ(m_client.ask("popup-click arrival " + words(QStringLiteral("对话"))), "ok");
    ASSERT_TRUE(shows(m_client, kChengdu, false, "the conversation from the arrival box"));
    expectEachOnceInOrder(lines, "the arrival box");
}

TEST_F(ConversationLogOnScreen, EachHandlingDialogNamesItsVisitorAndStartsFromThatVisitorsOwnChoice)
{
    playVisitor({step(kChengdu, "arrive"), step(kChengdu, "chat", kFirst), step(kWuhan, "arrive"),
                 step(kWuhan, "chat", kWuhanLine)});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(shows(m_client, kChengdu, true, "the first conversation"));
    const auto dialogFor = [&](const QString& name) {
        ASSERT_EQ(m_client.ask("panel-handle"), "ok");
        ASSERT_TRUE(m_client.waitUntil([&]() { return widgetText("conversationsHandleWidget") == name; },
                                       "the dialog of " + name))
            << widgetText("conversationsHandleWidget").toStdString();
    };
    const QString remark = QStringLiteral("已答复库存");
    dialogFor(kChengduName);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(widgetText("handleRemark"), QString());
    ASSERT_TRUE(m_client.waitUntil(
        [&]() { return m_client.ask("ui-type handleRemark " + words(remark)) == "ok"; }, "the remark box"));
    ASSERT_TRUE(
        m_client.waitUntil([&]() { return widgetText("handleRemark") == remark; }, "the remark typed"));
    ASSERT_EQ(m_client.ask("ui-click handleSubmit"), "ok");
    ASSERT_TRUE(m_client.waitUntil(
        [&]() { return widgetText("conversationsHandleWidget").startsWith("error"); }, "the dialog closed"));

    // The other visitor's dialog: named so, and empty.
    showWuhan();
    if (HasFatalFailure())
        return;
    dialogFor(kWuhanName);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(widgetText("handleRemark"), QString()) << "another visitor's remark";
    ASSERT_EQ(m_client.ask("ui-click handleCancel"), "ok");
    ASSERT_TRUE(m_client.waitUntil(
        [&]() { return widgetText("conversationsHandleWidget").startsWith("error"); }, "the dialog closed"));

    // The first visitor's own choice comes back with its dialog.
    ASSERT_TRUE(m_client.waitUntil(
        [&]() {
            return m_client.ask("ui-item-click conversationList " + words(kChengduName) + " double") == "ok";
        },
        "the first conversation in the list"));
    ASSERT_TRUE(shows(m_client, kChengdu, true, "the first conversation again"));
    dialogFor(kChengduName);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(widgetText("handleRemark"), remark);
    ASSERT_EQ(m_client.ask("ui-click handleCancel"), "ok");
}

TEST_F(ConversationLogOnScreen, PicturesShowWhereverTheyWereSentAndADoubleClickOpensThem)
{
    const QByteArray png = vztest::chatPicturePng(48, 32);
    ASSERT_TRUE(
        m_service.ok(QJsonObject{{"cmd", "user_centre"},
                                 {"command", QJsonObject{{"cmd", "store"},
                                                         {"path", kServicePicture},
                                                         {"data", QString::fromLatin1(png.toBase64())}}}}))
        << m_service.error().toStdString();
    playVisitor({step(kChengdu, "arrive"), step(kChengdu, "chat", kFirst)});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(shows(m_client, kChengdu, true, "the conversation"));

    // The clerk's own picture, shown from its local copy.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("本地图.png"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(png), png.size());
    }
    const QString own = textAnswer("panel-picture " + words(path));
    ASSERT_FALSE(own.isEmpty());
    ASSERT_FALSE(own.startsWith("error")) << own.toStdString();
    ASSERT_EQ(m_client.ask("panel-send"), "ok");

    // The visitor's picture, named by the service's own address.
    playVisitor({QJsonObject{{"visitor", kChengdu},
                             {"do", "chat"},
                             {"xml", "<m type=\"0\" t=\"看图 \" f=\"宋体\" w=\"400\" h=\"10\" c=\"000000\" "
                                     "cs=\"134\"><f p=\"2\" c=\"" +
                                         kServicePicture + "\" /></m>"}}});
    if (HasFatalFailure())
        return;
    QJsonArray shown;
    QString web;
    ASSERT_TRUE(m_client.waitUntil(
        [&]() {
            shown = pictures();
            int loaded = 0;
            for (const QJsonValue& picture : shown) {
                const QJsonObject p = picture.toObject();
                if (p.value("loaded").toBool())
                    ++loaded;
                if (p.value("src").toString().startsWith("http"))
                    web = p.value("src").toString();
            }
            return loaded == 2 && !web.isEmpty();
        },
        "both pictures loaded in the log"))
        << QJsonDocument(shown).toJson().toStdString();
    const QString expectedWeb = QUrl(QUrl::fromPercentEncoding(web.toUtf8())).path();
    EXPECT_EQ(expectedWeb, kServicePicture) << web.toStdString();

    // A double click on each: the desktop opens the local one and the browser the web one.
    ASSERT_TRUE(m_client.waitUntil(
        [&]() {
            return m_client.ask("ui-web-click chatLog " + words("img[src^=\"file:\"]") + " double") == "ok";
        },
        "the clerk's picture in the log"));
    ASSERT_TRUE(m_client.waitUntil([&]() { return openedSoFar().size() >= 1; }, "the local picture opened"))
        << m_client.output().toStdString();
    EXPECT_TRUE(openedSoFar().at(0).startsWith("file:///")) << openedSoFar().join('\n').toStdString();
    EXPECT_TRUE(QUrl(openedSoFar().at(0)).toLocalFile().endsWith("/" + own))
        << openedSoFar().join('\n').toStdString() << " is not " << own.toStdString();
    ASSERT_TRUE(m_client.waitUntil(
        [&]() {
            return m_client.ask("ui-web-click chatLog " + words("img[src^=\"http\"]") + " double") == "ok";
        },
        "the visitor's picture in the log"));
    ASSERT_TRUE(m_client.waitUntil([&]() { return openedSoFar().size() >= 2; }, "the web picture opened"))
        << m_client.output().toStdString();
    EXPECT_EQ(openedSoFar().at(1), web);
    EXPECT_EQ(openedSoFar().size(), 2) << openedSoFar().join('\n').toStdString();
}

TEST_F(ConversationLogOnScreen, AVisitorHandedToAColleaguesClientGoesOnThereAndNoLongerHere)
{
    vztest::HeadlessClient colleague;
    colleague.setProgram(vztest::HeadlessClient::programPath("kwzkf_e2e"));
    ASSERT_TRUE(colleague.startSignedIn(vztest::onDisplay(m_service.clientEnvironment("b"), m_display),
                                        "lihua", "lihua-pass"))
        << colleague.error().toStdString();
    ASSERT_TRUE(vztest::ignoreSentenceUpload(colleague)) << colleague.error().toStdString();
    vztest::playVisitorSteps(m_service, {step(kChengdu, "arrive")}, kColleagueUid);
    if (HasFatalFailure())
        return;
    playVisitor({step(kChengdu, "arrive"), step(kChengdu, "chat", kFirst)});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(shows(m_client, kChengdu, true, "the conversation"));
    ASSERT_EQ(m_client.ask("panel-type " + words(kAnswer)), "ok");
    // A picture with the answer: the colleague's history names it by the
    // service's own path.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("答复图.png"));
    {
        QFile file(path);
        const QByteArray png = vztest::chatPicturePng(40, 30);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(png), png.size());
    }
    const QString picture = textAnswer("panel-picture " + words(path));
    ASSERT_FALSE(picture.startsWith("error")) << picture.toStdString();
    ASSERT_EQ(m_client.ask("panel-send"), "ok");
    ASSERT_TRUE(m_client.waitUntil([&]() { return logOf(m_client).contains(kAnswer); }, "the answer"));
    // Uploaded before the conversation is handed on.
    ASSERT_FALSE(m_service
                     .waitFor(
                         [](const QJsonObject& e) {
                             return e.value("service").toString() == "message_server" &&
                                    e.value("tag").toString() == "SDTXTMSG" &&
                                    e.value("to").toArray() == QJsonArray{1, kChengdu};
                         },
                         0, 60000)
                     .isEmpty())
        << m_service.error().toStdString();

    // Handed over through the transfer dialog.
    const int mark = m_service.mark();
    ASSERT_TRUE(m_client.waitUntil([&]() { return m_client.ask("ui-click chatTransferButton") == "ok"; },
                                   "the button"));
    ASSERT_TRUE(m_client.waitUntil(
        [&]() { return m_client.ask("ui-item-click transferClerkList " + words(kColleagueName)) == "ok"; },
        "the colleague in the transfer list"));
    ASSERT_TRUE(
        m_client.waitUntil([&]() { return m_client.ask("ui-click transferOk") == "ok"; }, "transfer"));
    ASSERT_FALSE(m_service
                     .waitFor(
                         [](const QJsonObject& e) {
                             return e.value("service").toString() == "remote_api" &&
                                    e.value("kind").toString() == "visitor_state" &&
                                    e.value("visitorid").toInt() == kChengdu &&
                                    e.value("recepclerkid").toInt() == 9002;
                         },
                         mark, 60000)
                     .isEmpty())
        << "the service did not hand the visitor over: " << m_service.error().toStdString();

    // The handing clerk is told and can no longer write, also once the
    // client has read the visitor again.
    ASSERT_TRUE(m_client.waitUntil(
        [&]() { return logOf(m_client).contains(QStringLiteral("不能再继续给该访客发送信息")); },
        "the notice"))
        << m_lastLog.toStdString();
    ASSERT_EQ(m_client.ask("refresh"), "ok");
    const auto locked = [&]() {
        const QJsonObject state = panelState(m_client);
        return state.value("page").toInt() == 1 &&
               !state.value("input").toObject().value("enabled").toBool() && !state.value("send").toBool();
    };
    ASSERT_TRUE(m_client.waitUntil(locked, "the handing clerk's chat locked")) << m_lastAnswer.toStdString();
    EXPECT_EQ(m_client.ask("panel-send").left(5), "error") << "the send button still works";

    // The colleague's chat: open, with the earlier lines, and a line reaches the visitor.
    ASSERT_TRUE(colleague.waitUntil(
        [&]() { return colleague.ask(QString("chat-current 1 %1").arg(kChengdu)) == "ok 0"; },
        "the handed conversation with the colleague"))
        << colleague.ask(QString("chat-current 1 %1").arg(kChengdu)).toStdString();
    ASSERT_TRUE(shows(colleague, kChengdu, true, "the colleague's chat open for writing"));
    ASSERT_TRUE(colleague.waitUntil(
        [&]() {
            const QString log = logOf(colleague);
            return log.contains(kFirst) && log.contains(kAnswer);
        },
        "the earlier lines in the colleague's log"))
        << m_lastLog.toStdString();
    EXPECT_EQ(m_lastLog.count(kFirst), 1) << m_lastLog.toStdString();
    QJsonArray shown;
    EXPECT_TRUE(colleague.waitUntil(
        [&]() {
            const QString answer = colleague.ask("panel-pictures");
            shown =
                QJsonDocument::fromJson(QUrl::fromPercentEncoding(answer.mid(3).toUtf8()).toUtf8()).array();
            for (const QJsonValue& p : shown) {
                if (p.toObject().value("src").toString().startsWith("http") &&
                    p.toObject().value("src").toString().endsWith(
                        QString::fromLatin1(QUrl::toPercentEncoding(picture))) &&
                    p.toObject().value("loaded").toBool())
                    return true;
            }
            return false;
        },
        "the clerk's picture in the colleague's history"))
        << QJsonDocument(shown).toJson().toStdString();
    const QString reply = QStringLiteral("同事接着回答");
    const int replyMark = m_service.mark();
    ASSERT_EQ(colleague.ask("panel-type " + words(reply)), "ok");
    ASSERT_EQ(colleague.ask("panel-send"), "ok");
    EXPECT_FALSE(
        m_service
            .waitFor(
                [&](const QJsonObject& e) {
                    return e.value("service").toString() == "message_server" &&
                           e.value("kind").toString() == "message" &&
                           e.value("tag").toString() == "SDTXTMSG" &&
                           e.value("from").toArray() == QJsonArray{0, kColleagueUid} &&
                           e.value("to").toArray() == QJsonArray{1, kChengdu} &&
                           QJsonDocument(e.value("command").toObject()).toJson().contains(reply.toUtf8());
                },
                replyMark, 60000)
            .isEmpty())
        << "the colleague's line did not reach the visitor: " << m_service.error().toStdString();
    EXPECT_TRUE(locked()) << "the handing clerk's chat opened again: " << m_lastAnswer.toStdString();
    vztest::keepFailurePicture(colleague);
}

// A visitor's direction controls reorder nothing: an override would show
// "invoicenepo esaelp exe.pdf" in the log and "abfedc" in the remind box. A
// name of 6,000 characters ends in an ellipsis beside the time.
TEST_F(ConversationLogOnScreen, DirectionControlsReorderNothingAndAVeryLongNameLeavesTheTimeReadable)
{
    renameVisitor(kChengdu, QString(6000, QChar(0x540D)) + QStringLiteral("尾"));
    if (HasFatalFailure())
        return;
    const QString disguised = QString::fromUtf16(u"invoice\u202Efdp.exe please open");
    const QString isolated = QString::fromUtf16(u"x\u2067y\u202Bz\u2069\u200F!");
    playVisitor(
        {step(kChengdu, "arrive"), step(kChengdu, "chat", disguised), step(kChengdu, "chat", isolated)});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(shows(m_client, kChengdu, true, "the conversation"));
    ASSERT_TRUE(m_client.waitUntil([&]() { return logOf(m_client).contains(QStringLiteral("xyz!")); },
                                   "both lines without their controls"))
        << m_lastLog.toStdString();
    // Blanks show as non-breaking ones.
    EXPECT_TRUE(
        QString(m_lastLog).replace(QChar(0xA0), ' ').contains(QStringLiteral("invoicefdp.exe please open")))
        << m_lastLog.toStdString();
    for (const char16_t control : {u'\u202E', u'\u2067', u'\u202B', u'\u2069', u'\u200F'})
        EXPECT_FALSE(m_lastLog.contains(QChar(control))) << int(control);

    // The header: the name cut with an ellipsis on one line, the time whole
    // beside it.
    const QJsonObject header = jsonAnswer("panel-header");
    ASSERT_FALSE(header.isEmpty()) << m_lastAnswer.toStdString();
    const QJsonObject sender = header.value("sender").toObject();
    const QJsonObject time = header.value("time").toObject();
    EXPECT_EQ(header.value("overflow").toString(), "ellipsis");
    EXPECT_GT(header.value("senderScroll").toInt(), header.value("senderClient").toInt())
        << "the name is cut";
    EXPECT_LE(sender.value("bottom").toDouble() - sender.value("top").toDouble(), 20.0) << "one line";
    EXPECT_GE(time.value("left").toDouble(), sender.value("right").toDouble()) << "the time is over the name";
    EXPECT_LE(time.value("right").toDouble(), header.value("width").toDouble()) << "the time is cut";
    EXPECT_LT(time.value("top").toDouble(), sender.value("bottom").toDouble()) << "the time is not beside it";
    EXPECT_TRUE(header.value("timeText").toString().contains(QRegularExpression("\\d\\d:\\d\\d:\\d\\d")))
        << m_lastAnswer.toStdString();

    // The remind box of a line that comes while the window is away.
    ASSERT_EQ(m_client.ask("main-window hide"), "ok");
    playVisitor({step(kChengdu, "chat", QString::fromUtf16(u"ab\u202Ecdef"))});
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(m_client.waitUntil(
        [&]() {
            const QJsonObject box = popup("remind");
            return box.value("shown").toBool() && QJsonDocument(box).toJson().contains("abcdef");
        },
        "the remind box of the line, in its written order"))
        << m_lastAnswer.toStdString();
}

// With the handling dialog on, the clerk ends a conversation with 结束对话
// and cancels the dialog: its record still gets a handling, the unclassified
// one (no clerk, status 2, "未分类"), and the conversation's log shows no tip
// that a handling was submitted.
TEST_F(ConversationLogOnScreen, ACancelledHandlingDialogLeavesTheUnclassifiedHandlingAndNoSubmittedTip)
{
    const auto widgetState = [&](const QString& name) {
        const QString answer = m_client.ask("ui-state " + name);
        return answer.startsWith("ok ") ? QJsonDocument::fromJson(answer.mid(3).toUtf8()).object()
                                        : QJsonObject();
    };
    ASSERT_EQ(m_client.ask("tray-menu"), "ok");
    ASSERT_TRUE(vztest::act(m_client, "menu-click " + words(QStringLiteral("系统设置")),
                            "the tray menu's settings row"));
    ASSERT_TRUE(
        m_client.waitUntil([&]() { return widgetState("settingsClassification").value("shown").toBool(); },
                           "the settings window's general page"));
    if (!widgetState("settingsClassification").value("checked").toBool()) {
        ASSERT_TRUE(vztest::act(m_client, "ui-click settingsClassification", "the handling dialog's box"));
    }
    ASSERT_TRUE(
        m_client.waitUntil([&]() { return widgetState("settingsClassification").value("checked").toBool(); },
                           "the handling dialog switched on"));
    ASSERT_TRUE(vztest::act(m_client, "ui-click settingsOk", "the settings window's OK"));

    const int mark = m_service.mark();
    playVisitor({step(kChengdu, "arrive"), step(kChengdu, "chat", kFirst)});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(shows(m_client, kChengdu, true, "the conversation"));
    ASSERT_TRUE(m_client.waitUntil([&]() { return logOf(m_client).contains(kFirst); }, "the line"));
    ASSERT_TRUE(m_client.waitUntil(
        [&]() { return m_client.ask("ui-button " + words(QStringLiteral("结束对话"))) == "ok"; },
        "the end button"));
    ASSERT_TRUE(m_client.waitUntil([&]() { return widgetText("conversationsHandleWidget") == kChengduName; },
                                   "the handling dialog of the conversation"))
        << widgetText("conversationsHandleWidget").toStdString();
    ASSERT_EQ(m_client.ask("ui-click handleCancel"), "ok");
    ASSERT_TRUE(m_client.waitUntil(
        [&]() { return widgetText("conversationsHandleWidget").startsWith("error"); }, "the dialog closed"));

    const QJsonObject deal = m_service.waitFor({{"kind", "chat_deal"}}, mark);
    ASSERT_FALSE(deal.isEmpty()) << "no handling reached the service\n" << m_service.error().toStdString();
    EXPECT_EQ(deal.value("clerkid").toInt(), -1);
    EXPECT_EQ(deal.value("dealstatus").toInt(), 2);
    EXPECT_EQ(deal.value("chattypename").toString(), QStringLiteral("未分类"));
    EXPECT_FALSE(m_service.waitFor({{"kind", "chat_record_state"}}, mark).isEmpty());
    const QString log = logOf(m_client);
    EXPECT_TRUE(log.contains(kFirst)) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("您已成功提交本次对话记录的处理结果"))) << log.toStdString();
}

} // namespace xvfb_conversation_log
