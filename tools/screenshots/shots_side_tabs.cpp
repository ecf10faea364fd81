// The frequent-content side tabs beside the chat: the frequent files of the
// visitor's web site, the visitor's access track, and the chat-history page
// as the history tool adds it; and the dialogs that add or modify one of the
// clerk's own sentences and groups.
#include "ScreenshotRegistry.h"

#include "VZAccessTrackListView.h"
#include "VZChattingHistoryWidget.h"
#include "VZFrequentContent.h"
#include "VZFrequentFileView.h"
#include "VZFrequentFileWidget.h"
#include "VZFrequentSentence.h"
#include "VZFrequentSentenceEditWidget.h"
#include "VZFrequentSentenceView.h"
#include "VZFrequentSentenceWidget.h"
#include "VZFrequentSenteneGroupEditWidget.h"
#include "VZVisitorKinds.h"
#include "VZVisitorPageRecord.h"

#include <QComboBox>
#include <QDateTime>
#include <QEventLoop>
#include <QIcon>
#include <QTimer>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>

#include <list>
#include <map>
#include <tuple>
#include <vector>

namespace side_tabs_shots {

constexpr int kTabsWidth = 280;
constexpr int kTabsHeight = 460;
constexpr int kDemoSite = 1;

// A time of the demo day (daysAgo before 2026-12-15), local.
int32_t at(int daysAgo, int hour, int minute)
{
    const QDateTime day(QDate(2026, 12, 15).addDays(-daysAgo), QTime(hour, minute));
    return static_cast<int32_t>(day.toSecsSinceEpoch());
}

TVZVisitorRefer demoVisitor()
{
    TVZVisitorRefer visitor;
    visitor->setKey(CVZContact::KindVisitor, 1201);
    visitor->setWebsiteId(kDemoSite);
    visitor->setState(VisitorChatting);
    visitor->setReceptionClerkName("小王");
    visitor->setInTime(at(0, 9, 12));
    visitor->setOnlineTime(at(0, 9, 31));
    visitor->setPageTitle("羊毛大衣 - 商品详情");
    visitor->setPageUrl("https://shop.demo.example/item/2231");
    return visitor;
}

// The tabs as the work area shows them for the demo visitor: the site's
// files put into the tree as a load would, the visited pages as the core
// keeps them.
std::unique_ptr<CVZFrequentContent> demoTabs()
{
    auto tabs = std::make_unique<CVZFrequentContent>();
    tabs->resize(kTabsWidth, kTabsHeight);

    std::map<int, TVZFrequentFileGroupRefer> folders;
    const std::vector<std::pair<int, const char*>> folderNames = {{1, "产品手册"}, {2, "价格与合同"}};
    for (const auto& [id, name] : folderNames) {
        TVZFrequentFileGroupRefer group;
        group->setWebsiteId(kDemoSite);
        group->setId(id);
        group->setName(name);
        folders[id] = group;
    }
    std::map<int, TVZFrequentFileRefer> files;
    const std::vector<std::tuple<int, int, const char*>> fileNames = {{1, 11, "产品说明书 2026 版.pdf"},
                                                                      {1, 12, "安装指南.docx"},
                                                                      {2, 21, "价格表（经销商）.xlsx"},
                                                                      {2, 22, "服务合同范本.doc"}};
    for (const auto& [group, id, name] : fileNames) {
        TVZFrequentFileRefer f;
        f->setWebsiteId(kDemoSite);
        f->setGroupId(group);
        f->setId(id);
        f->setFileName(name);
        f->setFileUrl("https://files.demo.example/" + std::to_string(id));
        files[id] = f;
    }
    CVZFrequentFileView* view = tabs->filesPanel()->view();
    view->addFolders(folders);
    view->addFiles(files);
    view->expandAll();

    const std::vector<std::tuple<int32_t, const char*, const char*>> pages = {
        {at(0, 9, 12), "官方商城首页", "https://shop.demo.example/"},
        {at(0, 9, 20), "羊毛大衣 - 商品详情", "https://shop.demo.example/item/2231"},
        {at(1, 20, 5), "售后服务政策", "https://help.demo.example/policy"},
        {at(1, 20, 9), "退换货流程", "https://help.demo.example/returns"},
    };
    tabs->accessTrackView()->setRecordSource(
        [pages](const CVZContact::SVZContactKey&, std::vector<SVZVisitorPageRecord>& out) {
            for (const auto& [time, name, url] : pages) {
                SVZVisitorPageRecord record;
                record.insertTime = time;
                record.webName = name;
                record.webUrl = url;
                out.push_back(record);
            }
            return 0;
        });
    tabs->setTrackVisitor(TVZContactRefer(demoVisitor()));
    return tabs;
}

// The service's chat-history page of the visitor, as it would come.
const char* const kHistoryHtml =
    "<html><body style=\"font:12px sans-serif;margin:8px;color:#333\">"
    "<div style=\"color:#367b9c;font-weight:bold;margin-bottom:6px\">2026-12-14 对话记录</div>"
    "<div style=\"color:#0a7a2f\">访客 20:06:12</div><div style=\"margin:2px 0 8px 8px\">"
    "请问大衣可以七天无理由退换吗？</div>"
    "<div style=\"color:#1f5fa8\">小王 20:06:40</div><div style=\"margin:2px 0 8px 8px\">"
    "可以的，吊牌未拆、不影响二次销售即可。</div>"
    "<div style=\"color:#0a7a2f\">访客 20:07:05</div><div style=\"margin:2px 0 8px 8px\">好的，谢谢！</div>"
    "</body></html>";

void showHistory(CVZChattingHistoryWidget* page)
{
    QEventLoop loop;
    QObject::connect(page->webView(), &QWebView::loadFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    page->webView()->setHtml(QString::fromUtf8(kHistoryHtml),
                             QUrl(QStringLiteral("https://desk.demo.example/")));
    loop.exec();
}

// One group of sentences: its id, name and (id, title, content) rows.
using TSentenceShotGroup =
    std::tuple<int, const char*, std::vector<std::tuple<int, const char*, const char*>>>;

void fillSentences(CVZFrequentSentenceView* view, const std::vector<TSentenceShotGroup>& own,
                   const std::vector<TSentenceShotGroup>& site)
{
    const auto groupsOf = [](const std::vector<TSentenceShotGroup>& rows) {
        std::list<TVZFrequentSentenceGroupRefer> groups;
        for (const auto& [id, name, sentences] : rows) {
            TVZFrequentSentenceGroupRefer group;
            group->setId(id);
            group->setName(name);
            group->setCount(static_cast<int32_t>(sentences.size()));
            groups.push_back(group);
        }
        return groups;
    };
    const auto sentencesOf = [](const std::vector<TSentenceShotGroup>& rows) {
        return [rows](int groupId) {
            std::list<TVZFrequentSentenceRefer> list;
            for (const auto& [id, name, sentences] : rows) {
                if (id != groupId)
                    continue;
                for (const auto& [sentenceId, title, content] : sentences) {
                    TVZFrequentSentenceRefer sentence;
                    sentence->setId(sentenceId);
                    sentence->setGroupId(groupId);
                    sentence->setTitle(title);
                    sentence->setContent(content);
                    list.push_back(sentence);
                }
            }
            return list;
        };
    };
    view->fillMySentencesFrom(groupsOf(own), sentencesOf(own));
    view->fillPublicSentencesFrom(groupsOf(site), sentencesOf(site));
    view->expandAll();
}

void addDemoGroups(CVZFrequentSentenceEditWidget* dialog)
{
    // Listed as the core's groups would list them.
    const std::vector<std::pair<int, const char*>> groups = {
        {3, "问候语"}, {8, "售后服务"}, {12, "物流查询"}};
    for (const auto& [id, name] : groups)
        dialog->groupCombo()->addItem(QIcon(), QString::fromUtf8(name), id);
}

} // namespace side_tabs_shots

KWZKF_SCREENSHOT(side_tabs_sentences)
{
    auto tabs = side_tabs_shots::demoTabs();
    side_tabs_shots::fillSentences(
        tabs->sentencesPanel()->view(),
        {{3,
          "问候语",
          {{31, "欢迎", "您好，欢迎光临！请问有什么可以帮您？"}, {32, "", "请稍等，我帮您查询一下。"}}},
         {8, "售后服务", {{81, "退换货", "收到商品七天内可以无理由退换货。"}}}},
        {{50, "公司介绍", {{501, "公司简介", "本公司成立于2001年，专注服饰零售。"}}}});
    return tabs;
}

KWZKF_SCREENSHOT(side_tabs_files)
{
    auto tabs = side_tabs_shots::demoTabs();
    tabs->setCurrentTab(CVZFrequentContent::TabFiles);
    return tabs;
}

KWZKF_SCREENSHOT(side_tabs_access_track)
{
    auto tabs = side_tabs_shots::demoTabs();
    tabs->setCurrentTab(CVZFrequentContent::TabAccessTrack);
    return tabs;
}

KWZKF_SCREENSHOT(side_tabs_history)
{
    auto tabs = side_tabs_shots::demoTabs();
    tabs->onHistoryClicked(true, QString());
    side_tabs_shots::showHistory(tabs->historyPage());
    return tabs;
}

KWZKF_SCREENSHOT(sentence_dialog_add)
{
    auto dialog = std::make_unique<CVZFrequentSentenceEditWidget>(nullptr);
    side_tabs_shots::addDemoGroups(dialog.get());
    dialog->setMode(CVZFrequentSentenceEditWidget::ModeAdd);
    dialog->setGroupId(8);
    dialog->setTitle(QStringLiteral("退换货说明"));
    dialog->setContent(QStringLiteral("您好，本店支持七天无理由退换货：商品吊牌未拆、不影响二次销售即可。"
                                      "请在订单页点击“申请售后”，我们会在 24 小时内处理。"));
    return dialog;
}

KWZKF_SCREENSHOT(sentence_dialog_modify)
{
    auto dialog = std::make_unique<CVZFrequentSentenceEditWidget>(nullptr);
    side_tabs_shots::addDemoGroups(dialog.get());
    dialog->setMode(CVZFrequentSentenceEditWidget::ModeModify);
    dialog->setGroupId(3);
    dialog->setTitle(QStringLiteral("欢迎语"));
    dialog->setContent(QStringLiteral("您好，欢迎光临！请问有什么可以帮您？"));
    return dialog;
}

KWZKF_SCREENSHOT(sentence_group_dialog_add)
{
    auto dialog = std::make_unique<CVZFrequentSenteneGroupEditWidget>();
    dialog->setMode(CVZFrequentSenteneGroupEditWidget::ModeAdd);
    return dialog;
}

KWZKF_SCREENSHOT(sentence_group_dialog_modify)
{
    auto dialog = std::make_unique<CVZFrequentSenteneGroupEditWidget>();
    dialog->setMode(CVZFrequentSenteneGroupEditWidget::ModeModify);
    dialog->setGroupId(8);
    dialog->setGroupName(QStringLiteral("售后服务"));
    return dialog;
}
