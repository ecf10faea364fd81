// The main window at its smallest and at a working size, built from the real
// window, work area, filter bar, visitor table and conversation panel, fed
// the way the core feeds it: through the window's interface (web sites,
// colleagues, the demo company's visitors, their conversations and the
// clerk's head information).
#include "ScreenshotRegistry.h"

#include "VZClerkTreeModel.h"
#include "VZDataModule.h"
#include "VZOnlineClerkMainWindow.h"
#include "VZTalkingModel.h"
#include "VZVisitorKinds.h"

#include <QDateTime>

#include <memory>
#include <string>

namespace main_window_shots {

constexpr int kShopSite = 301;
constexpr int kForumSite = 302;
constexpr int kOwnClerkId = 11;
constexpr int kColleagueClerkId = 12;

struct SShotVisitor
{
    int id;
    const char* name;
    int site;
    int state;
    int clerkId;
    int identity;
    int stayedSeconds;
    const char* area;
    const char* ip;
    const char* referrer;
    const char* keyword;
    const char* pageTitle;
};

std::unique_ptr<QWidget> mainWindow(int width, int height)
{
    CVZDataModule::instance()->clear();
    CVZClerkTreeModel::releaseInstance();
    auto window = std::make_unique<CVZOnlineClerkMainWindow>();

    TVZWebsiteRefer shop;
    shop->setId(kShopSite);
    shop->setName("示例商城");
    window->addWebsite(shop);
    TVZWebsiteRefer forum;
    forum->setId(kForumSite);
    forum->setName("示例论坛");
    window->addWebsite(forum);

    const struct
    {
        int userId;
        int clerkId;
        const char* nick;
        int status;
    } clerks[] = {{5001, kOwnClerkId, "小演", CVZClerkInfo::StateOnline},
                  {5002, kColleagueClerkId, "华华", CVZClerkInfo::StateBusy},
                  {5003, 13, "阿明", CVZClerkInfo::StateAway}};
    for (const auto& c : clerks) {
        TVZClerkRefer clerk;
        clerk->setKey(CVZContact::KindClerk, c.userId);
        clerk->setClerkId(c.clerkId);
        clerk->setNickName(c.nick);
        clerk->setStatus(c.status);
        window->addClerk(clerk);
    }

    const SShotVisitor visitors[] = {
        {70001, "北京访客", kShopSite, VisitorBrowsing, -1, IdentityNew, 75, "北京市", "36.110.8.4", "百度",
         "智能手表", "智能手表 X2 - 产品详情"},
        {70002, "上海访客", kShopSite, VisitorChatting, kColleagueClerkId, IdentityReturning, 620, "上海市",
         "101.80.2.7", "", "", "订单查询"},
        {70003, "广州访客", kForumSite, VisitorBrowsing, -1, IdentityPurpose, 190, "广东省广州市",
         "113.88.1.20", "https://www.example.com/s", "", "论坛首页"},
        {70004, "深圳访客", kForumSite, VisitorInvited, -1, IdentityNew, 45, "广东省深圳市", "14.153.2.9", "",
         "", "售后服务政策"},
        {70101, "成都访客", kShopSite, VisitorChatting, kOwnClerkId, IdentityVip, 840, "四川省成都市",
         "171.214.5.6", "微信", "", "联系我们"},
        {70102, "武汉访客", kForumSite, VisitorChatting, kOwnClerkId, IdentityReturning, 300, "湖北省武汉市",
         "59.172.1.1", "", "客服软件", "帮助文档"},
        {70103, "Mr. Smith", kShopSite, VisitorRefused, -1, IdentityReturning, 3725, "Shanghai", "101.80.2.8",
         "", "watch", "Pricing and plans"},
    };
    const int now = int(QDateTime::currentSecsSinceEpoch());
    for (const SShotVisitor& s : visitors) {
        TVZVisitorRefer v;
        v->setKey(CVZContact::KindVisitor, s.id);
        v->setName(s.name);
        v->setWebsiteId(s.site);
        v->setState(s.state);
        v->setReceptionClerkId(s.clerkId);
        v->setIdentity(s.identity);
        v->setInTime(now - s.stayedSeconds);
        v->setArea(s.area);
        v->setVisitorIp(s.ip);
        v->setReferrer(s.referrer);
        v->setKeyword(s.keyword);
        v->setPageTitle(s.pageTitle);
        v->setCheckedFlag(1);
        v->setSiteInviteEnabled(true);
        window->addVisitor(v);
        if (s.clerkId == kOwnClerkId)
            window->addTalkingVisitor(v, s.id == 70101 ? TalkSeen : TalkNewMessage);
    }
    window->setClerkHeadInfo(std::wstring(), CVZClerkInfo::StateOnline, "小演");
    window->resize(width, height);
    return window;
}

} // namespace main_window_shots

KWZKF_SCREENSHOT(main_window_smallest)
{
    return main_window_shots::mainWindow(1055, 700);
}

KWZKF_SCREENSHOT(main_window_working)
{
    return main_window_shots::mainWindow(1400, 860);
}
