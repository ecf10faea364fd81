// The about box, the news pop-up, the management page with a management page
// of the demo company (our own HTML, no outside resource), and the access
// track list with a visitor's pages over three days.
#include "ScreenshotRegistry.h"

#include "VZAboutZJKF.h"
#include "VZAccessTrackListView.h"
#include "VZConsultInformationWidget.h"
#include "VZManagementContent.h"
#include "VZRecords.h"
#include "VZSkinObject.h"
#include "VZVisitorKinds.h"
#include "VZWebPage.h"

#include <QDateTime>
#include <QEventLoop>
#include <QTimer>
#include <QWebFrame>

namespace pages_shots {

const char* const kStyle =
    "body{margin:0;font-family:'Noto Sans CJK SC',sans-serif;font-size:13px;color:#333;background:#f5f7fa}"
    "header{background:#1e6fa8;color:#fff;padding:10px 18px}header "
    "h1{margin:0;font-size:17px;font-weight:normal}"
    "header span{float:right;font-size:12px;opacity:.85}"
    "nav{background:#fff;border-bottom:1px solid #dde3ea;padding:6px 18px}"
    "nav a{color:#1e6fa8;margin-right:16px;text-decoration:none}main{padding:14px 18px}"
    ".cards{display:-webkit-flex;display:flex;margin-bottom:14px}"
    ".card{-webkit-flex:1;flex:1;background:#fff;border:1px solid #dde3ea;border-radius:4px;padding:10px "
    "12px;"
    "margin-right:12px}.card b{display:block;font-size:22px;color:#1e6fa8;font-weight:normal}"
    "table{border-collapse:collapse;width:100%;background:#fff}"
    "th,td{border:1px solid #dde3ea;padding:5px "
    "8px;text-align:left}th{background:#eef3f8;font-weight:normal;color:#555}"
    ".on{color:#2a9d3c}.away{color:#d28a00}.off{color:#999}h3{font-size:14px;margin:14px 0 6px}"
    "p{line-height:1.6}";

QString page(const QString& body)
{
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>%1</style></head>"
                          "<body>%2</body></html>")
        .arg(QString::fromLatin1(kStyle), body);
}

QString managementPage()
{
    return page(QStringLiteral(
        "<header><span>模块 1 · 客服工作台</span><h1>示例贸易有限公司 · 企业管理</h1></header>"
        "<nav><a href='/kf/clerks.php'>客服管理</a><a href='/kf/sites.php'>网站管理</a>"
        "<a href='/kf/records.php'>对话记录</a><a href='/kf/stats.php'>统计报表</a>"
        "<a href='https://www.demo.example/help' target='_blank'>帮助中心</a></nav>"
        "<main><div class='cards'><div class='card'>今日访客<b>165</b></div><div "
        "class='card'>今日对话<b>42</b></div>"
        "<div class='card'>在线客服<b>2 / 4</b></div><div class='card'>满意度<b>96%</b></div></div>"
        "<h3>客服</h3><table><tr><th>昵称</th><th>分组</th><th>状态</th><th>当前对话</th></tr>"
        "<tr><td>小王</td><td>售前一组</td><td class='on'>在线</td><td>3</td></tr>"
        "<tr><td>李娜</td><td>售前一组</td><td class='away'>离开</td><td>1</td></tr>"
        "<tr><td>陈晨</td><td>售后服务</td><td class='on'>在线</td><td>2</td></tr>"
        "<tr><td>赵磊</td><td>售后服务</td><td class='off'>离线</td><td>0</td></tr></table>"
        "<h3>网站</h3><table><tr><th>名称</th><th>域名</th><th>今日访客</th></tr>"
        "<tr><td>官方商城</td><td>shop.demo.example</td><td>128</td></tr>"
        "<tr><td>售后中心</td><td>help.demo.example</td><td>37</td></tr></table></main>"));
}

QString newsPage()
{
    return page(QStringLiteral(
        "<main><h3>客服工作台新版本上线</h3><p style='color:#888'>资讯 7 · 2026-12-15</p>"
        "<p>新版工作台支持访客轨迹按天查看、对话转接原因填写，以及企业管理页面的内嵌浏览。</p>"
        "<p><a href='https://www.demo.example/news/7' target='_blank'>查看详情</a></p></main>"));
}

// Shows html in the page's main frame and waits until it is laid out.
void showHtml(CVZWebPage* webPage, const QString& html, const QUrl& base)
{
    QEventLoop loop;
    QObject::connect(webPage, &QWebPage::loadFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    webPage->mainFrame()->setHtml(html, base);
    loop.exec();
}

// The skin folder of an installed client: the built-in pictures and the
// program's own (the news window's transparent title-bar buttons).
void useProgramSkins()
{
    CVZSkinObject::instance()->setSkin(QStringLiteral(KWZKF_ARTWORK_DIR "/program/Skins"));
}

int32_t at(int daysAgo, int hour, int minute, int second)
{
    const QDate day = QDate(2026, 12, 15).addDays(-daysAgo);
    return static_cast<int32_t>(QDateTime(day, QTime(hour, minute, second)).toSecsSinceEpoch());
}

} // namespace pages_shots

KWZKF_SCREENSHOT(pages_about_box)
{
    return std::make_unique<CVZAboutZJKF>();
}

KWZKF_SCREENSHOT(pages_news_popup)
{
    pages_shots::useProgramSkins();
    auto news = std::make_unique<CVZConsultInformationWidget>();
    news->setAttribute(Qt::WA_DeleteOnClose, false);
    news->resize(420, 300);
    news->setTitle(QStringLiteral("最新资讯：客服工作台新版本上线"));
    pages_shots::showHtml(news->page(), pages_shots::newsPage(),
                          QUrl(QStringLiteral("https://www.demo.example/news/")));
    return news;
}

KWZKF_SCREENSHOT(pages_management)
{
    auto content = std::make_unique<CVZManagementContent>();
    content->resize(900, 560);
    pages_shots::showHtml(content->page(), pages_shots::managementPage(),
                          QUrl(QStringLiteral("https://desk.demo.example/kf/")));
    return content;
}

KWZKF_SCREENSHOT(pages_access_track)
{
    using pages_shots::at;
    auto view = std::make_unique<CVZAccessTrackListView>();
    view->createModel();
    view->resize(300, 430);
    TVZVisitorRefer visitor;
    visitor->setKey(CVZContact::KindVisitor, 1201);
    visitor->setState(VisitorBrowsing);
    visitor->setReceptionClerkName("小王");
    visitor->setInTime(at(0, 9, 12, 40));
    visitor->setOnlineTime(at(0, 9, 31, 5));
    visitor->setPageTitle("秋冬新品 - 官方商城");
    visitor->setPageUrl("https://shop.demo.example/new");
    const std::vector<std::tuple<int32_t, const char*, const char*>> pages = {
        {at(0, 9, 12, 40), "官方商城首页", "https://shop.demo.example/"},
        {at(0, 9, 20, 11), "羊毛大衣 - 商品详情", "https://shop.demo.example/item/2231"},
        {at(0, 9, 26, 52), "", "https://shop.demo.example/cart"},
        {at(1, 20, 5, 3), "售后服务政策", "https://help.demo.example/policy"},
        {at(1, 20, 9, 47), "退换货流程", "https://help.demo.example/returns"},
        {at(2, 14, 0, 18), "官方商城首页", "https://shop.demo.example/"},
        {at(2, 14, 3, 55), "会员积分说明", "https://shop.demo.example/points"},
    };
    view->setRecordSource([pages](const CVZContact::SVZContactKey&, std::vector<SVZVisitorPageRecord>& out) {
        for (const auto& [time, name, url] : pages) {
            SVZVisitorPageRecord record;
            record.insertTime = time;
            record.webName = name;
            record.webUrl = url;
            out.push_back(record);
        }
        return 0;
    });
    view->setVisitor(visitor);
    return view;
}
