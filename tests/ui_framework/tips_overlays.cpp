// The bubble tip (placement, what closes it), the light box (its dimmed
// picture and how it follows its widget) and the loading overlay's ticks.

#include "VZBubbleTipWidget.h"
#include "VZLightBoxWidget.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

constexpr int kGenerousMs = 60000;

void deliverDeletions()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct TipFixture : ::testing::Test
{
    void TearDown() override
    {
        if (tip) {
            delete tip.data();
        }
        deliverDeletions();
    }
    QPointer<CVZBubbleTipWidget> tip;
    QWidget elsewhere; // some other widget of the client
};

TEST_F(TipFixture, AnEmptyTextShowsNoTip)
{
    const int before = QApplication::topLevelWidgets().size();
    EXPECT_EQ(CVZBubbleTipWidget::showTip(QPoint(10, 10), QString()), nullptr);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before);
}

TEST_F(TipFixture, ATipStandsBelowAndRightOfItsPointAndShowsItsTextAsWritten)
{
    tip = CVZBubbleTipWidget::showTip(QPoint(200, 100), QStringLiteral("<b>请输入账号</b>"));
    ASSERT_TRUE(tip);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->pos(), QPoint(228, 109));
    EXPECT_EQ(tip->text(), QStringLiteral("<b>请输入账号</b>"));
    EXPECT_EQ(tip->findChild<QLabel*>()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(tip->windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(tip->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(tip->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The label and its margins (5, 5, 5, 29) hold the tip at least that large.
    EXPECT_GE(tip->height(), tip->findChild<QLabel*>()->sizeHint().height() + 34);
    QCoreApplication::processEvents(); // its own showing closes nothing
    deliverDeletions();
    EXPECT_TRUE(tip);
}

TEST_F(TipFixture, AnyClickWheelFocusOrActivationChangeClosesTheTipAtOnce)
{
    struct Case
    {
        const char* what;
        std::function<QEvent*()> make;
    };
    const Case cases[] = {
        {"press",
         [] {
             return new QMouseEvent(QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                                    Qt::NoModifier);
         }},
        {"release",
         [] {
             return new QMouseEvent(QEvent::MouseButtonRelease, QPointF(1, 1), Qt::RightButton, Qt::NoButton,
                                    Qt::NoModifier);
         }},
        {"double click",
         [] {
             return new QMouseEvent(QEvent::MouseButtonDblClick, QPointF(1, 1), Qt::LeftButton,
                                    Qt::LeftButton, Qt::NoModifier);
         }},
        {"focus in", [] { return new QFocusEvent(QEvent::FocusIn); }},
        {"focus out", [] { return new QFocusEvent(QEvent::FocusOut); }},
        {"activate", [] { return new QEvent(QEvent::WindowActivate); }},
        {"deactivate", [] { return new QEvent(QEvent::WindowDeactivate); }},
        {"wheel",
         [] {
             return new QWheelEvent(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, 120), Qt::NoButton,
                                    Qt::NoModifier, Qt::NoScrollPhase, false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tip = CVZBubbleTipWidget::showTip(QPoint(10, 10), QStringLiteral("tip"));
        ASSERT_TRUE(tip);
        std::unique_ptr<QEvent> event(c.make());
        QCoreApplication::sendEvent(&elsewhere, event.get());
        EXPECT_FALSE(tip->isVisible());
        deliverDeletions();
        EXPECT_FALSE(tip) << "deleted once closed";
    }
}

TEST_F(TipFixture, MovesInsideTheTipKeepItAndAMoveOutsideStartsItsEnd)
{
    tip = CVZBubbleTipWidget::showTip(QPoint(10, 10), QStringLiteral("tip"));
    ASSERT_TRUE(tip);
    QMouseEvent inside(QEvent::MouseMove, QPointF(2, 2), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tip, &inside);
    EXPECT_FALSE(tip->timer()->isActive());
    // Positions are read in the coordinates of the object that receives the event.
    QMouseEvent outside(QEvent::MouseMove, QPointF(tip->width() + 5, 2), Qt::NoButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&elsewhere, &outside);
    EXPECT_TRUE(tip->timer()->isActive());
    EXPECT_EQ(tip->timer()->interval(), 300);
}

TEST_F(TipFixture, ATipWhosePointerLeftAWidgetClosesEvenWhenThePointerComesBack)
{
    tip = CVZBubbleTipWidget::showTip(QPoint(10, 10), QStringLiteral("tip"));
    ASSERT_TRUE(tip);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&elsewhere, &leave);
    ASSERT_TRUE(tip->timer()->isActive());
    QMouseEvent back(QEvent::MouseMove, QPointF(2, 2), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tip, &back);
    EXPECT_TRUE(tip->timer()->isActive()) << "the timer is not stopped by a return";
    QSignalSpy gone(tip.data(), &QObject::destroyed);
    ASSERT_TRUE(gone.wait(kGenerousMs));
    EXPECT_FALSE(tip);
}

// A widget filled with one colour that may ask its overlay for a picture
// while it paints (as a child that repaints during the grab would).
class Painted : public QWidget
{
public:
    using QWidget::QWidget;
    CVZLightBoxWidget* overlay = nullptr;
    int nestedCalls = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), Qt::red);
        if (overlay != nullptr) {
            ++nestedCalls;
            overlay->refreshBackground();
        }
    }
};

TEST(LightBox, ItCoversItsWidgetWithADimmedPictureTakenWithoutItself)
{
    Painted panel;
    panel.resize(120, 80);
    CVZLightBoxWidget box(&panel, false);
    EXPECT_FALSE(box.isVisible());
    panel.show();
    box.refreshBackground();
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(box.size(), QSize(120, 80));
    EXPECT_EQ(box.backgroundPicture().toImage().pixel(60, 40), qRgb(255, 0, 0))
        << "the picture holds no overlay";

    const QImage shown = box.grab().toImage();
    const QColor dimmed = shown.pixelColor(60, 40);
    EXPECT_NEAR(dimmed.red(), 255 * 75 / 255, 2) << "black at alpha 180 over the picture";
    EXPECT_EQ(dimmed.green(), 0);
}

TEST(LightBox, ARefreshAskedForWhileThePictureIsTakenDoesNothing)
{
    Painted panel;
    panel.resize(60, 40);
    CVZLightBoxWidget box(&panel, false);
    panel.show();
    panel.overlay = &box;
    box.refreshBackground(); // the panel paints into the grab and asks again
    EXPECT_GE(panel.nestedCalls, 1);
    EXPECT_TRUE(box.isVisible());
}

TEST(LightBox, AVisibleOverlayFollowsItsWidgetsSizeAndAHiddenOneDoesNot)
{
    QWidget panel;
    panel.resize(100, 100);
    CVZLightBoxWidget box(&panel, false);
    panel.show();
    panel.resize(150, 90);
    QCoreApplication::processEvents();
    EXPECT_FALSE(box.isVisible());
    EXPECT_NE(box.size(), QSize(150, 90));

    box.refreshBackground();
    panel.resize(200, 120);
    QCoreApplication::processEvents();
    EXPECT_EQ(box.size(), QSize(200, 120));
    EXPECT_EQ(box.backgroundPicture().size(), QSize(200, 120));
}

TEST(LightBox, OnTopLevelItCoversTheWholeWindow)
{
    QWidget window;
    auto* inner = new QWidget(&window);
    CVZLightBoxWidget box(inner, true);
    EXPECT_EQ(box.parentWidget(), &window);
}

TEST(LoadingOverlay, StaysAtLeastTwoTicksAndGivesUpAfterTheThirtyFirst)
{
    struct Case
    {
        const char* what;
        int ticksBeforeFinish; // -1: never finishes
        int hiddenAtTick;
    };
    const Case cases[] = {
        {"finished before the first tick", 0, 2},
        {"finished after one tick", 1, 2},
        {"finished after ten ticks", 10, 11},
        {"never finished", -1, 31},
    };
    QWidget panel;
    panel.resize(200, 150);
    panel.show();
    CVZSynchronousLoadingWidget overlay(&panel);
    EXPECT_FALSE(overlay.isVisible());
    EXPECT_EQ(overlay.timer()->interval(), 800);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        overlay.start();
        ASSERT_TRUE(overlay.isVisible());
        ASSERT_TRUE(overlay.timer()->isActive());
        int tick = 0;
        for (; tick < 40 && overlay.isVisible(); ++tick) {
            if (tick == c.ticksBeforeFinish) {
                overlay.setFinished();
            }
            overlay.onTimeOut();
        }
        EXPECT_EQ(tick, c.hiddenAtTick);
        EXPECT_FALSE(overlay.timer()->isActive());
        EXPECT_EQ(overlay.ticks(), 0u);
        EXPECT_FALSE(overlay.isFinished());
    }
}

TEST(LoadingOverlay, ASecondStartWhileShowingCountsAnew)
{
    QWidget panel;
    panel.show();
    CVZSynchronousLoadingWidget overlay(&panel);
    overlay.start();
    for (int i = 0; i < 29; ++i) {
        overlay.onTimeOut();
    }
    overlay.start();
    EXPECT_EQ(overlay.ticks(), 0u);
    for (int i = 0; i < 30; ++i) {
        overlay.onTimeOut();
    }
    EXPECT_TRUE(overlay.isVisible());
    overlay.onTimeOut();
    EXPECT_FALSE(overlay.isVisible());
}

TEST(LoadingOverlay, ShowsItsAnimationAndTextInTheMiddle)
{
    QWidget panel;
    panel.resize(300, 200);
    panel.show();
    CVZSynchronousLoadingWidget overlay(&panel);
    overlay.start();
    overlay.layout()->activate();
    QLabel* text = nullptr;
    for (QLabel* label : overlay.findChildren<QLabel*>()) {
        if (label->text() == QStringLiteral("同步云端数据...")) {
            text = label;
        }
    }
    ASSERT_NE(text, nullptr);
    EXPECT_NEAR(text->geometry().center().x(), 150, 2);
}

} // namespace
