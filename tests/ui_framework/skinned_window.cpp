// The resizable skinned window: its frame, maximise, minimise, restore and
// move, and the border zones and limits of the resize handler.
#include "skin_fixture.h"

#include "VZDialogResizeHandler.h"
#include "VZMainWinTitleBar.h"
#include "VZPanelWidget.h"
#include "VZSystemButton.h"
#include "VZSystemMove.h"
#include "VZWindow.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <utility>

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
    // The corners are cut for the window's size.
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

// A window manager that takes border drags, recording the edges and where
// the toolkit believed the window stood when it was handed one; and the X
// pointer.
struct SResizingWindowManager
{
    static inline int handedOver = 0;
    static inline Qt::Edges edges;
    static inline QPoint believed;
    static inline QPoint pointer;
    static bool start(QWindow& window, Qt::Edges by)
    {
        ++handedOver;
        edges = by;
        believed = window.geometry().topLeft();
        return true;
    }
    static QPoint now() { return pointer; }
    vzsystemmove::TVZStarter previousStarter = vzsystemmove::setStarter(&start);
    vzsystemmove::TVZPointer previousPointer = vzsystemmove::setPointer(&now);
    SResizingWindowManager() { handedOver = 0; }
    ~SResizingWindowManager()
    {
        vzsystemmove::setStarter(previousStarter);
        vzsystemmove::setPointer(previousPointer);
    }
};

TEST_F(SkinnedWindow, ABorderPressGoesToTheWindowManagerFromWhereTheWindowReallyStands)
{
    window.show();
    QCoreApplication::processEvents();
    SResizingWindowManager manager;
    // A press as the X server reports it, with the window standing at stands.
    const auto press = [&](const QPoint& at, const QPoint& stands) {
        QMouseEvent e(QEvent::MouseButtonPress, at, at, stands + at, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier, Qt::MouseEventNotSynthesized);
        QApplication::sendEvent(&window, &e);
    };
    const QPoint idea = window.windowHandle()->geometry().topLeft();
    // The window manager put the window elsewhere and the toolkit has not
    // heard: the press says where it stands.
    QPoint stands = idea + QPoint(-60, 45);
    const QPoint corner(398, 298);
    SResizingWindowManager::pointer = stands + corner;
    press(corner, stands);
    EXPECT_EQ(manager.handedOver, 1);
    EXPECT_EQ(manager.edges, Qt::BottomEdge | Qt::RightEdge);
    EXPECT_EQ(manager.believed, stands);
    EXPECT_EQ(window.geometry(), QRect(stands, QSize(400, 300)));
    EXPECT_EQ(window.presses, 1);

    // A press inside hands nothing over and moves nothing.
    SResizingWindowManager::pointer = stands + QPoint(200, 150);
    press({200, 150}, stands);
    EXPECT_EQ(manager.handedOver, 1);
    EXPECT_EQ(window.geometry(), QRect(stands, QSize(400, 300)));

    // Read late, with the pointer already further on, the press is not
    // handed over (the window manager would start from the later place and
    // drop the drag so far): the handler resizes by the drag itself.
    stands = window.geometry().topLeft() + QPoint(30, 20);
    const QPoint by(25, 15);
    SResizingWindowManager::pointer = stands + corner + by;
    press(corner, stands);
    EXPECT_EQ(manager.handedOver, 1);
    EXPECT_EQ(window.geometry(), QRect(stands, QSize(400, 300)));
    QMouseEvent move(QEvent::MouseMove, corner + by, corner + by, stands + corner + by, Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier, Qt::MouseEventNotSynthesized);
    QApplication::sendEvent(&window, &move);
    EXPECT_EQ(window.geometry(), QRect(stands, QSize(425, 315)));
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

// The frame as it was painted before it was kept: composed whole for the
// window's size at every paint, white below the nine pictures.
QImage frameComposedWhole(const QSize& size)
{
    CVZSkinObject* skin = CVZSkinObject::instance();
    const QPixmap frame[9] = {skin->titlePixmap(0), skin->titlePixmap(1), skin->titlePixmap(2),
                              skin->edgePixmap(3),  skin->edgePixmap(4),  skin->edgePixmap(5),
                              skin->edgePixmap(6),  skin->edgePixmap(7),  skin->pixmap(8)};
    auto fw = [&](int id) { return CVZSkinObject::logicalSize(frame[id]).width(); };
    auto fh = [&](int id) { return CVZSkinObject::logicalSize(frame[id]).height(); };
    const int w = size.width();
    const int h = size.height();
    QRect rects[9];
    rects[1] = QRect(0, 0, fw(1), fh(1));
    rects[0] = QRect(fw(1), 0, w - fw(1) - fw(2), fh(0));
    rects[2] = QRect(w - fw(2), 0, fw(2), fh(2));
    rects[3] = QRect(0, fh(1), fw(3), h - fh(1) - fh(4));
    rects[4] = QRect(0, h - fh(4), fw(4), fh(4));
    rects[5] = QRect(w - fw(5), fh(2), fw(5), h - fh(2) - fh(7));
    rects[7] = QRect(w - fw(7), h - fh(7), fw(7), fh(7));
    rects[6] = QRect(fw(4), h - fh(6), w - fw(4) - fw(7), fh(6));
    rects[8] = QRect(fw(3), fh(1), w - fw(1) - fw(2), h - fh(1) - fh(4));
    QImage composed(size, QImage::Format_ARGB32_Premultiplied);
    composed.fill(Qt::white);
    QPainter painter(&composed);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int id : {8, 0, 1, 2, 3, 4, 5, 7, 6})
        painter.drawPixmap(rects[id], frame[id]);
    return composed;
}

// The window's own painting (its frame), without its children.
QImage paintedFrame(QWidget& window, const QRegion& region, QColor untouched = Qt::magenta)
{
    QImage painted(window.size(), QImage::Format_ARGB32_Premultiplied);
    painted.fill(untouched);
    window.render(&painted, QPoint(), region, QWidget::DrawWindowBackground);
    return painted;
}

TEST_F(SkinnedWindow, KeptFramePaintsWhatTheWholeComposedFramePaintedAndOnlyWhereAsked)
{
    window.show();
    for (const QSize size : {QSize(400, 300), QSize(1055, 700), QSize(933, 611)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        window.resize(size);
        QCoreApplication::processEvents();
        const QImage expected = frameComposedWhole(window.size());
        // The corners the mask cuts are painted by nobody.
        const QRegion shown = window.mask();
        auto differences = [&](const QImage& painted, const QRegion& asked) {
            int differing = 0;
            int outside = 0;
            for (int y = 0; y < window.height(); ++y) {
                for (int x = 0; x < window.width(); ++x) {
                    if (!shown.contains(QPoint(x, y)))
                        continue;
                    if (asked.contains(QPoint(x, y)))
                        differing += painted.pixel(x, y) != expected.pixel(x, y);
                    else
                        outside += painted.pixel(x, y) != QColor(Qt::magenta).rgba();
                }
            }
            return std::make_pair(differing, outside);
        };
        const QRegion whole(window.rect());
        EXPECT_EQ(differences(paintedFrame(window, whole), whole), std::make_pair(0, 0));
        // A second paint of the same size paints the same.
        EXPECT_EQ(differences(paintedFrame(window, whole), whole), std::make_pair(0, 0));

        // A paint of two strips paints them, as the whole frame has them, and nothing else.
        const QRegion strips =
            QRegion(5, 0, 40, window.height()) + QRegion(0, window.height() - 30, window.width(), 30);
        EXPECT_EQ(differences(paintedFrame(window, strips), strips), std::make_pair(0, 0));
    }
}

TEST_F(SkinnedWindow, CornerMaskFollowsTheSizeAndIsNotCutAgainAtEveryPaint)
{
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.mask().boundingRect(), QRect(0, 0, 400, 300));
    EXPECT_FALSE(window.mask().contains(QPoint(399, 299)));

    // A paint keeps whatever mask was set.
    const QRegion custom(0, 0, 50, 50);
    window.setMask(custom);
    window.repaint();
    paintedFrame(window, QRegion(window.rect()));
    EXPECT_EQ(window.mask(), custom);

    // A new size cuts the corners for it.
    window.resize(500, 350);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.mask().boundingRect(), QRect(0, 0, 500, 350));
    EXPECT_FALSE(window.mask().contains(QPoint(499, 349)));
    EXPECT_TRUE(window.mask().contains(QPoint(497, 349)));
    EXPECT_FALSE(window.mask().contains(QPoint(1, 0)));
}

} // namespace
