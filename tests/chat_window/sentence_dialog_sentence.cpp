// The dialog that adds or modifies one of the clerk's own sentences: its
// parts, the clerk's groups read once from the core, the title and content
// limits in the order they are checked, the ways to cancel, and the run
// through the modal runner as the sentences panel uses it.
#include "../main_window/main_window_fakes.h"

#include "VZButton.h"
#include "VZFrequentSentence.h"
#include "VZFrequentSentenceEditWidget.h"
#include "VZModalRunner.h"
#include "VZSkinnedMessageBox.h"
#include "VZSystemButton.h"
#include "VZTitleBar.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>
#include <QTextOption>

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>

namespace sentence_dialog_test {

// The recording handler with the clerk's own groups.
class SentenceGroupsHandler : public vztest::RecordingMainHandler
{
public:
    using vztest::RecordingMainHandler::RecordingMainHandler;

    std::list<TVZFrequentSentenceGroupRefer> frequentSentenceGroups() override
    {
        ++groupReads;
        return groups;
    }
    void addGroup(int id, const std::string& name)
    {
        TVZFrequentSentenceGroupRefer group;
        group->setId(id);
        group->setName(name);
        groups.push_back(group);
    }

    std::list<TVZFrequentSentenceGroupRefer> groups;
    int groupReads = 0;
};

class SentenceDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        core = std::make_unique<SentenceGroupsHandler>(log);
        core->addGroup(3, "售前");
        core->addGroup(8, "售后");
        core->addGroup(12, kHostileName);
    }

    std::unique_ptr<CVZFrequentSentenceEditWidget> open()
    {
        auto dialog = std::make_unique<CVZFrequentSentenceEditWidget>(core.get());
        dialog->show();
        return dialog;
    }

    static QStringList entries(const QComboBox* combo)
    {
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        return texts;
    }

    static constexpr const char* kHostileName = "<b>VIP</b>&amp; %1";
    vztest::HandlerLog log;
    std::unique_ptr<SentenceGroupsHandler> core;
    CVZScriptedModalRunner boxes;
    CVZModalRunnerScope boxScope{boxes};
};

TEST_F(SentenceDialog, ShowsItsPartsAtTheirSizesWithOnlyTheCloseButton)
{
    auto dialog = open();
    EXPECT_EQ(dialog->size(), QSize(440, 300));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("常用语管理"));
    EXPECT_EQ(dialog->titleBar()->height(), 37);
    EXPECT_TRUE(dialog->titleBar()->closeButton()->isVisible());
    EXPECT_FALSE(dialog->titleBar()->minimizeButton()->isVisible());
    EXPECT_FALSE(dialog->titleBar()->maximizeButton()->isVisible());
    EXPECT_FALSE(dialog->titleBar()->iconLabel()->pixmap(Qt::ReturnByValue).isNull()) << "the title picture";
    EXPECT_FALSE(dialog->windowIcon().isNull());

    EXPECT_EQ(dialog->groupCombo()->width(), 150);
    EXPECT_EQ(dialog->titleEdit()->width(), 150);
    EXPECT_EQ(dialog->titleEdit()->maxLength(), 100);
    EXPECT_EQ(dialog->contentEdit()->size(), QSize(418, 115));
    EXPECT_EQ(dialog->contentEdit()->wordWrapMode(), QTextOption::WrapAnywhere);
    EXPECT_EQ(dialog->okButton()->buttonText(), QStringLiteral("确定"));
    EXPECT_EQ(dialog->cancelButton()->buttonText(), QStringLiteral("取消"));

    QStringList captions;
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
        if (label->textFormat() == Qt::RichText)
            captions << label->text();
    }
    EXPECT_EQ(captions,
              (QStringList{QStringLiteral("<font color=\"#436195\">所属分类:</font>"),
                           QStringLiteral("<font color=\"#436195\">常用语标题:</font>"),
                           QStringLiteral("<font color=\"#436195\">常用语内容(10000字以内):</font>")}));

    // The fields stand at the left, one above the other, the content below
    // them, the buttons at the bottom right; everything inside the dialog.
    for (QWidget* part :
         std::initializer_list<QWidget*>{dialog->groupCombo(), dialog->titleEdit(), dialog->contentEdit(),
                                         dialog->okButton(), dialog->cancelButton()}) {
        EXPECT_TRUE(dialog->rect().contains(part->geometry())) << part->objectName().toStdString();
    }
    EXPECT_EQ(dialog->groupCombo()->x(), dialog->titleEdit()->x());
    EXPECT_LT(dialog->groupCombo()->geometry().bottom(), dialog->titleEdit()->y());
    EXPECT_LT(dialog->titleEdit()->geometry().bottom(), dialog->contentEdit()->y());
    EXPECT_EQ(dialog->contentEdit()->geometry().center().x(), dialog->rect().center().x());
    EXPECT_GT(dialog->okButton()->y(), dialog->contentEdit()->geometry().bottom());
    EXPECT_LT(dialog->okButton()->geometry().right(), dialog->cancelButton()->x());
    EXPECT_GT(dialog->okButton()->x(), dialog->width() / 2);
}

TEST_F(SentenceDialog, ListsTheClerksGroupsOnceInTheirOrderWithTheFirstCurrent)
{
    auto dialog = open();
    EXPECT_EQ(core->groupReads, 1);
    EXPECT_EQ(entries(dialog->groupCombo()),
              (QStringList{QStringLiteral("售前"), QStringLiteral("售后"), QString::fromUtf8(kHostileName)}))
        << "a group name shows as written";
    EXPECT_EQ(dialog->groupCombo()->currentIndex(), 0);
    EXPECT_EQ(dialog->groupId(), 3);
    EXPECT_EQ(dialog->groupCombo()->itemData(2, Qt::UserRole), QVariant(12));

    // Groups added later do not appear in a dialog already built.
    core->addGroup(20, "new");
    dialog->setGroupId(20);
    EXPECT_EQ(dialog->groupId(), 3);
    EXPECT_EQ(dialog->groupCombo()->count(), 3);
    EXPECT_EQ(core->groupReads, 1);
}

TEST_F(SentenceDialog, SetGroupIdSelectsOnlyAnExactEntry)
{
    struct Case
    {
        const char* what;
        int groupId;
        int expected;
    };
    const Case cases[] = {
        {"a listed group", 8, 8},
        {"the last group", 12, 12},
        {"an unknown id keeps the selection", 9, 3},
        {"no group", -1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto dialog = open();
        dialog->setGroupId(c.groupId);
        EXPECT_EQ(dialog->groupId(), c.expected);
    }

    // Without groups (or a core) the group id reads 0.
    core->groups.clear();
    auto empty = open();
    EXPECT_EQ(empty->groupCombo()->count(), 0);
    EXPECT_EQ(empty->groupId(), 0);
    CVZFrequentSentenceEditWidget coreless(nullptr);
    EXPECT_EQ(coreless.groupId(), 0);
}

TEST_F(SentenceDialog, ModeNamesTheDialogInItsTitleBar)
{
    auto dialog = open();
    const auto shown = [&] { return dialog->titleBar()->titleLabel()->text(); };
    EXPECT_EQ(dialog->mode(), 0);
    EXPECT_TRUE(shown().contains(QStringLiteral("添加常用语"))) << shown().toStdString();
    dialog->setMode(CVZFrequentSentenceEditWidget::ModeModify);
    EXPECT_TRUE(shown().contains(QStringLiteral("修改常用语"))) << shown().toStdString();
    dialog->setMode(5);
    EXPECT_EQ(dialog->mode(), 5);
    EXPECT_TRUE(shown().contains(QStringLiteral("修改常用语"))) << "another value leaves the title";
    dialog->setMode(CVZFrequentSentenceEditWidget::ModeAdd);
    EXPECT_TRUE(shown().contains(QStringLiteral("添加常用语"))) << shown().toStdString();
}

TEST_F(SentenceDialog, OkChecksTheTitleThenTheContentLengthAndStaysOpenOnARefusal)
{
    struct Case
    {
        const char* what;
        QString title;
        QString content;
        const char* refusal; // null: accepted
    };
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
    const Case cases[] = {
        {"empty title before the content", QString(), QString(), "常用语标题不能为空!"},
        {"empty title with a good content", QString(), QStringLiteral("您好"), "常用语标题不能为空!"},
        {"no content", QStringLiteral("t"), QString(), "常用语长度不能小于2个字"},
        {"1 character", QStringLiteral("t"), QStringLiteral("好"), "常用语长度不能小于2个字"},
        {"2 characters", QStringLiteral("t"), QStringLiteral("您好"), nullptr},
        {"one face is 2 units", QStringLiteral("t"), face, nullptr},
        {"two spaces, not trimmed", QStringLiteral(" "), QStringLiteral("  "), nullptr},
        {"10000 characters", QStringLiteral("t"), QString(10000, QChar(0x597d)), nullptr},
        {"10001 characters", QStringLiteral("t"), QString(10001, QChar(0x597d)),
         "常用语长度不能大于10000个字"},
        {"5001 faces, 10002 units", QStringLiteral("t"), face.repeated(5001), "常用语长度不能大于10000个字"},
        {"lines count their breaks", QStringLiteral("t"), QString(9999, QLatin1Char('a')) + QLatin1Char('\n'),
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.records.clear();
        auto dialog = open();
        int shownButtons = 0;
        QWidget* shownParent = nullptr;
        if (c.refusal != nullptr)
            boxes.answer([&](QDialog& box) {
                if (auto* message = dynamic_cast<CVZMessageBox*>(&box)) {
                    shownButtons = message->buttons();
                    shownParent = message->parentWidget();
                }
                return 1;
            });
        dialog->setGroupId(8);
        dialog->setTitle(c.title);
        dialog->setContent(c.content);
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        if (c.refusal == nullptr) {
            EXPECT_EQ(dialog->result(), int(QDialog::Accepted));
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_TRUE(boxes.records.empty());
            EXPECT_EQ(dialog->title(), c.title);
            EXPECT_EQ(dialog->content(), c.content);
            EXPECT_EQ(dialog->groupId(), 8);
            continue;
        }
        ASSERT_EQ(boxes.records.size(), 1u);
        const CVZScriptedModalRunner::Record& box = boxes.records[0];
        EXPECT_EQ(box.className, QStringLiteral("CVZMessageBox"));
        EXPECT_TRUE(box.texts.contains(QString::fromUtf8(c.refusal))) << box.texts.join('|').toStdString();
        EXPECT_TRUE(box.texts.join('|').contains(QStringLiteral("提示信息"))) << "its title";
        EXPECT_EQ(shownButtons, int(CVZMessageBox::kOk));
        EXPECT_EQ(shownParent, dialog.get());
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_NE(dialog->result(), int(QDialog::Accepted));
        EXPECT_EQ(dialog->title(), c.title) << "the clerk's input stays";
        EXPECT_EQ(dialog->content(), c.content);
        EXPECT_EQ(dialog->groupId(), 8);
    }
}

TEST_F(SentenceDialog, TheTitleLineStopsAtOneHundredCharacters)
{
    auto dialog = open();
    QTest::keyClicks(dialog->titleEdit(), QString(101, QLatin1Char('x')));
    EXPECT_EQ(dialog->title(), QString(100, QLatin1Char('x')));
    dialog->setTitle(QString(150, QLatin1Char('y')));
    EXPECT_EQ(dialog->title().length(), 100);
}

TEST_F(SentenceDialog, CancelAndTheCloseButtonRejectWithoutChecks)
{
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way == 0 ? "cancel" : "close button");
        auto dialog = open();
        dialog->setTitle(QString());
        QWidget* button = way == 0 ? static_cast<QWidget*>(dialog->cancelButton())
                                   : static_cast<QWidget*>(dialog->titleBar()->closeButton());
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(dialog->result(), int(QDialog::Rejected));
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_TRUE(boxes.records.empty());
    }
}

TEST_F(SentenceDialog, ExecAnswersOneOnlyOnceTheInputPassesItsChecks)
{
    // The panel's use: exec(), then the getters. The clerk first presses OK
    // with a one-character content, reads the refusal, then completes it.
    CVZFrequentSentenceEditWidget dialog(core.get());
    dialog.setMode(CVZFrequentSentenceEditWidget::ModeModify);
    dialog.setGroupId(12);
    dialog.setTitle(QStringLiteral("问候"));
    dialog.setContent(QStringLiteral("您"));
    boxes.answer([&](QDialog& box) {
        EXPECT_EQ(&box, &dialog);
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton); // refused: a box is answered in between
        EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
        dialog.contentEdit()->moveCursor(QTextCursor::End);
        QTest::keyClicks(dialog.contentEdit(), QStringLiteral("!"));
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        return dialog.result();
    });
    boxes.answer(int(QDialog::Accepted)); // the refusal's 确定
    EXPECT_EQ(dialog.exec(), 1);
    // The refusal, answered while the dialog ran, is recorded first.
    ASSERT_EQ(boxes.records.size(), 2u);
    EXPECT_TRUE(boxes.records[0].texts.contains(QStringLiteral("常用语长度不能小于2个字")));
    EXPECT_EQ(boxes.records[1].className, QStringLiteral("CVZFrequentSentenceEditWidget"));
    EXPECT_EQ(dialog.groupId(), 12);
    EXPECT_EQ(dialog.title(), QStringLiteral("问候"));
    EXPECT_EQ(dialog.content(), QStringLiteral("您!"));
}

TEST_F(SentenceDialog, DraggingTheTitleBarMovesTheDialogUnlessItStandsAtTheOrigin)
{
    auto dialog = open();
    dialog->move(0, 0);
    emit dialog->titleBar()->moveWindow(30, 40);
    EXPECT_EQ(dialog->pos(), QPoint(0, 0));
    dialog->move(100, 120);
    emit dialog->titleBar()->moveWindow(30, -40);
    EXPECT_EQ(dialog->pos(), QPoint(130, 80));
}

} // namespace sentence_dialog_test
