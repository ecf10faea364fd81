// End to end: the clerk's world loaded after sign-in and kept current. The
// real client (headless windows, virtual clock) against the simulated
// service whose company has the web sites 12, 7 and 3.
#include "vztest_clerk_log.h"
#include "vztest_headless_client.h"
#include "vztest_service.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <map>

#include <gtest/gtest.h>

namespace {

// The per-site loads the client queues after sign-in, in the order of their kinds.
const char* const kQueuedMethods[] = {
    "CVZBaseWebSite__getInviteWdCfg",      "CVZBaseWebSite__checkoutClerkGroupList",
    "CVZBaseWebSite__checkOnlientVisitor", "CVZBaseWebSite__checkoutFreFileGroup",
    "CVZBaseWebSite__checkoutFreFileList", "CVZBaseChatType__checkoutList",
};

QString shortName(const QString& method)
{
    return method.section("__", 1);
}

// The web site a queued load asks about: the id of the web-site record, or
// the web site of a chat-type record.
int siteOf(const QString& method, const QJsonObject& self)
{
    return self.value(method.startsWith("CVZBaseChatType") ? "websiteid" : "id").toInt();
}

bool isQueued(const QString& method)
{
    for (const char* queued : kQueuedMethods) {
        if (method == queued)
            return true;
    }
    return false;
}

class EndToEndLoading : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vztest::SimulatedService::Options options;
        options.sites = {12, 7, 3};
        ASSERT_TRUE(m_service.start(options)) << m_service.error().toStdString();
        m_env = m_service.clientEnvironment("a");
    }

    // Starts the client with the demo account and waits for the signed-in state.
    void signIn(vztest::HeadlessClient& client)
    {
        const QJsonObject account = m_service.account();
        ASSERT_TRUE(client.startSignedIn(m_env, account.value("name").toString(),
                                         account.value("password").toString()))
            << client.error().toStdString();
    }

    // The remote calls from `since` on, each "method site" for the queued
    // loads (method without its entity), "method" for the others.
    QStringList calls(int since, bool queuedOnly)
    {
        QStringList out;
        for (const QJsonValue& v : m_service.events(since, "remote_api", "call")) {
            const QJsonObject e = v.toObject();
            const QString method = e.value("method").toString();
            if (queuedOnly && !isQueued(method))
                continue;
            const int id = siteOf(method, e.value("params").toObject().value("this").toObject());
            out << (isQueued(method) ? QString("%1 %2").arg(shortName(method)).arg(id) : shortName(method));
        }
        return out;
    }

    // Waits for the remote call of method for site id from since on.
    bool waitForCall(const QString& method, int id, int since, vztest::HeadlessClient& client,
                     const QString& between = "advance 1 1")
    {
        return !m_service
                    .waitFor(
                        [&](const QJsonObject& e) {
                            return e.value("service").toString() == "remote_api" &&
                                   e.value("method").toString() == method &&
                                   siteOf(method, e.value("params").toObject().value("this").toObject()) ==
                                       id;
                        },
                        since, 60000, [&]() { client.ask(between); })
                    .isEmpty();
    }

    // The recorded main-window calls of one operation, in order, without the window's name.
    static QStringList recordsOf(const QStringList& records, const QString& operation)
    {
        QStringList out;
        const QString prefix = "main." + operation + "(";
        for (const QString& line : records) {
            if (line.startsWith(prefix))
                out << line.mid(5);
        }
        return out;
    }

    // The lines of the client's clerk log that hold `text` (written line by line).
    int clerkLogLines(const QString& text) { return vztest::clerkLogsUnder(m_env.value("HOME")).count(text); }

    QJsonObject remoteApi(const QJsonObject& command)
    {
        return m_service.call(QJsonObject{{"cmd", "remote_api"}, {"command", command}})
            .value("answer")
            .toObject();
    }

    vztest::SimulatedService m_service;
    QProcessEnvironment m_env;
};

// Settles the client: the events that arrived are handled, its clock moves a few ms.
void settle(vztest::HeadlessClient& client)
{
    for (int i = 0; i < 20; ++i)
        client.ask("advance 1 1");
}

// The last state the recording window was told for each colleague entry
// ("key group" -> status), from addClerk, updateClerk and updateClerkStatus.
std::map<QString, int> colleagueStates(const QStringList& records)
{
    static const QRegularExpression entry(
        R"(^main\.(?:addClerk|updateClerk|updateClerkStatus)\((\d+:\d+), name="[^"]*", status=(-?\d+), group=(-?\d+))");
    std::map<QString, int> out;
    for (const QString& line : records) {
        const QRegularExpressionMatch m = entry.match(line);
        if (m.hasMatch())
            out[m.captured(1) + " " + m.captured(3)] = m.captured(2).toInt();
    }
    return out;
}

TEST_F(EndToEndLoading, SignInLoadsEverySiteKindByKindInAscendingIdsOneRequestAtATime)
{
    // Every queued load is held until the test lets it answer, so that a
    // second request started meanwhile would show.
    const int sites = 3;
    for (const char* method : kQueuedMethods) {
        QJsonArray actions;
        for (int i = 0; i < sites; ++i)
            actions << QJsonObject{{"kind", "world"}, {"method", method}, {"gate", true}};
        remoteApi(QJsonObject{{"cmd", "script"}, {"method", method}, {"actions", actions}});
    }
    vztest::HeadlessClient client;
    signIn(client);

    QStringList order;
    const int total = sites * int(std::size(kQueuedMethods));
    for (int n = 0; n < total; ++n) {
        QJsonObject held = remoteApi(QJsonObject{{"cmd", "held"}, {"count", 1}, {"timeout", 60}});
        ASSERT_EQ(held.value("held").toArray().size(), 1)
            << "load " << n << " after " << order.join(", ").toStdString();
        const int call = held.value("held").toArray().at(0).toInt();
        const QString method = held.value("methods").toArray().at(0).toString();
        order << QString("%1 %2")
                     .arg(shortName(method))
                     .arg(siteOf(method,
                                 QJsonObject{{"id", held.value("ids").toArray().at(0)},
                                             {"websiteid", held.value("websiteids").toArray().at(0)}}));
        // While it is held, the client's other loads wait.
        settle(client);
        held = remoteApi(QJsonObject{{"cmd", "held"}, {"count", 2}, {"timeout", 0.2}});
        EXPECT_EQ(held.value("held").toArray().size(), 1)
            << "two loads at once after " << order.join(", ").toStdString();
        remoteApi(QJsonObject{{"cmd", "release"}, {"call", call}});
    }
    settle(client);
    const QStringList expected{
        "getInviteWdCfg 3",         "getInviteWdCfg 7",         "getInviteWdCfg 12",
        "checkoutClerkGroupList 3", "checkoutClerkGroupList 7", "checkoutClerkGroupList 12",
        "checkOnlientVisitor 3",    "checkOnlientVisitor 7",    "checkOnlientVisitor 12",
        "checkoutFreFileGroup 3",   "checkoutFreFileGroup 7",   "checkoutFreFileGroup 12",
        "checkoutFreFileList 3",    "checkoutFreFileList 7",    "checkoutFreFileList 12",
        "checkoutList 3",           "checkoutList 7",           "checkoutList 12",
    };
    EXPECT_EQ(order, expected);
    EXPECT_EQ(calls(0, true), expected) << "each load once";

    // Wait until the last visitor's details are in, then read the window.
    ASSERT_TRUE(client.waitForRecord("main.updateVisitor(1:70002, name=\"李女士\", site=12, state=2"))
        << client.error().toStdString();
    settle(client);
    const QStringList records = client.records();

    // The filter: "全部网站" first, then the sites in the service's order.
    EXPECT_EQ(
        recordsOf(records, "addWebsite"),
        (QStringList{R"(addWebsite(site:-1, name="全部网站"))", R"(addWebsite(site:12, name="示例商城"))",
                     R"(addWebsite(site:7, name="示例论坛"))", R"(addWebsite(site:3, name="网站3"))"}));

    // The groups: each site's own and its "未分组" (id -site).
    QStringList groups = recordsOf(records, "addClerkGroup");
    groups.sort();
    EXPECT_EQ(groups, (QStringList{R"(addClerkGroup(group:-12, name="未分组", site=12))",
                                   R"(addClerkGroup(group:-3, name="未分组", site=3))",
                                   R"(addClerkGroup(group:-7, name="未分组", site=7))",
                                   R"(addClerkGroup(group:401, name="售前咨询", site=12))",
                                   R"(addClerkGroup(group:402, name="售后服务", site=7))"}));

    // The colleagues under each of their groups, with the states the service holds.
    const std::map<QString, int> states = colleagueStates(records);
    const std::map<QString, int> expectedStates{
        {"0:5001 -3", 1},  {"0:5001 -7", 1},  {"0:5001 401", 1}, // the clerk itself: on line
        {"0:5002 401", 1}, {"0:5003 -12", 2}, {"0:5003 402", 2}, {"0:5004 402", 0}, {"0:5005 -7", 6},
    };
    EXPECT_EQ(states, expectedStates);
    EXPECT_GE(client.findRecord(R"(main.addClerk(0:5002, name="华华")"), 0);
    EXPECT_GE(client.findRecord(R"(main.addClerk(0:5005, name="周敏")"), 0)
        << "the name when the nickname is empty";

    // The visitors on line (70005 left before), with their cards; the mini
    // window of site 7 is off.
    QStringList visitors = recordsOf(records, "addVisitor");
    visitors.sort();
    EXPECT_EQ(
        visitors,
        (QStringList{
            R"(addVisitor(1:70001, name="王先生", site=12, state=1, identity=1, mini=1, chat=0, member="bj_user", tel="010-8888"))",
            R"(addVisitor(1:70002, name="李女士", site=12, state=1, identity=3, mini=1, chat=0, member="", tel=""))",
            R"(addVisitor(1:70003, name="陈先生", site=7, state=1, identity=1, mini=0, chat=0, member="", tel=""))",
            R"(addVisitor(1:70004, name="黄女士", site=7, state=1, identity=2, mini=0, chat=0, member="", tel=""))",
        }));
    // The details that follow: the state in the service, the invitation of this clerk.
    EXPECT_GE(client.findRecord(R"(main.updateVisitor(1:70004, name="黄女士", site=7, state=4)"), 0);
}

// How often the visitor sign-in sound was played from the record `from` on.
int signInSounds(vztest::HeadlessClient& client, int from)
{
    int count = 0;
    for (const QString& line : client.records().mid(from))
        count += line.startsWith("sound.play(") && line.contains("online.wav") ? 1 : 0;
    return count;
}

// Runs visitor steps at once and waits until the service sent them all.
::testing::AssertionResult runVisitors(vztest::SimulatedService& service, const QJsonArray& steps)
{
    const int since = service.mark();
    if (!service.ok(QJsonObject{{"cmd", "visitors"}, {"steps", steps}, {"pace", 0}}))
        return ::testing::AssertionFailure() << service.error().toStdString();
    const QJsonObject done = service.waitFor(QJsonObject{{"service", "visitors"}, {"kind", "done"}}, since);
    if (done.isEmpty() || !done.value("error").toString().isEmpty())
        return ::testing::AssertionFailure()
               << service.error().toStdString() << done.value("error").toString().toStdString();
    return ::testing::AssertionSuccess();
}

TEST_F(EndToEndLoading, VisitorSignInShowsTheBoxAndSoundUnlessTheVisitorIsBlockedAlsoAfterARestart)
{
    vztest::HeadlessClient client;
    signIn(client);
    ASSERT_TRUE(waitForCall("CVZBaseWebSite__checkoutFreFileList", 12, 0, client))
        << m_service.error().toStdString();
    settle(client);

    // A visitor arrives: listed, the arrival box opens and its sound plays.
    int from = client.records().size();
    ASSERT_TRUE(runVisitors(m_service,
                            QJsonArray{QJsonObject{{"visitor", 70101}, {"do", "arrive"}, {"page", "首页"}}}));
    ASSERT_TRUE(client.waitForRecord("visitorBox.setVisitor(1:70101)", from)) << client.error().toStdString();
    EXPECT_GE(client.findRecord(R"(main.addVisitor(1:70101, name="刘女士", site=12, state=1)", from), 0);
    ASSERT_TRUE(client.waitForRecord("sound.play(", from)) << client.error().toStdString();
    EXPECT_EQ(signInSounds(client, from), 1) << client.records().mid(from).join("\n").toStdString();

    // Blocked (the chat window's action), its next sign-in opens nothing.
    ASSERT_EQ(client.ask("block 70102"), "ok 0");
    from = client.records().size();
    ASSERT_TRUE(runVisitors(
        m_service, QJsonArray{QJsonObject{{"visitor", 70102}, {"do", "arrive"}, {"page", "售后政策"}},
                              QJsonObject{{"visitor", 70101}, {"do", "browse"}, {"page", "智能手表"}}}));
    // The second visitor's box shows that the first sign-in was handled.
    ASSERT_TRUE(client.waitForRecord("visitorBox.setVisitor(1:70101)", from)) << client.error().toStdString();
    EXPECT_GE(client.findRecord("main.addVisitor(1:70102", from), 0) << "listed all the same";
    EXPECT_LT(client.findRecord("visitorBox.setVisitor(1:70102)", from), 0);
    settle(client);
    EXPECT_EQ(signInSounds(client, from), 1) << "the blocked visitor's arrival plays nothing";

    // The block is kept in VZ2Data.db: after a restart still nothing opens.
    ASSERT_EQ(client.ask("exit yes"), "ok 0");
    ASSERT_EQ(client.waitForExit(), 0) << client.error().toStdString();
    vztest::HeadlessClient again;
    const int restarted = m_service.mark();
    signIn(again);
    ASSERT_TRUE(waitForCall("CVZBaseWebSite__checkoutFreFileList", 12, restarted, again))
        << m_service.error().toStdString();
    settle(again);
    from = again.records().size();
    ASSERT_TRUE(runVisitors(m_service,
                            QJsonArray{QJsonObject{{"visitor", 70102}, {"do", "browse"}, {"page", "保修"}},
                                       QJsonObject{{"visitor", 70101}, {"do", "browse"}, {"page", "首页"}}}));
    ASSERT_TRUE(again.waitForRecord("visitorBox.setVisitor(1:70101)", from)) << again.error().toStdString();
    EXPECT_LT(again.findRecord("visitorBox.setVisitor(1:70102)", from), 0) << "blocked since the last run";
    settle(again);
    EXPECT_EQ(signInSounds(again, from), 1) << "only the other visitor's arrival sounds";
    EXPECT_EQ(again.ask("block 70102 0"), "ok 0");
}

TEST_F(EndToEndLoading, SignInTextsOfAnotherVisitorAreIgnored)
{
    vztest::HeadlessClient client;
    signIn(client);
    // 70001 listed and its details read.
    ASSERT_TRUE(client.waitForRecord("main.onVisitorStateChecked(1:70001")) << client.error().toStdString();
    // The service's card of 70001 changes; a notice of 70101 carries it.
    QJsonArray visitors = m_service.call(QJsonObject{{"cmd", "world"}, {"path", QJsonArray{"visitors"}}})
                              .value("data")
                              .toArray();
    int index = -1;
    for (int i = 0; i < visitors.size(); ++i)
        index = visitors[i].toObject().value("visitorid").toInt() == 70001 ? i : index;
    ASSERT_GE(index, 0);
    ASSERT_TRUE(m_service.ok(QJsonObject{{"cmd", "world_set"},
                                         {"path", QJsonArray{"visitors", QString::number(index), "name"}},
                                         {"value", "冒名"}}))
        << m_service.error().toStdString();
    settle(client);
    const int from = client.records().size();
    ASSERT_TRUE(runVisitors(
        m_service, QJsonArray{QJsonObject{{"visitor", 70101}, {"do", "arrive"}, {"texts_of", 70001}}}));
    ASSERT_TRUE(client.waitForRecord("visitorBox.setVisitor(1:70101)", from)) << client.error().toStdString();
    settle(client);
    const QStringList records = client.records().mid(from);
    // Neither the notice's visitor nor 70001 takes the forged card.
    EXPECT_TRUE(records.filter("冒名").isEmpty()) << records.join("\n").toStdString();
}

TEST_F(EndToEndLoading, RefreshEveryFiveMinutesAsksForEachRealSiteAndAddsAndRemovesVisitors)
{
    vztest::HeadlessClient client;
    signIn(client);
    ASSERT_TRUE(client.waitForRecord("main.updateVisitor(1:70002, name=\"李女士\", site=12, state=2"))
        << client.error().toStdString();
    settle(client);

    // Meanwhile 70005 arrives and 70001 leaves, silently.
    ASSERT_TRUE(runVisitors(m_service,
                            QJsonArray{QJsonObject{{"visitor", 70005}, {"do", "arrive"}, {"silent", true}},
                                       QJsonObject{{"visitor", 70001}, {"do", "leave"}, {"silent", true}}}));
    const int since = m_service.mark();
    const int from = client.records().size();
    // Real time between the steps, so that each pulse is answered in time.
    client.ask("advance 300000 100 5");
    ASSERT_TRUE(client.waitForRecord("main.deleteVisitor(1:70001)", from)) << client.error().toStdString();
    ASSERT_TRUE(client.waitForRecord(R"(main.addVisitor(1:70005, name="周先生", site=12)", from))
        << client.error().toStdString();
    settle(client);
    QStringList lists = calls(since, true).filter("checkOnlientVisitor");
    lists.sort();
    EXPECT_EQ(lists,
              (QStringList{"checkOnlientVisitor 12", "checkOnlientVisitor 3", "checkOnlientVisitor 7"}))
        << "every site once, never -1";
    EXPECT_LT(client.findRecord("main.deleteVisitor(1:70002)", from), 0) << "the others stay";
    EXPECT_TRUE(m_service.events(since, "message_server", "sign_in").isEmpty()) << "the session held";
    EXPECT_LT(client.findRecord("main.addVisitor(1:70002", from), 0);
}

TEST_F(EndToEndLoading, HttpFailureOfAQueuedLoadIsRetriedWithBackOffWhileTheOthersWait)
{
    // The invitation settings of site 3 fail once; those of site 7 fail for good.
    const QString method = "CVZBaseWebSite__getInviteWdCfg";
    const QJsonObject failure{{"kind", "status"}, {"status", 500}};
    QJsonArray actions{failure, QJsonObject{{"kind", "world"}, {"method", method}}};
    for (int i = 0; i < 1 + 8; ++i) // the first try and the eight retries allowed
        actions << failure;
    remoteApi(QJsonObject{{"cmd", "script"}, {"method", method}, {"actions", actions}});
    vztest::HeadlessClient client;
    signIn(client);
    ASSERT_TRUE(waitForCall(method, 3, 0, client)) << m_service.error().toStdString();
    // Nothing else is asked until the retry's 500 ms have passed.
    settle(client);
    settle(client);
    EXPECT_EQ(calls(0, true), QStringList{"getInviteWdCfg 3"});
    // The clerk log is written as each request starts, so it tells at once
    // (it may hold earlier runs of the same home folder).
    const int started = clerkLogLines("call checkoutInviteWdCfg");
    client.ask("advance 440 40");
    EXPECT_EQ(clerkLogLines("call checkoutInviteWdCfg"), started) << "no retry before its 500 ms";
    client.ask("advance 500 50");
    ASSERT_TRUE(waitForCall("CVZBaseWebSite__checkoutFreFileList", 12, 0, client, "advance 200 100"))
        << m_service.error().toStdString() << "\n"
        << calls(0, true).join(", ").toStdString();
    const QStringList order = calls(0, true);
    QStringList expected{"getInviteWdCfg 3", "getInviteWdCfg 3"};
    for (int i = 0; i < 9; ++i)
        expected << "getInviteWdCfg 7";
    expected << "getInviteWdCfg 12"
             << "checkoutClerkGroupList 3";
    EXPECT_EQ(order.mid(0, expected.size()).join(", ").toStdString(), expected.join(", ").toStdString())
        << "one first try and eight retries, then the next";
}

TEST_F(EndToEndLoading, ColleaguesStateNoticeFetchesThatColleagueAgain)
{
    vztest::HeadlessClient client;
    signIn(client);
    ASSERT_TRUE(client.waitForRecord(R"(main.addClerk(0:5002, name="华华")")) << client.error().toStdString();
    settle(client);
    const int since = m_service.mark();
    const QJsonObject inject{{"cmd", "inject"},
                             {"to", QJsonArray{0, 5001}},
                             {"from", QJsonArray{0, 5002}},
                             {"tag", "CLESTATU"},
                             {"fields", QJsonObject{{"state", 3}, {"contact", QJsonArray{0, 5002}}}}};
    const QJsonObject sent =
        m_service.call(QJsonObject{{"cmd", "message_server"}, {"host", "127.0.0.1"}, {"command", inject}});
    ASSERT_TRUE(sent.value("ok").toBool()) << m_service.error().toStdString();
    const QJsonObject call = m_service.waitFor(
        [](const QJsonObject& e) {
            return e.value("method").toString() == "CVZBaseClerkInfo__checkoutInfoByUserId" &&
                   e.value("params").toObject().value("this").toObject().value("userid").toInt() == 5002;
        },
        since, 60000, [&]() { client.ask("advance 1 1"); });
    EXPECT_FALSE(call.isEmpty()) << m_service.error().toStdString();
}

} // namespace
