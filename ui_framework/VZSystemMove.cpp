#include "VZSystemMove.h"

#include <QCursor>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace vzsystemmove {

namespace {

// Device pixels of a scaled screen round to a pixel either way.
constexpr int kSlack = 2;

bool toolkitStarter(QWindow& window, Qt::Edges edges)
{
    return edges == Qt::Edges() ? window.startSystemMove() : window.startSystemResize(edges);
}

QPoint serverPointer()
{
    return QCursor::pos();
}

TVZStarter g_starter = &toolkitStarter;
TVZPointer g_pointer = &serverPointer;

bool near(const QPointF& a, const QPointF& b)
{
    return (a - b).manhattanLength() <= kSlack;
}

} // namespace

TVZStarter setStarter(TVZStarter starter)
{
    TVZStarter previous = g_starter;
    g_starter = starter != nullptr ? starter : &toolkitStarter;
    return previous;
}

TVZPointer setPointer(TVZPointer pointer)
{
    TVZPointer previous = g_pointer;
    g_pointer = pointer != nullptr ? pointer : &serverPointer;
    return previous;
}

bool handOver(QWidget& window, const QMouseEvent& event, const QPointF& pressInWindow, bool place,
              Qt::Edges edges)
{
    QWidget* top = window.window();
    QWindow* handle = top->windowHandle();
    if (handle == nullptr)
        return false;
    // Where the X server had the window for this event (screen less window
    // position, both from the event), against the toolkit's idea. The
    // toolkit takes a move as done at once, so its idea is right from here
    // on; the window manager puts the window where it already stands.
    const QPoint stands = (event.screenPos() - event.windowPos()).toPoint();
    if (place && !near(stands, handle->geometry().topLeft()))
        top->move(top->pos() + stands - handle->geometry().topLeft());
    // The start point told is then the pointer's true place, and the point
    // the window was taken by.
    if (!near(stands, handle->geometry().topLeft()) || !near(event.windowPos(), pressInWindow) ||
        !near(g_pointer(), event.screenPos()))
        return false;
    return g_starter(*handle, edges);
}

} // namespace vzsystemmove
