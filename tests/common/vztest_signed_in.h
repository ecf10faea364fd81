#pragma once
// The demo clerk of a started simulated service, signed in through the
// headless client: the common start of the end-to-end tests that serve
// visitors. Blocking, with the bounded waits of both helpers. A test of
// another client program (kwzkf_e2e) sets m_client's program in its
// constructor and adds to the client's environment.

#include "vztest_headless_client.h"
#include "vztest_service.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QString>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

namespace vztest {

class SignedInClerkTest : public ::testing::Test
{
protected:
    // Starts the service and the client "a" with the demo account and waits
    // for the message server's sign-in.
    void SetUp() override
    {
        ASSERT_TRUE(m_service.start(serviceOptions())) << m_service.error().toStdString();
        m_uid = m_service.account().value("uid").toInt();
        ASSERT_TRUE(signIn(m_client)) << m_client.error().toStdString();
        const QJsonObject signIn = m_service.waitFor({{"service", "message_server"}, {"kind", "sign_in"}});
        ASSERT_FALSE(signIn.isEmpty()) << m_service.error().toStdString();
        m_host = signIn.value("host").toString();
    }

    // The visitor arrives and writes text: back once the client shows the
    // conversation among those the clerk is in.
    void visitorArrivesAndChats(int visitor, const QString& text)
    {
        const int mark = m_service.mark();
        const QJsonArray steps{QJsonObject{{"visitor", visitor}, {"do", "arrive"}},
                               QJsonObject{{"visitor", visitor}, {"do", "chat"}, {"text", text}}};
        ASSERT_TRUE(m_service.ok({{"cmd", "visitors"}, {"steps", steps}, {"pace", 0}}))
            << m_service.error().toStdString();
        const QJsonObject done = m_service.waitFor({{"service", "visitors"}, {"kind", "done"}}, mark);
        ASSERT_FALSE(done.isEmpty()) << m_service.error().toStdString();
        ASSERT_EQ(done.value("error").toString(), "");
        ASSERT_TRUE(m_client.waitForRecord("main.addTalkingVisitor(1:" + QString::number(visitor)))
            << m_client.error().toStdString() << "\n"
            << m_client.records().join("\n").toStdString();
    }

    // The service's start options (a test with a colleague signed in names
    // a second client).
    virtual SimulatedService::Options serviceOptions() { return SimulatedService::Options(); }

    // The environment the client "a" runs with.
    virtual QProcessEnvironment clientEnvironment() { return m_service.clientEnvironment("a"); }

    // The visitor's chat records at the service, each with its handlings.
    QJsonArray storedChatRecords(int visitor)
    {
        QJsonArray found;
        for (const QJsonValue& v : m_service.call({{"cmd", "world"}, {"path", QJsonArray{"chat_records"}}})
                                       .value("data")
                                       .toArray()) {
            if (v.toObject().value("visitorid").toInt() == visitor)
                found.append(v);
        }
        return found;
    }

    // Calls of one remote-API method since the mark.
    int remoteApiCalls(const QString& method, int since)
    {
        int n = 0;
        for (const QJsonValue& v : m_service.events(since, "remote_api", "call"))
            n += v.toObject().value("method").toString() == method;
        return n;
    }

    // The demo clerk signs in through this client (again, after another ended).
    bool signIn(HeadlessClient& client)
    {
        const QJsonObject account = m_service.account();
        return client.startSignedIn(clientEnvironment(), account.value("name").toString(),
                                    account.value("password").toString());
    }

    // Killed as the system kills: no way out runs.
    static void killHard(HeadlessClient& client)
    {
        ASSERT_EQ(::kill(pid_t(client.pid()), SIGKILL), 0);
        client.waitForExit(60000);
        client.stop();
    }

    // A way out under way: the client's clock moves until it ends.
    static int finishExit(HeadlessClient& client)
    {
        QElapsedTimer timer;
        timer.start();
        while (client.isRunning() && timer.elapsed() < 60000) {
            client.ask("advance 200 100");
            client.waitForExit(50);
        }
        return client.waitForExit(1000);
    }

    // Moves the client's clock until done() holds, for at most timeoutMs of
    // real time.
    template <typename Pred> static bool eventually(HeadlessClient& client, Pred done, int timeoutMs = 60000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > timeoutMs)
                return false;
            client.ask("advance 100 100");
        }
        return true;
    }

    SimulatedService m_service;
    HeadlessClient m_client;
    QString m_host; // of the message server the clerk signed in at
    int m_uid = 0;
};

} // namespace vztest
