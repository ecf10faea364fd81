// The visitor table panel with a visitor in each state the action column
// knows, a site that forbids invitations and a hostile name, drawn by the
// real store, model, proxy, table and delegate.
#include "ScreenshotRegistry.h"

#include "VZDataModule.h"
#include "VZTableWidget.h"
#include "VZTableWidgetContent.h"
#include "VZVisitorKinds.h"

#include <QDateTime>
#include <QFont>
#include <QHeaderView>

namespace vzshotvisitortable {

struct SShotVisitor
{
    int id;
    const char* name;
    int state;
    int checkFlag;
    bool siteInvite;
    int directChat;
    int identity;
    int channel;
    int stayedSeconds;
    const char* area;
    const char* ip;
    const char* referrer;
    const char* keyword;
    const char* pageTitle;
};

constexpr int kClerkId = 7;
constexpr int kWebsite = 1;

void fillStore()
{
    CVZDataModule* store = CVZDataModule::instance();
    TVZClerkRefer clerk;
    clerk->setKey(CVZContact::KindClerk, 5001);
    clerk->setClerkId(kClerkId);
    clerk->setNickName("客服小王");
    store->addClerk(clerk);

    const std::string hostile = "<b>张三</b>\xE2\x80\xAE"
                                "evil\n<script>alert(1)</script>" +
                                std::string(300, 'x');
    const SShotVisitor visitors[] = {
        {1001, "李先生", VisitorBrowsing, 1, true, 0, 1, 0, 65, "广东省深圳市", "113.88.1.20", "百度",
         "智能手表", "智能手表 X2 - 产品详情"},
        {1002, "", VisitorBrowsing, 0, true, 0, 2, 1, 312, "", "36.110.8.4", "", "", "首页 - 在线商城"},
        {1003, "王女士", VisitorInvited, 1, true, 0, 3, 0, 1260, "北京市", "", "https://www.example.com/s",
         "", "售后服务政策"},
        {1004, "Mr. Smith", VisitorRefused, 0, true, 0, 1, 0, 3725, "Shanghai", "101.80.2.7", "", "watch",
         "Pricing and plans"},
        {1005, "赵经理", VisitorChatting, 1, true, 0, 4, 2, 840, "浙江省杭州市", "60.12.3.9", "微信", "",
         "订单查询"},
        {1006, "陈同学", VisitorBrowsing, 1, true, 1, 2, 1, 95, "四川省成都市", "171.214.5.6", "", "",
         "联系我们"},
        {1007, "离开的访客", VisitorOffline, 1, true, 0, 1, 0, 0, "湖北省武汉市", "59.172.1.1", "", "",
         "下载中心"},
        {1008, "禁止邀请站点", VisitorBrowsing, 1, false, 0, 1, 0, 150, "江苏省南京市", "180.110.2.3", "谷歌",
         "客服软件", "帮助文档"},
        {1009, hostile.c_str(), VisitorBrowsing, 1, true, 0, 1, 0, 20, "<i>area</i>", "1.2.3.4", "", "",
         hostile.c_str()},
    };
    const int now = int(QDateTime::currentSecsSinceEpoch());
    for (const SShotVisitor& s : visitors) {
        TVZVisitorRefer v;
        v->setKey(CVZContact::KindVisitor, s.id);
        v->setName(s.name);
        v->setWebsiteId(kWebsite);
        v->setState(s.state);
        v->setCheckedFlag(s.checkFlag);
        v->setSiteInviteEnabled(s.siteInvite);
        v->setDirectChatFlag(s.directChat);
        v->setIdentity(s.identity);
        v->setChatMark(s.channel);
        v->setVisitTimes(1 + s.id % 5);
        v->setOnlineTime(s.state == VisitorOffline ? 0 : now - s.stayedSeconds);
        v->setArea(s.area);
        v->setVisitorIp(s.ip);
        v->setReferrer(s.referrer);
        v->setKeyword(s.keyword);
        v->setPageTitle(s.pageTitle);
        v->setPageUrl("https://shop.example.com/" + std::to_string(s.id));
        v->setReceptionClerkId(s.state == VisitorChatting ? kClerkId : 0);
        v->setLastClerkId(s.state == VisitorChatting ? 0 : (s.id % 2 ? kClerkId : 0));
        store->addVisitor(v);
    }
}

} // namespace vzshotvisitortable

KWZKF_SCREENSHOT(visitor_table)
{
    // The model learns of visitors as they arrive: the panel comes first.
    CVZDataModule::instance()->clear();
    auto panel = std::unique_ptr<CVZTableWidgetContent>(createVisitorTableFrame(nullptr));
    vzshotvisitortable::fillStore();
    // The column widths are fixed; they were chosen for a 12-pixel UI font (a
    // 9-point font on a 96-dpi desktop), which is what the picture shows. The
    // table has a style sheet, so the table, its header and the header's
    // viewport take the font themselves.
    QFont font = panel->font();
    font.setPixelSize(12);
    panel->setFont(font);
    panel->table()->setFont(font);
    panel->table()->horizontalHeader()->setFont(font);
    panel->table()->horizontalHeader()->viewport()->setFont(font);
    panel->resize(1300, 300);
    return panel;
}
