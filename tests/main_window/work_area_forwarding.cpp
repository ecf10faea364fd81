// The work area between the main window and its parts: visitors reach the
// store and the filter bar's counts follow the chosen web site; the web-site
// selector keeps the sites; the panels get the chat's contact; the clerk's
// clicks reach the core through the main window's handler.
#include "VZClerkTreeModel.h"
#include "VZEmotionWidget.h"
#include "VZFilterBar.h"
#include "VZFriendContent.h"
#include "VZMainWinTitleBar.h"
#include "VZOnlineClerkMainWindow.h"
#include "VZPlatformContent.h"
#include "VZSkinObject.h"
#include "VZTableWidgetContent.h"
#include "VZVisitorPageRecord.h"
#include "main_window_fakes.h"
#include "store_fixture.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <memory>

namespace work_area_test {

QString counts(int visitors, int talking, int invited)
{
    const auto n = [](int v) { return v > 0 ? QString::number(v) : QString("-"); };
    return QString("访客数 %1 人   对话中 %2 人  已邀请 %3 人").arg(n(visitors), n(talking), n(invited));
}

class WorkAreaTest : public vztest::StoreTest
{
protected:
    void SetUp() override
    {
        vztest::StoreTest::SetUp();
        window = std::make_unique<CVZOnlineClerkMainWindow>();
        window->setHandler(new vztest::RecordingMainHandler(log));
        area = window->workArea();
    }
    void TearDown() override
    {
        window.reset();
        // The conversation panel made the process-wide colleague model.
        CVZClerkTreeModel::releaseInstance();
        vztest::StoreTest::TearDown();
    }

    QString shownCounts() const { return area->filterBar()->countLabel()->text(); }
    void chooseSite(int site) { emit area->filterBar()->webSiteItemActive(site); }

    vztest::HandlerLog log;
    std::unique_ptr<CVZOnlineClerkMainWindow> window;
    CVZPlatformContent* area = nullptr;
};

TEST_F(WorkAreaTest, VisitorsReachTheStoreAndTheCountsFollowTheChosenSite)
{
    EXPECT_EQ(area->selectedWebsite(), -1);
    EXPECT_EQ(window->addVisitor(vztest::makeVisitor(1, VisitorBrowsing, 7)), 0);
    EXPECT_EQ(window->addVisitor(vztest::makeVisitor(2, VisitorChatting, 8)), 0);
    EXPECT_EQ(window->addVisitor(vztest::makeVisitor(3, VisitorInvited, 7)), 0);
    EXPECT_EQ(window->addVisitor(vztest::makeVisitor(3, VisitorInvited, 7)), -1) << "the store's answer";
    EXPECT_EQ(store->visitorCount(), 3);
    EXPECT_EQ(shownCounts(), counts(3, 1, 1)) << "every site counts with -1 chosen";

    chooseSite(7);
    EXPECT_EQ(area->selectedWebsite(), 7);
    EXPECT_EQ(shownCounts(), counts(2, 0, 1));
    window->addVisitor(vztest::makeVisitor(4, VisitorChatting, 8));
    EXPECT_EQ(shownCounts(), counts(2, 0, 1)) << "a visitor of another site changes nothing";
    window->addVisitor(vztest::makeVisitor(5, VisitorChatting, 7));
    EXPECT_EQ(shownCounts(), counts(3, 1, 1));
    TVZVisitorRefer changed = vztest::makeVisitor(1, VisitorChatting, 7);
    EXPECT_EQ(window->updateVisitor(changed), 0);
    EXPECT_EQ(shownCounts(), counts(3, 2, 1));
    EXPECT_EQ(window->deleteVisitor(vztest::makeVisitor(5, VisitorChatting, 7)), 0);
    EXPECT_EQ(shownCounts(), counts(2, 1, 1));
    EXPECT_EQ(window->deleteVisitor(vztest::makeVisitor(5, VisitorChatting, 7)), -1);

    chooseSite(-1);
    EXPECT_EQ(shownCounts(), counts(4, 3, 1));
}

TEST_F(WorkAreaTest, ChoosingTheSameSiteTwiceRefreshesTheCountsOnce)
{
    chooseSite(7);
    EXPECT_EQ(shownCounts(), counts(0, 0, 0));
    // Past the work area: the counts are stale until a refresh.
    store->addVisitor(vztest::makeVisitor(1, VisitorBrowsing, 7));
    chooseSite(7);
    EXPECT_EQ(shownCounts(), counts(0, 0, 0)) << "the same site again refreshes nothing";
    area->refreshCounts(area->selectedWebsite());
    EXPECT_EQ(shownCounts(), counts(1, 0, 0));
}

TEST_F(WorkAreaTest, WebsiteOperationsAnswerMinusOneAndAnUpdatedSiteLeavesTheSelector)
{
    EXPECT_EQ(window->addWebsite(vztest::makeWebsite(7, "示例商城")), -1);
    EXPECT_EQ(window->addWebsite(vztest::makeWebsite(8, "示例论坛")), -1);
    EXPECT_TRUE(area->filterBar()->hasWebsiteRow(7));
    EXPECT_EQ(window->updateWebsite(vztest::makeWebsite(7, "新名字")), -1);
    EXPECT_FALSE(area->filterBar()->hasWebsiteRow(7)) << "taken away, not added again";
    EXPECT_EQ(window->deleteWebsite(vztest::makeWebsite(8, "示例论坛")), -1);
    EXPECT_FALSE(area->filterBar()->hasWebsiteRow(8));
    window->addWebsite(vztest::makeWebsite(9, "第三"));
    window->addVisitor(vztest::makeVisitor(1));
    EXPECT_EQ(window->clearAllData(), 0);
    EXPECT_EQ(store->visitorCount(), 0);
    EXPECT_FALSE(area->filterBar()->hasWebsiteRow(9));
}

TEST_F(WorkAreaTest, ConversationsReachTheConversationPanel)
{
    TVZVisitorRefer visitor = vztest::makeVisitor(31, VisitorChatting);
    window->addVisitor(visitor);
    EXPECT_EQ(window->addTalkingVisitor(visitor, 2), 0);
    EXPECT_EQ(window->updateTalkingVisitor(visitor, 0), 0);
    EXPECT_EQ(window->deleteTalkingVisitorByKey(visitor->key()), 0);
    EXPECT_NE(window->deleteTalkingVisitor(visitor), 1) << "the panel answers, not the missing-panel value";
    EXPECT_EQ(window->addUnreadMsgVisitor(visitor, 2), -1) << "the panel keeps no unread list";
}

TEST_F(WorkAreaTest, ClerkClicksReachTheCoreThroughTheHandler)
{
    area->statusMenu()->actions().at(0)->trigger();
    area->statusMenu()->actions().at(1)->trigger();
    area->statusMenu()->actions().at(2)->trigger();
    area->statusMenu()->actions().at(4)->trigger();
    emit area->filterBar()->clerkStatusChange(2);
    emit area->visitorTable()->addUnReadVisitor(vztest::makeVisitor(41), 0);
    emit area->conversationPanel()->onDoubleTalkingClicked(SVZContactKey(1, 42));
    emit area->conversationPanel()->talkingItemClose(SVZContactKey(1, 43));
    area->onMenuExitItemClick();
    EXPECT_EQ(log.calls,
              (std::vector<std::string>{"setClerkState 1", "setClerkState 3", "setClerkState 2",
                                        "openSettingsWindow", "setClerkState 2", "listAndOpenChat 41",
                                        "setCurrentChat 42", "closeVisitorChat 43", "closeMainWindow"}));
    const QStringList texts{
        area->statusMenu()->actions().at(0)->text(), area->statusMenu()->actions().at(1)->text(),
        area->statusMenu()->actions().at(2)->text(), area->statusMenu()->actions().at(4)->text()};
    EXPECT_EQ(texts, (QStringList{"在线", "离开", "忙碌", "系统设置"}));
    EXPECT_TRUE(area->statusMenu()->actions().at(3)->isSeparator());
}

// The status button at the top left shows the clerk's state with the tray's
// pictures and its word; the status menu marks the state the core reports,
// not the one just clicked.
TEST_F(WorkAreaTest, TheStatusButtonAndTheStatusMenuShowTheStateTheCoreReports)
{
    CVZStatusButton* button = window->titleBar()->menuButton();
    CVZSkinObject* skin = CVZSkinObject::instance();
    const auto shows = [&](int picture) {
        return button->statePicture().toImage() == skin->pixmap(picture).toImage();
    };
    const auto marked = [&]() {
        QStringList out;
        for (QAction* action : area->statusMenu()->actions()) {
            if (action->isChecked())
                out << action->text();
        }
        return out;
    };
    EXPECT_TRUE(shows(160)) << "offline until the core tells";
    EXPECT_TRUE(marked().isEmpty());

    struct Case
    {
        int state;
        int picture;
        QString word;
        QStringList marked;
    };
    const Case cases[] = {
        {1, 161, "在线", {"在线"}},
        {2, 162, "忙碌", {"忙碌"}},
        {3, 163, "离开", {"离开"}},
        {0, 160, "离线", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        window->setClerkHeadInfo(std::wstring(), c.state, "Ann");
        EXPECT_TRUE(shows(c.picture));
        EXPECT_FALSE(skin->pixmap(c.picture).isNull());
        EXPECT_EQ(button->toolTip(), c.word);
        EXPECT_EQ(button->stateWord(), c.word) << "the word shows on the button too";
        EXPECT_EQ(marked(), c.marked);
    }

    window->setClerkHeadInfo(std::wstring(), 1, "Ann");
    area->statusMenu()->actions().at(2)->trigger(); // 忙碌, not yet confirmed
    EXPECT_EQ(marked(), QStringList{"在线"});
    EXPECT_TRUE(area->statusMenu()->actions().at(0)->font().bold());
    EXPECT_FALSE(area->statusMenu()->actions().at(2)->font().bold());
    EXPECT_EQ(log.calls.back(), "setClerkState 2");
}

TEST_F(WorkAreaTest, WithoutAChatPanelTheChatStackIsAPlainArea)
{
    EXPECT_EQ(area->chatStack()->minimumWidth(), 435);
    ASSERT_EQ(area->chatStack()->count(), 1);
    QWidget* place = area->chatStack()->widget(0);
    EXPECT_TRUE(place->children().isEmpty()) << "no picture, no text";
    EXPECT_EQ(window->switchChatVisitor(TVZContactRefer(vztest::makeVisitor(5))), 0);
    TVZContactRefer empty;
    EXPECT_EQ(window->switchChatVisitor(empty), 1);
}

class WorkAreaPanelsTest : public vztest::StoreTest
{
protected:
    void SetUp() override
    {
        vztest::StoreTest::SetUp();
        window = std::make_unique<CVZOnlineClerkMainWindow>();
        area = window->workArea();
    }
    void TearDown() override
    {
        window.reset();
        // The conversation panel made the process-wide colleague model.
        CVZClerkTreeModel::releaseInstance();
        vztest::StoreTest::TearDown();
    }

    vztest::RecordingPanelsScope panels;
    std::unique_ptr<CVZOnlineClerkMainWindow> window;
    CVZPlatformContent* area = nullptr;
};

TEST_F(WorkAreaPanelsTest, ThePanelsArePlacedAndFollowTheChatsContact)
{
    ASSERT_NE(panels.chat, nullptr);
    EXPECT_EQ(area->chatStack()->currentWidget(), panels.chat);
    EXPECT_EQ(panels.chat->calls.front(), "setWorkArea");
    panels.chat->calls.clear();

    TVZContactRefer contact(vztest::makeVisitor(51));
    EXPECT_EQ(window->openChat(contact, {}), 7);
    EXPECT_EQ(window->switchChatVisitor(contact), 0);
    EXPECT_EQ(window->closeChat(contact->key()), 0);
    TVZContactRefer empty;
    EXPECT_EQ(window->switchChatVisitor(empty), 1) << "an empty contact changes nothing";
    EXPECT_EQ(panels.chat->calls,
              (std::vector<std::string>{"openChat 51", "switchChatVisitor 51", "closeChat 51"}));
    EXPECT_EQ(panels.frequent->calls, (std::vector<std::string>{"setChatContact 51", "setChatContact 51",
                                                                "loadAccessTrackVisitor 51", "clearTabs"}));
}

TEST_F(WorkAreaPanelsTest, AccessTrackRowsGoOnlyToTheVisitorTheTabShows)
{
    std::vector<SVZVisitorPageRecord> pages(2);
    pages[0].insertTime = 100;
    pages[0].webName = "首页";
    pages[0].webUrl = "https://shop.example.com/";
    pages[1].insertTime = 160;
    pages[1].webName = "<b>价格</b>";
    pages[1].webUrl = "https://shop.example.com/price";
    panels.frequent->shownVisitor = 61;
    EXPECT_EQ(window->setVisitorAccessTrack(vztest::makeVisitor(62), pages), -1);
    EXPECT_TRUE(panels.frequent->calls.empty());
    EXPECT_EQ(window->setVisitorAccessTrack(vztest::makeVisitor(61), pages), 0);
    EXPECT_EQ(panels.frequent->calls,
              (std::vector<std::string>{"addAccessTrackPage 100 首页 https://shop.example.com/",
                                        "addAccessTrackPage 160 <b>价格</b> https://shop.example.com/price",
                                        "loadAccessTrackVisitor 61"}));

    panels.frequent->calls.clear();
    window->addVisitor(vztest::makeVisitor(63));
    EXPECT_EQ(window->updateVisitorInfo(SVZContactKey(1, 63)), 1);
    EXPECT_EQ(window->updateVisitorInfo(SVZContactKey(1, 64)), 1);
    EXPECT_EQ(panels.frequent->calls, std::vector<std::string>{"loadAccessTrackVisitor 63"})
        << "only a stored visitor";
}

// The panels' own signals meet across the work area, and the chat panel's
// invitation and direct chat run the window's checks as the table's do.
TEST_F(WorkAreaPanelsTest, PanelSignalsReachEachOtherAndTheWindowsChecks)
{
    vztest::HandlerLog log;
    auto* handler = new vztest::RecordingMainHandler(log);
    handler->visitors.push_back(vztest::makeVisitor(71, VisitorBrowsing));
    window->setHandler(handler);
    panels.chat->calls.clear();

    TVZFrequentFileRefer file;
    file->setFileName("价目表.pdf");
    emit panels.frequent->onSentenceClick("您好，请问有什么可以帮您？");
    emit panels.frequent->onFrequentFileClick(file);
    emit panels.frequent->onFrequentFileDownClick(file);
    emit area->emotionPicker()->onEmotionClicked("/微笑");
    emit panels.chat->onHistoryClicked(true, "71");
    EXPECT_EQ(panels.chat->calls,
              (std::vector<std::string>{"onSentenceClick 您好，请问有什么可以帮您？",
                                        "onFrequentFileClick 价目表.pdf",
                                        "onFrequentFileDownClick 价目表.pdf", "onSelectFaceEvent /微笑"}));
    EXPECT_EQ(panels.frequent->calls.back(), "onHistoryClicked 1 71");

    emit panels.chat->inviteVisitorSignal(vztest::makeVisitor(71, VisitorBrowsing));
    emit panels.chat->activeVisitorSignal(vztest::makeVisitor(71, VisitorBrowsing));
    EXPECT_EQ(log.count("inviteVisitor 71"), 1);
    EXPECT_EQ(log.count("directChatVisitor 71"), 1);
}

} // namespace work_area_test

// The fakes with signals are moc-ed once, here.
#include "moc_main_window_fakes.cpp"
