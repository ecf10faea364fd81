// End to end: the real client program (headless windows) and the simulated
// service's signed sentence endpoints. After sign-in the client reads the
// clerk's personal sentences with a signature the service accepts and each
// web site's sentences; when the service asks for the local sentences first
// (1502) they go up once, and the marker in the user's database keeps the
// next run from sending them again.
#include "vztest_headless_client.h"
#include "vztest_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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
        ASSERT_TRUE(client.start(m_env, {m_account, m_password})) << client.error().toStdString();
        ASSERT_TRUE(client.waitForRecord("tray.updateMenu(state=3", 0, 5000)) << client.error().toStdString();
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

    // The next run reads the list, finds the marker, and neither asks nor sends.
    vztest::HeadlessClient again;
    signIn(again);
    ASSERT_TRUE(again.waitForRecord("main.reloadFrequentSentences(")) << again.error().toStdString();
    ASSERT_TRUE(again.waitForRecord("main.onFrequentSentencesLoaded(302)")) << again.error().toStdString();
    EXPECT_LT(again.findRecord("main.askSynchronizeSentences"), 0);
    EXPECT_LT(again.findRecord("main.onFrequentSentenceError"), 0);
    EXPECT_EQ(book().value("syncs").toObject().value("sync_group").toInt(), 1);
    EXPECT_EQ(again.ask("exit yes"), "ok 0");
    EXPECT_EQ(again.waitForExit(), 0) << again.output().toStdString();
}

} // namespace
