// Where the pop-up boxes open: the bottom-right corner of the available area
// of the tray's screen, inside that area whatever the box's size; boxes
// shown at once stack, the newest above, and none covers another.
#include "VZPopupPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <memory>
#include <vector>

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

TEST_F(PopupPlacement, AFreePlaceIsFoundAboveTheTakenOnesThenInTheNextColumn)
{
    const QRect area(0, 0, 1000, 500);
    const QSize box(200, 100);
    const QPoint corner = vzpopup::cornerPosition(box, area); // (779, 399)
    const int up = box.height() + vzpopup::kStackGap;
    struct Case
    {
        const char* what;
        std::vector<QRect> taken;
        QPoint expected;
    };
    const Case cases[] = {
        {"nothing taken", {}, corner},
        {"a box in the corner", {QRect(corner, box)}, corner - QPoint(0, up)},
        {"a taller box in the corner",
         {QRect(corner - QPoint(0, 50), QSize(200, 150))},
         corner - QPoint(0, 50 + up)},
        {"two boxes in the column",
         {QRect(corner, box), QRect(corner - QPoint(0, up), box)},
         corner - QPoint(0, 2 * up)},
        {"a box elsewhere", {QRect(0, 0, 100, 100)}, corner},
        {"the column full",
         {QRect(corner.x(), 0, 1000 - corner.x(), 500)},
         corner - QPoint(200 + vzpopup::kStackGap, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QPoint at = vzpopup::freePosition(box, corner, area, c.taken);
        EXPECT_EQ(at, c.expected);
        EXPECT_TRUE(area.contains(QRect(at, box)));
        for (const QRect& taken : c.taken)
            EXPECT_FALSE(taken.intersects(QRect(at, box)));
    }
    // No free place at all: clamped into the area at the start.
    EXPECT_EQ(vzpopup::freePosition(box, corner, area, {area}), corner);
}

TEST_F(PopupPlacement, BoxesShownAtOnceStackAndACardOpensBesideItsBox)
{
    const QRect area = vzpopup::trayScreenArea();
    ASSERT_FALSE(area.isEmpty());
    const auto popup = [](const QSize& size) {
        auto box = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        box->setAttribute(Qt::WA_ShowWithoutActivating);
        box->setFixedSize(size);
        return box;
    };
    auto arrival = popup(QSize(280, 172));
    auto remind = popup(QSize(220, 110));
    auto card = popup(QSize(250, 150));

    arrival->move(vzpopup::stackedPosition(*arrival));
    arrival->show();
    EXPECT_EQ(arrival->pos(), vzpopup::cornerPosition(arrival->size(), area));
    remind->move(vzpopup::stackedPosition(*remind));
    remind->show();
    EXPECT_FALSE(remind->geometry().intersects(arrival->geometry()));
    EXPECT_LT(remind->y(), arrival->y()) << "the newest stands above";
    EXPECT_TRUE(area.contains(remind->geometry()));

    card->move(vzpopup::besidePosition(*card, *arrival));
    card->show();
    for (const QWidget* other : {arrival.get(), remind.get()})
        EXPECT_FALSE(card->geometry().intersects(other->geometry()));
    EXPECT_LT(card->x() + card->width(), arrival->x() + 1) << "left of its box";
    EXPECT_TRUE(area.contains(card->geometry()));
    EXPECT_EQ(vzpopup::shownPopups(), (std::vector<const QWidget*>{arrival.get(), remind.get(), card.get()}));

    // The newest stands above the others, also where a lower place is free.
    arrival->hide();
    auto third = popup(QSize(200, 60));
    third->move(vzpopup::stackedPosition(*third));
    EXPECT_LT(third->geometry().bottom(), remind->geometry().top());
    EXPECT_FALSE(third->geometry().intersects(remind->geometry()));
    third->hide();
    arrival->show();

    // A hidden box frees its place: the next one takes the corner.
    remind->hide();
    arrival->hide();
    card->hide();
    auto next = popup(QSize(280, 172));
    next->move(vzpopup::stackedPosition(*next));
    EXPECT_EQ(next->pos(), vzpopup::cornerPosition(next->size(), area));
}

} // namespace
