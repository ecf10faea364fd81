#include "VZScreenPlace.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace vzscreenplace {

QScreen* clerkScreen()
{
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    return screen != nullptr ? screen : QGuiApplication::primaryScreen();
}

QRect centredOnClerkScreen(const QSize& size)
{
    const QScreen* screen = clerkScreen();
    if (screen == nullptr)
        return QRect();
    const QRect free = screen->availableGeometry();
    QRect placed(QPoint(0, 0), size.boundedTo(free.size()));
    placed.moveCenter(free.center());
    return placed;
}

} // namespace vzscreenplace
