// The conversation panel at a working size: the conversation list with rows
// in each status (flashing, flash off, steady highlight, pinned, selected,
// offline, a long and a hostile name), and the colleague tree with clerks in
// each state and the visitors in a chat with them, drawn by the real widgets
// over the real store.
#include "ScreenshotRegistry.h"

#include "VZClerkTreeModel.h"
#include "VZClerkView.h"
#include "VZDataModule.h"
#include "VZFriendContent.h"
#include "VZTabPageWidget.h"
#include "VZTalkingListView.h"
#include "VZTalkingModel.h"
#include "VZVisitorKinds.h"

#include <string>

namespace conversations_shots {

constexpr int kPanelWidth = 250;
constexpr int kPanelHeight = 420;
// 2026-12-15 09:12:30 UTC and later: the visitors' entry times.
constexpr int kMorning = 1797325950;

const std::string kHostileName = "<b>访客</b>\xE2\x80\xAE"
                                 "evil\n<script>x</script>" +
                                 std::string(80, 'w'); // U+202E

struct SShotVisitor
{
    int id;
    std::string name;
    const char* area;
    int identity;
    int state;
    int clerkId;
};

TVZVisitorRefer storeVisitor(const SShotVisitor& s)
{
    TVZVisitorRefer visitor;
    visitor->setKey(CVZContact::KindVisitor, s.id);
    visitor->setName(s.name);
    visitor->setArea(s.area);
    visitor->setIdentity(s.identity);
    visitor->setState(s.state);
    visitor->setWebsiteId(101);
    visitor->setReceptionClerkId(s.clerkId);
    visitor->setInTime(kMorning + 97 * (s.id % 100));
    CVZDataModule::instance()->addVisitor(visitor);
    return visitor;
}

std::unique_ptr<CVZFriendContent> freshPanel()
{
    CVZDataModule::instance()->clear();
    // A fresh tree for each picture: nothing of an earlier shot shows.
    CVZClerkTreeModel::releaseInstance();
    auto panel = std::make_unique<CVZFriendContent>();
    panel->resize(kPanelWidth, kPanelHeight);
    return panel;
}

} // namespace conversations_shots

KWZKF_SCREENSHOT(conversation_list)
{
    using namespace conversations_shots;
    auto panel = freshPanel();
    const SShotVisitor visitors[] = {
        {3001, "Mr. Smith", "上海", IdentityReturning, VisitorChatting, 11},
        {3002, "王女士", "广东深圳", IdentityNew, VisitorChatting, 11},
        {3003, "李先生", "浙江杭州", IdentityVip, VisitorChatting, 11},
        {3004, "陈同学", "", IdentityPurpose, VisitorChatting, 11},
        {3005, "一位名字非常非常非常长的访客来自很远的地方", "新疆乌鲁木齐", IdentityNew, VisitorChatting,
         11},
        {3006, kHostileName, "<i>area</i>", IdentityReturning, VisitorChatting, 11},
        {3007, "离线的访客", "北京", IdentityNew, VisitorChatting, 11},
        {3008, "赵经理", "北京", IdentityVip, VisitorChatting, 11},
    };
    const TVZTalkListStatus statuses[] = {TalkNewMessage, TalkChatRequest, TalkTransferred, TalkFileOffer,
                                          TalkSeen,       TalkNewMessage,  TalkSeen,        TalkSeen};
    std::vector<TVZVisitorRefer> handles;
    for (size_t i = 0; i < std::size(visitors); ++i) {
        handles.push_back(storeVisitor(visitors[i]));
        panel->onAddTalkingVisitor(handles.back(), statuses[i]);
    }
    CVZTalkingListView* view = panel->talkingView();
    CVZTalkingModel* model = panel->talkingModel();
    // Past the flashing: the waiting rows keep the attention colour.
    for (int tick = 0; tick < 7; ++tick)
        view->onTimeout();
    // 陈同学 offers a file again: a flash, caught while it is off.
    panel->onUpdateTalkingVisitor(handles[3], TalkFileOffer);
    view->onTimeout();
    // 王女士 asks again: caught while it flashes.
    panel->onUpdateTalkingVisitor(handles[1], TalkChatRequest);
    // The clerk is with Mr. Smith; his status picture stays until the core
    // clears it.
    panel->selectTalkingVisitor(handles[0]->key());
    // 赵经理 is pinned to the top.
    model->pinEntry(model->indexOfKey(handles[7]->key()));
    // The visitor who left keeps the conversation, offline.
    CVZDataModule::instance()->deleteVisitor(handles[6]);
    return panel;
}

KWZKF_SCREENSHOT(colleague_tree)
{
    using namespace conversations_shots;
    auto panel = freshPanel();
    panel->tabs()->setCurrentIndex(CVZFriendContent::ClerkTab);
    struct SShotClerk
    {
        int userId;
        int clerkId;
        std::string nickName;
        int status;
    };
    // Pre-sales first, then after-sales, as the store reports them.
    const SShotClerk clerks[] = {
        {201, 11, "售前-小王", CVZClerkInfo::StateOnline},
        {202, 12, "售前-小李", CVZClerkInfo::StateBusy},
        {203, 13, "售前-小张", CVZClerkInfo::StateAway},
        {204, 14, "售前-小赵", CVZClerkInfo::StateOffline},
        {205, 15, "售后-Alice", CVZClerkInfo::StateMobile},
        {206, 16, "售后-" + kHostileName, CVZClerkInfo::StateOnline},
        {207, 17, "售后-一位昵称非常长的客服", CVZClerkInfo::StateBusy},
    };
    for (const SShotClerk& c : clerks) {
        TVZClerkRefer clerk;
        clerk->setKey(CVZContact::KindClerk, c.userId);
        clerk->setClerkId(c.clerkId);
        clerk->setNickName(c.nickName);
        clerk->setStatus(c.status);
        CVZDataModule::instance()->addClerk(clerk);
    }
    const SShotVisitor visitors[] = {
        {4001, "Mr. Smith", "", IdentityReturning, VisitorChatting, 11},
        {4002, "王女士", "", IdentityNew, VisitorChatting, 11},
        {4003, "李先生", "", IdentityVip, VisitorChatting, 12},
        {4004, "陈同学", "", IdentityPurpose, VisitorChatting, 15},
        {4005, kHostileName, "", IdentityNew, VisitorChatting, 16},
        {4006, "浏览中的访客", "", IdentityNew, VisitorBrowsing, 11},
        {4007, "一位名字非常非常非常长的访客", "", IdentityReturning, VisitorChatting, 17},
    };
    for (const SShotVisitor& v : visitors)
        storeVisitor(v);
    CVZClerkView* view = panel->clerkView();
    CVZClerkTreeModel* model = panel->clerkModel();
    for (int row : {0, 1, 4, 5, 6})
        view->setExpanded(model->index(row, 0), true);
    view->setCurrentIndex(model->index(1, 0, model->index(0, 0)));
    return panel;
}
