// The skinned buttons: which picture each state paints, the signals of
// clicks, checking and the two-part button, and their sizes.
#include "skin_fixture.h"

#include "VZAnimateButton.h"
#include "VZButton.h"
#include "VZCombinButton.h"
#include "VZMenuItemButton.h"
#include "VZPushButton.h"
#include "VZSearchButton.h"
#include "VZSystemButton.h"
#include "VZTabButton.h"

#include <QApplication>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using vztest::paintedColour;
using vztest::skinColour;

// Ids of the fixture's "button" picture: rows from the top, full width and
// 20 pixels narrower.
const int kNormal = 39, kHover = 40, kPressed = 41, kDisabled = 42;
const int kNarrowNormal = 43;

void enter(QWidget& widget)
{
    QEnterEvent event(QPointF(1, 1), QPointF(1, 1), widget.mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(&widget, &event);
}

void leave(QWidget& widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&widget, &event);
}

void moveTo(QWidget& widget, QPoint at)
{
    QMouseEvent event(QEvent::MouseMove, at, widget.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

class SkinnedButtons : public ::testing::Test
{
protected:
    vztest::SkinFolder skins;
    QWidget parent;

    // The colour the button paints at a point clear of any text.
    QRgb shown(QWidget& button) { return paintedColour(button, QPoint(2, 2)); }
};

TEST_F(SkinnedButtons, TheFixtureGivesEveryStateAColourOfItsOwn)
{
    const std::set<QRgb> colours = {skinColour(kNormal), skinColour(kHover), skinColour(kPressed),
                                    skinColour(kDisabled)};
    EXPECT_EQ(colours.size(), 4u);
}

TEST_F(SkinnedButtons, ASystemButtonFollowsTheMouseThroughItsThreePictures)
{
    CVZSystemButton button(&parent, kNormal, kPressed, kHover);
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    EXPECT_EQ(button.size(), QSize(100, 24));
    EXPECT_TRUE(button.isFlat());

    struct Step
    {
        const char* what;
        std::function<void()> act;
        int state;
        int picture;
        int clicks;
    };
    const Step steps[] = {
        {"at rest", [] {}, CVZSystemButton::kNormal, kNormal, 0},
        {"mouse enters", [&] { enter(button); }, CVZSystemButton::kHover, kHover, 0},
        {"left press", [&] { QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5)); },
         CVZSystemButton::kPressed, kPressed, 0},
        {"release outside the button",
         [&] { QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(300, 90)); }, CVZSystemButton::kHover,
         kHover, 1},
        {"mouse leaves", [&] { leave(button); }, CVZSystemButton::kNormal, kNormal, 1},
        {"right press", [&] { QTest::mousePress(&button, Qt::RightButton, {}, QPoint(5, 5)); },
         CVZSystemButton::kNormal, kNormal, 1},
        {"right release", [&] { QTest::mouseRelease(&button, Qt::RightButton, {}, QPoint(5, 5)); },
         CVZSystemButton::kNormal, kNormal, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(button.paintState(), s.state);
        EXPECT_EQ(shown(button), skinColour(s.picture));
        EXPECT_EQ(clicked.count(), s.clicks);
    }
    EXPECT_EQ(clicked.at(0).at(0).toBool(), false);
}

TEST_F(SkinnedButtons, ADisabledButtonKeepsItsLastPictureAndEmitsNothing)
{
    CVZSystemButton button(&parent, kNormal, kPressed, kHover);
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    enter(button);
    button.setEnabled(false);
    leave(button);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(5, 5));
    enter(button);
    EXPECT_EQ(button.paintState(), CVZSystemButton::kHover);
    EXPECT_EQ(clicked.count(), 0);
}

TEST_F(SkinnedButtons, NewSkinIdsResizeTheButtonToTheirNormalPicture)
{
    CVZSystemButton button(&parent, kNormal, kPressed, kHover);
    button.setSkinIds(kNarrowNormal, kNarrowNormal + 2, kNarrowNormal + 1);
    EXPECT_EQ(button.size(), QSize(80, 24));
    EXPECT_EQ(shown(button), skinColour(kNormal)); // same row, narrower cut
    button.setSkinIds(21, 23, 22);
    EXPECT_EQ(button.size(), QSize(25, 23));
    EXPECT_EQ(shown(button), skinColour(21));
}

TEST_F(SkinnedButtons, ATextButtonCentresItsTextInItsColourAndCutsItWithAnEllipsis)
{
    CVZButton button(&parent, kNormal, kPressed, kHover);
    EXPECT_EQ(button.textColor(), QColor(37, 101, 128));
    const QImage bare = button.grab().toImage();

    button.setTextColor(QColor(255, 255, 255));
    button.setButtonText(QStringLiteral("确定"));
    const QImage short_ = button.grab().toImage();
    // The text lies around the centre, and the picture still fills the rest.
    int white = 0, whiteLeft = 0;
    for (int y = 0; y < short_.height(); ++y)
        for (int x = 0; x < short_.width(); ++x)
            if (short_.pixel(x, y) != bare.pixel(x, y)) {
                ++white;
                whiteLeft += x < 30;
            }
    EXPECT_GT(white, 0);
    EXPECT_EQ(whiteLeft, 0);
    EXPECT_EQ(short_.pixel(2, 2), skinColour(kNormal));

    // A text far wider than the button ends in an ellipsis inside it: nothing
    // is drawn in the last two columns.
    button.setButtonText(QString(60, QLatin1Char('W')));
    const QImage long_ = button.grab().toImage();
    int edge = 0;
    for (int y = 0; y < long_.height(); ++y)
        for (int x : {0, 1, 98, 99})
            edge += long_.pixel(x, y) != bare.pixel(x, y);
    EXPECT_EQ(edge, 0);
}

TEST_F(SkinnedButtons, ACheckedPushButtonKeepsItsPressedPictureAndEmitsNoClick)
{
    CVZPushButton button(&parent, kNormal, kPressed, kHover, kDisabled);
    button.setCheckable(true);
    QSignalSpy clicked(&button, &QAbstractButton::clicked);

    enter(button);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(button.isChecked());
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(shown(button), skinColour(kPressed));
    leave(button);
    enter(button);
    EXPECT_EQ(shown(button), skinColour(kPressed));

    // Unchecked under the mouse: the picture stays until the mouse leaves.
    button.setChecked(false);
    EXPECT_EQ(shown(button), skinColour(kPressed));
    leave(button);
    EXPECT_EQ(shown(button), skinColour(kNormal));

    // Checked and unchecked through Qt while the mouse is away.
    button.setChecked(true);
    EXPECT_EQ(shown(button), skinColour(kPressed));
    button.setChecked(false);
    EXPECT_EQ(shown(button), skinColour(kNormal));

    // A press on a checked button unchecks it, and that click counts.
    button.setChecked(true);
    enter(button);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(button.isChecked());
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(shown(button), skinColour(kHover));
}

TEST_F(SkinnedButtons, ADisabledPushButtonShowsItsFourthPictureAndGreyText)
{
    CVZPushButton button(&parent, kNormal, kPressed, kHover, kDisabled);
    button.setButtonText(QStringLiteral("发送"));
    button.setEnabled(false);
    const QImage image = button.grab().toImage();
    EXPECT_EQ(image.pixel(2, 2), skinColour(kDisabled));
    bool grey = false;
    for (int y = 0; y < image.height() && !grey; ++y)
        for (int x = 0; x < image.width() && !grey; ++x)
            grey = QColor(image.pixel(x, y)) == QColor(120, 120, 120);
    EXPECT_TRUE(grey);
    button.setEnabled(true);
    EXPECT_EQ(shown(button), skinColour(kNormal));
}

TEST_F(SkinnedButtons, ATabClickEmitsClickedTwiceAndTheTabSignalOnce)
{
    CVZTabButton tab(&parent, 51, 53, 52);
    QSignalSpy clicked(&tab, &QAbstractButton::clicked);
    QSignalSpy tabClicked(&tab, &CVZTabButton::onTabButtonClick);
    EXPECT_TRUE(tab.isCheckable());
    QTest::mouseClick(&tab, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicked.count(), 2);
    ASSERT_EQ(tabClicked.count(), 1);
    EXPECT_EQ(tabClicked.at(0).at(0).value<CVZTabButton*>(), &tab);
    // The owner, not the press, decides the check state.
    EXPECT_FALSE(tab.isChecked());
    EXPECT_EQ(shown(tab), skinColour(52));
    tab.setChecked(true);
    leave(tab);
    EXPECT_EQ(shown(tab), skinColour(53));
}

TEST_F(SkinnedButtons, TheSearchButtonPointsAHandWhileTheMouseIsOverIt)
{
    CVZSearchButton button(&parent, 91, 93, 92);
    enter(button);
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(button.paintState(), CVZSystemButton::kHover);
    leave(button);
    EXPECT_EQ(button.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(SkinnedButtons, AnAnimateButtonsIconFollowsTheMouse)
{
    CVZAnimateButton button(&parent, 36, 38, 37);
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(button.iconSize(), QSize(20, 20));
    EXPECT_EQ(button.iconId(), 36);
    enter(button);
    EXPECT_EQ(button.iconId(), 37);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(button.iconId(), 38);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(button.iconId(), 37);
    EXPECT_EQ(clicked.count(), 1);
    leave(button);
    EXPECT_EQ(button.iconId(), 36);
    EXPECT_EQ(button.icon().pixmap(20, 20).toImage().pixel(10, 10), skinColour(36));
}

// The chat window's send button: a to e left, f to m right.
class CombinButton : public SkinnedButtons
{
protected:
    CVZCombinButton button{57, 59, 58, 60, 61, 62, 64, 63, 65, 66, &parent};
    const int a = 57, b = 59, c = 58, d = 60, e = 61, f = 62, g = 64, h = 63, l = 65, m = 66;

    // The colours of the left and the right part.
    std::pair<QRgb, QRgb> shownParts()
    {
        const QImage image = button.grab().toImage();
        return {image.pixel(16, 15), image.pixel(40, 15)};
    }
    std::pair<QRgb, QRgb> pictures(int left, int right) { return {skinColour(left), skinColour(right)}; }
};

TEST_F(CombinButton, HasTheSizeOfItsTwoRestingPictures)
{
    EXPECT_EQ(button.size(), QSize(48, 30));
    EXPECT_EQ(button.leftRect(), QRect(0, 0, 32, 30));
    EXPECT_EQ(button.rightRect(), QRect(32, 0, 16, 30));
    EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(button.hasMouseTracking());
}

TEST_F(CombinButton, PaintsThePicturesOfEachSituation)
{
    QSignalSpy left(&button, &CVZCombinButton::signalLeftButtonClick);
    QSignalSpy right(&button, &CVZCombinButton::signalRightButtonClick);
    const QPoint inLeft(10, 10), inRight(40, 10);
    struct Step
    {
        const char* what;
        std::function<void()> act;
        int leftPicture, rightPicture;
        int leftClicks, rightClicks;
    };
    const Step steps[] = {
        {"mouse away", [] {}, a, f, 0, 0},
        {"entered, over neither part yet", [&] { enter(button); }, a, f, 0, 0},
        {"over the left part", [&] { moveTo(button, inLeft); }, d, h, 0, 0},
        {"left part pressed", [&] { QTest::mousePress(&button, Qt::LeftButton, {}, inLeft); }, b, h, 0, 0},
        {"left part released", [&] { QTest::mouseRelease(&button, Qt::LeftButton, {}, inLeft); }, d, h, 1, 0},
        {"over the right part", [&] { moveTo(button, inRight); }, c, l, 1, 0},
        {"right part pressed", [&] { QTest::mousePress(&button, Qt::LeftButton, {}, inRight); }, c, g, 1, 0},
        {"right part released", [&] { QTest::mouseRelease(&button, Qt::LeftButton, {}, inRight); }, c, l, 1,
         1},
        {"mouse leaves", [&] { leave(button); }, a, f, 1, 1},
        {"disabled", [&] { button.setEnabled(false); }, e, m, 1, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(shownParts(), pictures(s.leftPicture, s.rightPicture));
        EXPECT_EQ(left.count(), s.leftClicks);
        EXPECT_EQ(right.count(), s.rightClicks);
    }
}

TEST_F(CombinButton, APressInOnePartAndAReleaseInTheOtherEmitsNothingUntilTheMouseLeaves)
{
    QSignalSpy left(&button, &CVZCombinButton::signalLeftButtonClick);
    QSignalSpy right(&button, &CVZCombinButton::signalRightButtonClick);
    enter(button);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_EQ(left.count() + right.count(), 0);
    // The left press is still recorded: the left part shows pressed.
    EXPECT_EQ(shownParts(), pictures(b, h));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(left.count(), 1);

    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    leave(button);
    enter(button);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(left.count(), 1);
}

TEST_F(SkinnedButtons, AMenuRowEmitsItsClickOnceForAReleaseUnderTheMouse)
{
    QPixmap icon(16, 16);
    icon.fill(Qt::red);
    CVZMenuItemButton item(icon, QStringLiteral("在线"), &parent);
    item.resize(120, 24);
    QSignalSpy clicked(&item, &CVZMenuItemButton::signalItemClick);

    QTest::mouseRelease(&item, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicked.count(), 0);
    const QImage rest = item.grab().toImage();
    EXPECT_EQ(rest.pixel(15, 12), qRgb(255, 0, 0)); // icon centred at x 15

    enter(item);
    const QImage hovered = item.grab().toImage();
    EXPECT_EQ(hovered.pixel(60, 1), skinColour(196)); // the selection mark
    EXPECT_EQ(hovered.pixel(15, 12), qRgb(255, 0, 0));
    QTest::mouseRelease(&item, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_FALSE(item.isHovered());
    QTest::mouseRelease(&item, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicked.count(), 1);
}

} // namespace
