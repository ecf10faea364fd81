// The dialog that adds or renames one of the clerk's own sentence groups:
// its parts, the 60-character name, the refusal of an empty name (a name of
// one space passes), the carried group id and the ways to cancel.
#include "VZButton.h"
#include "VZFrequentSenteneGroupEditWidget.h"
#include "VZModalRunner.h"
#include "VZSkinnedMessageBox.h"
#include "VZSystemButton.h"
#include "VZTitleBar.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace group_dialog_test {

class GroupDialog : public ::testing::Test
{
protected:
    std::unique_ptr<CVZFrequentSenteneGroupEditWidget> open()
    {
        auto dialog = std::make_unique<CVZFrequentSenteneGroupEditWidget>();
        dialog->show();
        return dialog;
    }

    CVZScriptedModalRunner boxes;
    CVZModalRunnerScope boxScope{boxes};
};

TEST_F(GroupDialog, ShowsItsPartsAtTheirSizesWithOnlyTheCloseButton)
{
    auto dialog = open();
    EXPECT_EQ(dialog->size(), QSize(324, 212));
    EXPECT_TRUE(dialog->windowTitle().isEmpty());
    EXPECT_FALSE(dialog->windowIcon().isNull());
    EXPECT_EQ(dialog->titleBar()->height(), 37);
    EXPECT_TRUE(dialog->titleBar()->closeButton()->isVisible());
    EXPECT_FALSE(dialog->titleBar()->minimizeButton()->isVisible());
    EXPECT_FALSE(dialog->titleBar()->maximizeButton()->isVisible());
    EXPECT_EQ(dialog->nameEdit()->maxLength(), 60);
    EXPECT_EQ(dialog->nameEdit()->placeholderText(), QStringLiteral("请输入分类名称"));
    EXPECT_EQ(dialog->nameEdit()->textMargins(), QMargins(10, 0, 0, 0));
    EXPECT_EQ(dialog->okButton()->buttonText(), QStringLiteral("确定"));
    EXPECT_EQ(dialog->cancelButton()->buttonText(), QStringLiteral("取消"));
    QStringList captions;
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
        if (label->textFormat() == Qt::RichText)
            captions << label->text();
    }
    EXPECT_EQ(captions, QStringList{QStringLiteral("<font color=\"#436195\">常用语分类(60字以内):</font>")});

    // The name line spans the dialog between 12-pixel margins, under the
    // caption and 25 pixels and more below the title bar; the buttons under it.
    const QRect name = dialog->nameEdit()->geometry();
    EXPECT_EQ(name.left(), 12);
    EXPECT_EQ(dialog->width() - 1 - name.right(), 12);
    EXPECT_GE(name.top(), dialog->titleBar()->geometry().bottom() + 25);
    EXPECT_GT(dialog->okButton()->y(), name.bottom());
    EXPECT_TRUE(dialog->rect().contains(dialog->cancelButton()->geometry()));
    EXPECT_LT(dialog->okButton()->geometry().right(), dialog->cancelButton()->x());
}

TEST_F(GroupDialog, ModeNamesTheDialogAndTheGroupIdIsCarried)
{
    auto dialog = open();
    const auto shown = [&] { return dialog->titleBar()->titleLabel()->text(); };
    EXPECT_EQ(dialog->mode(), 0);
    EXPECT_EQ(dialog->groupId(), -1);
    EXPECT_TRUE(shown().contains(QStringLiteral("添加常用语分组信息"))) << shown().toStdString();
    dialog->setMode(CVZFrequentSenteneGroupEditWidget::ModeModify);
    EXPECT_TRUE(shown().contains(QStringLiteral("修改常用语分组信息"))) << shown().toStdString();
    dialog->setMode(-3);
    EXPECT_EQ(dialog->mode(), -3);
    EXPECT_TRUE(shown().contains(QStringLiteral("修改常用语分组信息"))) << "another value leaves the title";

    dialog->setGroupId(44);
    dialog->setGroupName(QStringLiteral("售后"));
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), int(QDialog::Accepted));
    EXPECT_EQ(dialog->groupId(), 44);
    EXPECT_EQ(dialog->groupName(), QStringLiteral("售后"));
}

TEST_F(GroupDialog, OkRefusesOnlyAnEmptyNameAndTheLineStopsAtSixty)
{
    struct Case
    {
        const char* what;
        QString typed;
        QString name; // what the line holds
        bool accepted;
    };
    const Case cases[] = {
        {"nothing", QString(), QString(), false},
        {"one space", QStringLiteral(" "), QStringLiteral(" "), true},
        {"one character", QStringLiteral("a"), QStringLiteral("a"), true},
        {"60 characters", QString(60, QLatin1Char('g')), QString(60, QLatin1Char('g')), true},
        {"61 typed, 60 kept", QString(61, QLatin1Char('h')), QString(60, QLatin1Char('h')), true},
        {"markup stays text", QStringLiteral("<b>x</b>"), QStringLiteral("<b>x</b>"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.records.clear();
        auto dialog = open();
        QWidget* shownParent = dialog.get();
        int shownButtons = 0;
        if (!c.accepted) {
            boxes.answer([&](QDialog& box) {
                if (auto* message = dynamic_cast<CVZMessageBox*>(&box)) {
                    shownParent = message->parentWidget();
                    shownButtons = message->buttons();
                }
                return 1;
            });
        }
        QTest::keyClicks(dialog->nameEdit(), c.typed);
        EXPECT_EQ(dialog->groupName(), c.name);
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        if (c.accepted) {
            EXPECT_EQ(dialog->result(), int(QDialog::Accepted));
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_TRUE(boxes.records.empty());
            continue;
        }
        ASSERT_EQ(boxes.records.size(), 1u);
        const QString texts = boxes.records[0].texts.join('|');
        EXPECT_TRUE(boxes.records[0].texts.contains(QStringLiteral("常用语分类不能为空！")))
            << texts.toStdString();
        EXPECT_TRUE(texts.contains(QStringLiteral("提示"))) << "its title";
        EXPECT_EQ(shownButtons, int(CVZMessageBox::kOk));
        EXPECT_EQ(shownParent, nullptr) << "the group dialog's refusal has no parent";
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_NE(dialog->result(), int(QDialog::Accepted));
    }
}

TEST_F(GroupDialog, CancelAndTheCloseButtonRejectWithoutChecks)
{
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way == 0 ? "cancel" : "close button");
        auto dialog = open();
        QWidget* button = way == 0 ? static_cast<QWidget*>(dialog->cancelButton())
                                   : static_cast<QWidget*>(dialog->titleBar()->closeButton());
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(dialog->result(), int(QDialog::Rejected));
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_TRUE(boxes.records.empty());
    }
}

TEST_F(GroupDialog, ExecRunsThroughTheModalRunnerAndAnswersOneForAValidName)
{
    CVZFrequentSenteneGroupEditWidget dialog;
    dialog.setMode(CVZFrequentSenteneGroupEditWidget::ModeModify);
    dialog.setGroupId(9);
    dialog.setGroupName(QStringLiteral("旧名"));
    boxes.answer([&](QDialog&) {
        dialog.nameEdit()->clear();
        QTest::keyClicks(dialog.nameEdit(), QStringLiteral("VIP"));
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        return dialog.result();
    });
    EXPECT_EQ(dialog.exec(), 1);
    ASSERT_EQ(boxes.records.size(), 1u);
    EXPECT_EQ(boxes.records[0].className, QStringLiteral("CVZFrequentSenteneGroupEditWidget"));
    EXPECT_EQ(dialog.groupName(), QStringLiteral("VIP"));
    EXPECT_EQ(dialog.groupId(), 9);

    dialog.move(50, 60);
    emit dialog.titleBar()->moveWindow(-5, 7);
    EXPECT_EQ(dialog.pos(), QPoint(45, 67));
}

} // namespace group_dialog_test
