// End to end: files the visitors offer the clerk, received by the real client
// program (headless windows) from the simulated service's web site. One
// visitor's slow files never hold every file worker, nor do the slow files of
// one person's two sessions, and a file that waits for one has created
// nothing yet; an offer accepted again while its file arrives starts no
// second download; one whose download failed is open again. A file arrives
// under a part name and takes its own only when whole: a client killed half
// way leaves nothing under the name, and its next start removes the part.
#include "vztest_signed_in.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFileInfo>

#include <limits>
#include <signal.h>
#include <vector>

// Named: the test programs are unity builds.
namespace e2e_file_receive {

// Scripted visitors of the demo world, off line until a test brings them.
constexpr int kVisitor = 70101;
constexpr int kOtherVisitor = 70102;
constexpr int kThirdVisitor = 70005; // off line in the demo world until brought

QString words(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// The bytes the web site serves for a stored file of that size.
QByteArray servedBytes(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + 7) & 0xFF);
    return bytes;
}

class EndToEndFileReceive : public vztest::SignedInClerkTest
{
protected:
    static constexpr int kNoOffer = std::numeric_limits<int>::min();

    void SetUp() override
    {
        vztest::SignedInClerkTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_TRUE(m_otherFolder.isValid());
    }

    // The web site keeps a file: size bytes, sent in pieces of `piece`
    // bytes (eight pieces for 0) with pauseMs between them.
    void storeFile(const QString& name, int size, int pauseMs = 0, int piece = 0)
    {
        ASSERT_TRUE(m_service.ok({{"cmd", "web"},
                                  {"path", QString("/control/file?name=%1&size=%2&pause=%3&piece=%4")
                                               .arg(name)
                                               .arg(size)
                                               .arg(pauseMs)
                                               .arg(piece)}}))
            << m_service.error().toStdString();
    }
    QString fileUrl(const QString& name)
    {
        QUrl web(m_service.description().value("urls").toObject().value("web").toString());
        web.setPath("/files/" + name);
        return web.toString();
    }

    // The visitor arrives and writes: the clerk talks with it.
    void bringVisitor(int visitor) { visitorArrivesAndChats(visitor, "我发几个文件给你"); }

    // The visitor offers a stored file ("CLEFILET"); the transfer id of the
    // offer the chat shows (the client counts them down from -1), kNoOffer
    // when none came.
    int offer(int visitor, const QString& name)
    {
        const int from = m_client.records().size();
        const QJsonObject command{{"cmd", "visitor_send"},
                                  {"visitor", visitor},
                                  {"to", QJsonArray{0, m_uid}},
                                  {"tag", "CLEFILET"},
                                  {"fields", QJsonObject{{"file_url", fileUrl(name)}, {"file_name", name}}}};
        EXPECT_TRUE(m_service.ok({{"cmd", "message_server"}, {"command", command}, {"host", m_host}}))
            << m_service.error().toStdString();
        const QString shown = "main.onFileSendStart(1:" + QString::number(visitor);
        if (!m_client.waitForRecord(shown, from))
            return kNoOffer;
        const QRegularExpressionMatch id =
            QRegularExpression("transfer:(-?\\d+) ")
                .match(m_client.records().at(m_client.findRecord(shown, from)));
        return id.hasMatch() ? id.captured(1).toInt() : kNoOffer;
    }

    // The clerk's 接收 on that offer, into folder: the driver's answer.
    QString accept(int visitor, int transfer, const QTemporaryDir& folder)
    {
        return m_client.ask(
            QString("file-accept %1 %2 %3").arg(visitor).arg(transfer).arg(words(folder.filePath("target"))));
    }

    static QStringList entries(const QTemporaryDir& folder)
    {
        return QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries, QDir::Name);
    }
    // The same, a file still on its way ("name.kwzkf-XXXXXX.part") shown as
    // "name (part)".
    static QStringList arriving(const QTemporaryDir& folder)
    {
        QStringList names;
        for (const QString& name : entries(folder)) {
            const QRegularExpressionMatch part =
                QRegularExpression("^(.+)\\.kwzkf-[A-Za-z0-9]{6}\\.part$").match(name);
            names << (part.hasMatch() ? part.captured(1) + " (part)" : name);
        }
        return names;
    }
    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Requests of the web site for that file, from `since` on.
    int fetches(const QString& name, int since = 0)
    {
        return m_service.events(since, "web", "/files/" + name).size();
    }
    QString finished(int transfer) const
    {
        return "main.onFileTransmitFinished(transfer:" + QString::number(transfer) + " ";
    }

    std::string records() { return m_client.records().join("\n").toStdString(); }

    QTemporaryDir m_folder;
    QTemporaryDir m_otherFolder;
};

// Four accepted files of one visitor trickle at 40 bytes a second, above the
// low-speed rule's 32: they could hold the file workers for minutes. They
// take two; the other two wait, with nothing created, and say so; another
// visitor's small file starts at once and is complete while they all still
// trickle or wait.
TEST_F(EndToEndFileReceive, OneVisitorsTricklingFilesLeaveFileWorkersForAnotherVisitorsFile)
{
    constexpr int kTrickling = 4;
    for (int i = 0; i < kTrickling; ++i)
        storeFile(QString("trickle%1.bin").arg(i), 100000, 1000, 40);
    storeFile("small.txt", 5);
    if (HasFatalFailure())
        return;
    const int mark = m_service.mark();

    bringVisitor(kVisitor);
    if (HasFatalFailure())
        return;
    std::vector<int> trickling;
    for (int i = 0; i < kTrickling; ++i) {
        trickling.push_back(offer(kVisitor, QString("trickle%1.bin").arg(i)));
        ASSERT_NE(trickling.back(), kNoOffer) << records();
    }
    // Two run at once; the other two wait for a worker and have made nothing.
    EXPECT_EQ(accept(kVisitor, trickling[0], m_folder), "ok 0");
    EXPECT_EQ(accept(kVisitor, trickling[1], m_folder), "ok 0");
    EXPECT_EQ(accept(kVisitor, trickling[2], m_folder), "ok 2");
    EXPECT_EQ(accept(kVisitor, trickling[3], m_folder), "ok 2");
    EXPECT_EQ(arriving(m_folder), (QStringList{"trickle0.bin (part)", "trickle1.bin (part)"}));
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(
            m_service.waitFor({{"service", "web"}, {"kind", QString("/files/trickle%1.bin").arg(i)}}, mark)
                .isEmpty())
            << m_service.error().toStdString();
    }

    // The other visitor's file, accepted while those trickle.
    bringVisitor(kOtherVisitor);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(m_client.ask("chat-current 1 " + QString::number(kOtherVisitor)), "ok 0");
    const int small = offer(kOtherVisitor, "small.txt");
    ASSERT_NE(small, kNoOffer) << records();
    EXPECT_EQ(accept(kOtherVisitor, small, m_otherFolder), "ok 0");
    const QJsonObject sent =
        m_service.waitFor({{"service", "web"}, {"kind", "file_sent"}, {"path", "/files/small.txt"}}, mark);
    ASSERT_FALSE(sent.isEmpty()) << m_service.error().toStdString();
    EXPECT_TRUE(sent.value("complete").toBool());
    ASSERT_TRUE(m_client.waitForRecord(finished(small))) << records();
    EXPECT_EQ(contents(m_otherFolder.filePath("small.txt")), servedBytes(5));

    // Meanwhile the trickling files have all still to come: none was sent
    // whole, none finished, and the waiting two were never fetched.
    for (const QJsonValue& v : m_service.events(mark, "web", "file_sent"))
        EXPECT_EQ(v.toObject().value("path").toString(), "/files/small.txt");
    for (int i = 0; i < kTrickling; ++i) {
        SCOPED_TRACE(i);
        EXPECT_LT(m_client.findRecord(finished(trickling[i])), 0) << records();
        // The chat's line says it arrives once it took a worker; the waiting ones still wait.
        const QString arriving =
            "main.setFileTransmitState(transfer:" + QString::number(trickling[i]) + ", 4)";
        EXPECT_EQ(m_client.findRecord(arriving) >= 0, i < 2) << records();
        EXPECT_EQ(fetches(QString("trickle%1.bin").arg(i), mark), i < 2 ? 1 : 0);
    }
    EXPECT_EQ(arriving(m_folder), (QStringList{"trickle0.bin (part)", "trickle1.bin (part)"}));
}

// One person in two browser sessions (two visitor ids) trickles two
// accepted files from each at 40 bytes a second: all four file workers are
// held. A third visitor's small file waits, then arrives whole all the same:
// one of the slow files gives way, and the clerk sees its receipt fail and
// its offer open again; the other three trickle on.
TEST_F(EndToEndFileReceive, OnePersonsTwoSessionsTricklingFilesLeaveAWorkerForAThirdVisitorsFile)
{
    constexpr int kTrickling = 4;
    for (int i = 0; i < kTrickling; ++i)
        storeFile(QString("trickle%1.bin").arg(i), 100000, 1000, 40);
    storeFile("small.txt", 5);
    if (HasFatalFailure())
        return;
    const int mark = m_service.mark();

    std::vector<int> trickling;
    for (const int visitor : {kVisitor, kOtherVisitor}) {
        bringVisitor(visitor);
        if (HasFatalFailure())
            return;
        ASSERT_EQ(m_client.ask("chat-current 1 " + QString::number(visitor)), "ok 0");
        for (int i = 0; i < 2; ++i) {
            const int n = int(trickling.size());
            trickling.push_back(offer(visitor, QString("trickle%1.bin").arg(n)));
            ASSERT_NE(trickling.back(), kNoOffer) << records();
            EXPECT_EQ(accept(visitor, trickling.back(), m_folder), "ok 0");
        }
    }
    for (int i = 0; i < kTrickling; ++i) {
        EXPECT_FALSE(
            m_service.waitFor({{"service", "web"}, {"kind", QString("/files/trickle%1.bin").arg(i)}}, mark)
                .isEmpty())
            << m_service.error().toStdString();
    }

    bringVisitor(kThirdVisitor);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(m_client.ask("chat-current 1 " + QString::number(kThirdVisitor)), "ok 0");
    const int small = offer(kThirdVisitor, "small.txt");
    ASSERT_NE(small, kNoOffer) << records();
    const int from = m_client.records().size();
    EXPECT_EQ(accept(kThirdVisitor, small, m_otherFolder), "ok 2") << "every file worker is held";
    ASSERT_TRUE(m_client.waitForRecord(finished(small), from)) << records();
    EXPECT_EQ(contents(m_otherFolder.filePath("small.txt")), servedBytes(5));

    // The clerk sees which slow file gave way: its receipt failed, and its
    // offer is open again for another try.
    int gaveWay = 0;
    for (int i = 0; i < kTrickling; ++i) {
        SCOPED_TRACE(i);
        EXPECT_LT(m_client.findRecord(finished(trickling[i])), 0) << records();
        const QString open = "main.setFileTransmitState(transfer:" + QString::number(trickling[i]) + ", 3)";
        gaveWay += m_client.findRecord(open, from) >= 0;
    }
    EXPECT_EQ(gaveWay, 1) << records();
    EXPECT_GE(m_client.findRecord(QString::fromUtf8("main.showTipInfo(2, "), from), 0) << records();
    EXPECT_TRUE(records().find("文件接收失败(5)") != std::string::npos) << records();
    EXPECT_EQ(arriving(m_folder).filter(" (part)").size(), kTrickling - 1)
        << "the file that gave way left nothing";
    EXPECT_EQ(arriving(m_folder).size(), kTrickling - 1);
}

// The client is killed (no way out runs) while a file arrives into the
// received files: nothing stands under the file's name, only its part file.
// The next start of the client removes the part file, and nothing else of
// the folder: not a stranger's file that only looks like one.
TEST_F(EndToEndFileReceive, AClientKilledHalfWayLeavesNothingUnderTheNameAndItsNextStartRemovesThePart)
{
    storeFile("killed.bin", 80000, 1000);
    bringVisitor(kVisitor);
    if (HasFatalFailure())
        return;
    const int transfer = offer(kVisitor, "killed.bin");
    ASSERT_NE(transfer, kNoOffer) << records();
    // A path without a folder: into the received files.
    EXPECT_EQ(m_client.ask(QString("file-accept %1 %2 killed.bin").arg(kVisitor).arg(transfer)), "ok 0");

    const QString home = m_service.clientEnvironment("a").value("HOME");
    const auto found = [&home](const QString& pattern) {
        QStringList paths;
        QDirIterator files(home, QStringList{pattern}, QDir::Files | QDir::System,
                           QDirIterator::Subdirectories);
        while (files.hasNext())
            paths << files.next();
        return paths;
    };
    QString part;
    ASSERT_TRUE(m_client.waitUntil(
        [&] {
            const QStringList parts = found("killed.bin.kwzkf-*.part");
            part = parts.value(0);
            return parts.size() == 1 && QFileInfo(part).size() > 0;
        },
        "the first bytes of the file"))
        << m_client.error().toStdString();
    ASSERT_LT(QFileInfo(part).size(), 80000) << "the file was to be still arriving";
    const QString received = QFileInfo(part).absolutePath();

    // Strangers' files in the same folder that only look like parts.
    const QStringList strangers{"killed.bin.kwzkf-Ab12C.part", "notes.kwzkf-Ab12Cd.part.txt",
                                "killed.bin.part"};
    for (const QString& name : strangers) {
        QFile file(received + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("a stranger's");
    }

    ASSERT_EQ(::kill(pid_t(m_client.pid()), SIGKILL), 0);
    EXPECT_NE(m_client.waitForExit(), 0);
    EXPECT_TRUE(found("killed.bin").isEmpty()) << "nothing cut short under the file's name";
    EXPECT_TRUE(QFileInfo::exists(part)) << "a kill leaves its part file";

    vztest::HeadlessClient next;
    ASSERT_TRUE(signIn(next)) << next.error().toStdString();
    EXPECT_FALSE(QFileInfo::exists(part)) << "the part went at the next start";
    EXPECT_TRUE(found("killed.bin").isEmpty());
    QStringList left = QDir(received).entryList(QDir::NoDotAndDotDot | QDir::AllEntries, QDir::Name);
    QStringList expected = strangers;
    expected.sort();
    EXPECT_EQ(left, expected) << left.join(", ").toStdString();
}

// 接收 pressed three times while the file arrives: the first press starts
// the download, the others start nothing. One fetch, one file, whole.
TEST_F(EndToEndFileReceive, AcceptPressedThriceStartsOneDownloadAndMakesOneFile)
{
    constexpr int kSize = 70000;
    storeFile("twice.bin", kSize, 300);
    bringVisitor(kVisitor);
    if (HasFatalFailure())
        return;
    const int mark = m_service.mark();
    const int transfer = offer(kVisitor, "twice.bin");
    ASSERT_NE(transfer, kNoOffer) << records();

    EXPECT_EQ(accept(kVisitor, transfer, m_folder), "ok 0");
    EXPECT_EQ(accept(kVisitor, transfer, m_folder), "ok 1");
    EXPECT_EQ(accept(kVisitor, transfer, m_folder), "ok 1");
    ASSERT_TRUE(m_client.waitForRecord(finished(transfer))) << records();

    EXPECT_EQ(entries(m_folder), QStringList{"twice.bin"});
    EXPECT_TRUE(contents(m_folder.filePath("twice.bin")) == servedBytes(kSize));
    EXPECT_EQ(fetches("twice.bin", mark), 1);
    EXPECT_EQ(m_client.findRecord("main.showTipInfo(2, "), -1) << records();
}

// A download that fails opens the offer again: the clerk's next 接收 fetches
// the file once more, and it arrives.
TEST_F(EndToEndFileReceive, AFailedDownloadOpensTheOfferAgainForTheNextAccept)
{
    bringVisitor(kVisitor);
    if (HasFatalFailure())
        return;
    // Not on the web site yet: the first download finds nothing.
    const int transfer = offer(kVisitor, "later.bin");
    ASSERT_NE(transfer, kNoOffer) << records();
    const int from = m_client.records().size();
    EXPECT_EQ(accept(kVisitor, transfer, m_folder), "ok 0");
    const QString open = "main.setFileTransmitState(transfer:" + QString::number(transfer) + ", 3)";
    ASSERT_TRUE(m_client.waitForRecord(open, from)) << records();
    EXPECT_GE(m_client.findRecord("main.showTipInfo(2, ", from), 0) << records();
    EXPECT_TRUE(entries(m_folder).isEmpty());

    storeFile("later.bin", 1000);
    EXPECT_EQ(accept(kVisitor, transfer, m_folder), "ok 0");
    ASSERT_TRUE(m_client.waitForRecord(finished(transfer), from)) << records();
    EXPECT_EQ(entries(m_folder), QStringList{"later.bin"});
    EXPECT_TRUE(contents(m_folder.filePath("later.bin")) == servedBytes(1000));
}

} // namespace e2e_file_receive
