// The frequent-sentences panel's edit flows through the sentence and group
// dialogs: what each dialog opens with, what an accepted dialog sends to the
// core as written, that a cancelled one sends nothing, and that the overlay
// appears only when the core took the request.

#include "sentences_fixture.h"

#include "VZFrequentSentenceEditWidget.h"
#include "VZFrequentSenteneGroupEditWidget.h"
#include "VZLightBoxWidget.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace sentences_edit_flows_test {

using namespace vzsentences;
using vztest::SentencePanelTest;

// What a dialog showed when it opened.
struct SSentenceDialogSeen
{
    QString className;
    int mode = -1;
    int groupId = -1;
    QString title;
    QString content;
    QString groupName;
    bool hasParent = false;
};

class SentenceEditFlows : public SentencePanelTest
{
protected:
    // Answers the next dialog: notes what it showed, then fills it and
    // returns `result`.
    void answerDialog(int result, const QString& title = QString(), const QString& content = QString(),
                      int selectGroup = -1)
    {
        runner.answer([=](QDialog& box) {
            seen.hasParent = box.parentWidget() != nullptr;
            seen.className = QString::fromLatin1(box.metaObject()->className());
            if (auto* sentence = qobject_cast<CVZFrequentSentenceEditWidget*>(&box)) {
                seen.mode = sentence->mode();
                seen.groupId = sentence->groupId();
                seen.title = sentence->title();
                seen.content = sentence->content();
                if (selectGroup != -1)
                    sentence->setGroupId(selectGroup);
                if (!title.isNull())
                    sentence->setTitle(title);
                if (!content.isNull())
                    sentence->setContent(content);
            } else if (auto* group = qobject_cast<CVZFrequentSenteneGroupEditWidget*>(&box)) {
                seen.mode = group->mode();
                seen.groupId = group->groupId();
                seen.groupName = group->groupName();
                if (!title.isNull())
                    group->setGroupName(title);
            }
            return result;
        });
    }
    bool overlayShown() const
    {
        return panel->loadingOverlay() != nullptr && !panel->loadingOverlay()->isHidden();
    }

    SSentenceDialogSeen seen;
};

TEST_F(SentenceEditFlows, AddingASentencePreselectsTheCurrentGroupAndSendsWhatTheDialogHolds)
{
    panel->loadMySentences();
    view()->setCurrentIndex(shown(myRoot()->child(1)));
    answerDialog(QDialog::Accepted, "<b>标题</b>", "内容 & <i>x</i>");
    panel->addFreSentenceClick();
    EXPECT_EQ(seen.className, "CVZFrequentSentenceEditWidget");
    EXPECT_EQ(seen.mode, CVZFrequentSentenceEditWidget::ModeAdd);
    EXPECT_EQ(seen.groupId, 20);
    EXPECT_FALSE(seen.hasParent);
    EXPECT_EQ(requests(), std::vector<std::string>({"addFrequentSentence 20 <b>标题</b>|内容 & <i>x</i>"}));
    EXPECT_TRUE(overlayShown());

    // Without a group row current, the dialog starts at the first group.
    log.calls.clear();
    view()->setCurrentIndex(shown(myRoot()));
    answerDialog(QDialog::Rejected);
    panel->addFreSentenceClick();
    EXPECT_EQ(seen.groupId, 10);
    EXPECT_TRUE(requests().empty()) << "cancelled";
}

TEST_F(SentenceEditFlows, AGroupIsAddedOrRenamedAsTheDialogSays)
{
    panel->loadMySentences();
    answerDialog(QDialog::Accepted, "新分组 <b>");
    panel->addFreSentenceGroupClick();
    EXPECT_EQ(seen.className, "CVZFrequentSenteneGroupEditWidget");
    EXPECT_EQ(seen.mode, CVZFrequentSenteneGroupEditWidget::ModeAdd);
    EXPECT_EQ(requests(), std::vector<std::string>({"addFrequentSentenceGroup 新分组 <b>"}));
    EXPECT_TRUE(overlayShown());

    log.calls.clear();
    panel->loadingOverlay()->stop();
    view()->setCurrentIndex(shown(myRoot()->child(0)));
    answerDialog(QDialog::Accepted, "招呼");
    panel->modifyFreSentenceClick();
    EXPECT_EQ(seen.mode, CVZFrequentSenteneGroupEditWidget::ModeModify);
    EXPECT_EQ(seen.groupId, 10);
    EXPECT_EQ(seen.groupName, "问候");
    EXPECT_EQ(requests(), std::vector<std::string>({"updateFrequentSentenceGroup 10 招呼"}));
    EXPECT_TRUE(overlayShown());
}

TEST_F(SentenceEditFlows, ModifyingASentenceOpensWithItsShownTextAndMayMoveIt)
{
    panel->loadMySentences();
    // The sentence without a title opens with the text it shows.
    view()->setCurrentIndex(shown(myRoot()->child(0)->child(1)));
    answerDialog(QDialog::Accepted, QString(), "稍等片刻", 20);
    panel->modifyFreSentenceClick();
    EXPECT_EQ(seen.mode, CVZFrequentSentenceEditWidget::ModeModify);
    EXPECT_EQ(seen.groupId, 10);
    EXPECT_EQ(seen.title, "稍等");
    EXPECT_EQ(seen.content, "稍等");
    EXPECT_TRUE(seen.hasParent);
    EXPECT_EQ(requests(), std::vector<std::string>({"updateFrequentSentence 10 20 102 稍等|稍等片刻"}));
    EXPECT_TRUE(overlayShown());
}

TEST_F(SentenceEditFlows, NothingOpensOrGoesForRowsThatAreNotTheClerksOwn)
{
    panel->loadMySentences();
    panel->loadPublicSentences(kSentenceSite);
    for (QStandardItem* item :
         {publicRoot(), publicRoot()->child(0), publicRoot()->child(0)->child(0), myRoot()}) {
        SCOPED_TRACE(item->text().toStdString());
        view()->setCurrentIndex(shown(item));
        panel->modifyFreSentenceClick();
        panel->deleteFreSentenceClick();
    }
    EXPECT_TRUE(runner.records.empty());
    EXPECT_TRUE(requests().empty());
}

TEST_F(SentenceEditFlows, ARequestTheCoreCannotSendShowsNoOverlay)
{
    panel->loadMySentences();
    handler->sentenceAddAnswer = -1;
    handler->sentenceChangeAnswer = false;
    view()->setCurrentIndex(shown(myRoot()->child(0)));
    answerDialog(QDialog::Accepted, "t", "content");
    panel->addFreSentenceClick();
    answerDialog(QDialog::Accepted, "g");
    panel->addFreSentenceGroupClick();
    answerDialog(QDialog::Accepted, "g2");
    panel->modifyFreSentenceClick();
    EXPECT_EQ(requests().size(), 3u);
    EXPECT_EQ(panel->loadingOverlay(), nullptr);
    EXPECT_TRUE(runner.records.size() == 3u) << "the three dialogs, and no message";
}

} // namespace sentences_edit_flows_test
