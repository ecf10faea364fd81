// Loading after sign-in against the simulated remote API: the web-site list,
// the queued per-site loads in their order, clerk groups with "未分组",
// colleagues with their states, the failures of queued loads, and the web-site
// filter after a second list reply.

#include "managers_env.h"

#include <gtest/gtest.h>

#include <algorithm>

using managertest::FakeModule;
using managertest::RecordingMainWindow;

namespace {

QJsonObject site(int id, const char* name)
{
    return {
        {"id", id}, {"name", name}, {"address", QString("http://s%1.example").arg(id)}, {"companyid", 77}};
}

QJsonObject clerkInfo(int id, int userid, const char* nickname, const char* name = "")
{
    return {{"id", id}, {"userid", userid}, {"nickname", nickname}, {"name", name}, {"email", "c@example"}};
}

class Loading : public managertest::ManagersTest
{
protected:
    void configureModule() override
    {
        module.miniUrl = service().baseUrl() + "mini?c=ApiClient&a=getMiniWinSetInfo&webidstr=";
    }

    void scriptSites(const QJsonArray& sites)
    {
        service().script("CVZBaseClerkInfo__checkoutWebSiteList",
                         {reply({{"this", QJsonObject{}}, {"err", 0}, {"websitelist", sites}})});
    }
    // Waits until the queue has nothing left to run.
    bool waitQueueDone()
    {
        return vztest::pumpUntil(
            [&] { return !managers->dataQueue().running() && managers->dataQueue().empty(); },
            managertest::kWaitMs);
    }
    std::vector<int> idsOf(const std::string& method)
    {
        std::vector<int> ids;
        const QJsonArray calls = service().calls();
        for (const auto& call : calls) {
            const QJsonObject object = call.toObject();
            if (object.value("method").toString().toStdString() == method)
                ids.push_back(object.value("params")
                                  .toArray()
                                  .at(0)
                                  .toObject()
                                  .value("this")
                                  .toObject()
                                  .value("id")
                                  .toInt());
        }
        return ids;
    }
};

TEST_F(Loading, SignInLoadFillsSitesGroupsAndColleaguesInQueueOrder)
{
    scriptSites({site(12, "S12"), site(7, "S7"), site(3, "S3")});
    QJsonObject invite3{{"websiteid", 3}, {"inviteway", 2}, {"autoinviteway", 0}, {"invitetimes", 4}};
    service().script(
        "CVZBaseWebSite__getInviteWdCfg",
        {reply({{"this", QJsonObject{{"id", 3}}}, {"err", 0}, {"InviteWd", invite3}}), echo(0), echo(0)});
    service().script("CVZBaseWebSite__checkoutClerkGroupList",
                     {reply({{"this", QJsonObject{{"id", 3}}},
                             {"err", 0},
                             {"WebSiteClerkGroup",
                              QJsonArray{QJsonObject{{"id", 31}, {"name", "售前"}, {"websiteid", 3}},
                                         QJsonObject{{"id", 32}, {"name", "售后"}, {"websiteid", 3}}}}}),
                      echo(0), echo(0)});
    // Ann is in both groups of site 3; Bob only in the first.
    const QJsonArray states{QJsonObject{{"clerkid", 501}, {"visitornum", 2}, {"state", 1}}};
    service().script(
        "CVZBaseClerkGroupInfo__checkoutClerkList",
        {reply({{"this", QJsonObject{{"id", 31}, {"websiteid", 3}}},
                {"err", 0},
                {"ClerkList", QJsonArray{clerkInfo(501, 1501, "Ann"), clerkInfo(502, 1502, "", "Bob")}},
                {"ClerkStateList", states}}),
         reply({{"this", QJsonObject{{"id", 32}, {"websiteid", 3}}},
                {"err", 0},
                {"ClerkList", QJsonArray{clerkInfo(501, 1501, "Ann")}},
                {"ClerkStateList", states}})});
    service().script("CVZBaseWebSite__getNoGroupClerk",
                     {reply({{"this", QJsonObject{{"id", 3}}},
                             {"err", 0},
                             {"clerkList", QJsonArray{clerkInfo(503, 1503, "Cid")}}}),
                      echo(0), echo(0)});
    service().script(
        "CVZBaseClerkState__checkout",
        {reply({{"this", QJsonObject{{"clerkid", 503}, {"visitornum", 1}, {"state", 2}}}, {"err", 0}})});

    managers->checkoutWebsiteList(90);
    ASSERT_TRUE(waitForLog(module, "oncheckoutWebsiteList"));
    ASSERT_TRUE(waitQueueDone());
    ASSERT_TRUE(waitForLog(module, "oncheckoutClerkState"));
    ASSERT_TRUE(waitForLog(module, "onCheckoutNoGroupClerkList", 3));
    ASSERT_TRUE(waitForLog(module, "onCheckoutClerkList", 2));

    // The service saw the list, every invitation configuration in ascending
    // id, and only then the first clerk-group request.
    const std::vector<std::string> seen = methods();
    ASSERT_GE(seen.size(), 5u);
    EXPECT_EQ(seen[0], "CVZBaseClerkInfo__checkoutWebSiteList");
    EXPECT_EQ(params(0).value("this").toObject().value("id").toInt(), 90);
    EXPECT_EQ(idsOf("CVZBaseWebSite__getInviteWdCfg"), (std::vector<int>{3, 7, 12}));
    EXPECT_EQ(seen[4], "CVZBaseWebSite__checkoutClerkGroupList");
    EXPECT_EQ(std::find(seen.begin(), seen.end(), "CVZBaseWebSite__checkoutClerkGroupList") - seen.begin(),
              4);
    EXPECT_EQ(idsOf("CVZBaseWebSite__checkoutClerkGroupList"), (std::vector<int>{3, 7, 12}));
    EXPECT_FALSE(params(1).contains("tokenkey")) << "the invitation configuration goes without token";
    EXPECT_EQ(params(4).value("tokenkey").toString(), "token-1");

    // The filter: "全部网站" first, then the sites in reply order.
    std::vector<std::string> names;
    for (const auto& shown : window.websites)
        names.push_back(shown->name());
    EXPECT_EQ(names, (std::vector<std::string>{"全部网站", "S12", "S7", "S3"}));
    EXPECT_EQ(managers->websites().websiteIds(), (std::vector<int>{3, 7, 12}));
    EXPECT_TRUE(managers->websites().findWebsite(3)->inviteEnabled());
    EXPECT_FALSE(managers->websites().findWebsite(3)->autoInviteEnabled());
    EXPECT_EQ(managers->websites().findWebsite(3)->inviteTimes(), 4);
    EXPECT_FALSE(managers->websites().findWebsite(7)->inviteEnabled());

    // Groups, each site with its "未分组" of id minus the site id.
    std::vector<std::pair<int, std::string>> groups;
    for (const auto& group : window.groups)
        groups.emplace_back(group->id(), group->name());
    EXPECT_EQ(groups, (std::vector<std::pair<int, std::string>>{
                          {31, "售前"}, {32, "售后"}, {-3, "未分组"}, {-7, "未分组"}, {-12, "未分组"}}));
    EXPECT_EQ(managers->clerkGroups().defaultGroupIdOf(3), -3);
    EXPECT_EQ(managers->clerkGroups().defaultGroupIdOf(99), 0);

    // Colleagues: Ann twice (two groups), Bob by name, Cid without group.
    std::vector<std::tuple<int, int, std::string, int, int>> shown;
    for (const auto& clerk : window.clerks)
        shown.emplace_back(clerk->key().id, clerk->groupId(), clerk->nickName(), clerk->talkVisitorCount(),
                           clerk->websiteId());
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::tuple<int, int, std::string, int, int>>{{1501, 31, "Ann", 2, 3},
                                                                               {1501, 32, "Ann", 2, 3},
                                                                               {1502, 31, "Bob", 0, 3},
                                                                               {1503, -3, "Cid", 1, 3}}));
    EXPECT_EQ(managers->findClerk(SVZContactKey(0, 1501))->status(), 1);
    EXPECT_EQ(managers->findClerk(SVZContactKey(0, 1503))->status(), 2);
    EXPECT_EQ(managers->clerks().findClerkByClerkId(502)->key(), SVZContactKey(0, 1502));
    EXPECT_EQ(managers->findClerk(SVZContactKey(0, 4))->key(), SVZContactKey()) << "unknown: a fresh record";
    // Every colleague newly shown hears the clerk's own state once per entry.
    EXPECT_EQ(module.statusNotices.size(), 4u);
    EXPECT_EQ(module.codeOf("oncheckoutWebsiteList"), 0);
    EXPECT_EQ(module.countLog("call checkoutInviteWdCfg"), 3);
}

TEST_F(Loading, AllWebsitesEntryStaysFirstAfterASecondListReply)
{
    scriptSites({site(5, "S5")});
    scriptSites({site(5, "S5"), site(6, "S6")});
    managers->startSession(nullptr);
    managers->checkoutWebsiteList(90);
    ASSERT_TRUE(waitForLog(module, "oncheckoutWebsiteList"));
    managers->checkoutWebsiteList(90); // a reconnect repeats the chain
    ASSERT_TRUE(waitForLog(module, "oncheckoutWebsiteList", 2));
    ASSERT_TRUE(waitQueueDone());
    ASSERT_EQ(window.websites.size(), 3u);
    EXPECT_EQ(window.websites[0]->id(), -1);
    EXPECT_EQ(window.websites[0]->name(), "全部网站");
    EXPECT_EQ(window.count("clearWebsiteFilter"), 2);
    EXPECT_EQ(managers->websiteIds(), (std::vector<int>{5, 6})) << "the refresh asks for real sites only";
}

TEST_F(Loading, FailedListLeavesEverythingEmpty)
{
    for (const QJsonObject& failure : {http500(), fault(), echo(3)}) {
        SCOPED_TRACE(QJsonDocument(failure).toJson().toStdString());
        service().reset();
        module.log.clear();
        service().script("CVZBaseClerkInfo__checkoutWebSiteList", {failure});
        managers->checkoutWebsiteList(90);
        ASSERT_TRUE(waitForLog(module, "oncheckoutWebsiteList"));
        EXPECT_NE(module.codeOf("oncheckoutWebsiteList"), 0);
        EXPECT_TRUE(window.websites.empty());
        EXPECT_TRUE(managers->dataQueue().empty());
        EXPECT_EQ(service().calls().size(), 1);
    }
}

TEST_F(Loading, HttpFailureOfAQueuedLoadIsRetriedOnTheTickWhileTheOthersWait)
{
    scriptSites({site(3, "S3"), site(7, "S7")});
    service().script("CVZBaseWebSite__getInviteWdCfg", {http500()});
    managers->checkoutWebsiteList(90);
    ASSERT_TRUE(waitForLog(module, "oncheckoutInviteWdCfg"));
    EXPECT_EQ(module.codeOf("oncheckoutInviteWdCfg"), 5001);
    EXPECT_EQ(module.retryDelays, std::vector<int>{500});
    vztest::pumpFor(50);
    EXPECT_EQ(idsOf("CVZBaseWebSite__getInviteWdCfg"), std::vector<int>{3}) << "nothing runs before the tick";
    managers->runNextFetch(); // the retry timer's tick
    ASSERT_TRUE(waitQueueDone());
    EXPECT_EQ(idsOf("CVZBaseWebSite__getInviteWdCfg"), (std::vector<int>{3, 3, 7}));
}

TEST_F(Loading, OtherFailuresOfAQueuedLoadDropItAndGoOn)
{
    struct Case
    {
        const char* name;
        QJsonObject action;
        int code;
    };
    const Case cases[] = {{"fault", fault(), 5004},
                          {"server error", echo(9), 9},
                          {"garbage", {{"kind", "raw"}, {"body", "<x"}}, 5003}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service().reset();
        module.log.clear();
        module.retryDelays.clear();
        scriptSites({site(3, "S3"), site(7, "S7")});
        service().script("CVZBaseWebSite__getInviteWdCfg", {c.action});
        managers->checkoutWebsiteList(90);
        ASSERT_TRUE(waitForLog(module, "oncheckoutWebsiteList"));
        ASSERT_TRUE(waitQueueDone());
        EXPECT_EQ(idsOf("CVZBaseWebSite__getInviteWdCfg"), (std::vector<int>{3, 7}));
        EXPECT_TRUE(module.retryDelays.empty());
        bool found = false;
        for (const auto& line : module.log)
            found = found || (line.text == "oncheckoutInviteWdCfg" && line.code == c.code);
        EXPECT_TRUE(found) << c.code;
    }
}

TEST_F(Loading, CancelledQueuedLoadIsFinalAndTheQueueGoesOn)
{
    scriptSites({site(3, "S3"), site(7, "S7")});
    QJsonObject held = echo(0);
    held["gate"] = true;
    service().script("CVZBaseWebSite__getInviteWdCfg", {held});
    managers->checkoutWebsiteList(90);
    // The control channel blocks this thread: the call must be on its way first.
    ASSERT_TRUE(vztest::pumpUntil([&] { return service().calls().size() >= 2; }, managertest::kWaitMs));
    const QJsonObject answer = service().command({{"cmd", "held"}, {"count", 1}, {"timeout", 30}});
    ASSERT_EQ(answer.value("held").toArray().size(), 1);
    vzrpc::g_webSiteClerkModule.cancelAllRequests();
    service().command({{"cmd", "release_all"}});
    ASSERT_TRUE(waitQueueDone());
    ASSERT_TRUE(waitForLog(module, "oncheckoutInviteWdCfg", 2));
    EXPECT_EQ(module.codeOf("oncheckoutInviteWdCfg"), 0);
    bool cancelled = false;
    for (const auto& line : module.log)
        cancelled = cancelled || (line.text == "oncheckoutInviteWdCfg" && line.code == 5005);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(idsOf("CVZBaseWebSite__getInviteWdCfg"), (std::vector<int>{3, 7}));
    EXPECT_TRUE(module.retryDelays.empty());
}

TEST_F(Loading, ManagersGoneBeforeTheReplyOnlyFreeTheEntity)
{
    QJsonObject held = echo(0);
    held["gate"] = true;
    service().script("CVZBaseClerkInfo__checkoutWebSiteList", {held});
    managers->checkoutWebsiteList(90);
    ASSERT_EQ(
        service().command({{"cmd", "held"}, {"count", 1}, {"timeout", 30}}).value("held").toArray().size(),
        1);
    managers.reset();
    service().command({{"cmd", "release_all"}});
    EXPECT_TRUE(vztest::pumpUntil([] { return vzrpc::g_webSiteClerkModule.pendingCount() == 0; },
                                  managertest::kWaitMs));
    vztest::pumpFor(20);
    EXPECT_EQ(module.countLog("oncheckoutWebsiteList"), 0);
    EXPECT_TRUE(window.websites.empty());
}

} // namespace
