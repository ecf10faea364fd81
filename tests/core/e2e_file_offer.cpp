// End to end: a file the clerk sends a visitor in conversation. The real
// client (headless windows) uploads it to the simulated user centre, which
// keeps the bytes; only then is the visitor offered the file ("CLEFILET") under
// the address the upload answered and the file's bare name. An upload the user
// centre refuses, fails or answers without an address ends as a failed
// transfer in the chat, and the visitor is offered nothing.
#include "vztest_signed_in.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// A scripted visitor of the demo world, off line until the test brings it.
constexpr int kOfferVisitor = 70101;
const QString kOfferVisitorId = QString::number(kOfferVisitor);

class EndToEndFileOffer : public vztest::SignedInClerkTest
{
protected:
    void SetUp() override
    {
        vztest::SignedInClerkTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_folder.isValid());

        // The visitor arrives and writes: the conversation is open.
        visitorArrivesAndChats(kOfferVisitor, "请发一下报价单");
    }

    // A file of the test's folder holding every byte value, in an order that
    // shows a shifted or cut copy.
    QString writeFile(const QString& name, int size, QByteArray& bytes)
    {
        bytes.resize(size);
        for (int i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 131 + i / 256 + 17) & 0xFF);
        const QString path = m_folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }

    // The clerk sends the file from the chat; the driver's answer.
    QString sendFile(const QString& path)
    {
        return m_client.ask("file-send " + kOfferVisitorId + " " +
                            QString::fromLatin1(QUrl::toPercentEncoding(path)));
    }

    // Sends the file from the chat and returns the transfer id its progress
    // line shows ("" when none came); `from` is the first record after.
    QString sendFileShown(const QString& path, int& from)
    {
        from = m_client.records().size();
        EXPECT_EQ(sendFile(path), "ok 0");
        const int transfer = transferShown(from);
        return transfer >= 0 ? QString::number(transfer) : QString();
    }

    // What the clerk sent the visitor so far (decoded commands).
    QJsonArray inbox() { return m_service.visitorMail("inbox", kOfferVisitor, m_host); }

    QJsonArray offers()
    {
        QJsonArray out;
        for (const QJsonValue& v : inbox()) {
            if (v.toObject().value("command").toObject().value("tag").toString() == "CLEFILET")
                out.append(v);
        }
        return out;
    }

    // The first file offer the visitor received, waiting for it.
    QJsonObject waitForOffer()
    {
        QJsonObject found;
        m_service.waitFor(
            [&](const QJsonObject&) {
                const QJsonArray all = offers();
                if (all.isEmpty())
                    return false;
                found = all.at(0).toObject();
                return true;
            },
            0, 60000);
        return found;
    }

    // What the user centre keeps of every upload: address -> bytes.
    QJsonObject uploads()
    {
        return m_service.call({{"cmd", "user_centre"}, {"command", QJsonObject{{"cmd", "uploads"}}}})
            .value("answer")
            .toObject()
            .value("files")
            .toObject();
    }

    // The transfer id of the progress line shown from record `from` on; -1.
    int transferShown(int from)
    {
        const int at = m_client.findRecord("main.onFileSendStart(1:" + kOfferVisitorId, from);
        if (at < 0)
            return -1;
        const QRegularExpressionMatch id =
            QRegularExpression("transfer:(-?\\d+) ").match(m_client.records().at(at));
        return id.hasMatch() ? id.captured(1).toInt() : -1;
    }

    // Waits until the message-server session is signed in (or not), letting
    // the client's events run.
    bool waitForSession(bool signedIn)
    {
        constexpr int kSessionSignedIn = 2;
        QElapsedTimer timer;
        timer.start();
        while ((m_client.status("session") == kSessionSignedIn) != signedIn) {
            if (timer.elapsed() > 60000) {
                ADD_FAILURE() << "the session did not " << (signedIn ? "return" : "go down");
                return false;
            }
            m_client.ask("advance 1 1");
        }
        return true;
    }

    std::string records() { return m_client.records().join("\n").toStdString(); }

    QTemporaryDir m_folder;
};

TEST_F(EndToEndFileOffer, FileIsUploadedThenOfferedUnderTheAnsweredAddressAndItsBareName)
{
    QByteArray bytes;
    const QString path = writeFile("报价单 2024 (最终).xlsx", 300 * 1024 + 7, bytes);
    int from = 0;
    const QString id = sendFileShown(path, from);
    ASSERT_FALSE(id.isEmpty()) << "no progress line\n" << records();

    const QJsonObject offer = waitForOffer();
    ASSERT_FALSE(offer.isEmpty()) << m_service.error().toStdString() << "\n" << records();

    // The user centre holds one upload, the file byte for byte.
    const QJsonObject files = uploads();
    ASSERT_EQ(files.size(), 1) << QJsonDocument(files).toJson().left(300).toStdString();
    const QString address = files.begin().key();
    EXPECT_TRUE(QByteArray::fromBase64(files.begin().value().toString().toLatin1()) == bytes)
        << "the service holds other bytes than the file";

    // The offer names that address and the file's name without the folder.
    const QJsonObject command = offer.value("command").toObject();
    EXPECT_EQ(command.value("file_url").toString(), address);
    EXPECT_EQ(command.value("file_name").toString(), "报价单 2024 (最终).xlsx");
    EXPECT_EQ(command.value("sender").toArray(), (QJsonArray{0, m_uid}));
    EXPECT_EQ(command.value("receiver").toArray(), (QJsonArray{1, kOfferVisitor}));
    EXPECT_EQ(offer.value("from").toArray(), (QJsonArray{0, m_uid}));
    EXPECT_FALSE(offer.value("flag").toBool()) << "an offer goes without the resend flag";
    EXPECT_EQ(offers().size(), 1);

    // The chat shows the transfer as sent.
    EXPECT_TRUE(m_client.waitForRecord("main.setFileTransmitState(transfer:" + id + ", 5)", from))
        << records();
    EXPECT_TRUE(m_client.waitForRecord("main.onFileTransmitFinished(transfer:" + id + " ", from))
        << records();
    EXPECT_LT(m_client.findRecord("main.showTipInfo(2, ", from), 0) << records();
}

// A frequent file is already on the service: its offer goes straight to the
// visitor, and the chat names the file.
TEST_F(EndToEndFileOffer, FrequentFileIsOfferedUnderItsOwnAddress)
{
    const QString url = "https://files.example.com/价目表.pdf";
    const int from = m_client.records().size();
    EXPECT_EQ(m_client.ask("file-notice " + kOfferVisitorId + " " +
                           QString::fromLatin1(QUrl::toPercentEncoding("价目表.pdf")) + " " +
                           QString::fromLatin1(QUrl::toPercentEncoding(url))),
              "ok 0");
    const QJsonObject offer = waitForOffer();
    ASSERT_FALSE(offer.isEmpty()) << m_service.error().toStdString() << "\n" << records();
    const QJsonObject command = offer.value("command").toObject();
    EXPECT_EQ(command.value("file_url").toString(), url);
    EXPECT_EQ(command.value("file_name").toString(), "价目表.pdf");
    EXPECT_EQ(command.value("receiver").toArray(), (QJsonArray{1, kOfferVisitor}));
    EXPECT_GE(m_client.findRecord("main.onFileSent(", from), 0) << records();
    EXPECT_TRUE(uploads().isEmpty()) << "nothing is uploaded for a frequent file";
}

// Each way an upload can fail is told in the chat: the failure tip with the
// user centre's code, the file reported without an address, the transfer
// cancelled. Nothing is offered until a later file is uploaded.
TEST_F(EndToEndFileOffer, FailedUploadIsToldInTheChatAndOffersNothing)
{
    struct Case
    {
        const char* what;
        QJsonObject answer; // the user centre's answer to the upload
        int code;           // the code the chat is told
    };
    const Case cases[] = {
        {"refused", QJsonObject{{"kind", "error"}, {"message", "文件太大"}}, 2},
        {"no address", QJsonObject{{"kind", "xml"}, {"xml", "<data><postimg/></data>"}}, 7},
        {"unreadable", QJsonObject{{"kind", "xml"}, {"xml", "<data><other/></data>"}}, 4},
        {"HTTP 500", QJsonObject{{"kind", "status"}, {"status", 500}}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(m_service.ok(
            {{"cmd", "user_centre"},
             {"command",
              QJsonObject{{"cmd", "script"}, {"action", "postimg"}, {"actions", QJsonArray{c.answer}}}}}))
            << m_service.error().toStdString();
        QByteArray bytes;
        const QString path = writeFile(QString("失败 %1.txt").arg(c.code), 1000, bytes);
        int from = 0;
        const QString id = sendFileShown(path, from);
        ASSERT_FALSE(id.isEmpty()) << records();

        ASSERT_TRUE(m_client.waitForRecord("main.setFileTransmitState(transfer:" + id + ", 7)", from))
            << records();
        const QStringList after = m_client.records().mid(from);
        EXPECT_EQ(after
                      .filter(QRegularExpression("^main\\.showTipInfo\\(2, -?\\d+, \"抱歉，文件发送失败\\(" +
                                                 QString::number(c.code) + "\\)。\""))
                      .size(),
                  1)
            << records();
        EXPECT_EQ(
            after.filter("main.onPictureUploaded(1, \"\", \"" + path + "\", 1:" + kOfferVisitorId).size(), 1)
            << records();
        EXPECT_EQ(m_client.findRecord("main.setFileTransmitState(transfer:" + id + ", 5)", from), -1)
            << records();
    }

    // A file that cannot be read is refused at once, in that visitor's chat.
    const int from = m_client.records().size();
    EXPECT_EQ(sendFile(m_folder.filePath("不存在.doc")), "ok 1");
    EXPECT_GE(
        m_client.findRecord("main.showChatNotice(1, " + kOfferVisitorId + ", 2, \"打开文件失败。\"", from), 0)
        << records();
    EXPECT_EQ(m_client.findRecord("main.onFileSendStart(", from), -1) << records();

    // The user centre answers again: the one offer the visitor gets is this file's.
    QByteArray bytes;
    const QString path = writeFile("合同.pdf", 4096, bytes);
    EXPECT_EQ(sendFile(path), "ok 0");
    const QJsonObject offer = waitForOffer();
    ASSERT_FALSE(offer.isEmpty()) << m_service.error().toStdString() << "\n" << records();
    EXPECT_EQ(offer.value("command").toObject().value("file_name").toString(), "合同.pdf");
    EXPECT_EQ(offers().size(), 1);
    const QJsonObject files = uploads();
    ASSERT_EQ(files.size(), 1) << "only the accepted upload is kept";
    EXPECT_EQ(offer.value("command").toObject().value("file_url").toString(), files.begin().key());
}

// The upload succeeds while the session with the message server is down: the
// offer cannot reach the visitor, so the chat says so and the transfer ends
// cancelled. Back on line, a file sent again is offered, and only that one.
TEST_F(EndToEndFileOffer, FileUploadedWhileTheSessionIsDownIsNotShownAsSentNorOffered)
{
    const int since = m_service.mark();
    ASSERT_TRUE(m_service.setPulseScript(QJsonArray{6})) << m_service.error().toStdString();
    m_client.ask("advance 15100 100");
    ASSERT_FALSE(
        m_service.waitFor(QJsonObject{{"service", "message_server"}, {"kind", "pulse"}, {"status", 6}}, since)
            .isEmpty())
        << m_service.error().toStdString();
    ASSERT_TRUE(waitForSession(false));

    QByteArray bytes;
    const QString path = writeFile("说明书.pdf", 20000, bytes);
    int from = 0;
    const QString id = sendFileShown(path, from);
    ASSERT_FALSE(id.isEmpty()) << records();
    ASSERT_TRUE(m_client.waitForRecord("main.setFileTransmitState(transfer:" + id + ", 7)", from))
        << records();
    EXPECT_GE(m_client.findRecord("main.showChatNotice(1, " + kOfferVisitorId +
                                      ", 2, \"连接已断开，消息未发送，请稍后重发。\"",
                                  from),
              0)
        << records();
    EXPECT_EQ(m_client.findRecord("main.onFileTransmitFinished(transfer:" + id + " ", from), -1) << records();
    EXPECT_EQ(uploads().size(), 1) << "the upload itself went through";

    // The next sign-in comes 20 s later.
    m_client.ask("advance 20500 100");
    ASSERT_TRUE(waitForSession(true));
    const QString again = writeFile("说明书 第二版.pdf", 20000, bytes);
    EXPECT_EQ(sendFile(again), "ok 0");
    const QJsonObject offer = waitForOffer();
    ASSERT_FALSE(offer.isEmpty()) << m_service.error().toStdString() << "\n" << records();
    EXPECT_EQ(offer.value("command").toObject().value("file_name").toString(), "说明书 第二版.pdf");
    EXPECT_EQ(offers().size(), 1);
}

} // namespace
