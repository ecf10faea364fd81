// The frequent-content tabs beside the chat panel: their order, the history
// tab that the chat panel's history tool brings and takes away, the visitor
// they follow as the work area opens, switches and closes chats (contacts
// that are not visitors change nothing), and what the chat panel asks of
// them.
#include "side_tabs_fixture.h"

#include "VZAccessTrackListView.h"
#include "VZChatCenterToolBar.h"
#include "VZChattingHistoryWidget.h"
#include "VZFrequentFileView.h"
#include "VZFrequentFileWidget.h"
#include "VZPushButton.h"
#include "VZSplitter.h"
#include "VZTabPageWidget.h"

#include <QAbstractItemModel>
#include <QLayout>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTabBar>
#include <QWebView>

namespace side_tabs_test {

class SideTabs : public vztest::SideTabsTest
{
protected:
    QStringList titles() const
    {
        QStringList shown;
        for (int i = 0; i < tabs->tabWidget()->count(); ++i)
            shown << tabs->tabWidget()->tabText(i);
        return shown;
    }
    int current() const { return tabs->tabWidget()->currentIndex(); }
    // The texts of the access track's rows, top to bottom.
    QStringList trackRows() const
    {
        QStringList rows;
        const QAbstractItemModel* model = tabs->accessTrackView()->model();
        for (int i = 0; i < model->rowCount(); ++i)
            rows << model->index(i, 0).data().toString();
        return rows;
    }
};

TEST_F(SideTabs, OpenWithSentencesFilesAndTrackInThatOrderAndTheSentencesShown)
{
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("常用语"), QStringLiteral("常用文件"),
                                     QStringLiteral("访客轨迹")}));
    EXPECT_EQ(current(), CVZFrequentContent::TabSentences);
    EXPECT_EQ(tabs->tabWidget()->widget(CVZFrequentContent::TabAccessTrack), tabs->accessTrackView());
    EXPECT_EQ(tabs->tabWidget()->indexOf(tabs->historyPage()), -1) << "no history tab at start";
    EXPECT_EQ(tabs->accessTrackVisitorId(), -1);
    // The tab widget alone fills the column; the work area placed it beside the chat.
    EXPECT_EQ(tabs->layout()->count(), 1);
    EXPECT_EQ(tabs->layout()->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(tabs->parentWidget(), static_cast<QWidget*>(area->horizontalSplitter()));

    EXPECT_EQ(tabs->setCurrentTab(1), 0);
    EXPECT_EQ(current(), CVZFrequentContent::TabFiles);
    EXPECT_EQ(tabs->setCurrentTab(3), -1) << "no history tab to select";
    EXPECT_EQ(current(), CVZFrequentContent::TabFiles);
}

TEST_F(SideTabs, TheHistoryToolAddsTheHistoryAsTheLastTabAndTakesItAwayToTheSentences)
{
    TVZVisitorRefer visitor = addVisitor(71, 3);
    ASSERT_EQ(window->openChat(TVZContactRefer(visitor), {}), 0);

    // The chat panel's history tool, as the clerk switches it on.
    CVZPushButton* tool = chat->centerToolBar()->historyButton();
    ASSERT_TRUE(tool->isEnabled());
    tool->click();
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("常用语"), QStringLiteral("常用文件"),
                                     QStringLiteral("访客轨迹"), QStringLiteral("聊天记录")}));
    EXPECT_EQ(current(), CVZFrequentContent::TabHistory);
    EXPECT_EQ(tabs->tabWidget()->widget(CVZFrequentContent::TabHistory), tabs->historyPage());
    EXPECT_EQ(tabs->historyPage()->historyUrl(), QStringLiteral("http://127.0.0.1:1/chatlog?visitor=71"));

    // Off again, from whichever tab: the history goes and the sentences show.
    tabs->setCurrentTab(CVZFrequentContent::TabAccessTrack);
    tool->click();
    EXPECT_EQ(titles().size(), 3);
    EXPECT_EQ(current(), CVZFrequentContent::TabSentences);

    // The same page comes back, once however often the tool says so.
    CVZChattingHistoryWidget* page = tabs->historyPage();
    tabs->onHistoryClicked(true, QStringLiteral("http://127.0.0.1:1/a"));
    tabs->onHistoryClicked(true, QStringLiteral("http://127.0.0.1:1/b"));
    EXPECT_EQ(titles().size(), 4);
    EXPECT_EQ(tabs->tabWidget()->widget(CVZFrequentContent::TabHistory), page);
    EXPECT_EQ(page->historyUrl(), QStringLiteral("http://127.0.0.1:1/b"));
    EXPECT_EQ(current(), CVZFrequentContent::TabHistory);
    tabs->onHistoryClicked(false, QString());
    tabs->onHistoryClicked(false, QString());
    EXPECT_EQ(titles().size(), 3) << "no other tab goes";
    EXPECT_EQ(tabs->historyPage(), page);
    EXPECT_EQ(current(), CVZFrequentContent::TabSentences);

    // Switching the chat closes an open history.
    TVZVisitorRefer other = addVisitor(72, 3);
    tool->click();
    ASSERT_EQ(titles().size(), 4);
    window->switchChatVisitor(TVZContactRefer(other));
    EXPECT_EQ(titles().size(), 3);
}

TEST_F(SideTabs, ContactsThatAreNotVisitorsChangeNothing)
{
    TVZVisitorRefer visitor = addVisitor(81, 4);
    handler->addPage(81, 1797320000, "首页", "https://shop.example.com/");
    ASSERT_EQ(tabs->setTrackVisitor(TVZContactRefer(visitor)), 0);
    ASSERT_EQ(tabs->accessTrackVisitorId(), 81);
    const QStringList before = trackRows();

    struct Case
    {
        const char* what;
        TVZContactRefer contact;
    };
    const Case cases[] = {
        {"a colleague", clerkContact(81)},
        {"no contact", TVZContactRefer()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tabs->setSentenceVisitor(c.contact), -1);
        EXPECT_EQ(tabs->setFileVisitor(c.contact), -1);
        EXPECT_EQ(tabs->setTrackVisitor(c.contact), -1);
        tabs->setChatContact(c.contact);
        EXPECT_EQ(tabs->accessTrackVisitorId(), 81);
        EXPECT_EQ(trackRows(), before);
    }
}

TEST_F(SideTabs, TheTrackFollowsTheChatWithThePagesTheCoreKeeps)
{
    TVZVisitorRefer first = addVisitor(91, 5, "first");
    TVZVisitorRefer second = addVisitor(92, 5, "second");
    handler->addPage(91, 1797320000, "首页", "https://shop.example.com/");
    handler->addPage(92, 1797321000, "<b>价格</b>", "https://shop.example.com/price");

    const auto rows = [this] { return trackRows().join(QLatin1Char('|')); };

    ASSERT_EQ(window->openChat(TVZContactRefer(first), {}), 0);
    window->switchChatVisitor(TVZContactRefer(first));
    EXPECT_EQ(tabs->accessTrackVisitorId(), 91);
    EXPECT_TRUE(rows().contains(QStringLiteral("首页"))) << rows().toStdString();

    window->switchChatVisitor(TVZContactRefer(second));
    EXPECT_EQ(tabs->accessTrackVisitorId(), 92);
    EXPECT_TRUE(rows().contains(QStringLiteral("<b>价格</b>")))
        << "a title stays text: " << rows().toStdString();
    EXPECT_FALSE(rows().contains(QStringLiteral("首页")));

    // The core's visited pages of the shown visitor: kept by the core, shown again.
    handler->addPage(92, 1797322000, "下单", "https://shop.example.com/order");
    std::vector<SVZVisitorPageRecord> pushed(1);
    pushed[0].insertTime = 1797322000;
    pushed[0].webName = "下单";
    pushed[0].webUrl = "https://shop.example.com/order";
    EXPECT_EQ(window->setVisitorAccessTrack(second, pushed), 0);
    EXPECT_EQ(rows().count(QStringLiteral("下单")), 1) << rows().toStdString();
    EXPECT_EQ(window->setVisitorAccessTrack(first, pushed), -1) << "not the visitor shown";

    // The visitor's data changed: the track is read again.
    second->setPageTitle("结算");
    window->updateVisitorInfo(second->key());
    EXPECT_TRUE(rows().contains(QStringLiteral("结算"))) << rows().toStdString();

    // The chat closes: the track forgets the visitor.
    window->closeChat(second->key());
    EXPECT_EQ(tabs->accessTrackVisitorId(), -1);
    EXPECT_FALSE(rows().contains(QStringLiteral("价格")));
}

TEST_F(SideTabs, TheFilesFollowTheChatsWebSiteAndTheirChoicesLeaveThroughTheTabs)
{
    using vzfrequentfilestest::file;
    using vzfrequentfilestest::folder;
    handler->addFolder(folder(5, 10, "产品资料"));
    handler->addFile(file(5, 10, 101, "价目表.xlsx"));
    handler->addFolder(folder(6, 20, "<b>售后</b>"));
    handler->addFile(file(6, 20, 201, "保修卡.pdf"));
    TVZVisitorRefer fromFive = addVisitor(51, 5);
    TVZVisitorRefer fromSix = addVisitor(52, 6);
    QStandardItemModel* files = tabs->filesPanel()->view()->fileModel();
    const auto folders = [files] {
        QStringList names;
        for (int r = 0; r < files->rowCount(); ++r)
            names << files->item(r)->text();
        return names;
    };
    EXPECT_EQ(tabs->tabWidget()->widget(CVZFrequentContent::TabFiles), tabs->filesPanel());
    EXPECT_EQ(files->rowCount(), 0);

    ASSERT_EQ(window->openChat(TVZContactRefer(fromFive), {}), 0);
    EXPECT_EQ(folders(), QStringList{QStringLiteral("产品资料")});
    window->switchChatVisitor(TVZContactRefer(fromSix));
    EXPECT_EQ(folders(), QStringList{QStringLiteral("<b>售后</b>")}) << "a folder name stays text";
    EXPECT_EQ(tabs->setFileVisitor(clerkContact(52)), -1);
    EXPECT_EQ(folders(), QStringList{QStringLiteral("<b>售后</b>")});

    // A file sent or downloaded from the panel leaves as the tabs' own signal.
    QSignalSpy sent(tabs, SIGNAL(onFrequentFileClick(TVZFrequentFileRefer)));
    QSignalSpy downloaded(tabs, SIGNAL(onFrequentFileDownClick(TVZFrequentFileRefer)));
    const QModelIndex row = files->index(0, 0, files->index(0, 0));
    tabs->filesPanel()->view()->sendFileAt(row);
    tabs->filesPanel()->view()->downFileAt(row);
    ASSERT_EQ(sent.count(), 1);
    ASSERT_EQ(downloaded.count(), 1);
    EXPECT_EQ(sent.at(0).at(0).value<TVZFrequentFileRefer>()->id(), 201);
    EXPECT_EQ(downloaded.at(0).at(0).value<TVZFrequentFileRefer>()->id(), 201);

    tabs->setFileListDisabled(true);
    EXPECT_FALSE(tabs->filesPanel()->view()->isEnabled());
    tabs->setFileListDisabled(false);
    EXPECT_TRUE(tabs->filesPanel()->view()->isEnabled());

    // The chat closes: the files go with it.
    window->closeChat(fromSix->key());
    EXPECT_EQ(files->rowCount(), 0);
}

TEST_F(SideTabs, TheChatPanelSelectsTheFilesAndDisablesTheTabsWithItsInput)
{
    TVZVisitorRefer visitor = addVisitor(61, 2);
    ASSERT_EQ(window->openChat(TVZContactRefer(visitor), {}), 0);
    chat->onSendFrequentFileEvent();
    EXPECT_EQ(current(), CVZFrequentContent::TabFiles);

    chat->setInputDisabled(true);
    EXPECT_FALSE(tabs->isEnabled());
    chat->setInputDisabled(false);
    EXPECT_TRUE(tabs->isEnabled());
}

TEST_F(SideTabs, WithoutTheSentencesPanelTheCallbacksAnswerTheValuesOfAMissingPanel)
{
    EXPECT_EQ(window->onFrequentSentencesLoaded(3), 1);
    EXPECT_EQ(window->onPublicSentenceError(3, 500), 1);
    EXPECT_EQ(tabs->reloadSentences(), -1);
    window->askSynchronizeSentences();
    EXPECT_TRUE(boxes.records.empty()) << "no question without the panel";
}

} // namespace side_tabs_test
