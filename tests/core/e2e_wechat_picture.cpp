// End to end: the real client against the simulated service. A visitor who
// came through WeChat gets the clerk's line as the signed post (checked by
// the service against its own key), never as a command over the message
// server; a picture the clerk sends is uploaded, its address reaches the chat
// panel, and the bytes the service keeps are the file's.

#include "vztest_headless_client.h"
#include "vztest_service.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <utility>

namespace {

constexpr int kPictureVisitor = 70101;
const char* const kWechatPath = "/index.php/wechat/client.php";

class EndToEndWechatPicture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_service.start()) << m_service.error().toStdString();
        m_env = m_service.clientEnvironment("a");
    }
    void TearDown() override
    {
        if (m_client.isRunning()) {
            m_client.ask("exit yes");
            m_client.waitForExit();
        }
    }

    // The visitor's card says how it came: ischat 6 is WeChat. The client
    // reads it with the list of visitors on line at sign-in, so the visitor
    // is on line (browsing) by then.
    void setChannel(int ischat)
    {
        const QJsonArray visitors =
            m_service.call(QJsonObject{{"cmd", "world"}, {"path", QJsonArray{"visitors"}}})
                .value("data")
                .toArray();
        for (int i = 0; i < visitors.size(); ++i) {
            if (visitors[i].toObject().value("visitorid").toInt() == kPictureVisitor) {
                for (const auto& [field, value] :
                     {std::make_pair("ischat", ischat), std::make_pair("state", 1)})
                    ASSERT_TRUE(
                        m_service.ok(QJsonObject{{"cmd", "world_set"},
                                                 {"path", QJsonArray{"visitors", QString::number(i), field}},
                                                 {"value", value}}))
                        << m_service.error().toStdString();
                return;
            }
        }
        FAIL() << "no visitor " << kPictureVisitor << " in the world";
    }

    // Signed in, and the visitor wrote a line: one who arrives now, or one on
    // line since before the sign-in (whose card came with the visitor list).
    void signInAndMeetTheVisitor(bool arrives = true)
    {
        const QJsonObject account = m_service.account();
        ASSERT_TRUE(
            m_client.start(m_env, {account.value("name").toString(), account.value("password").toString()}))
            << m_client.error().toStdString();
        m_client.ask("advance 1600 100"); // the login window's auto-login
        ASSERT_TRUE(m_client.waitForRecord("tray.updateMenu(state=3", 0, 5000))
            << m_client.error().toStdString();
        QJsonArray steps;
        if (arrives)
            steps.append(QJsonObject{{"visitor", kPictureVisitor}, {"do", "arrive"}, {"page", "首页"}});
        else
            ASSERT_TRUE(m_client.waitForRecord("main.addVisitor(1:" + QString::number(kPictureVisitor)))
                << m_client.error().toStdString();
        steps.append(QJsonObject{{"visitor", kPictureVisitor}, {"do", "chat"}, {"text", "在吗？"}});
        const QJsonObject run =
            m_service.call(QJsonObject{{"cmd", "visitors"}, {"steps", steps}, {"pace", 0}});
        ASSERT_TRUE(run.value("ok").toBool()) << m_service.error().toStdString();
        ASSERT_FALSE(m_service.waitFor(QJsonObject{{"service", "visitors"}, {"kind", "done"}}).isEmpty())
            << m_service.error().toStdString();
        // The line reached the work area (shown, or kept as unread).
        const QString key = "(1:" + QString::number(kPictureVisitor);
        QElapsedTimer timer;
        timer.start();
        while (m_client.findRecord("main.showChatRecord" + key) < 0 &&
               m_client.findRecord("main.addUnreadMsgVisitor" + key) < 0) {
            ASSERT_LT(timer.elapsed(), 60000) << "the visitor's line did not arrive:\n"
                                              << m_client.records().join("\n").toStdString();
            m_client.ask("advance 1 1");
        }
    }

    static QString encoded(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

    vztest::SimulatedService m_service;
    QProcessEnvironment m_env;
    vztest::HeadlessClient m_client;
};

// The visitor's line raises its class (AlterIdentity), the service tells the
// clerks and the client reads the card again. The reply goes only after that
// read was applied, so the channel the client holds is the one the service
// keeps after the class change, not the one of the sign-in list.
TEST_F(EndToEndWechatPicture, WechatVisitorsReplyGoesAsTheSignedPostOnly)
{
    setChannel(6);
    signInAndMeetTheVisitor(false);
    const int visitorId = kPictureVisitor;
    const auto callFor = [visitorId](const QString& method) {
        return [method, visitorId](const QJsonObject& e) {
            return e.value("service") == "remote_api" && e.value("kind") == "call" &&
                   e.value("method") == method &&
                   e.value("params").toObject().value("this").toObject().value("visitorid").toInt() ==
                       visitorId;
        };
    };
    const QJsonObject stored = m_service.waitFor(
        QJsonObject{{"service", "remote_api"}, {"kind", "visitor_card"}, {"visitorid", kPictureVisitor}});
    ASSERT_FALSE(stored.isEmpty()) << m_service.error().toStdString();
    const QJsonObject reread =
        m_service.waitFor(callFor("CVZBaseVisitorInfo__checkout"), stored.value("seq").toInt());
    ASSERT_FALSE(reread.isEmpty()) << m_service.error().toStdString();
    // The card's reply asks for the visit count next: once that call is
    // made, the card has been applied.
    ASSERT_FALSE(
        m_service.waitFor(callFor("CVZBaseVisitCount__checkout"), reread.value("seq").toInt()).isEmpty())
        << m_service.error().toStdString();
    const QStringList shown =
        m_client.records().filter("main.updateVisitor(1:" + QString::number(kPictureVisitor) + ",");
    const QString held = shown.value(shown.size() - 1);
    EXPECT_TRUE(held.contains(", chat=2,")) << "the card read again lost the channel: " << held.toStdString();
    const int mark = m_service.mark();
    const QString line = QStringLiteral("<m t=\"0\" f=\"宋体\">您好 a+b & 100%</m>");
    EXPECT_EQ(m_client.ask("chat-send " + QString::number(kPictureVisitor) + " " + encoded(line)), "ok 0");

    const QJsonObject post = m_service.waitFor(QJsonObject{{"service", "web"}, {"kind", kWechatPath}}, mark);
    ASSERT_FALSE(post.isEmpty()) << m_service.error().toStdString() << "\n"
                                 << m_client.output().toStdString();
    const QJsonObject wechat = post.value("wechat").toObject();
    EXPECT_EQ(wechat.value("verdict").toString(), "ok") << "the service refused the signature";
    EXPECT_EQ(wechat.value("text").toString(), line);
    EXPECT_EQ(wechat.value("visitorid").toInt(), kPictureVisitor);
    EXPECT_EQ(wechat.value("websiteid").toInt(), 301);
    EXPECT_EQ(wechat.value("clerkid").toInt(), m_service.account().value("clerk_id").toInt());

    // Nothing of it went over the message server to the visitor.
    m_client.ask("advance 1 1");
    for (const QJsonValue& v : m_service.events(mark, "message_server", "message")) {
        const QJsonObject e = v.toObject();
        EXPECT_FALSE(e.value("to") == QJsonArray({1, kPictureVisitor}) &&
                     e.value("tag").toString() == "SDTXTMSG")
            << "the line also went as a command";
    }
}

TEST_F(EndToEndWechatPicture, PictureIsUploadedAndTheServiceKeepsItsBytes)
{
    signInAndMeetTheVisitor();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("商品 照片.png");
    QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
    for (int i = 0; i < 200 * 1024; ++i)
        bytes.append(char((i * 131 + i / 256) & 0xFF));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();

    EXPECT_EQ(m_client.ask("picture " + QString::number(kPictureVisitor) + " " + encoded(path)), "ok 0");
    ASSERT_TRUE(m_client.waitForRecord("main.onPictureUploaded(")) << m_client.error().toStdString();
    const QString record = m_client.records().filter("main.onPictureUploaded(").value(0);
    const QRegularExpressionMatch address =
        QRegularExpression("^main\\.onPictureUploaded\\(1, \"([^\"]*)\", \"([^\"]*)\"").match(record);
    ASSERT_TRUE(address.hasMatch()) << record.toStdString();
    const QString uploaded = address.captured(1);
    EXPECT_TRUE(uploaded.startsWith("/upload/")) << record.toStdString();
    EXPECT_TRUE(uploaded.endsWith("/商品 照片.png")) << record.toStdString();
    EXPECT_EQ(address.captured(2), path);

    const QJsonObject files =
        m_service.call(QJsonObject{{"cmd", "user_centre"}, {"command", QJsonObject{{"cmd", "uploads"}}}})
            .value("answer")
            .toObject()
            .value("files")
            .toObject();
    ASSERT_TRUE(files.contains(uploaded)) << QJsonDocument(files).toJson().left(300).toStdString();
    EXPECT_TRUE(QByteArray::fromBase64(files.value(uploaded).toString().toLatin1()) == bytes)
        << "the service holds other bytes than the file";
}

} // namespace
