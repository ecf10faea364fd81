#include "VZWindowBase.h"

#include "VZSkinObject.h"

#include <QBoxLayout>
#include <QPainterPath>
#include <QPolygon>
#include <QRegion>
#include <QSpacerItem>
#include <QTransform>

#include <algorithm>

#include <vector>

namespace {

// One row of pixels cut from a corner: row, first column, column count.
struct SVZCornerRun
{
    int row;
    int column;
    int count;
};

QRegion cornerMask(int width, int height, bool large)
{
    const int w = width;
    const int h = height;
    std::vector<SVZCornerRun> runs = {{0, 0, 2}, {1, 0, 1}, {0, w - 2, 2}, {1, w - 1, 1}};
    if (large) {
        runs.insert(runs.end(), {{h - 3, 0, 1},
                                 {h - 2, 0, 2},
                                 {h - 1, 0, 3},
                                 {h - 3, w - 1, 1},
                                 {h - 2, w - 2, 2},
                                 {h - 1, w - 3, 3}});
    } else {
        runs.insert(runs.end(), {{h - 2, 0, 1}, {h - 1, 0, 2}, {h - 2, w - 1, 1}, {h - 1, w - 2, 2}});
    }

    QRegion corners;
    for (const SVZCornerRun& run : runs)
        corners += QRegion(run.column, run.row, run.count, 1);

    // The corners go through a polygon so that the cut is the same odd-even
    // shape whatever the number of runs that touch.
    QPainterPath path;
    path.addRegion(corners);
    const QPolygon polygon = path.toFillPolygon(QTransform()).toPolygon();
    const QRegion cut(polygon, Qt::OddEvenFill);
    return QRegion(0, 0, w, h).subtracted(cut);
}

} // namespace

CVZWindowBase::CVZWindowBase(QWidget* parent) : QDialog(parent), m_skin(CVZSkinObject::instance())
{
    // Skinned windows draw their own title bar: without this the desktop's
    // window manager adds its own above it. A subclass may set other flags.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    CVZWindowBase::setWindowMask();
}

void CVZWindowBase::setWindowMask()
{
    setMask(cornerMask(width(), height(), false));
}

void CVZWindowBase::setLargeCornerMask()
{
    setMask(cornerMask(width(), height(), true));
}

void CVZWindowBase::showControl()
{
    if (!isVisible())
        show();
}

void CVZWindowBase::hideControl()
{
    if (isVisible())
        hide();
}

void CVZWindowBase::getControlRect(int* left, int* top, int* right, int* bottom)
{
    const QRect r = rect();
    *left = r.left();
    *top = r.top();
    *right = r.right();
    *bottom = r.bottom();
}

void CVZWindowBase::setControlRect(int x, int y, int width, int height)
{
    move(x, y);
    resize(width, height);
}

bool CVZWindowBase::isControlVisible()
{
    return isVisible();
}

int CVZWindowBase::closeControl()
{
    return close() ? 0 : -1;
}

void CVZWindowBase::addButtonBand(QBoxLayout* column, QLayout* buttons, int bottom)
{
    const QMargins margins = column->contentsMargins();
    column->setContentsMargins(margins.left(), margins.top(), margins.right(), 0);
    // The column's own spacing already stands before the band.
    const int clearance = std::max(0, kBandClearance - std::max(0, column->spacing()));
    auto* band = new QVBoxLayout;
    band->setContentsMargins(0, 0, 0, bottom);
    band->setSpacing(0);
    band->addStretch();
    band->addLayout(buttons);
    // A fixed strut beside the band makes the row exactly as high as the
    // band and the clearance: no more, however much room the body leaves.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addSpacerItem(
        new QSpacerItem(0, kButtonBandHeight + clearance, QSizePolicy::Fixed, QSizePolicy::Fixed));
    row->addLayout(band, 1);
    column->addLayout(row);
}
