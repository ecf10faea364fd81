#include "VZScreenGrabber.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QGuiApplication>
#include <QScreen>

namespace {

IVZScreenGrabber* g_installedScreenGrabber = nullptr;

} // namespace

QSize CVZDesktopScreenGrabber::desktopSize() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->virtualSize() : QSize();
}

QPixmap CVZDesktopScreenGrabber::grabDesktop(const QSize& size)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr || size.isEmpty())
        return QPixmap();
    return screen->grabWindow(QApplication::desktop()->winId(), 0, 0, size.width(), size.height());
}

QSize CVZPictureScreenGrabber::desktopSize() const
{
    return (QSizeF(m_desktop.size()) / m_desktop.devicePixelRatio()).toSize();
}

QPixmap CVZPictureScreenGrabber::grabDesktop(const QSize& size)
{
    ++m_grabs;
    const qreal ratio = m_desktop.devicePixelRatio();
    QPixmap part = m_desktop.copy(QRect(QPoint(0, 0), (QSizeF(size) * ratio).toSize()));
    part.setDevicePixelRatio(ratio);
    return part;
}

IVZScreenGrabber& vzScreenGrabber()
{
    static CVZDesktopScreenGrabber desktop;
    return g_installedScreenGrabber != nullptr ? *g_installedScreenGrabber : desktop;
}

IVZScreenGrabber* setScreenGrabber(IVZScreenGrabber* grabber)
{
    IVZScreenGrabber* previous = g_installedScreenGrabber;
    g_installedScreenGrabber = grabber;
    return previous;
}
