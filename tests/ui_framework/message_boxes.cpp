// The client's message boxes, answered through the scripted modal runner:
// which buttons show, what each way out answers, their sizes and frames, the
// drag rule, and what their texts and links may do.

#include "VZButton.h"
#include "VZCustomErrorMessageBox.h"
#include "VZModalRunner.h"
#include "VZPushButton.h"
#include "VZShell.h"
#include "VZSkinnedMessageBox.h"
#include "VZSynchronousMessageBox.h"
#include "VZTitleBar.h"
#include "vztest_button_band.h"

#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// An answer that clicks a widget of the box as a clerk would.
template <typename Pick> CVZScriptedModalRunner::Answer click(Pick pick)
{
    return [pick](QDialog& box) {
        QTest::mouseClick(pick(box), Qt::LeftButton);
        return box.result();
    };
}

QWidget* closeButtonOf(QDialog& box)
{
    return box.findChild<CVZTitleBar*>()->closeButton();
}

struct Runner : ::testing::Test
{
    CVZScriptedModalRunner runner;
    CVZModalRunnerScope scope{runner};
};

TEST_F(Runner, TheButtonMaskChoosesTheButtonsAndEachWayOutGivesItsAnswer)
{
    struct Case
    {
        int buttons;
        bool ok, cancel;
    };
    const Case cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons);
        CVZMessageBox box(QStringLiteral("提示"), QStringLiteral("确定要结束对话吗？"), c.buttons);
        EXPECT_EQ(box.size(), QSize(260, 180));
        EXPECT_EQ(box.okButton()->isVisibleTo(&box), c.ok);
        EXPECT_EQ(box.cancelButton()->isVisibleTo(&box), c.cancel);
        EXPECT_EQ(box.okButton()->buttonText(), QStringLiteral("确定"));
        EXPECT_EQ(box.cancelButton()->buttonText(), QStringLiteral("取消"));
        EXPECT_EQ(box.okButton()->normalId(), 39);
        EXPECT_EQ(box.okButton()->pressedId(), 41);
        EXPECT_EQ(box.okButton()->hoverId(), 40);
    }

    runner.answer(click([](QDialog& b) { return static_cast<CVZMessageBox&>(b).okButton(); }));
    runner.answer(click([](QDialog& b) { return static_cast<CVZMessageBox&>(b).cancelButton(); }));
    runner.answer(click(closeButtonOf));
    for (int expected : {1, 0, 0}) {
        CVZMessageBox box(QStringLiteral("提示"), QStringLiteral("text"), 3);
        EXPECT_EQ(box.exec(), expected);
    }
    ASSERT_EQ(runner.records.size(), 3u);
    EXPECT_EQ(runner.records[0].className, QStringLiteral("CVZMessageBox"));
    EXPECT_EQ(runner.records[0].width, 260);
    EXPECT_EQ(runner.records[0].height, 180);
}

TEST_F(Runner, ABoxWithoutButtonsEndsOnlyThroughItsCloseButton)
{
    runner.answer(click(closeButtonOf));
    CVZMessageBox box(QStringLiteral("提示"), QStringLiteral("请稍候"), 0);
    EXPECT_FALSE(box.titleBar()->minimizeButton()->isVisibleTo(&box));
    EXPECT_FALSE(box.titleBar()->maximizeButton()->isVisibleTo(&box));
    EXPECT_TRUE(box.titleBar()->closeButton()->isVisibleTo(&box));
    EXPECT_EQ(box.exec(), 0);
}

TEST_F(Runner, AnEmptyTitleOrTextLeavesItsPlaceEmptyAndTextsShowAsWritten)
{
    CVZMessageBox empty(QString(), QString(), 1);
    EXPECT_EQ(empty.titleBar()->titleLabel(), nullptr);
    EXPECT_TRUE(empty.textLabel()->text().isEmpty());
    EXPECT_EQ(empty.titleBar()->height(), 37);

    const QString hostile =
        QStringLiteral("访客 <img src=\"http://evil.test/a.png\"><a href=\"file:///etc\">点此</a> & 再见");
    CVZMessageBox box(hostile, hostile, 1);
    EXPECT_EQ(box.textLabel()->text(), hostile);
    EXPECT_EQ(box.textLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(box.textLabel()->size(), QSize(243, 100));
    EXPECT_TRUE(box.textLabel()->wordWrap());
    ASSERT_NE(box.titleBar()->titleLabel(), nullptr);
    EXPECT_FALSE(box.titleBar()->titleLabel()->text().contains(QStringLiteral("<img")));
}

TEST_F(Runner, EveryBoxWearsTheSkinnedFrameOfItsOwnClass)
{
    CVZMessageBox plain(QStringLiteral("t"), QStringLiteral("x"), 1);
    CVZPermissionMessageBox permission(QStringLiteral("t"), QStringLiteral("x"), 1);
    CVZSynchronousMessageBox sync;
    CVZCustomErrorMessageBox error;
    struct Case
    {
        QWidget* box;
        const char* selector;
        QString name; // in the task bar and the window list
    };
    for (const Case& c : {Case{&plain, "CVZMessageBox{", QStringLiteral("t")},
                          Case{&permission, "CVZMessageBox{", QStringLiteral("t")},
                          Case{&sync, "CVZSynchronousMessageBox{", QStringLiteral("系统提醒")},
                          Case{&error, "CVZCustomErrorMessageBox{", QStringLiteral("提示信息")}}) {
        SCOPED_TRACE(c.selector);
        EXPECT_EQ(c.box->windowTitle(), c.name);
        EXPECT_TRUE(c.box->styleSheet().startsWith(QString::fromLatin1(c.selector)));
        EXPECT_TRUE(c.box->styleSheet().contains(QStringLiteral("url(:/Skins/setting_bg.png) 37 3 45 3")));
        EXPECT_FALSE(c.box->mask().isEmpty()) << "corners cut after the size was fixed";
        EXPECT_FALSE(c.box->mask().contains(QPoint(0, 0)));
        EXPECT_FALSE(c.box->windowIcon().isNull());
    }
}

TEST_F(Runner, TheBoxesBodiesStandClearOfTheButtonBand)
{
    CVZSynchronousMessageBox sync;
    sync.show();
    EXPECT_EQ(vztest::widgetsIntoButtonBand(sync, nullptr, sync.titleBar()), std::vector<std::string>());
    EXPECT_GE(sync.syncButton()->y(), sync.height() - CVZWindowBase::kButtonBandHeight) << "in the band";

    CVZCustomErrorMessageBox error;
    error.setText(QStringLiteral("<b>登录失败!</b><br/>") +
                  QStringLiteral("一段很长的说明文字。").repeated(12));
    error.show();
    EXPECT_EQ(vztest::widgetsIntoButtonBand(error, nullptr, error.titleBar()), std::vector<std::string>());
}

TEST_F(Runner, ABoxStandingAtTheOriginDoesNotFollowADrag)
{
    CVZMessageBox box(QStringLiteral("t"), QStringLiteral("x"), 1);
    box.move(0, 0);
    emit box.titleBar()->moveWindow(15, 20);
    EXPECT_EQ(box.pos(), QPoint(0, 0));
    box.move(100, 50);
    emit box.titleBar()->moveWindow(15, -20);
    EXPECT_EQ(box.pos(), QPoint(115, 30));

    CVZCustomErrorMessageBox error;
    error.move(10, 10);
    emit error.titleBar()->moveWindow(-3, 4);
    EXPECT_EQ(error.pos(), QPoint(7, 14));
}

TEST_F(Runner, SynchronisingIsPossibleOnlyWhileTheBoxIsTicked)
{
    CVZSynchronousMessageBox box;
    EXPECT_EQ(box.size(), QSize(260, 180));
    EXPECT_EQ(box.textLabel()->size(), QSize(243, 66));
    EXPECT_EQ(box.syncButton()->buttonText(), QStringLiteral("同步"));
    EXPECT_EQ(box.ignoreButton()->buttonText(), QStringLiteral("忽略"));
    EXPECT_EQ(box.syncButton()->disabledId(), 42);
    EXPECT_FALSE(box.checkBox()->isChecked());
    EXPECT_FALSE(box.syncButton()->isEnabled());
    box.checkBox()->click();
    EXPECT_TRUE(box.syncButton()->isEnabled());
    box.checkBox()->click();
    EXPECT_FALSE(box.syncButton()->isEnabled());

    box.layout()->activate();
    EXPECT_LT(box.syncButton()->geometry().right(), box.width() / 2) << "the two meet in the middle";
    EXPECT_GT(box.ignoreButton()->geometry().left(), box.width() / 2);

    auto sync = [](QDialog& b) { return static_cast<CVZSynchronousMessageBox&>(b).syncButton(); };
    runner.answer(click(sync)); // disabled: nothing happens
    runner.answer([sync](QDialog& b) {
        static_cast<CVZSynchronousMessageBox&>(b).checkBox()->click();
        QTest::mouseClick(sync(b), Qt::LeftButton);
        return b.result();
    });
    runner.answer(click([](QDialog& b) { return static_cast<CVZSynchronousMessageBox&>(b).ignoreButton(); }));
    runner.answer(click(closeButtonOf));
    for (int expected : {0, 1, 0, 0}) {
        CVZSynchronousMessageBox asked;
        EXPECT_EQ(asked.exec(), expected);
    }
    ASSERT_EQ(runner.records.size(), 4u);
    EXPECT_EQ(runner.records[0].className, QStringLiteral("CVZSynchronousMessageBox"));
}

TEST_F(Runner, TheErrorBoxAnswersOneForOkAndForClose)
{
    runner.answer(click([](QDialog& b) { return static_cast<CVZCustomErrorMessageBox&>(b).okButton(); }));
    runner.answer(click(closeButtonOf));
    for (int i = 0; i < 2; ++i) {
        CVZCustomErrorMessageBox box;
        box.setText(QStringLiteral("登录失败，<a href=\"http://help.test/\">查看帮助</a>"));
        EXPECT_EQ(box.size(), QSize(305, 396));
        EXPECT_EQ(box.textLabel()->textFormat(), Qt::RichText);
        EXPECT_EQ(box.exec(), 1);
    }
}

TEST_F(Runner, LinksInBoxesOpenOnlyWebAddresses)
{
    struct Case
    {
        const char* link;
        bool opened;
    };
    const Case cases[] = {
        {"http://help.test/login?code=3", true}, {"https://help.test/%E5%B8%AE%E5%8A%A9", true},
        {"file:///etc/passwd", false},           {"javascript:alert(1)", false},
        {"smb://server/share", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        CVZRecordingShell shell;
        CVZShellScope shellScope(shell);
        CVZCustomErrorMessageBox error;
        error.setText(QStringLiteral("<a href=\"%1\">x</a>").arg(QString::fromLatin1(c.link)));
        emit error.textLabel()->linkActivated(QString::fromLatin1(c.link));

        const size_t afterError = shell.calls.size();

        CVZPermissionMessageBox permission(QStringLiteral("t"), QStringLiteral("<a href=\"#\">开通</a>"), 1);
        emit permission.textLabel()->linkActivated(QStringLiteral("#"));
        EXPECT_EQ(shell.calls.size(), afterError) << "no address stored yet";
        permission.setLinkAddress(QString::fromLatin1(c.link));
        emit permission.textLabel()->linkActivated(QStringLiteral("#"));

        ASSERT_EQ(shell.calls.size(), c.opened ? 2u : 0u);
        for (const CVZRecordingShell::Call& call : shell.calls) {
            EXPECT_EQ(QUrl(call.target), QUrl::fromEncoded(QByteArray(c.link)));
        }
    }
}

} // namespace
