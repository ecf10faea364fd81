// The about box, the news pop-up and the sign-up window as windows: sizes,
// texts, title bars, moving and closing.
#include "VZAboutZJKF.h"
#include "VZButton.h"
#include "VZConsultInformationWidget.h"
#include "VZRegisterBridge.h"
#include "VZRegisterWidget.h"
#include "VZSkinObject.h"
#include "VZTitleBar.h"
#include "VZUIUtility.h"
#include "VZWebControlBar.h"
#include "VZWebPage.h"
#include "vztest_pump.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Deferred deletions run only from an event loop of their own level.
template <typename T> bool deletedLater(const QPointer<T>& object)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return object.isNull();
}

TEST(AboutBox, ShowsOurPictureAndTheCompiledInVersionAtItsSize)
{
    CVZAboutZJKF about;
    EXPECT_EQ(about.size(), QSize(CVZAboutZJKF::kWidth, CVZAboutZJKF::kHeight));
    EXPECT_EQ(about.size(), QSize(360, 240));
    EXPECT_EQ(about.windowTitle(), QStringLiteral("关于Tavril"));
    EXPECT_FALSE(about.pictureLabel()->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_TRUE(about.versionLabel()->text().contains(exeFileVersion()));
    EXPECT_TRUE(about.versionLabel()->text().contains(QStringLiteral("版本：")));
    EXPECT_FALSE(about.versionLabel()->openExternalLinks()) << "links leave through the shell";
    EXPECT_EQ(about.okButton()->buttonText(), QStringLiteral("确定"));
    EXPECT_TRUE(about.titleBar()->closeButton()->isVisibleTo(about.titleBar()));
    EXPECT_FALSE(about.titleBar()->minimizeButton()->isVisibleTo(about.titleBar()));
}

TEST(AboutBox, OkAndCloseHideItAndItStaysPutAtTheOrigin)
{
    CVZAboutZJKF about;
    about.move(0, 0);
    about.show();
    about.moveWindow(30, 40);
    EXPECT_EQ(about.pos(), QPoint(0, 0));
    about.move(100, 100);
    about.moveWindow(30, 40);
    EXPECT_EQ(about.pos(), QPoint(130, 140));

    about.okButton()->click();
    EXPECT_FALSE(about.isVisible());
    about.show();
    emit about.titleBar()->closeWindow();
    EXPECT_FALSE(about.isVisible());
}

TEST(NewsWindow, EachAnnouncementIsItsOwnWindowThatDeletesItselfOnClose)
{
    // The installed client's skin folder holds the transparent title-bar buttons.
    const QString savedSkin = CVZSkinObject::instance()->skinFolder();
    CVZSkinObject::instance()->setSkin(QStringLiteral(KWZKF_ARTWORK_DIR "/program/Skins"));
    QPointer<CVZConsultInformationWidget> first = new CVZConsultInformationWidget();
    QPointer<CVZConsultInformationWidget> second = new CVZConsultInformationWidget();
    EXPECT_NE(first.data(), second.data());
    EXPECT_EQ(first->windowTitle(), QStringLiteral("最新资讯"));
    EXPECT_TRUE(first->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(first->titleBar()->height(), CVZConsultInformationWidget::kTitleBarHeight);
    EXPECT_FALSE(first->titleBar()->buttonFlags() & CVZTitleBar::kMaximize);
    ASSERT_NE(first->titleBar()->iconLabel(), nullptr);
    EXPECT_EQ(first->titleBar()->iconLabel()->pixmap(Qt::ReturnByValue).toImage(),
              CVZSkinObject::instance()->pixmap(CVZConsultInformationWidget::kTitleIcon).toImage())
        << "the title icon of the other windows";
    first->setTitle(QStringLiteral("<b>新品</b>"));
    EXPECT_EQ(first->titleBar()->titleLabel()->text().contains(QStringLiteral("<b>")), false)
        << "the title is outside text";
    first->move(50, 60);
    first->moveWindow(5, -5);
    EXPECT_EQ(first->pos(), QPoint(55, 55));
    first->resize(420, 300);
    first->show();
    QCoreApplication::processEvents();
    for (QWidget* button : {static_cast<QWidget*>(first->titleBar()->closeButton()),
                            static_cast<QWidget*>(first->titleBar()->minimizeButton())}) {
        EXPECT_TRUE(button->isVisible());
        EXPECT_TRUE(first->titleBar()->rect().contains(button->geometry()));
        EXPECT_EQ(button->size(), QSize(20, 20));
    }
    first->closeWindow();
    EXPECT_TRUE(vztest::pumpUntil([&] { return deletedLater(first); }));
    EXPECT_FALSE(second.isNull());
    delete second.data();
    CVZSkinObject::instance()->setSkin(savedSkin);
}

TEST(SignUpWindow, IsModalWithOnlyAClose)
{
    QPointer<CVZRegisterWidget> window = new CVZRegisterWidget();
    EXPECT_EQ(window->size(), QSize(642, 534));
    EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tavril用户注册"));
    EXPECT_EQ(window->titleBar()->buttonFlags(), int(CVZTitleBar::kClose));
    window->load(QString());
    EXPECT_TRUE(window->page()->mainFrame()->url().isEmpty()) << "an empty address loads nothing";
    QSignalSpy accounts(window.data(), &CVZRegisterWidget::signalRegisterAccount);
    window->show();
    window->exitRegisterWindow();
    EXPECT_TRUE(vztest::pumpUntil([&] { return deletedLater(window); }));
    EXPECT_EQ(accounts.count(), 0);
}

TEST(ControlBar, ButtonsEmitTheirSignalsAndTheMessageIsRed)
{
    CVZWebControlBar bar;
    EXPECT_EQ(bar.height(), CVZWebControlBar::kHeight);
    QSignalSpy back(&bar, &CVZWebControlBar::onBackButtonClick);
    QSignalSpy next(&bar, &CVZWebControlBar::onNextButtonClick);
    QSignalSpy refresh(&bar, &CVZWebControlBar::onRefreshButtonClick);
    QSignalSpy home(&bar, &CVZWebControlBar::onHomeButtonClick);
    bar.backButton()->click();
    bar.nextButton()->click();
    bar.refreshButton()->click();
    bar.homeButton()->click();
    EXPECT_EQ(back.count() + next.count() + refresh.count() + home.count(), 4);
    EXPECT_EQ(home.count(), 1);
    bar.setMessage(QStringLiteral("网络不稳定"));
    EXPECT_EQ(bar.messageLabel()->text(), QStringLiteral("<font color=\"red\" >网络不稳定</font>"));
    bar.setMessage(QString());
    EXPECT_TRUE(bar.messageLabel()->text().isEmpty());
}

} // namespace
