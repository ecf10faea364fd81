// Web sites: the id list of the mini-window request, the flags that follow
// its reply, and invitation settings copied into the site's online visitors.

#include "managers_env.h"

#include <gtest/gtest.h>

using managertest::FakeModule;
using managertest::RecordingMainWindow;

namespace {

class Websites : public managertest::ManagersTest
{
protected:
    void configureModule() override
    {
        module.miniUrl = service().baseUrl() + "mini?c=ApiClient&a=getMiniWinSetInfo&webidstr=";
    }
    void loadSites(const QJsonArray& sites)
    {
        service().script("CVZBaseClerkInfo__checkoutWebSiteList",
                         {reply({{"this", QJsonObject{}}, {"err", 0}, {"websitelist", sites}})});
        managers->checkoutWebsiteList(90);
        ASSERT_TRUE(waitForLog(module, "oncheckoutWebsiteList"));
    }
    // Loads the sites and lets only the first queued load run, so that the
    // test's own requests meet no queued one.
    void loadSitesOnly(const QJsonArray& sites)
    {
        loadSites(sites);
        managers->dataQueue().clear();
        ASSERT_TRUE(waitForLog(module, "oncheckoutInviteWdCfg"));
    }
};

class RecordingSentences : public IVZFrequentSentences
{
public:
    std::vector<int> asked; // 0 for the personal list, else the site id
    void checkoutMyPhraseList() override { asked.push_back(0); }
    void checkoutFrequentSentenceList(int websiteId) override { asked.push_back(websiteId); }
};

TEST_F(Websites, ListOrderFilterOrderAndIdList)
{
    RecordingSentences sentences;
    managers->websites().setFrequentSentences(&sentences);
    loadSites({QJsonObject{{"id", 12}, {"name", "S12"}}, QJsonObject{{"id", 7}, {"name", "S7"}}});
    std::vector<int> shown;
    for (const auto& site : window.websites)
        shown.push_back(site->id());
    EXPECT_EQ(shown, (std::vector<int>{-1, 12, 7}));
    EXPECT_EQ(managers->websites().websiteIdList(), "7,12");
    EXPECT_EQ(sentences.asked, (std::vector<int>{0, 12, 7})) << "personal phrases first, then each site's";
    ASSERT_TRUE(vztest::pumpUntil([&] { return service().calls().size() >= 2; }, managertest::kWaitMs));
    EXPECT_EQ(params(1).value("this").toObject().value("id").toInt(), 7) << "ascending ids: 7 first";
    EXPECT_TRUE(managers->websites().isMiniWindowEnabled(12)) << "no flag yet: on";
    EXPECT_FALSE(managers->websites().isMiniWindowEnabled(-1));
    EXPECT_EQ(managers->websites().findWebsite(99)->id(), -1);
}

TEST_F(Websites, SiteWithTheMiniWindowOffTurnsItsVisitorsOff)
{
    loadSitesOnly({QJsonObject{{"id", 3}, {"name", "S3"}}});
    service().script(
        "CVZBaseWebSite__checkOnlientVisitor",
        {reply({{"this", QJsonObject{{"id", 3}}},
                {"err", 0},
                {"visitorList", QJsonArray{QJsonObject{{"visitorid", 101}, {"websiteid", 3}}}}})});
    managers->visitors().checkoutVisitorList(3);
    ASSERT_TRUE(waitForLog(module, "onCheckoutVisitorList"));
    TVZVisitorRefer visitor = managers->findVisitor(SVZContactKey(1, 101));
    EXPECT_EQ(visitor->checkedFlag(), 1);
    managers->websites().setMiniWindowFlag(3, 0);
    managers->websites().setMiniWindowFlag(5, 1);
    managers->websites().onMiniWinSetInfo(2, "failed");
    EXPECT_EQ(visitor->checkedFlag(), 1) << "a failed reply changes nothing";
    managers->websites().onMiniWinSetInfo(0, "");
    EXPECT_EQ(visitor->checkedFlag(), 0);
    EXPECT_FALSE(managers->websites().isMiniWindowEnabled(3));
    EXPECT_TRUE(managers->websites().isMiniWindowEnabled(4)) << "missing from the reply: on";
}

TEST_F(Websites, InvitationSettingsReachTheSiteAndItsVisitors)
{
    loadSitesOnly({QJsonObject{{"id", 3}, {"name", "S3"}}});
    service().script(
        "CVZBaseWebSite__checkOnlientVisitor",
        {reply({{"this", QJsonObject{{"id", 3}}},
                {"err", 0},
                {"visitorList", QJsonArray{QJsonObject{{"visitorid", 101}, {"websiteid", 3}}}}})});
    managers->visitors().checkoutVisitorList(3);
    ASSERT_TRUE(waitForLog(module, "onCheckoutVisitorList"));
    service().script(
        "CVZBaseWebSite__getInviteWdCfg",
        {reply({{"this", QJsonObject{{"id", 3}}},
                {"err", 0},
                {"InviteWd", QJsonObject{{"websiteid", 3}, {"inviteway", 2}, {"autoinviteway", 0}}}})});
    managers->websites().checkoutInviteWdCfg(3);
    ASSERT_TRUE(waitForLog(module, "oncheckoutInviteWdCfg", 2));
    TVZVisitorRefer visitor = managers->findVisitor(SVZContactKey(1, 101));
    EXPECT_TRUE(visitor->siteInviteEnabled());
    EXPECT_FALSE(visitor->siteAutoInviteEnabled());
    EXPECT_TRUE(managers->websites().findWebsite(3)->inviteEnabled());
}

} // namespace
