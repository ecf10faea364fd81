// The main window at its smallest and at a working size, built as the client
// builds it: the real window with its work area, filter bar, visitor table,
// conversation panel, chat panel and frequent-content tabs, fed the way the
// core feeds it: through the window's interface (web sites, colleagues, the
// demo company's visitors, their conversations, the open chat and the
// clerk's head information).
#include "ScreenshotRegistry.h"

#include "VZChatWindowTitle.h"
#include "VZChatingLogWidget.h"
#include "VZChattingContent.h"
#include "VZChattingMsg.h"
#include "VZClerkTreeModel.h"
#include "VZDataModule.h"
#include "VZFrequentContent.h"
#include "VZOnlineClerkMainWindow.h"
#include "VZPlatformContent.h"
#include "VZTalkingModel.h"
#include "VZVisitorKinds.h"
#include "VZWorkAreaPanelFactory.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QStackedWidget>
#include <QTest>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>

#include <list>
#include <memory>
#include <string>

namespace main_window_shots {

constexpr int kShopSite = 301;
constexpr int kForumSite = 302;
constexpr int kOwnClerkId = 11;
constexpr int kColleagueClerkId = 12;
constexpr int kOwnUserId = 5001;
constexpr int kOpenChatVisitor = 70101;
constexpr int kChatLoadMs = 60000;

// The work area's chat panel and frequent-content tabs, as the client makes them.
class CShotPanelFactory : public IVZWorkAreaPanelFactory
{
public:
    IVZChatPanel* createChatPanel() override { return CVZChattingContent::create(); }
    IVZFrequentPanel* createFrequentPanel() override { return CVZFrequentContent::create(nullptr); }
};

// The lines of the open chat, as the visitor's chat window sends them.
const char* const kOpenChatLines[] = {
    R"(<m type="0" t="你好，请问智能手表有货吗？" f="宋体" w="400" h="10" c="000000" cs="134" />)",
    R"(<m type="0" t="大概什么时候发货？" f="宋体" w="400" h="10" c="000000" cs="134" />)"};

// Whether the chat panel's log page has loaded, waiting for it.
bool chatLogLoaded(CVZChattingContent* chat)
{
    QWebFrame* frame = chat->chatLog()->view()->page()->mainFrame();
    QElapsedTimer waited;
    waited.start();
    while (chat->chatLog()->templateHtml().isEmpty() ||
           frame->evaluateJavaScript(QStringLiteral("typeof InsertMsg")).toString() !=
               QLatin1String("function")) {
        if (waited.elapsed() > kChatLoadMs)
            return false;
        QTest::qWait(20);
    }
    return true;
}

struct SShotVisitor
{
    int id;
    const char* name;
    int site;
    int state;
    int clerkId;
    int identity;
    int stayedSeconds;
    int visits;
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
    // The work area asks the factory for its panels while it is built.
    static CShotPanelFactory panels;
    setWorkAreaPanelFactory(&panels);
    auto window = std::make_unique<CVZOnlineClerkMainWindow>();
    setWorkAreaPanelFactory(nullptr);

    // As the work managers fill the web-site selector: every site first.
    TVZWebsiteRefer all;
    all->setId(-1);
    all->setName("全部网站");
    window->addWebsite(all);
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
    } clerks[] = {{kOwnUserId, kOwnClerkId, "小演", CVZClerkInfo::StateOnline},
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
        {70001, "王先生", kShopSite, VisitorBrowsing, -1, IdentityNew, 75, 1, "北京市", "36.110.8.4", "百度",
         "智能手表", "智能手表 X2 - 产品详情"},
        {70002, "李女士", kShopSite, VisitorChatting, kColleagueClerkId, IdentityReturning, 620, 3, "上海市",
         "101.80.2.7", "", "", "订单查询"},
        {70003, "陈先生", kForumSite, VisitorBrowsing, -1, IdentityPurpose, 190, 2, "广东省广州市",
         "113.88.1.20", "https://www.example.com/s", "", "论坛首页"},
        {70004, "黄女士", kForumSite, VisitorInvited, -1, IdentityNew, 45, 1, "广东省深圳市", "14.153.2.9",
         "", "", "售后服务政策"},
        {70101, "刘女士", kShopSite, VisitorChatting, kOwnClerkId, IdentityVip, 840, 6, "四川省成都市",
         "171.214.5.6", "微信", "", "联系我们"},
        {70102, "吴先生", kForumSite, VisitorChatting, kOwnClerkId, IdentityReturning, 300, 2, "湖北省武汉市",
         "59.172.1.1", "", "客服软件", "帮助文档"},
        {70103, "Mr. Smith", kShopSite, VisitorRefused, -1, IdentityReturning, 3725, 4, "Shanghai",
         "101.80.2.8", "", "watch", "Pricing and plans"},
    };
    const int now = int(QDateTime::currentSecsSinceEpoch());
    TVZVisitorRefer chatting;
    for (const SShotVisitor& s : visitors) {
        TVZVisitorRefer v;
        v->setKey(CVZContact::KindVisitor, s.id);
        v->setName(s.name);
        v->setWebsiteId(s.site);
        v->setState(s.state);
        v->setReceptionClerkId(s.clerkId);
        v->setIdentity(s.identity);
        // As the client loads a visitor: its visit count's entry time.
        v->setInTime(now - s.stayedSeconds);
        v->setOnlineTime(now - s.stayedSeconds);
        v->setVisitTimes(s.visits);
        // A returning visitor in a chat has chatted before.
        v->setChatTimes(s.clerkId != -1 ? 1 + s.visits / 3 : 0);
        v->setArea(s.area);
        v->setVisitorIp(s.ip);
        v->setReferrer(s.referrer);
        v->setKeyword(s.keyword);
        v->setPageTitle(s.pageTitle);
        v->setCheckedFlag(1);
        v->setSiteInviteEnabled(true);
        window->addVisitor(v);
        if (s.id == kOpenChatVisitor)
            chatting = v;
        if (s.clerkId == kOwnClerkId)
            window->addTalkingVisitor(v, s.id == kOpenChatVisitor ? TalkSeen : TalkNewMessage);
    }
    window->setClerkHeadInfo(std::wstring(), CVZClerkInfo::StateOnline, "小演");
    window->resize(width, height);

    // The clerk's open chat, with what the visitor wrote so far.
    auto* chat = qobject_cast<CVZChattingContent*>(window->workArea()->chatStack()->currentWidget());
    if (chat == nullptr || !chatLogLoaded(chat))
        return nullptr;
    std::list<TVZChattingMsgRefer> lines;
    for (const char* text : kOpenChatLines) {
        TVZChattingMsgRefer line;
        line->time = now;
        line->sender = CVZContact::SVZContactKey(CVZContact::KindVisitor, kOpenChatVisitor);
        line->receiver = CVZContact::SVZContactKey(CVZContact::KindClerk, kOwnUserId);
        line->text = text;
        lines.push_back(line);
    }
    window->openChat(TVZContactRefer(chatting), lines);
    // The core's visitor lookup, which fills the chat title.
    chat->title()->setVisitor(chatting);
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
