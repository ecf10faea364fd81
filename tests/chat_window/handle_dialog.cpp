// The conversation-handling dialog on its own: its parts and sizes, the chat
// types in id order, the kept choice it opens with, the remark's bound in
// UTF-16 units with its refusal, the results of the last valid 提交, the ways
// to cancel, and the check box that stores the reminder setting at once.
#include "../main_window/main_window_fakes.h"

#include "VZButton.h"
#include "VZComboBox.h"
#include "VZConversationsHandleWidget.h"
#include "VZModalRunner.h"
#include "VZSkinnedMessageBox.h"
#include "VZSystemButton.h"
#include "VZTitleBar.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace handle_dialog_test {

class HandleDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        core = std::make_unique<vztest::RecordingMainHandler>(log);
        core->remindClassify = true;
    }

    // A dialog as the panel opens it.
    std::unique_ptr<CVZConversationsHandleWidget> open(const std::map<int, std::string>& types = {},
                                                       int typeIndex = 0, int stateIndex = 0,
                                                       const QString& remark = QString())
    {
        auto dialog = std::make_unique<CVZConversationsHandleWidget>(core.get());
        dialog->setConversationInfo(typeIndex, types, stateIndex, remark);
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

    vztest::HandlerLog log;
    std::unique_ptr<vztest::RecordingMainHandler> core;
    CVZScriptedModalRunner boxes;
    CVZModalRunnerScope boxScope{boxes};
};

TEST_F(HandleDialog, ShowsItsPartsAtTheirSizesWithOnlyTheCloseButton)
{
    auto dialog = open();
    EXPECT_EQ(dialog->size(),
              QSize(CVZConversationsHandleWidget::kWidth, CVZConversationsHandleWidget::kHeight));
    EXPECT_EQ(dialog->size(), QSize(350, 286));
    EXPECT_EQ(dialog->titleBar()->height(), 37);
    EXPECT_TRUE(dialog->titleBar()->closeButton()->isVisible());
    EXPECT_FALSE(dialog->titleBar()->minimizeButton()->isVisible());
    EXPECT_FALSE(dialog->titleBar()->maximizeButton()->isVisible());
    EXPECT_FALSE(dialog->titleBar()->iconLabel()->pixmap(Qt::ReturnByValue).isNull()) << "the title picture";

    EXPECT_EQ(dialog->chatTypeCombo()->width(), 250);
    EXPECT_EQ(dialog->handleStateCombo()->width(), 250);
    EXPECT_EQ(dialog->remarkEdit()->size(), QSize(250, 110));
    EXPECT_EQ(dialog->chatTypeCombo()->itemDelegate(), dialog->handleStateCombo()->itemDelegate());
    EXPECT_NE(dynamic_cast<CVZComboBoxItemDelegate*>(dialog->chatTypeCombo()->itemDelegate()), nullptr);

    QStringList captions;
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
        if (label->textFormat() == Qt::RichText)
            captions << label->text();
    }
    EXPECT_EQ(captions, (QStringList{QStringLiteral("<font color=\"#256580\">对话分类:</font>"),
                                     QStringLiteral("<font color=\"#256580\">处理状态:</font>"),
                                     QStringLiteral("<font color=\"#256580\">处理意见:</font>")}));
    EXPECT_EQ(entries(dialog->handleStateCombo()),
              (QStringList{QStringLiteral("未处理"), QStringLiteral("已处理")}));
    EXPECT_EQ(dialog->remindCheckBox()->text(), QStringLiteral("下次不再显示处理窗口"));
    EXPECT_EQ(dialog->remindCheckBox()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(dialog->submitButton()->buttonText(), QStringLiteral("提交"));
    EXPECT_EQ(dialog->cancelButton()->buttonText(), QStringLiteral("取消"));

    // Each part lies inside the dialog, the buttons in the bottom frame.
    for (QWidget* part : std::initializer_list<QWidget*>{dialog->chatTypeCombo(), dialog->remarkEdit(),
                                                         dialog->remindCheckBox(), dialog->submitButton(),
                                                         dialog->cancelButton()}) {
        EXPECT_TRUE(dialog->rect().contains(part->geometry())) << part->objectName().toStdString();
    }
    // The check box's whole text fits beside the two buttons, in the
    // captions' font.
    const QLabel* caption = dialog->findChildren<QLabel*>().value(0);
    ASSERT_NE(caption, nullptr);
    const int captionPixels = QFontInfo(caption->font()).pixelSize();
    EXPECT_EQ(QFontInfo(dialog->remindCheckBox()->font()).pixelSize(), captionPixels);
    // The boxes and their lists read alike.
    for (CVZComboBox* combo : {dialog->chatTypeCombo(), dialog->handleStateCombo()}) {
        EXPECT_EQ(QFontInfo(combo->font()).pixelSize(), captionPixels);
        EXPECT_EQ(QFontInfo(combo->view()->viewport()->font()).pixelSize(), captionPixels);
    }
    EXPECT_GE(dialog->remindCheckBox()->width(), dialog->remindCheckBox()->sizeHint().width());
    EXPECT_LT(dialog->remindCheckBox()->geometry().right(), dialog->submitButton()->geometry().left());
    EXPECT_GT(dialog->submitButton()->geometry().top(), dialog->remarkEdit()->geometry().bottom());
    EXPECT_LT(dialog->submitButton()->geometry().right(), dialog->cancelButton()->geometry().left());
}

TEST_F(HandleDialog, ListsTheChatTypesInIdOrderAndOpensWithTheKeptChoice)
{
    const std::string hostile = "<b>售后</b>&amp; %1";
    auto dialog = open({{3, "A"}, {1, "B"}, {7, hostile}}, 2, 1, QStringLiteral("上次的意见"));
    EXPECT_EQ(entries(dialog->chatTypeCombo()),
              (QStringList{QStringLiteral("B"), QStringLiteral("A"), QString::fromStdString(hostile)}));
    EXPECT_EQ(dialog->chatTypeCombo()->currentIndex(), 2);
    EXPECT_EQ(dialog->handleStateCombo()->currentIndex(), 1);
    EXPECT_EQ(dialog->remarkEdit()->toPlainText(), QStringLiteral("上次的意见"));
    EXPECT_EQ(dialog->chatTypes().size(), 3u);
    EXPECT_EQ(dialog->classificationIndex(), 2);
    EXPECT_EQ(dialog->handleStateIndex(), 1);
    EXPECT_EQ(dialog->handleRemark(), QStringLiteral("上次的意见"));

    // A kept index the site does not have leaves its combo without an entry.
    auto other = open({{3, "A"}}, 4, 5, QString());
    EXPECT_EQ(other->chatTypeCombo()->currentIndex(), -1);
    EXPECT_EQ(other->handleStateCombo()->currentIndex(), -1);
}

TEST_F(HandleDialog, SubmitKeepsTheChoiceAndAccepts)
{
    auto dialog = open({{3, "A"}, {7, "B"}});
    dialog->chatTypeCombo()->setCurrentIndex(1);
    dialog->handleStateCombo()->setCurrentIndex(CVZConversationsHandleWidget::StateIndexHandled);
    dialog->remarkEdit()->setPlainText(QStringLiteral("已回访\n第二行"));
    dialog->submitButton()->click();
    EXPECT_EQ(dialog->result(), int(QDialog::Accepted));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->classificationIndex(), 1);
    EXPECT_EQ(dialog->handleStateIndex(), 1);
    EXPECT_EQ(dialog->handleRemark(), QStringLiteral("已回访\n第二行"));
    EXPECT_TRUE(boxes.records.empty());

    // No chat types: the chat-type index is -1; an empty remark is accepted.
    auto empty = open();
    EXPECT_EQ(empty->chatTypeCombo()->count(), 0);
    empty->submitButton()->click();
    EXPECT_EQ(empty->result(), int(QDialog::Accepted));
    EXPECT_EQ(empty->classificationIndex(), -1);
    EXPECT_EQ(empty->handleStateIndex(), 0);
    EXPECT_EQ(empty->handleRemark(), QString());
}

TEST_F(HandleDialog, RemarkOfMoreThan500UnitsIsRefusedAndTheDialogStaysWithItsInput)
{
    struct Case
    {
        const char* what;
        QString remark;
        bool accepted;
    };
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
    const Case cases[] = {
        {"500 characters", QString(500, QChar(0x610f)), true},
        {"501 characters", QString(501, QChar(0x610f)), false},
        {"500 characters over lines", QString(499, QLatin1Char('a')) + QLatin1Char('\n'), true},
        {"250 faces, 500 units", face.repeated(250), true},
        {"251 faces, 502 units", face.repeated(251), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.records.clear();
        auto dialog = open({{1, "A"}}, 0, 1, QStringLiteral("kept"));
        dialog->remarkEdit()->setPlainText(c.remark);
        dialog->handleStateCombo()->setCurrentIndex(0);
        dialog->submitButton()->click();
        if (c.accepted) {
            EXPECT_EQ(dialog->result(), int(QDialog::Accepted));
            EXPECT_EQ(dialog->handleRemark(), c.remark);
            EXPECT_TRUE(boxes.records.empty());
            continue;
        }
        ASSERT_EQ(boxes.records.size(), 1u);
        EXPECT_EQ(boxes.records[0].className, QStringLiteral("CVZMessageBox"));
        EXPECT_TRUE(boxes.records[0].texts.contains(QStringLiteral("处理意见内容长度不能超出500个字符！")))
            << boxes.records[0].texts.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_NE(dialog->result(), int(QDialog::Accepted));
        EXPECT_EQ(dialog->remarkEdit()->toPlainText(), c.remark) << "the clerk's input stays";
        EXPECT_EQ(dialog->handleRemark(), QStringLiteral("kept")) << "no result of a refused 提交";
        EXPECT_EQ(dialog->handleStateIndex(), 1);
    }
}

TEST_F(HandleDialog, TheVisitorsNameStandsAWordsGapAfterTheTitlePictureOnItsLine)
{
    auto dialog = open();
    dialog->setVisitorName(QStringLiteral("刘女士"));
    dialog->show();
    QApplication::processEvents(); // a label added to a shown bar shows from the event loop
    dialog->layout()->activate();
    dialog->titleBar()->layout()->activate();
    const QLabel* picture = dialog->titleBar()->iconLabel();
    const QLabel* name = dialog->titleBar()->titleLabel();
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(name, nullptr);
    // The picture's drawing reaches its label's right edge: no blank banner
    // stands between the dialog's name and the visitor's.
    const QImage drawn = picture->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32);
    int lastColumnInk = 0;
    for (int y = 0; y < drawn.height(); ++y)
        lastColumnInk = std::max(lastColumnInk, qAlpha(drawn.pixel(drawn.width() - 1, y)));
    EXPECT_GT(lastColumnInk, 0);
    const int gap =
        name->geometry().left() + name->contentsMargins().left() - picture->geometry().right() - 1;
    EXPECT_GE(gap, 4);
    EXPECT_LE(gap, 14);

    // The dialog's name in the picture and the visitor's name stand on one
    // line: the white strokes of both share their middle row.
    const QImage bar = dialog->titleBar()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const qreal ratio = bar.devicePixelRatio();
    const auto inkMiddle = [&](const QRect& area) {
        int top = -1;
        int bottom = -1;
        for (int y = int(area.top() * ratio); y < int((area.bottom() + 1) * ratio); ++y) {
            for (int x = int(area.left() * ratio); x < int((area.right() + 1) * ratio); ++x) {
                const QColor colour = bar.pixelColor(x, y);
                if (std::min({colour.red(), colour.green(), colour.blue()}) > 200) {
                    top = top < 0 ? y : top;
                    bottom = y;
                    break;
                }
            }
        }
        return top < 0 ? -1.0 : (top + bottom) / (2 * ratio);
    };
    // The picture's text lies right of its icon.
    const QRect pictureText = picture->geometry().adjusted(picture->geometry().width() / 2, 0, 0, 0);
    ASSERT_GT(inkMiddle(pictureText), 0.0) << "the picture's text is drawn";
    ASSERT_GT(inkMiddle(name->geometry()), 0.0) << "the name is drawn";
    EXPECT_LE(std::abs(inkMiddle(pictureText) - inkMiddle(name->geometry())), 1.0)
        << inkMiddle(pictureText) << " and " << inkMiddle(name->geometry());
}

TEST_F(HandleDialog, TheRefusalNamesItsTitleAndHasOnlyItsOkButton)
{
    CVZMessageBox* shown = nullptr;
    QString title;
    boxes.answer([&](QDialog& box) {
        shown = dynamic_cast<CVZMessageBox*>(&box);
        if (shown != nullptr) {
            title = shown->titleBar()->titleLabel()->text();
            EXPECT_EQ(shown->buttons(), int(CVZMessageBox::kOk));
            EXPECT_EQ(shown->textLabel()->text(), QStringLiteral("处理意见内容长度不能超出500个字符！"));
        }
        return 1;
    });
    auto dialog = open();
    dialog->remarkEdit()->setPlainText(QString(501, QLatin1Char('x')));
    dialog->submitButton()->click();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(title.contains(QStringLiteral("提示信息"))) << title.toStdString();
    EXPECT_EQ(boxes.records.size(), 1u);
}

TEST_F(HandleDialog, CancelCloseAndEscapeRejectWithoutResults)
{
    struct Case
    {
        const char* what;
        std::function<void(CVZConversationsHandleWidget&)> act;
    };
    const Case cases[] = {
        {"取消", [](CVZConversationsHandleWidget& d) { d.cancelButton()->click(); }},
        {"the title bar's close",
         [](CVZConversationsHandleWidget& d) { d.titleBar()->closeButton()->click(); }},
        {"Escape", [](CVZConversationsHandleWidget& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto dialog = open({{1, "A"}, {2, "B"}}, 0, 0, QStringLiteral("old"));
        dialog->chatTypeCombo()->setCurrentIndex(1);
        dialog->remarkEdit()->setPlainText(QStringLiteral("new"));
        c.act(*dialog);
        EXPECT_EQ(dialog->result(), int(QDialog::Rejected));
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->classificationIndex(), 0);
        EXPECT_EQ(dialog->handleRemark(), QStringLiteral("old"));
    }
}

TEST_F(HandleDialog, TheCheckBoxShowsAndStoresTheReminderAtOnceEvenWhenCancelled)
{
    core->remindClassify = true;
    auto dialog = open();
    EXPECT_FALSE(dialog->remindCheckBox()->isChecked()) << "the core opens the dialog: not ticked";

    dialog->remindCheckBox()->click();
    EXPECT_FALSE(core->remindClassify);
    EXPECT_EQ(log.count("setRemindClassification 0"), 1);
    dialog->remindCheckBox()->click();
    EXPECT_TRUE(core->remindClassify);
    EXPECT_EQ(log.count("setRemindClassification 1"), 1);

    core->remindClassify = false;
    auto ticked = open();
    EXPECT_TRUE(ticked->remindCheckBox()->isChecked());
    ticked->remindCheckBox()->click();
    ticked->cancelButton()->click();
    EXPECT_EQ(ticked->result(), int(QDialog::Rejected));
    EXPECT_TRUE(core->remindClassify) << "unticked then cancelled: the reminder is on";
    EXPECT_EQ(log.count("setRemindClassification 1"), 2);
}

TEST_F(HandleDialog, AfterItsOpenerWentTheDialogIsClosedAndAsksTheCoreNothing)
{
    auto dialog = open();
    dialog->onOpenerGone();
    EXPECT_EQ(dialog->result(), int(QDialog::Rejected));
    EXPECT_FALSE(dialog->isVisible());
    core.reset(); // the handler goes with the window
    log.calls.clear();
    dialog->remindCheckBox()->click();
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(HandleDialog, WithoutACoreTheBoxIsTickedAndStoresNothing)
{
    CVZConversationsHandleWidget dialog(nullptr);
    EXPECT_TRUE(dialog.remindCheckBox()->isChecked());
    dialog.remindCheckBox()->click();
    EXPECT_TRUE(log.calls.empty());
}

} // namespace handle_dialog_test
