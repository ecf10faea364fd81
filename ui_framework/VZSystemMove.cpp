#include "VZSystemMove.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace vzsystemmove {

namespace {

// Device pixels of a scaled screen round to a pixel either way.
constexpr qreal kSlack = 2.0;

bool toolkitStarter(QWindow& window, Qt::Edges edges)
{
    return edges == Qt::Edges() ? window.startSystemMove() : window.startSystemResize(edges);
}

TVZStarter g_starter = &toolkitStarter;

} // namespace

TVZStarter setStarter(TVZStarter starter)
{
    TVZStarter previous = g_starter;
    g_starter = starter != nullptr ? starter : &toolkitStarter;
    return previous;
}

EVZHandOver handOver(QWidget& window, const QMouseEvent& event, Qt::Edges edges)
{
    QWindow* handle = window.window()->windowHandle();
    if (handle == nullptr)
        return EVZHandOver::NoWindowManager;
    // Where the X server had the window for this event, against where the
    // toolkit believes it stands (from which it tells the start point).
    const QPointF shown = event.screenPos() - event.windowPos();
    const QPointF believed = handle->geometry().topLeft();
    const QPointF off = shown - believed;
    if (qAbs(off.x()) + qAbs(off.y()) > kSlack)
        return EVZHandOver::NotYet;
    return g_starter(*handle, edges) ? EVZHandOver::Taken : EVZHandOver::NoWindowManager;
}

} // namespace vzsystemmove
