// The skinned dialog base (corner masks, the control interface) and the
// nine-slice widget base.
#include "VZWidget.h"
#include "VZWindowBase.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QRegion>

#include <gtest/gtest.h>

namespace {

int pixelCount(const QRegion& region)
{
    int count = 0;
    for (const QRect& r : region)
        count += r.width() * r.height();
    return count;
}

TEST(WindowBaseMask, CutsTheSmallAndLargeCornersOfEverySize)
{
    struct Case
    {
        const char* what;
        int width, height;
        bool large;
        int removed;
    };
    const Case cases[] = {
        {"small corners of a 10 x 10 window", 10, 10, false, 12},
        {"large corners of a 10 x 10 window", 10, 10, true, 18},
        {"small corners of a dialog", 260, 180, false, 12},
        {"large corners of a dialog", 260, 180, true, 18},
        {"large corners of a wide bar", 850, 37, true, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVZWindowBase window;
        window.resize(c.width, c.height);
        if (c.large)
            window.setLargeCornerMask();
        else
            window.setWindowMask();
        EXPECT_EQ(pixelCount(window.mask()), c.width * c.height - c.removed);
        EXPECT_EQ(window.mask().boundingRect(), QRect(0, 0, c.width, c.height));
    }
}

TEST(WindowBaseMask, RemovesExactlyTheCornerRuns)
{
    CVZWindowBase window;
    window.resize(10, 10);
    window.setLargeCornerMask();
    const QRegion mask = window.mask();
    // Row by row, the columns that stay out of the window.
    const std::vector<std::pair<QPoint, bool>> pixels = {
        {{0, 0}, false}, {{1, 0}, false}, {{2, 0}, true},  {{0, 1}, false}, {{1, 1}, true},  {{9, 0}, false},
        {{8, 0}, false}, {{7, 0}, true},  {{9, 1}, false}, {{8, 1}, true},  {{0, 7}, false}, {{1, 7}, true},
        {{0, 8}, false}, {{1, 8}, false}, {{2, 8}, true},  {{0, 9}, false}, {{2, 9}, false}, {{3, 9}, true},
        {{9, 9}, false}, {{7, 9}, false}, {{6, 9}, true},  {{8, 8}, false}, {{7, 8}, true},  {{9, 7}, false},
        {{8, 7}, true},  {{5, 5}, true},  {{0, 5}, true},  {{9, 5}, true},
    };
    for (const auto& [point, inside] : pixels) {
        SCOPED_TRACE(QString("%1,%2").arg(point.x()).arg(point.y()).toStdString());
        EXPECT_EQ(mask.contains(point), inside);
    }

    window.setWindowMask();
    EXPECT_FALSE(window.mask().contains(QPoint(1, 9)));
    EXPECT_TRUE(window.mask().contains(QPoint(2, 9)));
    EXPECT_TRUE(window.mask().contains(QPoint(0, 7)));
}

TEST(WindowBaseMask, TheConstructorMasksTheSizeOfTheMomentAndResizingKeepsTheMask)
{
    CVZWindowBase window;
    const QSize initial = window.size();
    EXPECT_EQ(pixelCount(window.mask()), initial.width() * initial.height() - 12);
    window.resize(initial.width() + 50, initial.height() + 50);
    EXPECT_EQ(window.mask().boundingRect().size(), initial);
}

// Counts show and hide events, and can refuse to close.
class CRecordingWindow : public CVZWindowBase
{
public:
    int shows = 0;
    int hides = 0;
    bool refuseClose = false;

protected:
    void showEvent(QShowEvent* event) override
    {
        ++shows;
        CVZWindowBase::showEvent(event);
    }
    void hideEvent(QHideEvent* event) override
    {
        ++hides;
        CVZWindowBase::hideEvent(event);
    }
    void closeEvent(QCloseEvent* event) override
    {
        if (refuseClose)
            event->ignore();
        else
            CVZWindowBase::closeEvent(event);
    }
};

TEST(WindowBaseControl, ShowsAndHidesOnlyWhenTheStateChanges)
{
    CRecordingWindow window;
    vzuibase::IVZUIControlBase& control = window;
    control.hideControl();
    EXPECT_EQ(window.hides, 0);
    control.showControl();
    EXPECT_TRUE(control.isControlVisible());
    control.showControl();
    EXPECT_EQ(window.shows, 1);
    control.hideControl();
    control.hideControl();
    EXPECT_FALSE(control.isControlVisible());
    EXPECT_EQ(window.hides, 1);
}

TEST(WindowBaseControl, ReportsItsOwnRectangleWhereverItStands)
{
    CRecordingWindow window;
    vzuibase::IVZUIControlBase& control = window;
    control.setControlRect(300, 200, 260, 180);
    EXPECT_EQ(window.pos(), QPoint(300, 200));
    EXPECT_EQ(window.size(), QSize(260, 180));
    int left = -1, top = -1, right = -1, bottom = -1;
    control.getControlRect(&left, &top, &right, &bottom);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(right, 259);
    EXPECT_EQ(bottom, 179);
}

TEST(WindowBaseControl, CloseReportsARefusalAndTheWindowStaysOpen)
{
    CRecordingWindow window;
    vzuibase::IVZUIControlBase& control = window;
    control.showControl();
    window.refuseClose = true;
    EXPECT_EQ(control.closeControl(), -1);
    EXPECT_TRUE(control.isControlVisible());
    window.refuseClose = false;
    EXPECT_EQ(control.closeControl(), 0);
    EXPECT_FALSE(control.isControlVisible());
}

// A source picture whose nine slices each have a colour of their own.
struct NineSliceSource
{
    static constexpr int l = 33, t = 4, r = 4, b = 28, w = 100, h = 60;
    QPixmap picture;
    QRgb topLeft = qRgb(200, 0, 0), left = qRgb(0, 200, 0), bottomLeft = qRgb(0, 0, 200),
         topRight = qRgb(200, 200, 0), right = qRgb(0, 200, 200), bottomRight = qRgb(200, 0, 200),
         top = qRgb(90, 40, 10), bottom = qRgb(10, 90, 40), centre = qRgb(40, 10, 90);

    NineSliceSource()
    {
        QImage image(w, h, QImage::Format_ARGB32);
        QPainter painter(&image);
        painter.fillRect(0, 0, l, t, QColor(topLeft));
        painter.fillRect(0, t, l, h - t - b, QColor(left));
        painter.fillRect(0, h - b, l, b, QColor(bottomLeft));
        painter.fillRect(w - r, 0, r, t, QColor(topRight));
        painter.fillRect(w - r, t, r, h - t - b, QColor(right));
        painter.fillRect(w - r, h - b, r, b, QColor(bottomRight));
        painter.fillRect(l, 0, w - l - r, t, QColor(top));
        painter.fillRect(l, h - b, w - l - r, b, QColor(bottom));
        painter.fillRect(l, t, w - l - r, h - t - b, QColor(centre));
        painter.end();
        picture = QPixmap::fromImage(image);
    }
};

TEST(NineSliceWidget, KeepsTheCornersAndStretchesTheEdgesAndTheCentre)
{
    NineSliceSource source;
    CVZWidget widget;
    widget.setBorderMargins(source.l, source.t, source.r, source.b);
    widget.setBorderPixmap(source.picture);
    widget.resize(300, 200);
    const QImage painted = widget.grab().toImage();
    ASSERT_EQ(painted.size(), QSize(300, 200));

    struct Probe
    {
        const char* what;
        QRect area; // every pixel of it must carry the colour
        QRgb colour;
    };
    const Probe probes[] = {
        {"top-left corner, unscaled", {0, 0, 33, 4}, source.topLeft},
        {"left edge", {0, 4, 33, 168}, source.left},
        {"bottom-left corner", {0, 172, 33, 28}, source.bottomLeft},
        {"top-right corner", {296, 0, 4, 4}, source.topRight},
        {"right edge", {296, 4, 4, 168}, source.right},
        {"bottom-right corner", {296, 172, 4, 28}, source.bottomRight},
        {"top edge", {33, 0, 263, 4}, source.top},
        {"bottom edge", {33, 172, 263, 28}, source.bottom},
        {"centre, stretched", {33, 4, 263, 168}, source.centre},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        int wrong = 0;
        for (int y = p.area.top(); y <= p.area.bottom(); ++y)
            for (int x = p.area.left(); x <= p.area.right(); ++x)
                wrong += painted.pixel(x, y) != p.colour;
        EXPECT_EQ(wrong, 0);
    }
}

TEST(NineSliceWidget, RecomposesAtEveryResizeAndNewPicture)
{
    NineSliceSource source;
    CVZWidget widget;
    widget.setBorderMargins(source.l, source.t, source.r, source.b);
    widget.setBorderPixmap(source.picture);
    widget.show();
    widget.resize(120, 90);
    QCoreApplication::processEvents();
    EXPECT_EQ(widget.background().size(), QSize(120, 90));
    widget.resize(400, 100);
    QCoreApplication::processEvents();
    EXPECT_EQ(widget.background().size(), QSize(400, 100));
    EXPECT_EQ(widget.background().toImage().pixel(399, 99), source.bottomRight);

    // New margins wait for the next picture.
    QPixmap plain(10, 10);
    plain.fill(Qt::white);
    widget.setBorderMargins(1, 1, 1, 1);
    EXPECT_EQ(widget.background().toImage().pixel(399, 99), source.bottomRight);
    widget.setBorderPixmap(plain);
    EXPECT_EQ(widget.background().toImage().pixel(200, 50), qRgb(255, 255, 255));
    EXPECT_EQ(widget.background().toImage().pixel(399, 99), qRgb(255, 255, 255));
}

TEST(NineSliceWidget, AnEmptyWidgetHasNoBackgroundAndATinyOneNoMirroredSlices)
{
    NineSliceSource source;
    CVZWidget widget;
    widget.setBorderMargins(source.l, source.t, source.r, source.b);
    widget.setBorderPixmap(source.picture);
    widget.show();
    widget.resize(0, 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(widget.background().isNull());

    // Narrower than its margins: the slices that have no room are left out
    // and the bottom corners still sit at the bottom.
    widget.resize(20, 20);
    QCoreApplication::processEvents();
    const QImage painted = widget.background().toImage();
    ASSERT_EQ(painted.size(), QSize(20, 20));
    EXPECT_EQ(painted.pixel(0, 19), source.bottomLeft);
    EXPECT_EQ(painted.pixel(19, 19), source.bottomRight);
}

} // namespace
