// End to end: the real client program (headless windows) and the simulated
// service's signed sentence endpoints. After sign-in the client reads the
// clerk's personal sentences with a signature the service accepts and each
// web site's sentences; when the service asks for the local sentences first
// (1502), or the clerk consents to the question, they go up once, and the
// marker in the user's database keeps the next run from sending them again.
// The frequent-sentence panel's reads and changes go through the controller
// (the driver's sentence commands) and the service holds their result.
#include "vztest_headless_client.h"
#include "vztest_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

class EndToEndSentences : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_service.start()) << m_service.error().toStdString();
        m_env = m_service.clientEnvironment("a");
        m_account = m_service.account().value("name").toString();
        m_password = m_service.account().value("password").toString();
        m_uid = m_service.account().value("uid").toInt();
    }

    void signIn(vztest::HeadlessClient& client)
    {
        ASSERT_TRUE(client.startSignedIn(m_env, m_account, m_password)) << client.error().toStdString();
    }

    // The body of a control request of the web endpoints.
    QByteArray web(const QString& path)
    {
        const QJsonObject answer = m_service.call({{"cmd", "web"}, {"path", path}});
        return answer.value("body").toString().toUtf8();
    }
    QJsonObject book()
    {
        return QJsonDocument::fromJson(web("/control/sentences?user=" + QString::number(m_uid))).object();
    }
    // The id of the service's personal group of that name; -1.
    int groupNamed(const QString& name)
    {
        for (const QJsonValue& group : book().value("groups").toArray()) {
            if (group.toObject().value("name").toString() == name)
                return group.toObject().value("id").toInt();
        }
        return -1;
    }
    // A driver command with its words percent-encoded.
    static QString line(const QStringList& words)
    {
        QStringList encoded;
        for (const QString& word : words)
            encoded << QString::fromLatin1(QUrl::toPercentEncoding(word));
        return encoded.join(' ');
    }
    // What the panel reads through the controller: the personal groups, or a site's.
    static QJsonArray listed(vztest::HeadlessClient& client, const QString& site = QString())
    {
        const QString answer = client.ask(site.isEmpty() ? "sentence-list" : "sentence-list " + site);
        return answer.startsWith("ok ") ? QJsonDocument::fromJson(answer.mid(3).toUtf8()).array()
                                        : QJsonArray();
    }

    // A later run finds the upload's marker: it neither asks the clerk nor
    // uploads again.
    void expectNextRunUploadsNothing()
    {
        vztest::HeadlessClient again;
        signIn(again);
        ASSERT_TRUE(again.waitForRecord("main.reloadFrequentSentences(")) << again.error().toStdString();
        ASSERT_TRUE(again.waitForRecord("main.onFrequentSentencesLoaded(302)"))
            << again.error().toStdString();
        EXPECT_LT(again.findRecord("main.askSynchronizeSentences"), 0);
        EXPECT_LT(again.findRecord("main.onFrequentSentenceError"), 0);
        EXPECT_EQ(book().value("syncs").toObject().value("sync_group").toInt(), 1);
        EXPECT_EQ(again.ask("exit yes"), "ok 0");
        EXPECT_EQ(again.waitForExit(), 0) << again.output().toStdString();
    }

    vztest::SimulatedService m_service;
    QProcessEnvironment m_env;
    QString m_account;
    QString m_password;
    int m_uid = 0;
};

TEST_F(EndToEndSentences, SignedRequestsAreAcceptedAndTheLocalSentencesGoUpOnce)
{
    ASSERT_EQ(web("/control/upload_due?user=" + QString::number(m_uid) + "&due=1"), "ok");
    {
        vztest::HeadlessClient client;
        signIn(client);
        // A new user's database holds the default group only: it goes up and is shown.
        ASSERT_TRUE(client.waitForRecord("main.onFrequentSentenceGroupAdded("))
            << client.error().toStdString();
        ASSERT_TRUE(client.waitForRecord("main.onFrequentSentencesLoaded(301)"))
            << client.error().toStdString();
        ASSERT_TRUE(client.waitForRecord("main.onFrequentSentencesLoaded(302)"))
            << client.error().toStdString();
        EXPECT_LT(client.findRecord("main.onFrequentSentenceError"), 0)
            << client.records().join("\n").toStdString();
        EXPECT_LT(client.findRecord("main.onPublicSentenceError"), 0);
        const QJsonObject held = book();
        ASSERT_EQ(held.value("groups").toArray().size(), 1) << QJsonDocument(held).toJson().toStdString();
        EXPECT_EQ(held.value("groups").toArray()[0].toObject().value("name").toString(), "默认分组");
        EXPECT_FALSE(held.value("upload_due").toBool());
        EXPECT_EQ(client.ask("exit yes"), "ok 0");
        EXPECT_EQ(client.waitForExit(), 0) << client.output().toStdString();
    }

    expectNextRunUploadsNothing();
}

TEST_F(EndToEndSentences, TheClerksConsentUploadsOnceAndThePanelsChangesReachTheServiceThroughTheController)
{
    {
        vztest::HeadlessClient client;
        signIn(client);
        ASSERT_TRUE(client.waitForRecord("main.askSynchronizeSentences")) << client.error().toStdString();
        EXPECT_TRUE(book().value("groups").toArray().isEmpty()) << "nothing goes up without consent";
        const int asked = client.findRecord("main.askSynchronizeSentences");
        EXPECT_GT(asked, client.findRecord("main.reloadFrequentSentences")) << "the list is shown first";

        // The clerk presses 同步: the new user's default group goes up and is shown.
        EXPECT_EQ(client.ask("sentence-sync"), "ok 0");
        ASSERT_TRUE(client.waitForRecord("main.onFrequentSentenceGroupAdded(", asked))
            << client.error().toStdString();
        const int home = groupNamed("默认分组");
        ASSERT_GT(home, 0) << QJsonDocument(book()).toJson().toStdString();
        EXPECT_EQ(client.ask("sentence-sync"), "ok -1") << "done once";

        // The panel's changes, each shown when the service has answered.
        const QString other = "售后 & 退换=1";
        const int before = client.records().size();
        EXPECT_EQ(client.ask(line({"sentence-group-add", other})), "ok 0");
        ASSERT_TRUE(client.waitForRecord("main.onFrequentSentenceGroupAdded(", before))
            << client.error().toStdString();
        const int second = groupNamed(other);
        ASSERT_GT(second, 0);
        EXPECT_GE(client.findRecord(QString("main.onFrequentSentenceGroupAdded(%1, ").arg(second), before),
                  0);
        EXPECT_EQ(client.ask(line({"sentence-add", QString::number(home), "问候", "您好 & 欢迎 a=b"})),
                  "ok 0");
        const QString added = QString("main.onFrequentSentenceAdded(%1, ").arg(home);
        ASSERT_TRUE(client.waitForRecord(added)) << client.error().toStdString();
        const QJsonArray phrases = book().value("phrases").toArray();
        ASSERT_EQ(phrases.size(), 1);
        const int sentence = phrases[0].toObject().value("id").toInt();
        EXPECT_EQ(phrases[0].toObject().value("content").toString(), "您好 & 欢迎 a=b");

        // A move to the other group: deleted from the first, added to the second.
        EXPECT_EQ(client.ask(line({"sentence-change", QString::number(home), QString::number(second),
                                   QString::number(sentence), "问候", "改过"})),
                  "ok 1");
        ASSERT_TRUE(
            client.waitForRecord(QString("main.onFrequentSentenceAdded(%1, %2, ").arg(second).arg(sentence)))
            << client.error().toStdString();
        EXPECT_GE(
            client.findRecord(QString("main.onFrequentSentenceDeleted(%1, %2)").arg(home).arg(sentence)), 0);
        EXPECT_EQ(client.ask(line({"sentence-group-rename", QString::number(second), "售后"})), "ok 1");
        ASSERT_TRUE(
            client.waitForRecord(QString("main.onFrequentSentenceGroupModified(%1, \"售后\")").arg(second)))
            << client.error().toStdString();

        const QJsonObject held = book();
        ASSERT_EQ(held.value("phrases").toArray().size(), 1);
        EXPECT_EQ(held.value("phrases").toArray()[0].toObject().value("groupid").toInt(), second);
        EXPECT_EQ(held.value("phrases").toArray()[0].toObject().value("content").toString(), "改过");
        EXPECT_EQ(groupNamed("售后"), second);

        // What the panel reads back through the controller is what the service holds.
        const QJsonArray mine = listed(client);
        ASSERT_EQ(mine.size(), 2) << QJsonDocument(mine).toJson().toStdString();
        const QJsonObject moved =
            mine[0].toObject().value("id").toInt() == second ? mine[0].toObject() : mine[1].toObject();
        EXPECT_EQ(moved.value("name").toString(), "售后");
        ASSERT_EQ(moved.value("sentences").toArray().size(), 1);
        EXPECT_EQ(moved.value("sentences").toArray()[0].toObject().value("content").toString(), "改过");
        EXPECT_EQ(moved.value("sentences").toArray()[0].toObject().value("personal").toInt(), 1);

        // A web site's sentences, read at sign-in, under that site only.
        ASSERT_TRUE(client.waitForRecord("main.onFrequentSentencesLoaded(301)"))
            << client.error().toStdString();
        ASSERT_TRUE(client.waitForRecord("main.onFrequentSentencesLoaded(302)"))
            << client.error().toStdString();
        const QJsonArray site = listed(client, "301");
        ASSERT_EQ(site.size(), 2) << QJsonDocument(site).toJson().toStdString();
        EXPECT_EQ(site[0].toObject().value("name").toString(), "问候语");
        EXPECT_EQ(site[0].toObject().value("sentences").toArray().size(), 2);
        EXPECT_EQ(site[1].toObject().value("sentences").toArray()[0].toObject().value("content").toString(),
                  "下单后 48 小时内发货 & 包邮");
        EXPECT_EQ(listed(client, "302").size(), 1);

        // Deleting the sentence, then the group.
        EXPECT_EQ(client.ask(line({"sentence-delete", QString::number(second), QString::number(sentence)})),
                  "ok 1");
        ASSERT_TRUE(
            client.waitForRecord(QString("main.onFrequentSentenceDeleted(%1, %2)").arg(second).arg(sentence)))
            << client.error().toStdString();
        EXPECT_EQ(client.ask(line({"sentence-group-delete", QString::number(second)})), "ok 1");
        ASSERT_TRUE(client.waitForRecord(QString("main.onFrequentSentenceGroupDeleted(%1)").arg(second)))
            << client.error().toStdString();
        EXPECT_TRUE(book().value("phrases").toArray().isEmpty());
        EXPECT_EQ(book().value("groups").toArray().size(), 1);
        EXPECT_EQ(listed(client).size(), 1);
        EXPECT_LT(client.findRecord("main.onFrequentSentenceError"), 0)
            << client.records().join("\n").toStdString();
        EXPECT_EQ(client.ask("exit yes"), "ok 0");
        EXPECT_EQ(client.waitForExit(), 0) << client.output().toStdString();
    }

    expectNextRunUploadsNothing();
}

} // namespace
