// The resizable skinned window: its frame, maximise, minimise, restore and
// move, and the border zones and limits of the resize handler.
#include "skin_fixture.h"

#include "VZDialogResizeHandler.h"
#include "VZMainWinTitleBar.h"
#include "VZPanelWidget.h"
#include "VZSystemButton.h"
#include "VZWindow.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Records the presses and releases that reach the window itself.
class CRecordingSkinnedWindow : public CVZWindow
{
public:
    int presses = 0;
    int releases = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        ++presses;
        CVZWindow::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        ++releases;
        CVZWindow::mouseReleaseEvent(event);
    }
};

class SkinnedWindow : public ::testing::Test
{
protected:
    vztest::SkinFolder skins;
    CRecordingSkinnedWindow window;

    SkinnedWindow()
    {
        // Frameless, as the main window makes itself.
        window.setWindowFlags(window.windowFlags() | Qt::FramelessWindowHint);
        window.setGeometry(100, 100, 400, 300);
    }

    // Sends a mouse event to the window at a point of its own.
    bool send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, window.mapToGlobal(at), button, buttons, Qt::NoModifier);
        return QApplication::sendEvent(&window, &event);
    }
    void hover(QPoint at) { send(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton); }
    // A left-button drag from a point of the window by an offset.
    void drag(QPoint from, QPoint by)
    {
        const QPoint global = window.mapToGlobal(from);
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        QMouseEvent move(QEvent::MouseMove, from + by, global + by, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&window, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, from + by, global + by, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(&window, &release);
    }
};

QRgb frameColour(const QPixmap& picture)
{
    const QImage image = picture.toImage();
    return image.pixel(image.width() / 2, image.height() / 2);
}

TEST_F(SkinnedWindow, PaintsTheNinePictureFrameAroundItsTitleBarAndPanel)
{
    CVZSkinObject* skin = CVZSkinObject::instance();
    const QImage painted = window.grab().toImage();
    ASSERT_EQ(painted.size(), QSize(400, 300));
    struct Probe
    {
        const char* what;
        QPoint at;
        QPixmap picture;
    };
    const Probe probes[] = {
        {"top-left corner", {0, 0}, skin->titlePixmap(1)},
        {"top edge", {200, 0}, skin->titlePixmap(0)},
        {"top-right corner", {399, 0}, skin->titlePixmap(2)},
        {"left edge", {0, 150}, skin->edgePixmap(3)},
        {"bottom-left corner", {0, 299}, skin->edgePixmap(4)},
        {"right edge", {399, 150}, skin->edgePixmap(5)},
        {"bottom-right corner", {399, 299}, skin->edgePixmap(7)},
        {"bottom edge", {200, 299}, skin->edgePixmap(6)},
        {"centre, behind the panel", {200, 150}, skin->pixmap(8)},
    };
    std::set<QRgb> distinct;
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        ASSERT_FALSE(p.picture.isNull());
        EXPECT_EQ(painted.pixel(p.at), frameColour(p.picture));
        distinct.insert(frameColour(p.picture));
    }
    EXPECT_EQ(distinct.size(), 9u);
    // The corners were cut again for the size of the paint.
    EXPECT_FALSE(window.mask().contains(QPoint(1, 0)));
    EXPECT_TRUE(window.mask().contains(QPoint(2, 0)));
}

TEST_F(SkinnedWindow, IsLaidOutWithItsTitleBarAboveTheClientPanel)
{
    CVZWindow fresh;
    EXPECT_EQ(fresh.size(), QSize(850, 600));
    EXPECT_FALSE(fresh.isWindowMaximized());
    EXPECT_EQ(fresh.titleBar()->parentWidget(), &fresh);
    EXPECT_EQ(fresh.panel()->parentWidget(), &fresh);
    fresh.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(fresh.titleBar()->geometry(), QRect(1, 1, 848, 37));
    EXPECT_EQ(fresh.panel()->geometry(), QRect(4, 38, 842, 558));
    EXPECT_EQ(fresh.titleBar()->buttonFlags(), 7);
    EXPECT_FALSE(fresh.titleBar()->restoreButton()->isVisible());
}

TEST_F(SkinnedWindow, MaximisesAndRestoresAndSwapsTheTitleBarButtons)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    window.showMaxSize();
    EXPECT_TRUE(window.isWindowMaximized());
    EXPECT_EQ(window.geometry(), available);
    EXPECT_EQ(window.titleBar()->buttonFlags(), 1 | 2 | 8);

    // A second maximise restores.
    window.showMaxSize();
    EXPECT_FALSE(window.isWindowMaximized());
    EXPECT_EQ(window.geometry(), QRect(100, 100, 400, 300));
    EXPECT_EQ(window.titleBar()->buttonFlags(), 7);

    // Restoring a window that is not maximised does nothing.
    window.move(150, 120);
    window.showRestore();
    EXPECT_EQ(window.geometry(), QRect(150, 120, 400, 300));
    EXPECT_EQ(window.titleBar()->buttonFlags(), 7);
}

TEST_F(SkinnedWindow, MinimisingAMaximisedWindowSavesTheMaximisedGeometry)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    window.showMaxSize();
    window.showMinSize();
    window.showRestore();
    EXPECT_FALSE(window.isWindowMaximized());
    EXPECT_EQ(window.geometry(), available);
    EXPECT_EQ(window.titleBar()->buttonFlags(), 7);
}

TEST_F(SkinnedWindow, TheTitleBarDrivesTheWindow)
{
    CVZMainWinTitleBar* bar = window.titleBar();
    emit bar->moveWindow(10, -5);
    EXPECT_EQ(window.pos(), QPoint(110, 95));
    emit bar->showMaxSize();
    EXPECT_TRUE(window.isWindowMaximized());
    const QPoint maximised = window.pos();
    emit bar->moveWindow(10, -5);
    EXPECT_EQ(window.pos(), maximised);
    emit bar->restoreWindow();
    EXPECT_FALSE(window.isWindowMaximized());
    EXPECT_EQ(window.pos(), QPoint(110, 95));
}

TEST_F(SkinnedWindow, TheBorderBandIsHalfTheFrameAndAtLeastFivePixels)
{
    EXPECT_EQ(window.frameBorderWidth(), 4);
    EXPECT_EQ(window.resizeHandler()->band(), 5);
    EXPECT_TRUE(window.hasMouseTracking());
}

TEST_F(SkinnedWindow, EachBorderZoneGetsItsCursor)
{
    using Z = CVZDialogResizeHandler;
    struct Case
    {
        QPoint at;
        int zone;
        Qt::CursorShape cursor;
    };
    const Case cases[] = {
        {{2, 2}, Z::kTopLeft, Qt::SizeFDiagCursor},
        {{5, 5}, Z::kTopLeft, Qt::SizeFDiagCursor},
        {{398, 298}, Z::kBottomRight, Qt::SizeFDiagCursor},
        {{395, 295}, Z::kBottomRight, Qt::SizeFDiagCursor},
        {{2, 298}, Z::kBottomLeft, Qt::SizeBDiagCursor},
        {{398, 2}, Z::kTopRight, Qt::SizeBDiagCursor},
        {{200, 0}, Z::kTop, Qt::SizeVerCursor},
        {{200, 299}, Z::kBottom, Qt::SizeVerCursor},
        {{0, 150}, Z::kLeft, Qt::SizeHorCursor},
        {{399, 150}, Z::kRight, Qt::SizeHorCursor},
        {{6, 150}, Z::kCentre, Qt::ArrowCursor},
        {{394, 150}, Z::kCentre, Qt::ArrowCursor},
        {{200, 150}, Z::kCentre, Qt::ArrowCursor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1,%2").arg(c.at.x()).arg(c.at.y()).toStdString());
        hover(c.at);
        EXPECT_EQ(window.resizeHandler()->zone(), c.zone);
        EXPECT_EQ(window.cursor().shape(), c.cursor);
    }
    // The children without a cursor of their own keep the arrow.
    EXPECT_EQ(window.titleBar()->cursor().shape(), Qt::ArrowCursor);

    window.showMaxSize();
    hover({0, 150});
    EXPECT_EQ(window.resizeHandler()->zone(), Z::kCentre);
}

TEST_F(SkinnedWindow, DraggingTheLeftBorderStopsAtTheMinimumSizeWithTheRightBorderInPlace)
{
    window.setMinimumSize(300, 200);
    drag({2, 150}, {50, 0});
    EXPECT_EQ(window.geometry(), QRect(150, 100, 350, 300));
    drag({2, 150}, {120, 0});
    EXPECT_EQ(window.geometry(), QRect(200, 100, 300, 300));
    EXPECT_EQ(window.geometry().right(), 499);
    EXPECT_EQ(window.presses, 2);
    EXPECT_EQ(window.releases, 2);
}

TEST_F(SkinnedWindow, EveryZoneResizesItsOwnSides)
{
    struct Case
    {
        const char* what;
        QPoint from, by;
        QRect result;
    };
    const Case cases[] = {
        {"top-left", {2, 2}, {-10, -20}, {90, 80, 410, 320}},
        {"bottom-right", {398, 298}, {10, 20}, {100, 100, 410, 320}},
        {"bottom-left", {2, 298}, {-10, 20}, {90, 100, 410, 320}},
        {"top-right", {398, 2}, {10, -20}, {100, 80, 410, 320}},
        {"top", {200, 1}, {30, -20}, {100, 80, 400, 320}},
        {"bottom", {200, 298}, {30, 20}, {100, 100, 400, 320}},
        {"left", {1, 150}, {-10, 30}, {90, 100, 410, 300}},
        {"right", {398, 150}, {10, 30}, {100, 100, 410, 300}},
    };
    window.setMinimumSize(100, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window.setGeometry(100, 100, 400, 300);
        drag(c.from, c.by);
        EXPECT_EQ(window.geometry(), c.result);
    }
}

TEST_F(SkinnedWindow, ResizingStopsAtTheMaximumSize)
{
    window.setMaximumSize(500, 350);
    drag({398, 298}, {300, 300});
    EXPECT_EQ(window.geometry(), QRect(100, 100, 500, 350));
}

TEST_F(SkinnedWindow, APressInsideStartsNoMoveButReachesTheWindow)
{
    drag({200, 150}, {40, 30});
    EXPECT_EQ(window.geometry(), QRect(100, 100, 400, 300));
    EXPECT_EQ(window.presses, 1);
    EXPECT_EQ(window.releases, 1);
}

TEST_F(SkinnedWindow, AMaximisedWindowIsNotResized)
{
    window.showMaxSize();
    const QRect maximised = window.geometry();
    drag({0, 150}, {50, 0});
    EXPECT_EQ(window.geometry(), maximised);
    // The press passes to the window as usual.
    EXPECT_EQ(window.presses, 1);
}

TEST_F(SkinnedWindow, OnlyTheLeftButtonResizes)
{
    const QPoint from(2, 150);
    send(QEvent::MouseButtonPress, from, Qt::RightButton, Qt::RightButton);
    QMouseEvent move(QEvent::MouseMove, from + QPoint(50, 0), window.mapToGlobal(from) + QPoint(50, 0),
                     Qt::NoButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &move);
    EXPECT_EQ(window.geometry(), QRect(100, 100, 400, 300));
}

TEST(SmartMinimumSize, FollowsTheSizePolicyAndAnExplicitMinimum)
{
    QWidget widget;
    widget.setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    EXPECT_EQ(CVZDialogResizeHandler::smartMinSize(&widget), QSize(0, 0));
    widget.setMinimumSize(120, 0);
    EXPECT_EQ(CVZDialogResizeHandler::smartMinSize(&widget), QSize(120, 0));
    widget.setMinimumHeight(40);
    EXPECT_EQ(CVZDialogResizeHandler::smartMinSize(&widget), QSize(120, 40));
}

} // namespace
