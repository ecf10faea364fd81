// The standalone service requests against the simulated web endpoints: WeChat
// post, mini-window setting, advertisement and news, each with its failures.

#include "VZServiceRequests.h"
#include "VZTextUtil.h"
#include "services_test_util.h"

using namespace servicetest;

namespace {

int g_liveRequests = 0;

// Counts the requests alive, so that every path is seen to delete itself.
template <class Base> class Counted : public Base
{
public:
    Counted() { ++g_liveRequests; }
    ~Counted() override { --g_liveRequests; }
};

class ServiceRequests : public vztest::SharedServerTest<WebServices>
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(server().control("reset"), "ok");
        g_liveRequests = 0;
    }
    void TearDown() override { EXPECT_EQ(g_liveRequests, 0) << "a request did not delete itself"; }

    static WebServices& server() { return *s_server; }

    void sendWechat(const std::string& url, int quiet, const char* body = "openid=o1&content=hello")
    {
        auto* request = new Counted<CVZWechatMessageRequest>;
        request->setOwner(&owner);
        request->setQuiet(quiet);
        request->setUrl(url);
        request->setPostData(body);
        request->start();
        ASSERT_TRUE(waitForPool());
    }

    Owner owner;
};

} // namespace

TEST_F(ServiceRequests, WechatTipsForEveryOutcome)
{
    struct Case
    {
        const char* setup; // control call before the post; "" for none
        bool unreachable;
        int quiet;
        const char* tip; // "" for no tip
    } cases[] = {
        {"", false, 0, ""},                           // delivered
        {"wechat?errcode=0&errmsg=ok", false, 0, ""}, // errcode 0: nothing to show
        {"wechat?errcode=40001&errmsg=invalid", false, 0, "invalid(40001)"},
        {"wechat?errcode=&errmsg=no%20code", false, 0, "no code(-1)"}, // errcode missing
        {"wechat?errcode=45015&errmsg=", false, 0, "消息发送失败(45015)。"},
        {"fault?mode=500", false, 0, "消息发送失败(2)。"},
        {"fault?mode=empty", false, 0, "消息发送失败(2)。"},
        {"fault?mode=close", false, 0, "消息发送失败(2)。"},
        {"fault?mode=garbage", false, 0, "消息发送失败(1)。"},
        {"fault?mode=wrongroot", false, 0, "消息发送失败(1)。"},
        {"", true, 0, "消息发送失败(2)。"},
        {"fault?mode=500", false, 1, ""}, // ending a dialogue never shows a tip
        {"wechat?errcode=40001&errmsg=invalid", false, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setup) + (c.unreachable ? " unreachable" : "") +
                     " quiet=" + std::to_string(c.quiet));
        server().control("reset");
        if (*c.setup) {
            ASSERT_EQ(server().control(c.setup), "ok");
        }
        owner.dialog.tips.clear();
        const std::string url = c.unreachable
                                    ? "http://127.0.0.1:" + std::to_string(unusedPort()) + "/index.php"
                                    : server().api("sendWechatMsg");
        sendWechat(url, c.quiet);
        if (!*c.tip) {
            EXPECT_TRUE(owner.dialog.tips.empty());
            continue;
        }
        ASSERT_EQ(owner.dialog.tips.size(), 1u);
        EXPECT_EQ(owner.dialog.tips[0].type, 2);
        EXPECT_EQ(owner.dialog.tips[0].time, 1700000000);
        EXPECT_EQ(owner.dialog.tips[0].format, c.tip);
        EXPECT_TRUE(owner.dialog.tips[0].args.empty());
    }
}

TEST_F(ServiceRequests, WechatPostsItsFormAndCopesWithoutOwnerOrWindow)
{
    sendWechat(server().api("sendWechatMsg"), 0, "openid=o%2B1&content=%E4%BD%A0%E5%A5%BD");
    const std::string log = server().control("log");
    EXPECT_NE(log.find("\"openid\": \"o+1\""), std::string::npos) << log;
    EXPECT_NE(log.find("\"method\": \"POST\""), std::string::npos) << log;

    owner.withDialog = false; // no main window: the failure is dropped
    server().control("fault?mode=500");
    sendWechat(server().api("sendWechatMsg"), 0);
    EXPECT_TRUE(owner.dialog.tips.empty());

    auto* orphan = new Counted<CVZWechatMessageRequest>; // no owner at all
    orphan->setUrl(server().api("sendWechatMsg"));
    orphan->start();
    ASSERT_TRUE(waitForPool());
}

TEST(ServiceTipText, Forms)
{
    EXPECT_EQ(CVZWechatMessageRequest::tipText(1, ""), "消息发送失败(1)。");
    EXPECT_EQ(CVZWechatMessageRequest::tipText(-5, "bad"), "bad(-5)");
}

TEST_F(ServiceRequests, MiniWindowSettingsAreStoredThenReported)
{
    server().control("mini?webid=3&enable=1");
    server().control("mini?webid=5&enable=0");
    auto* request = new Counted<CVZInitativeConfigRequest>;
    request->setOwner(&owner);
    request->setUrl(server().api("getMiniWinSetInfo&webidstr=3,5"));
    request->start();
    ASSERT_TRUE(waitForPool());
    EXPECT_EQ(owner.sites.flags, (std::map<int, bool>{{3, true}, {5, false}}));
    ASSERT_EQ(owner.sites.results.size(), 1u);
    EXPECT_EQ(owner.sites.results[0], std::make_pair(0, std::string()));
}

TEST_F(ServiceRequests, MiniWindowFailures)
{
    struct Case
    {
        const char* fault;
        const char* query;
        int code;
        const char* message;
    } cases[] = {
        {"refuse", "3", 3, "refused by the service"},
        {"500", "3", 2, ""},
        {"empty", "3", 2, ""},
        {"close", "3", 2, ""},
        {"endless", "3", 2, ""}, // stopped at the web-API bound
        {"garbage", "3", 1, ""},
        {"wrongroot", "3", 1, ""},
        {"none", "", 1, ""}, // "data" without any setting element
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        server().control(std::string("fault?mode=") + c.fault);
        owner.sites = MiniWinSettings();
        auto* request = new Counted<CVZInitativeConfigRequest>;
        request->setOwner(&owner);
        request->setUrl(server().api(std::string("getMiniWinSetInfo&webidstr=") + c.query));
        request->start();
        ASSERT_TRUE(waitForPool());
        EXPECT_TRUE(owner.sites.flags.empty());
        ASSERT_EQ(owner.sites.results.size(), 1u);
        EXPECT_EQ(owner.sites.results[0], std::make_pair(c.code, std::string(c.message)));
    }

    // Without an owner or a web-site management nothing is told, and nothing breaks.
    owner.sites = MiniWinSettings();
    owner.withSites = false;
    server().control("fault?mode=none");
    for (IVZServiceRequestOwner* who :
         {static_cast<IVZServiceRequestOwner*>(&owner), static_cast<IVZServiceRequestOwner*>(nullptr)}) {
        auto* request = new Counted<CVZInitativeConfigRequest>;
        request->setOwner(who);
        request->setUrl(server().api("getMiniWinSetInfo&webidstr=3"));
        request->start();
        ASSERT_TRUE(waitForPool());
    }
    EXPECT_TRUE(owner.sites.results.empty());
}

TEST_F(ServiceRequests, AdvertReachesTheHolderAndTheWindow)
{
    CVZClerkAdvertHolder holder;
    holder.requestAdvert(); // no module: nothing starts
    EXPECT_EQ(CVZHttpRequestAsync::freeSlots(), HTTPREQ_SLOTS);

    holder.setModule(&owner);
    owner.advert = server().api("getClientADsInfo&tokenkey=" + urlEncode("tok+en/=") + "&cfgid=1");
    holder.requestAdvert();
    ASSERT_TRUE(waitForPool());
    // The service answers with the root in capitals.
    EXPECT_EQ(holder.advert().adId, 42);
    EXPECT_EQ(holder.advert().adTitle, "Sale & more");
    EXPECT_EQ(holder.advert().adContent, "春季特惠");
    EXPECT_EQ(holder.advert().adLinkUrl, "https://example.test/ad?id=42");
    ASSERT_EQ(owner.dialog.adverts.size(), 1u);
    EXPECT_EQ(owner.dialog.adverts[0].adId, 42);

    // Failures leave the advertisement as it was.
    for (const char* fault : {"refuse", "500", "garbage", "wrongroot", "close"}) {
        SCOPED_TRACE(fault);
        server().control(std::string("fault?mode=") + fault);
        holder.requestAdvert();
        ASSERT_TRUE(waitForPool());
        EXPECT_EQ(holder.advert().adId, 42);
        EXPECT_EQ(owner.dialog.adverts.size(), 1u);
    }
    server().control("fault?mode=none");
    owner.advert = server().api("getClientADsInfo&tokenkey=wrong&cfgid=1"); // errorInfo
    holder.requestAdvert();
    ASSERT_TRUE(waitForPool());
    EXPECT_EQ(owner.dialog.adverts.size(), 1u);
}

TEST_F(ServiceRequests, AdvertAndNewsRequestsWithoutOwnerDeleteThemselves)
{
    auto* advert = new Counted<CVZAdvertisementRequest>;
    advert->setUrl(server().api("getClientADsInfo&tokenkey=x&cfgid=1"));
    advert->start();
    auto* news = new Counted<CVZClerkConsultRequest>;
    news->setUrl(server().api("getSpreadInfo&user_id=1&company_id=2"));
    news->start();
    ASSERT_TRUE(waitForPool());
}

TEST_F(ServiceRequests, NewsOpensThePopUpOnlyOnSuccess)
{
    CVZClerkConsultHolder holder;
    holder.setModule(&owner);
    owner.spread = server().api("getSpreadInfo&user_id=12&company_id=34");
    holder.requestSpreadInfo();
    ASSERT_TRUE(waitForPool());
    ASSERT_EQ(owner.dialog.news.size(), 1u);
    const SVZSpreadInfo& page = owner.dialog.news[0];
    EXPECT_EQ(page.id, 7);
    EXPECT_EQ(page.usertype, 2);
    EXPECT_EQ(page.state, 1);
    EXPECT_EQ(page.width, 420);
    EXPECT_EQ(page.height, 300);
    EXPECT_EQ(page.name, "news");
    EXPECT_EQ(page.title, "新闻 12");
    EXPECT_EQ(page.url, "https://example.test/news/7");

    for (const char* fault : {"refuse", "500", "garbage", "empty"}) {
        SCOPED_TRACE(fault);
        server().control(std::string("fault?mode=") + fault);
        holder.requestSpreadInfo();
        ASSERT_TRUE(waitForPool());
        EXPECT_EQ(owner.dialog.news.size(), 1u);
    }
    server().control("fault?mode=none");
    owner.withDialog = false; // no main window: nothing to open
    holder.requestSpreadInfo();
    ASSERT_TRUE(waitForPool());
    EXPECT_EQ(owner.dialog.news.size(), 1u);
}

namespace {

// A control call that makes the next reply exactly this text.
std::string rawReply(const std::string& xml)
{
    return "fault?mode=raw&count=1&body=" + urlEncode(xml);
}

} // namespace

TEST_F(ServiceRequests, RepliesReadTheWayTheServiceWritesThem)
{
    // Root in capitals, and a WeChat reply without "errorInfo": delivered.
    ASSERT_EQ(server().control(rawReply("<DATA><result>ok</result></DATA>")), "ok");
    sendWechat(server().api("sendWechatMsg"), 0);
    EXPECT_TRUE(owner.dialog.tips.empty());

    // A setting element without both values names no web site; later ones
    // overwrite earlier ones; siblings of any name after the first count.
    ASSERT_EQ(server().control(rawReply("<data><other webid=\"9\" miniwinenable=\"1\"/>"
                                        "<miniWinSetInfo webid=\"3\" miniwinenable=\"0\"/>"
                                        "<miniWinSetInfo webid=\"4\"/><miniWinSetInfo miniwinenable=\"1\"/>"
                                        "<item webid=\"3\" miniwinenable=\"2\"/>"
                                        "<item webid=\"x\" miniwinenable=\"-1\"/></data>")),
              "ok");
    auto* mini = new Counted<CVZInitativeConfigRequest>;
    mini->setOwner(&owner);
    mini->setUrl(server().api("getMiniWinSetInfo&webidstr=3"));
    mini->start();
    ASSERT_TRUE(waitForPool());
    EXPECT_EQ(owner.sites.flags, (std::map<int, bool>{{0, false}, {3, true}}));
    ASSERT_EQ(owner.sites.results.size(), 1u);
    EXPECT_EQ(owner.sites.results[0].first, 0);

    // "errorInfo" without a message: an empty text.
    owner.sites = MiniWinSettings();
    ASSERT_EQ(server().control(
                  rawReply("<data><errorInfo/><miniWinSetInfo webid=\"1\" miniwinenable=\"1\"/></data>")),
              "ok");
    mini = new Counted<CVZInitativeConfigRequest>;
    mini->setOwner(&owner);
    mini->setUrl(server().api("getMiniWinSetInfo&webidstr=1"));
    mini->start();
    ASSERT_TRUE(waitForPool());
    EXPECT_TRUE(owner.sites.flags.empty());
    ASSERT_EQ(owner.sites.results.size(), 1u);
    EXPECT_EQ(owner.sites.results[0], std::make_pair(3, std::string()));

    // Missing advertisement attributes read as 0 and empty.
    CVZClerkAdvertHolder holder;
    holder.setModule(&owner);
    owner.advert = server().api("getClientADsInfo");
    ASSERT_EQ(server().control(rawReply("<data><clientADsInfo adTitle=\"only a title\"/></data>")), "ok");
    holder.requestAdvert();
    ASSERT_TRUE(waitForPool());
    EXPECT_EQ(holder.advert().adId, 0);
    EXPECT_EQ(holder.advert().adTitle, "only a title");
    EXPECT_EQ(holder.advert().adLinkUrl, "");
}
