#pragma once
// Where the client's pop-up boxes (visitor arrival, message reminder) open:
// in the bottom-right corner of the available area (taskbars and panels
// excluded) of the screen that holds the tray icon, or of the primary screen
// when the tray's place is unknown. The box is kept inside that area, even
// when it is larger than the area. GUI thread only.

#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>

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

} // namespace vzpopup
