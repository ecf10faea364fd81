#include "VZPopupPlacement.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <utility>

namespace vzpopup {

namespace {
TVZTrayGeometry& popupTraySource()
{
    static TVZTrayGeometry source;
    return source;
}
} // namespace

void setTrayGeometrySource(TVZTrayGeometry source)
{
    popupTraySource() = std::move(source);
}

QRect trayScreenArea()
{
    QScreen* screen = nullptr;
    if (const TVZTrayGeometry& source = popupTraySource()) {
        const QRect tray = source();
        if (tray.isValid())
            screen = QGuiApplication::screenAt(tray.center());
    }
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

QPoint cornerPosition(const QSize& box, const QRect& area)
{
    // Right and bottom edges as QRect counts them are one pixel short of the
    // area's outer edge.
    const int x = area.x() + area.width() - kRightInset - box.width();
    const int y = area.y() + area.height() - kBottomInset - box.height();
    return QPoint(std::max(x, area.x()), std::max(y, area.y()));
}

QPoint trayCornerPosition(const QSize& box)
{
    return cornerPosition(box, trayScreenArea());
}

} // namespace vzpopup
