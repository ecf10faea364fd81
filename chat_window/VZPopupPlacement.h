#pragma once
// Where the client's pop-up boxes (visitor arrival, message reminder) open:
// in the bottom-right corner of the available area (taskbars and panels
// excluded) of the screen that holds the tray icon, or of the primary screen
// when the tray's place is unknown. The box is kept inside that area, even
// when it is larger than the area. Boxes shown at once stack: the newest
// stands above those already shown, and none covers another; the visitor's
// hover card opens beside its arrival box. GUI thread only.

#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <vector>

class QWidget;

namespace vzpopup {

// The box's right edge stands this far inside the area's right edge, its
// bottom edge this far above the area's bottom edge.
constexpr int kRightInset = 21;
constexpr int kBottomInset = 1;

// The tray icon's place on the desktop, an empty rectangle when unknown. The
// program that makes the tray installs it; none is installed at first.
using TVZTrayGeometry = std::function<QRect()>;
void setTrayGeometrySource(TVZTrayGeometry source);

// The available area of the screen under the tray icon, else of the primary
// screen; empty when there is no screen.
QRect trayScreenArea();

// The top-left corner of a box of that size in the area's corner, clamped so
// that the box's top-left stays inside the area.
QPoint cornerPosition(const QSize& box, const QRect& area);

// cornerPosition on trayScreenArea.
QPoint trayCornerPosition(const QSize& box);

// Room kept between two pop-ups.
constexpr int kStackGap = 4;

// The top-left corner of a box of that size at start, or as near it as the
// taken rectangles allow: moved up past every taken rectangle it would
// cover; when it no longer fits below the area's top, one box width to the
// left, again from start's height. Clamped into the area when no free place
// is left.
QPoint freePosition(const QSize& box, const QPoint& start, const QRect& area,
                    const std::vector<QRect>& taken);

// The place of a pop-up that is shown now: in the tray screen's corner,
// above the other pop-ups shown there (each one placed here and still
// visible); where the column is full, the first free place.
// The box counts as shown from here on, until it is hidden.
QPoint stackedPosition(const QWidget& box);
// The place of a card shown for an owner box: left of it, its bottom at
// the owner's bottom, clear of the other pop-ups shown. Counts as shown, as
// above.
QPoint besidePosition(const QWidget& card, const QWidget& owner);
// A pop-up shown where it stands (the clerk put it there): the others keep
// clear of it.
void noteShown(const QWidget& box);
// The pop-ups that counted as shown and still are, oldest first (tests).
std::vector<const QWidget*> shownPopups();

} // namespace vzpopup
