// The end-to-end tests' handle on the simulated service: start, description,
// client environments, control calls, event waits and their failure reports.

#include "vztest_service.h"

#include <QFile>
#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

TEST(SimulatedService, StartsDescribesAndAnswersItsControlInterface)
{
    vztest::SimulatedService service;
    vztest::SimulatedService::Options options;
    options.clients = QStringList{"a", "b"};
    ASSERT_TRUE(service.start(options)) << service.error().toStdString();

    EXPECT_TRUE(QFile::exists(service.programDir() + "/server.xml"));
    EXPECT_TRUE(QFile::exists(service.programDir() + "/config.xml"));
    EXPECT_EQ(service.account().value("name").toString(), "demo");
    EXPECT_GT(service.messagePort(), 0);

    const QProcessEnvironment a = service.clientEnvironment("a");
    const QProcessEnvironment c = service.clientEnvironment("c"); // made on demand
    EXPECT_EQ(a.value("KWZKF_PROGRAM_DIR"), service.programDir());
    EXPECT_FALSE(c.value("HOME").isEmpty());
    EXPECT_NE(a.value("HOME"), c.value("HOME"));
    EXPECT_NE(a.value("XDG_RUNTIME_DIR"), c.value("XDG_RUNTIME_DIR"));

    EXPECT_TRUE(service.setSignInScript(QJsonArray{"refuse", "refuse", "refuse", "accept"}));
    EXPECT_TRUE(service.setPulseScript(QJsonArray{6}));
    EXPECT_FALSE(service.setSignInScript(QJsonArray{"perhaps"}));
    EXPECT_TRUE(service.error().contains("unknown sign-in step")) << service.error().toStdString();
    EXPECT_FALSE(service.resign());
    EXPECT_TRUE(service.error().contains("not signed in")) << service.error().toStdString();

    const int mark = service.mark();
    EXPECT_TRUE(service.waitFor(QJsonObject{{"kind", "never"}}, mark, 200).isEmpty());
    EXPECT_TRUE(service.error().contains("no event matching")) << service.error().toStdString();
    EXPECT_TRUE(service.events(mark).isEmpty());

    const QJsonObject world = service.call(QJsonObject{{"cmd", "world"}, {"path", QJsonArray{"company"}}});
    EXPECT_EQ(world.value("data").toObject().value("id").toInt(), 77);
    service.stop();
    EXPECT_FALSE(service.ok(QJsonObject{{"cmd", "ping"}}));
}

TEST(SimulatedService, AScaledWorldTakesTheGivenWebSiteIds)
{
    vztest::SimulatedService service;
    vztest::SimulatedService::Options options;
    options.scale = "3,10,30";
    options.sites = QList<int>{12, 7, 3};
    ASSERT_TRUE(service.start(options)) << service.error().toStdString();
    const QJsonArray sites =
        service.call(QJsonObject{{"cmd", "world"}, {"path", QJsonArray{"websites"}}}).value("data").toArray();
    QList<int> ids;
    for (const QJsonValue& site : sites)
        ids << site.toObject().value("id").toInt();
    EXPECT_EQ(ids, (QList<int>{12, 7, 3}));
    const QJsonArray visitors =
        service.call(QJsonObject{{"cmd", "world"}, {"path", QJsonArray{"visitors"}}}).value("data").toArray();
    EXPECT_EQ(visitors.size(), 30);
}

TEST(SimulatedService, AStartThatFailsSaysWhatTheLauncherPrinted)
{
    vztest::SimulatedService service;
    vztest::SimulatedService::Options options;
    options.install = QStringList{"/nonexistent/KWZKFUpdater"};
    EXPECT_FALSE(service.start(options));
    EXPECT_TRUE(service.error().contains("launch: the service did not start"))
        << service.error().toStdString();
}

} // namespace
