// Shots of the visitor-arrival box and its hover card: a returning visitor
// who came from a search (查看, 邀请 and 对话 offered), a new visitor who typed
// the address (no direct chat), and the hover card of the first.
#include "ScreenshotRegistry.h"

#include "VZDataModule.h"
#include "VZRecords.h"
#include "VZVisitorInNotifyWidget.h"
#include "VZVisitorKinds.h"
#include "VZVisitorMiniWidget.h"

#include <memory>

namespace {

constexpr int kShotArrivalSiteId = 31;

TVZVisitorRefer shotArrivalVisitor()
{
    TVZVisitorRefer visitor;
    visitor->setKey(CVZContact::KindVisitor, 88123);
    visitor->setWebsiteId(kShotArrivalSiteId);
    visitor->setState(VisitorBrowsing);
    visitor->setIdentity(IdentityReturning);
    visitor->setName("上海-张先生");
    visitor->setMemberName("zhang_2026");
    visitor->setTelephone("021-6555 0188");
    visitor->setVisitTimes(7);
    visitor->setChatTimes(2);
    visitor->setRefuseCount(1);
    visitor->setArea("上海市");
    visitor->setVisitorIp("116.228.31.5");
    visitor->setReferrer("https://www.example-search.com/s?wd=%E5%87%80%E6%B0%B4%E5%99%A8");
    visitor->setKeyword("净水器 安装");
    visitor->setVisitRecordId(3);
    visitor->setPageTitle("家用净水器 RO反渗透 五年滤芯 - 产品中心");
    visitor->setPageUrl("https://shop.example.com/products/water-purifier-ro.html");
    visitor->setSiteInviteEnabled(true);
    visitor->setCheckedFlag(1);
    return visitor;
}

void shotArrivalSite()
{
    TVZWebsiteRefer site;
    site->setId(kShotArrivalSiteId);
    site->setName("净水器商城");
    CVZDataModule::instance()->addWebsite(site);
}

} // namespace

KWZKF_SCREENSHOT(arrival_box)
{
    shotArrivalSite();
    auto box = std::make_unique<CVZVisitorInNotifyWidget>();
    box->setVisitor(shotArrivalVisitor());
    return box;
}

KWZKF_SCREENSHOT(arrival_box_direct_entry)
{
    shotArrivalSite();
    TVZVisitorRefer visitor;
    visitor->setKey(CVZContact::KindVisitor, 90217);
    visitor->setWebsiteId(kShotArrivalSiteId);
    visitor->setState(VisitorBrowsing);
    visitor->setIdentity(IdentityNew);
    visitor->setArea("北京市");
    visitor->setVisitTimes(1);
    visitor->setPageTitle("首页");
    visitor->setPageUrl("https://shop.example.com/");
    visitor->setSiteInviteEnabled(true);
    visitor->setCheckedFlag(0);
    auto box = std::make_unique<CVZVisitorInNotifyWidget>();
    box->setVisitor(visitor);
    return box;
}

KWZKF_SCREENSHOT(arrival_hover_card)
{
    auto card = std::make_unique<CVZVisitorMiniWidget>();
    card->setVisitor(shotArrivalVisitor());
    return card;
}
