// The screenshot tool on a fake desktop: drawing, normalising, the eight
// handles, moving against the screen's edges, clearing, accepting and
// cancelling, what reaches the clipboard, the dimmed picture and the
// information box, and the settings' hot-key texts as key sequences.
#include "VZScreenGrabber.h"
#include "VZShotScreen.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace shot_screen_test {

constexpr int kShotDesktopWidth = 400;
constexpr int kShotDesktopHeight = 300;

// Every pixel of the fake desktop tells where it is: red x, green y.
QPixmap shotDesktop()
{
    QImage image(kShotDesktopWidth, kShotDesktopHeight, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, 77));
    }
    return QPixmap::fromImage(image);
}

QRect corners(int left, int top, int right, int bottom)
{
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

class ShotScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QApplication::clipboard()->clear();
        shot.grabScreen();
    }

    void mouse(QEvent::Type type, const QPoint& at, Qt::MouseButton button = Qt::LeftButton)
    {
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, at, shot.mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(&shot, &event);
    }
    void press(const QPoint& at, Qt::MouseButton button = Qt::LeftButton)
    {
        mouse(QEvent::MouseButtonPress, at, button);
    }
    void release(const QPoint& at, Qt::MouseButton button = Qt::LeftButton)
    {
        mouse(QEvent::MouseButtonRelease, at, button);
    }
    void hover(const QPoint& at)
    {
        QMouseEvent event(QEvent::MouseMove, at, shot.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&shot, &event);
    }
    void dragTo(const QPoint& at)
    {
        QMouseEvent event(QEvent::MouseMove, at, shot.mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&shot, &event);
    }
    void drag(const QPoint& from, const QPoint& to)
    {
        press(from);
        dragTo(to);
        release(to);
    }
    void rightClick(const QPoint& at)
    {
        press(at, Qt::RightButton);
        release(at, Qt::RightButton);
    }
    void doubleClick(const QPoint& at)
    {
        press(at);
        release(at);
        mouse(QEvent::MouseButtonDblClick, at);
        release(at);
    }
    // The selection of the usual cases: (100, 100) to (199, 149).
    void selectUsual() { drag(QPoint(100, 100), QPoint(199, 149)); }
    QImage painted()
    {
        QImage image(shot.size(), QImage::Format_RGB32);
        shot.render(&image);
        return image;
    }
    QImage clipboardPicture() const { return QApplication::clipboard()->image(); }

    CVZPictureScreenGrabber grabber{shotDesktop()};
    CVZScreenGrabberScope grabberScope{grabber};
    CVZShotScreen shot;
    QSignalSpy accepted{&shot, &QDialog::accepted};
    QSignalSpy rejected{&shot, &QDialog::rejected};
};

TEST_F(ShotScreen, CoversTheDesktopWithAFrozenDimmedPictureUnderTheToolCursor)
{
    EXPECT_EQ(shot.size(), QSize(kShotDesktopWidth, kShotDesktopHeight));
    EXPECT_EQ(shot.windowFlags() & ~Qt::WindowType_Mask, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(shot.isWindow());
    EXPECT_TRUE(shot.hasMouseTracking());
    EXPECT_EQ(grabber.grabs(), 1);
    EXPECT_EQ(shot.desktopPicture().toImage().pixelColor(120, 40), QColor(120, 40, 77));

    // Grey at alpha 80 over the picture.
    QImage expected(1, 1, QImage::Format_RGB32);
    expected.setPixel(0, 0, qRgb(120, 40, 77));
    QPainter(&expected).fillRect(0, 0, 1, 1, CVZShotScreen::kDimColour);
    EXPECT_EQ(shot.dimmedPicture().toImage().pixelColor(120, 40), expected.pixelColor(0, 0));
    EXPECT_EQ(painted().pixelColor(120, 40), expected.pixelColor(0, 0)) << "no selection: all dimmed";

    EXPECT_EQ(shot.cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(shot.cursor().hotSpot(), QPoint(0, 0));
    EXPECT_EQ(shot.toolCursor().pixmap().size(), QSize(32, 32));
}

TEST_F(ShotScreen, ADraggedSelectionAcceptedWithReturnPutsItsPixelsBothEdgesIncludedOnTheClipboard)
{
    selectUsual();
    EXPECT_EQ(shot.selection(), corners(100, 100, 199, 149));
    EXPECT_TRUE(shot.selectionDone());
    EXPECT_EQ(shot.infoLines().value(0), QStringLiteral("区域大小:99*49"));
    EXPECT_EQ(shot.infoLines().value(2), QStringLiteral("双击可以快速完成截图。"));

    QTest::keyClick(&shot, Qt::Key_Return);
    ASSERT_EQ(accepted.count(), 1);
    EXPECT_EQ(shot.result(), QDialog::Accepted);
    const QImage picture = clipboardPicture();
    ASSERT_EQ(picture.size(), QSize(100, 50));
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(100, 100, 77)) << "the undimmed picture";
    EXPECT_EQ(picture.pixelColor(99, 49), QColor(199, 149, 77));
}

TEST_F(ShotScreen, ADoubleClickAnywhereAcceptsASelectionAndCancelsWithoutOne)
{
    doubleClick(QPoint(20, 20));
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_EQ(accepted.count(), 0);

    shot.grabScreen();
    selectUsual();
    doubleClick(QPoint(350, 250));
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(clipboardPicture().size(), QSize(100, 50));
}

TEST_F(ShotScreen, ANewSelectionIsNormalisedFromItsAnchorWhicheverWayItIsDrawn)
{
    struct Case
    {
        const char* what;
        QPoint pointer;
        QRect selection;
    } cases[] = {
        {"right and below", {250, 260}, corners(200, 200, 250, 260)},
        {"left and above", {150, 120}, corners(150, 120, 200, 200)},
        {"left and below", {150, 260}, corners(150, 200, 200, 260)},
        {"left on the row", {150, 200}, corners(150, 200, 200, 200)},
        {"right and above", {250, 120}, corners(200, 120, 250, 200)},
        {"straight above", {200, 120}, corners(200, 120, 200, 200)},
        {"on the row to the right", {250, 200}, corners(0, 0, 0, 0)},
        {"straight below", {200, 260}, corners(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shot.grabScreen();
        press(QPoint(200, 200));
        dragTo(c.pointer);
        EXPECT_EQ(shot.selection(), c.selection);
        release(c.pointer);
    }
}

TEST_F(ShotScreen, TheHitTestFindsTheHandlesTheEdgesAndTheInsideAndSetsTheCursor)
{
    EXPECT_EQ(shot.hitTest(QPoint(0, 0)), CVZShotScreen::HitNone) << "no selection";
    selectUsual(); // middles: x 149, y 124
    struct Case
    {
        const char* what;
        QPoint at;
        int code;
        Qt::CursorShape cursor;
    } cases[] = {
        {"top-left handle, its corner pixel", {98, 98}, CVZShotScreen::HitTopLeft, Qt::SizeFDiagCursor},
        {"top middle handle", {151, 102}, CVZShotScreen::HitTop, Qt::SizeVerCursor},
        {"top-right handle", {201, 98}, CVZShotScreen::HitTopRight, Qt::SizeBDiagCursor},
        {"bottom-left handle", {100, 151}, CVZShotScreen::HitBottomLeft, Qt::SizeBDiagCursor},
        {"bottom middle handle", {147, 147}, CVZShotScreen::HitBottom, Qt::SizeVerCursor},
        {"bottom-right handle", {197, 147}, CVZShotScreen::HitBottomRight, Qt::SizeFDiagCursor},
        {"left middle handle", {98, 126}, CVZShotScreen::HitLeft, Qt::SizeHorCursor},
        {"right middle handle", {201, 122}, CVZShotScreen::HitRight, Qt::SizeHorCursor},
        {"left edge between handles", {100, 110}, CVZShotScreen::HitLeft, Qt::SizeHorCursor},
        {"top edge between handles", {120, 100}, CVZShotScreen::HitTop, Qt::SizeVerCursor},
        {"right edge between handles", {199, 140}, CVZShotScreen::HitRight, Qt::SizeHorCursor},
        {"bottom edge between handles", {180, 149}, CVZShotScreen::HitBottom, Qt::SizeVerCursor},
        {"inside", {130, 130}, CVZShotScreen::HitInside, Qt::SizeAllCursor},
        {"just outside a handle", {97, 97}, CVZShotScreen::HitNone, Qt::BitmapCursor},
        {"outside beside an edge", {120, 99}, CVZShotScreen::HitNone, Qt::BitmapCursor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hover(c.at);
        EXPECT_EQ(shot.hitCode(), c.code);
        EXPECT_EQ(shot.cursor().shape(), c.cursor);
    }
    EXPECT_EQ(shot.selection(), corners(100, 100, 199, 149)) << "hovering changes nothing";
}

TEST_F(ShotScreen, HandlesResizeFromTheOppositeSideAndTurnTheSelectionOverWhenDraggedPastIt)
{
    struct Case
    {
        const char* what;
        QPoint grip;
        QPoint to;
        QRect selection;
    } cases[] = {
        {"bottom-right corner outwards", {199, 149}, {260, 200}, corners(100, 100, 260, 200)},
        {"top-left corner past the bottom-right", {100, 100}, {230, 180}, corners(199, 149, 230, 180)},
        {"top-right corner up and right", {199, 100}, {240, 60}, corners(100, 60, 240, 149)},
        {"bottom-left corner down and left", {100, 149}, {50, 190}, corners(50, 100, 199, 190)},
        {"top edge upwards", {120, 100}, {125, 70}, corners(100, 70, 199, 149)},
        {"bottom edge past the top", {149, 149}, {155, 60}, corners(100, 60, 199, 100)},
        {"left edge past the right", {100, 124}, {260, 130}, corners(199, 100, 260, 149)},
        {"right edge inwards", {199, 130}, {150, 90}, corners(100, 100, 150, 149)},
        {"left edge onto the right edge", {100, 110}, {199, 110}, corners(199, 100, 199, 149)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shot.grabScreen();
        selectUsual();
        drag(c.grip, c.to);
        EXPECT_EQ(shot.selection(), c.selection);
    }
    EXPECT_TRUE(shot.isSelectionEmpty()) << "an edge dragged onto the fixed side";
}

TEST_F(ShotScreen, TheCodeFoundAtThePressHoldsForTheWholeDrag)
{
    selectUsual();
    press(QPoint(100, 124)); // left edge
    dragTo(QPoint(130, 124));
    dragTo(QPoint(130, 60)); // now over nothing in particular, still the left edge
    EXPECT_EQ(shot.hitCode(), CVZShotScreen::HitLeft);
    release(QPoint(130, 60));
    EXPECT_EQ(shot.selection(), corners(130, 100, 199, 149));
}

TEST_F(ShotScreen, MovingInsideShiftsTheSelectionAndSlidesAlongAScreenEdge)
{
    selectUsual();
    drag(QPoint(150, 120), QPoint(170, 110));
    EXPECT_EQ(shot.selection(), corners(120, 90, 219, 139));

    // Pressed to the left edge, a diagonal drag moves it only vertically.
    drag(QPoint(150, 120), QPoint(30, 120));
    EXPECT_EQ(shot.selection(), corners(0, 90, 99, 139));
    drag(QPoint(50, 120), QPoint(40, 140));
    EXPECT_EQ(shot.selection(), corners(0, 110, 99, 159));

    // Against the top edge it moves only sideways.
    drag(QPoint(50, 120), QPoint(50, 10));
    EXPECT_EQ(shot.selection(), corners(0, 0, 99, 49)) << "to the corner: not past it";
    drag(QPoint(50, 20), QPoint(60, 10));
    EXPECT_EQ(shot.selection(), corners(10, 0, 109, 49));

    // Out past the corner on both axes: no move at all.
    drag(QPoint(50, 20), QPoint(30, 10));
    EXPECT_EQ(shot.selection(), corners(10, 0, 109, 49));
    drag(QPoint(50, 20), QPoint(35, 5));
    EXPECT_EQ(shot.selection(), corners(10, 0, 109, 49));

    // The bottom-right corner of the screen.
    drag(QPoint(50, 20), QPoint(350, 290));
    EXPECT_EQ(shot.selection(), corners(10, 0, 109, 49)) << "past the bottom-right corner at once";
    drag(QPoint(50, 20), QPoint(340, 270));
    EXPECT_EQ(shot.selection(), corners(300, 250, 399, 299));
}

TEST_F(ShotScreen, ALeftPressOutsideASelectionDoesNothingAndARightClickOutsideClearsIt)
{
    selectUsual();
    drag(QPoint(300, 250), QPoint(350, 280));
    EXPECT_EQ(shot.selection(), corners(100, 100, 199, 149));

    rightClick(QPoint(150, 120));
    EXPECT_EQ(shot.selection(), corners(100, 100, 199, 149)) << "inside: kept";
    EXPECT_EQ(rejected.count(), 0);

    rightClick(QPoint(300, 250));
    EXPECT_TRUE(shot.isSelectionEmpty());
    EXPECT_EQ(shot.selection(), corners(0, 0, 0, 0));
    EXPECT_EQ(rejected.count(), 0) << "cleared, still open";

    drag(QPoint(20, 30), QPoint(60, 50));
    EXPECT_EQ(shot.selection(), corners(20, 30, 60, 50)) << "drawn again";

    shot.grabScreen();
    rightClick(QPoint(300, 250));
    EXPECT_EQ(rejected.count(), 1) << "no selection: closes";
    EXPECT_EQ(shot.result(), QDialog::Rejected);
}

TEST_F(ShotScreen, KeysAcceptCancelOrDoNothing)
{
    // A click without a drag leaves no selection: Return cancels.
    press(QPoint(100, 100));
    release(QPoint(100, 100));
    QTest::keyClick(&shot, Qt::Key_Return);
    EXPECT_EQ(rejected.count(), 1);

    shot.grabScreen();
    selectUsual();
    QTest::keyClick(&shot, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(&shot, Qt::Key_Space);
    EXPECT_EQ(accepted.count() + rejected.count(), 1) << "keypad Enter and other keys do nothing";
    QTest::keyClick(&shot, Qt::Key_Escape);
    EXPECT_EQ(rejected.count(), 2);
    EXPECT_TRUE(clipboardPicture().isNull()) << "a cancel leaves the clipboard alone";
}

TEST_F(ShotScreen, TheInformationBoxStandsAboveTheSelectionOrInsideItNearTheTop)
{
    const int height = shot.infoBox().height();
    ASSERT_GE(height, CVZShotScreen::kInfoBoxHeight);
    const int rise = height + CVZShotScreen::kInfoBoxGap;
    struct Case
    {
        const char* what;
        QPoint from;
        QPoint to;
        QPoint box;
    } cases[] = {
        {"top at 200", {40, 200}, {140, 260}, {40, 200 - rise}},
        {"top at 30", {40, 30}, {140, 90}, {40, 30 + CVZShotScreen::kInfoBoxGap}},
        {"top just low enough", {40, rise}, {140, rise + 30}, {40, 0}},
        // Kept on the screen sideways: the whole text stays readable.
        {"at the right edge",
         {380, 200},
         {399, 260},
         {kShotDesktopWidth - shot.infoBox().width(), 200 - rise}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shot.grabScreen();
        drag(c.from, c.to);
        EXPECT_EQ(shot.infoBoxTopLeft(), c.box);
        EXPECT_EQ(shot.infoBox().height(), height);
    }
}

TEST_F(ShotScreen, TheSelectionShowsUndimmedInItsFrameWithHandlesAndTheColourUnderThePointer)
{
    press(QPoint(100, 100));
    dragTo(QPoint(250, 180));
    dragTo(QPoint(199, 149)); // the readout follows the last pointer
    release(QPoint(199, 149));
    EXPECT_EQ(shot.infoLines().value(1), QStringLiteral("当前RGB(199,149,77)"));

    const QImage image = painted();
    EXPECT_EQ(image.pixelColor(150, 130), QColor(150, 130, 77)) << "inside: undimmed";
    EXPECT_EQ(image.pixelColor(100, 110), CVZShotScreen::kSelectionColour) << "the frame";
    EXPECT_EQ(image.pixelColor(199, 140), CVZShotScreen::kSelectionColour);
    EXPECT_EQ(image.pixelColor(98, 98), CVZShotScreen::kSelectionColour) << "a handle";
    EXPECT_EQ(image.pixelColor(201, 126), CVZShotScreen::kSelectionColour);
    EXPECT_NE(image.pixelColor(260, 200), QColor(260 % 256, 200, 77)) << "outside: dimmed";
    // The information box: grey over the dimmed picture above the selection.
    const QRect box = shot.infoBox();
    EXPECT_EQ(box.bottom(), 100 - CVZShotScreen::kInfoBoxGap - 1);
    EXPECT_GE(box.width(), CVZShotScreen::kInfoBoxWidth);
    EXPECT_NE(image.pixelColor(box.right() - 1, box.top() + 1),
              shot.dimmedPicture().toImage().pixelColor(box.right() - 1, box.top() + 1));
    EXPECT_EQ(image.pixelColor(box.right() + 2, box.top() + 1),
              shot.dimmedPicture().toImage().pixelColor(box.right() + 2, box.top() + 1));
}

TEST_F(ShotScreen, AGrabForgetsTheLastSelectionAndTakesANewPicture)
{
    selectUsual();
    press(QPoint(150, 120)); // moving, left down
    shot.grabScreen();
    EXPECT_TRUE(shot.isSelectionEmpty());
    EXPECT_EQ(shot.selection(), corners(0, 0, 0, 0));
    EXPECT_FALSE(shot.selectionDone());
    EXPECT_EQ(shot.hitCode(), CVZShotScreen::HitNone);
    EXPECT_EQ(grabber.grabs(), 2);

    // A larger desktop (a screen came) is covered whole by the next grab.
    QPixmap wider(600, 300);
    wider.fill(Qt::darkGreen);
    grabber.setDesktop(wider);
    shot.grabScreen();
    EXPECT_EQ(shot.size(), QSize(600, 300));
    EXPECT_EQ(shot.desktopPicture().toImage().pixelColor(550, 10), QColor(Qt::darkGreen));
}

TEST_F(ShotScreen, TheInformationBoxReadsTheSameOverALightAndADarkDesktop)
{
    // The ground hides what is under it, the white text keeps a margin from
    // the box's edges, and the box holds its longest line.
    QImage ground[2];
    int i = 0;
    for (const QColor& desktop : {QColor(Qt::white), QColor(Qt::black)}) {
        SCOPED_TRACE(desktop.name().toStdString());
        QPixmap plain(kShotDesktopWidth, kShotDesktopHeight);
        plain.fill(desktop);
        grabber.setDesktop(plain);
        shot.grabScreen();
        selectUsual();
        const QRect box = shot.infoBox();
        const QImage image = painted();
        ground[i++] = image.copy(box);
        int light = 0;
        QRect text;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x) {
                if (qGray(image.pixel(x, y)) > 200) {
                    ++light;
                    text |= QRect(x, y, 1, 1);
                }
            }
        }
        EXPECT_GT(light, 100) << "the white text";
        const int margin = CVZShotScreen::kInfoPadding - 2;
        EXPECT_GE(text.left() - box.left(), margin);
        EXPECT_GE(text.top() - box.top(), margin);
        EXPECT_GE(box.right() - text.right(), margin);
        EXPECT_GE(box.bottom() - text.bottom(), margin);
        const QFontMetrics metrics(shot.font());
        for (const QString& line : shot.infoLines())
            EXPECT_LE(metrics.horizontalAdvance(line) + 2 * CVZShotScreen::kInfoPadding, box.width())
                << line.toStdString();
    }
    // The same ground over white as over black, give or take a little.
    ASSERT_EQ(ground[0].size(), ground[1].size());
    for (const QPoint& at : {QPoint(1, 1), QPoint(ground[0].width() - 2, ground[0].height() - 2),
                             QPoint(ground[0].width() - 2, 1)}) {
        const int over = qGray(ground[0].pixel(at)) - qGray(ground[1].pixel(at));
        EXPECT_LE(std::abs(over), 24) << at.x() << "," << at.y();
    }
}

TEST_F(ShotScreen, OnAScaledScreenTheClipboardGetsEveryPixelOfTheSelection)
{
    // Twice the points in each direction, every pixel telling where it is.
    QImage pattern(2 * kShotDesktopWidth, 2 * kShotDesktopHeight, QImage::Format_RGB32);
    for (int y = 0; y < pattern.height(); ++y) {
        for (int x = 0; x < pattern.width(); ++x)
            pattern.setPixel(x, y, qRgb(x % 256, y % 256, 77));
    }
    QPixmap sharp = QPixmap::fromImage(pattern);
    sharp.setDevicePixelRatio(2);
    grabber.setDesktop(sharp);
    shot.grabScreen();
    EXPECT_EQ(shot.size(), QSize(kShotDesktopWidth, kShotDesktopHeight)) << "in points";

    press(QPoint(100, 100));
    dragTo(QPoint(199, 149));
    release(QPoint(199, 149));
    EXPECT_EQ(shot.infoLines().value(0), QStringLiteral("区域大小:99*49"));
    EXPECT_EQ(shot.infoLines().value(1), QStringLiteral("当前RGB(142,42,77)")) << "the pixel at (398, 298)";
    EXPECT_EQ(painted().pixelColor(150, 130), QColor(300 % 256, 260 % 256, 77)) << "inside: undimmed";

    QTest::keyClick(&shot, Qt::Key_Return);
    const QImage picture = clipboardPicture();
    ASSERT_EQ(picture.size(), QSize(200, 100));
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(200, 200, 77));
    EXPECT_EQ(picture.pixelColor(199, 99), QColor(399 % 256, 299 % 256, 77));
}

TEST(ShotHotKey, TheSettingsKeyTextsBecomeKeySequencesQtMatches)
{
    struct Case
    {
        const char* text;
        QKeySequence expected;
    } cases[] = {
        {"Alt+C", QKeySequence(Qt::ALT | Qt::Key_C)},
        {"Win+A", QKeySequence(Qt::META | Qt::Key_A)},
        {"Win+Ctrl+Alt+Shift+Z", QKeySequence(Qt::META | Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_Z)},
        {"Ctrl+PageUp", QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
        {"Shift+PageDown", QKeySequence(Qt::SHIFT | Qt::Key_PageDown)},
        {"Ctrl+Esc", QKeySequence(Qt::CTRL | Qt::Key_Escape)},
        {"Alt+Ins", QKeySequence(Qt::ALT | Qt::Key_Insert)},
        {"Alt+Del", QKeySequence(Qt::ALT | Qt::Key_Delete)},
        {"Ctrl+Home", QKeySequence(Qt::CTRL | Qt::Key_Home)},
        {"Ctrl+Down", QKeySequence(Qt::CTRL | Qt::Key_Down)},
        {"Shift+7", QKeySequence(Qt::SHIFT | Qt::Key_7)},
        {"Ctrl+F35", QKeySequence(Qt::CTRL | Qt::Key_F35)},
        {"F12", QKeySequence(Qt::Key_F12)},
        {"", QKeySequence()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CVZShotScreen::hotKeySequence(QString::fromLatin1(c.text)), c.expected);
    }
}

} // namespace shot_screen_test
