// The frequent-sentences panel: its start state, the search that runs on
// demand, the refresh that asks only for what is missing, deleting with a
// confirmation, the overlay from an accepted request to the core's answer,
// the messages of failed requests, the upload of the local sentences and
// the double-clicked sentence passed on as written.

#include "sentences_fixture.h"

#include "VZFrequentSentenceToolBar.h"
#include "VZLightBoxWidget.h"
#include "VZSearchLineEdit.h"
#include "VZSkinnedMessageBox.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace sentences_panel_test {

using namespace vzsentences;
using vztest::SentencePanelTest;

int sentenceRequestCount(const std::vector<std::string>& calls, const std::string& prefix)
{
    int n = 0;
    for (const std::string& call : calls)
        n += call.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

TEST_F(SentencePanelTest, StartsWithEmptyExpandedRootsAndOnlyRefreshEnabled)
{
    EXPECT_EQ(myRoot()->text(), "我的常用语");
    EXPECT_EQ(publicRoot()->text(), "公共常用语");
    EXPECT_EQ(myRoot()->rowCount(), 0);
    EXPECT_TRUE(view()->isExpanded(shown(myRoot())));
    EXPECT_TRUE(view()->isExpanded(shown(publicRoot())));
    EXPECT_EQ(panel->publicWebsiteId(), -1);
    EXPECT_FALSE(panel->mySentencesLoaded());
    EXPECT_EQ(panel->loadingOverlay(), nullptr);
    CVZFrequentSentenceToolBar* bar = panel->toolBar();
    EXPECT_FALSE(bar->addButton()->isEnabled());
    EXPECT_FALSE(bar->modifyButton()->isEnabled());
    EXPECT_FALSE(bar->deleteButton()->isEnabled());
    EXPECT_TRUE(bar->refreshButton()->isEnabled());
    EXPECT_EQ(bar->height(), CVZFrequentSentenceWidget::kToolBarHeight);
    EXPECT_EQ(bar->addMenu()->actions(), QList<QAction*>({bar->addGroupAction(), bar->addSentenceAction()}));
    EXPECT_EQ(bar->addGroupAction()->text(), "添加常用语分组");
    EXPECT_EQ(bar->addSentenceAction()->text(), "添加常用语");
    EXPECT_EQ(bar->addButton()->text(), "新增");
    EXPECT_EQ(bar->refreshButton()->toolTip(), "刷新常用语");
    EXPECT_EQ(bar->refreshButton()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(panel->palette().color(QPalette::Window), QColor(Qt::white));

    // The selection slots and the refresh switch are independent.
    view()->setCurrentIndex(shown(myRoot()));
    bar->setButtonsDisabled(true);
    bar->setButtonsDisabled(false);
    EXPECT_TRUE(bar->addButton()->isEnabled());
    EXPECT_FALSE(bar->deleteButton()->isEnabled());
}

TEST_F(SentencePanelTest, SearchRunsOnReturnOnlyAndAnEmptiedLineShowsAllAgain)
{
    handler->myGroups = {{10, "g", 0, {{1, "OK 收到", "c"}, {2, "稍等", "c"}}}};
    panel->loadMySentences();
    panel->show();
    const QModelIndex group = shown(myRoot()->child(0));
    QTest::keyClicks(panel->searchLine(), "o");
    EXPECT_EQ(view()->proxyModel()->rowCount(group), 2) << "typing alone does not filter";
    QTest::keyClick(panel->searchLine(), Qt::Key_Return);
    EXPECT_EQ(view()->proxyModel()->rowCount(group), 1);
    QTest::keyClick(panel->searchLine(), Qt::Key_Backspace);
    EXPECT_EQ(view()->proxyModel()->rowCount(group), 2);
}

TEST_F(SentencePanelTest, DoubleClickedSentenceLeavesWithItsContentAsWritten)
{
    handler->myGroups = {{10, "g", 0, {{1, "标题", "<b>您好</b> &amp; 再见"}}}};
    panel->loadMySentences();
    panel->show();
    QSignalSpy passed(panel.get(), &CVZFrequentSentenceWidget::onSentenceClick);
    const QPoint at = view()->visualRect(shown(myRoot()->child(0)->child(0))).center();
    QTest::mouseDClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_EQ(passed.count(), 1);
    EXPECT_EQ(passed.at(0).at(0).toString(), "<b>您好</b> &amp; 再见");
}

TEST_F(SentencePanelTest, RefreshAsksOnlyForWhatIsMissingAndTheAnswersEnableItAgain)
{
    QPushButton* refresh = panel->toolBar()->refreshButton();
    // Nothing shown yet: the clerk's own are asked for.
    panel->refreshFreSentenceClick();
    EXPECT_EQ(requests(), std::vector<std::string>({"checkoutMySentences"}));
    EXPECT_FALSE(refresh->isEnabled());
    panel->onSentenceError(CVZFrequentSentenceWidget::kCheckoutOperation, 500, "down");
    EXPECT_TRUE(refresh->isEnabled());
    ASSERT_EQ(runner.records.size(), 1u);
    EXPECT_EQ(runner.records[0].texts.join("|").toStdString().find("查询我的常用语失败,down( 500 )") !=
                  std::string::npos,
              true);

    // Own sentences loaded, no site: nothing is sent and the button stays.
    log.calls.clear();
    panel->loadMySentences();
    panel->refreshFreSentenceClick();
    EXPECT_TRUE(requests().empty());
    EXPECT_TRUE(refresh->isEnabled());

    // A site shown: only its public sentences.
    panel->loadPublicSentences(kSentenceSite);
    panel->refreshFreSentenceClick();
    EXPECT_EQ(requests(), std::vector<std::string>({"checkoutWebsiteSentences 12"}));
    EXPECT_FALSE(refresh->isEnabled());
    handler->websiteGroups[kSentenceSite].pop_back();
    EXPECT_EQ(panel->onPublicSentencesUpdated(kSentenceSite), 0);
    EXPECT_TRUE(refresh->isEnabled());
    EXPECT_EQ(childTexts(publicRoot()), QStringList({"公司介绍(2)"})) << "refilled from the store";

    // An answer for another site enables the button and leaves the tree.
    panel->refreshFreSentenceClick();
    EXPECT_EQ(panel->onPublicSentencesUpdated(99), 0);
    EXPECT_TRUE(refresh->isEnabled());
    EXPECT_EQ(publicRoot()->rowCount(), 1);
}

TEST_F(SentencePanelTest, PublicErrorIsShownForTheShownSiteOnly)
{
    panel->loadPublicSentences(kSentenceSite);
    panel->refreshFreSentenceClick();
    EXPECT_EQ(panel->onPublicSentencesError(99, 7), 1);
    EXPECT_TRUE(runner.records.empty());
    EXPECT_TRUE(panel->toolBar()->refreshButton()->isEnabled());

    int buttons = 0;
    runner.answer([&](QDialog& box) {
        buttons = static_cast<CVZMessageBox&>(box).buttons();
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(panel->onPublicSentencesError(kSentenceSite, 7), 1);
    ASSERT_EQ(runner.records.size(), 1u);
    EXPECT_EQ(runner.records[0].className, "CVZMessageBox");
    EXPECT_EQ(buttons, CVZMessageBox::kOk);
    EXPECT_TRUE(runner.records[0].texts.contains("查询公共常用语失败( 7 )"));
}

TEST_F(SentencePanelTest, FailedRequestsAreNamedByOperationAndEndTheOverlay)
{
    struct Case
    {
        const char* what;
        int operation;
        int code;
        QString shown; // "" nothing
    };
    const Case cases[] = {
        {"the service holds none", 5, CVZFrequentSentenceWidget::kNoSentencesCode, ""},
        {"add group", 2, 3, "添加我的常用语分组失败,m<b>( 3 )"},
        {"modify group", 3, 3, "修改我的常用语分组信息失败,m<b>( 3 )"},
        {"delete group", 4, 3, "删除我的常用语分组失败,m<b>( 3 )"},
        {"add sentence", 5, 3, "添加我的常用语失败,m<b>( 3 )"},
        {"modify sentence", 6, -2, "修改我的常用语失败,m<b>( -2 )"},
        {"delete sentence", 7, 3, "删除我的常用语失败,m<b>( 3 )"},
        {"unknown operation", 9, 3, ""},
    };
    // An accepted delete shows the overlay.
    panel->loadMySentences();
    view()->setCurrentIndex(shown(myRoot()->child(1)));
    runner.answer(QDialog::Accepted);
    panel->deleteFreSentenceClick();
    ASSERT_NE(panel->loadingOverlay(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        runner.records.clear();
        panel->loadingOverlay()->start();
        panel->onSentenceError(c.operation, c.code, "m<b>");
        if (c.shown.isEmpty()) {
            EXPECT_TRUE(runner.records.empty());
        } else {
            ASSERT_EQ(runner.records.size(), 1u);
            EXPECT_TRUE(runner.records[0].texts.contains(c.shown))
                << runner.records[0].texts.join("|").toStdString();
        }
        EXPECT_EQ(panel->loadingOverlay()->isFinished(),
                  c.code != CVZFrequentSentenceWidget::kNoSentencesCode);
    }
}

TEST_F(SentencePanelTest, DeletingAsksFirstAndSendsOnlyAfterOk)
{
    panel->loadMySentences();
    struct Case
    {
        const char* what;
        QStandardItem* current;
        int answer;
        bool coreTakesIt;
        std::string request; // "" none
        QString question;
    };
    const Case cases[] = {
        {"group, ok", myRoot()->child(1), QDialog::Accepted, true, "deleteFrequentSentenceGroup 20",
         "删除常用语分组后，该分组下的常用语将一并删除，确定删除该分组吗?"},
        {"group, cancelled", myRoot()->child(1), QDialog::Rejected, true, "",
         "删除常用语分组后，该分组下的常用语将一并删除，确定删除该分组吗?"},
        {"sentence, ok", myRoot()->child(0)->child(1), QDialog::Accepted, true,
         "deleteFrequentSentence 10 102", "是否删除该常用语?"},
        {"sentence, core cannot send", myRoot()->child(0)->child(1), QDialog::Accepted, false,
         "deleteFrequentSentence 10 102", "是否删除该常用语?"},
        {"sentence, cancelled", myRoot()->child(0)->child(1), QDialog::Rejected, true, "",
         "是否删除该常用语?"},
        {"own root", myRoot(), QDialog::Accepted, true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.calls.clear();
        runner.records.clear();
        handler->sentenceChangeAnswer = c.coreTakesIt;
        if (panel->loadingOverlay() != nullptr)
            panel->loadingOverlay()->stop();
        view()->setCurrentIndex(shown(c.current));
        int buttons = 0;
        runner.answer([&](QDialog& box) {
            buttons = static_cast<CVZMessageBox&>(box).buttons();
            return c.answer;
        });
        panel->deleteFreSentenceClick();
        if (c.question.isEmpty()) {
            EXPECT_TRUE(runner.records.empty());
        } else {
            ASSERT_EQ(runner.records.size(), 1u);
            EXPECT_TRUE(runner.records[0].texts.contains(c.question));
            EXPECT_EQ(buttons, CVZMessageBox::kOk | CVZMessageBox::kCancel);
        }
        EXPECT_EQ(requests(),
                  c.request.empty() ? std::vector<std::string>() : std::vector<std::string>({c.request}));
        const bool overlay = !c.request.empty() && c.coreTakesIt;
        EXPECT_EQ(panel->loadingOverlay() != nullptr && !panel->loadingOverlay()->isHidden(), overlay);
    }
}

TEST_F(SentencePanelTest, EveryAnswerEndsTheOverlayAlsoWhenItNamesNothingTheTreeHolds)
{
    panel->loadMySentences();
    view()->setCurrentIndex(shown(myRoot()->child(1)));
    runner.answer(QDialog::Accepted);
    panel->deleteFreSentenceClick();
    ASSERT_NE(panel->loadingOverlay(), nullptr);
    QSignalSpy hides(panel.get(), &CVZFrequentSentenceWidget::signalHideLoading);
    const std::vector<std::function<void()>> answers = {
        [&] { panel->onSentenceAdded(77, 1, "t", "c"); }, [&] { panel->onSentenceModified(77, 1, "t", "c"); },
        [&] { panel->onSentenceDeleted(77, 1); },         [&] { panel->onGroupAdded(60, "新组"); },
        [&] { panel->onGroupModified(77, "x"); },         [&] { panel->onSentencesReloaded(20); },
    };
    for (size_t i = 0; i < answers.size(); ++i) {
        SCOPED_TRACE(i);
        panel->loadingOverlay()->start();
        answers[i]();
        EXPECT_EQ(hides.count(), int(i + 1));
        EXPECT_TRUE(panel->loadingOverlay()->isFinished());
    }
    // The added group was dropped again by the reload from the store.
    EXPECT_EQ(childTexts(myRoot()), QStringList({"问候(2)", "结束(0)"}));
}

TEST_F(SentencePanelTest, AnswersChangeTheTreeAndClosingTheChatKeepsTheClerksOwn)
{
    panel->loadMySentences();
    panel->loadPublicSentences(kSentenceSite);
    panel->onGroupAdded(60, "新组");
    panel->onSentenceAdded(60, 601, "", "新的常用语内容");
    EXPECT_EQ(myRoot()->child(2)->text(), "新组(1)");
    EXPECT_TRUE(view()->isExpanded(shown(myRoot()->child(2))));
    panel->onSentenceModified(20, 601, "移动", "新的常用语内容");
    EXPECT_EQ(childTexts(myRoot()), QStringList({"问候(2)", "结束(1)", "新组(0)"}));
    panel->onSentenceDeleted(20, 601);
    panel->onGroupModified(60, "改名");
    EXPECT_EQ(childTexts(myRoot()), QStringList({"问候(2)", "结束(0)", "改名(0)"}));

    panel->clearSentences();
    EXPECT_EQ(publicRoot()->rowCount(), 0);
    EXPECT_EQ(myRoot()->rowCount(), 3);
    EXPECT_EQ(panel->publicWebsiteId(), kSentenceSite) << "the site stays for a later update";
    panel->onPublicSentencesUpdated(kSentenceSite);
    EXPECT_EQ(publicRoot()->rowCount(), 2);
}

TEST_F(SentencePanelTest, AddingASentenceWithoutAnOwnGroupOnlyTellsTheClerk)
{
    handler->myGroups.clear();
    panel->addFreSentenceClick();
    ASSERT_EQ(runner.records.size(), 1u);
    EXPECT_EQ(runner.records[0].className, "CVZMessageBox");
    EXPECT_TRUE(
        runner.records[0].texts.contains("您还没有添加常用语分组，无法添加常用语。请先添加常用语分组！"));
    EXPECT_TRUE(requests().empty());
}

TEST_F(SentencePanelTest, UploadOfTheLocalSentencesIsTheCoresAnswer)
{
    EXPECT_EQ(panel->uploadMySentences(), 0);
    EXPECT_EQ(requests(), std::vector<std::string>({"uploadLocalSentences"}));
    panel->setHandlerSource([] { return static_cast<IVZOnlineClerkMainDialogHandler*>(nullptr); });
    EXPECT_EQ(panel->uploadMySentences(), -1);
    panel->refreshFreSentenceClick();
    EXPECT_TRUE(panel->toolBar()->refreshButton()->isEnabled()) << "no core, no refresh that never ends";
}

} // namespace sentences_panel_test
