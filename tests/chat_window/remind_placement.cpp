// Where the pop-up boxes open: the bottom-right corner of the available area
// of the tray's screen, inside that area whatever the box's size.
#include "VZPopupPlacement.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

class PopupPlacement : public ::testing::Test
{
protected:
    void TearDown() override { vzpopup::setTrayGeometrySource(nullptr); }
};

TEST_F(PopupPlacement, TheBoxSitsInTheCornerAndStaysInsideTheArea)
{
    struct Case
    {
        const char* what;
        QRect area;
        QSize box;
        QPoint expected;
    };
    const Case cases[] = {
        {"a full-HD area", QRect(0, 0, 1920, 1040), QSize(220, 110), QPoint(1920 - 21 - 220, 1040 - 1 - 110)},
        {"an area beside a left panel on a second screen", QRect(1980, 30, 1000, 700), QSize(300, 200),
         QPoint(1980 + 1000 - 21 - 300, 30 + 700 - 1 - 200)},
        {"a box wider than the area keeps its left edge in", QRect(100, 0, 200, 600), QSize(220, 110),
         QPoint(100, 600 - 1 - 110)},
        {"a box taller than the area keeps its top edge in", QRect(0, 50, 800, 100), QSize(220, 110),
         QPoint(800 - 21 - 220, 50)},
        {"a box that fits exactly with its insets", QRect(0, 0, 241, 111), QSize(220, 110), QPoint(0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QPoint at = vzpopup::cornerPosition(c.box, c.area);
        EXPECT_EQ(at, c.expected);
        EXPECT_TRUE(c.area.contains(at));
    }
}

TEST_F(PopupPlacement, TheAreaIsTheTrayScreensOrElseThePrimaryScreens)
{
    QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    const QRect available = primary->availableGeometry();

    EXPECT_EQ(vzpopup::trayScreenArea(), available) << "no tray known";
    vzpopup::setTrayGeometrySource([] { return QRect(); });
    EXPECT_EQ(vzpopup::trayScreenArea(), available) << "a tray without a place";
    vzpopup::setTrayGeometrySource(
        [&] { return QRect(primary->geometry().bottomRight() - QPoint(30, 30), QSize(22, 22)); });
    EXPECT_EQ(vzpopup::trayScreenArea(), available) << "a tray on the primary screen";
    vzpopup::setTrayGeometrySource([] { return QRect(-50000, -50000, 22, 22); });
    EXPECT_EQ(vzpopup::trayScreenArea(), available) << "a tray on no screen";
    EXPECT_EQ(vzpopup::trayCornerPosition(QSize(220, 110)),
              vzpopup::cornerPosition(QSize(220, 110), available));
}

} // namespace
