// Shots of the frequent-sentences panel: the clerk's own sentences with one
// selected and the public sentences of the shown web site, and the same
// panel with a search that keeps each sentence's number.
#include "ScreenshotRegistry.h"

#include "VZFrequentSentence.h"
#include "VZFrequentSentenceView.h"
#include "VZFrequentSentenceWidget.h"
#include "VZSearchLineEdit.h"
#include "VZSortFilterProxyModel.h"

#include <QStandardItem>

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sentence_shots {

// The panel's width in the side tabs.
constexpr int kSentenceShotWidth = 260;
constexpr int kSentenceShotHeight = 430;

struct SShotSentence
{
    int id;
    const char* title;
    const char* content;
};

struct SShotGroup
{
    int id;
    const char* name;
    int count;
    std::vector<SShotSentence> sentences;
};

std::list<TVZFrequentSentenceGroupRefer> shotGroups(const std::vector<SShotGroup>& groups)
{
    std::list<TVZFrequentSentenceGroupRefer> list;
    for (const SShotGroup& g : groups) {
        TVZFrequentSentenceGroupRefer group;
        group->setId(g.id);
        group->setName(g.name);
        group->setCount(g.count);
        list.push_back(group);
    }
    return list;
}

CVZFrequentSentenceView::TSentencesOfGroup shotSentences(const std::vector<SShotGroup>& groups)
{
    return [groups](int groupId) {
        std::list<TVZFrequentSentenceRefer> list;
        for (const SShotGroup& g : groups) {
            if (g.id != groupId)
                continue;
            for (const SShotSentence& s : g.sentences) {
                TVZFrequentSentenceRefer sentence;
                sentence->setId(s.id);
                sentence->setGroupId(groupId);
                sentence->setTitle(s.title);
                sentence->setContent(s.content);
                list.push_back(sentence);
            }
        }
        return list;
    };
}

std::unique_ptr<CVZFrequentSentenceWidget> sentenceShotPanel()
{
    auto panel = std::make_unique<CVZFrequentSentenceWidget>();
    const std::vector<SShotGroup> own = {
        {1,
         "问候语",
         0,
         {{11, "欢迎", "您好，欢迎光临！请问有什么可以帮您？"},
          {12, "", "请稍等，我帮您查询一下订单的发货情况。"},
          {13, "Greeting", "Hello. How may I help you today?"}}},
        {2,
         "售后服务",
         0,
         {{21, "退换货", "收到商品七天内可以无理由退换货。"}, {22, "保修", "整机保修一年。"}}},
        {3, "结束语", 0, {}},
    };
    // The service's counts match the sentences it sends; one public
    // sentence has no title.
    const std::vector<SShotGroup> site = {
        {31,
         "公司介绍",
         2,
         {{311, "公司简介", "本公司成立于2001年。专注在线客服软件。"},
          {312, "联系地址", "北京市海淀区中关村大街1号"}}},
        {32,
         "常见问题",
         4,
         {{321, "发货时间", "下单后48小时内发货，节假日顺延。"},
          {322, "", "支持货到付款，签收时可用现金或扫码支付。"},
          {323, "发票", "电子发票在确认收货后发送到您的邮箱。"},
          {324, "保修地点", "全国各地的授权服务网点均可保修。"}}},
    };
    panel->view()->fillMySentencesFrom(shotGroups(own), shotSentences(own));
    panel->view()->fillPublicSentencesFrom(shotGroups(site), shotSentences(site));
    panel->view()->expandAll();
    panel->resize(kSentenceShotWidth, kSentenceShotHeight);
    return panel;
}

} // namespace sentence_shots

KWZKF_SCREENSHOT(sentences_panel)
{
    auto panel = sentence_shots::sentenceShotPanel();
    CVZFrequentSentenceView* view = panel->view();
    view->setCurrentIndex(view->proxyModel()->mapFromSource(view->myRoot()->child(0)->child(1)->index()));
    return panel;
}

KWZKF_SCREENSHOT(sentences_panel_search)
{
    auto panel = sentence_shots::sentenceShotPanel();
    panel->searchLine()->setText(QStringLiteral("货"));
    panel->searchButtonOnClick();
    return panel;
}
