#include "VZSystemMove.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace vzsystemmove {

namespace {

// Device pixels of a scaled screen round to a pixel either way: no move for
// that.
constexpr int kSlack = 2;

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

bool handOver(QWidget& window, const QMouseEvent& event, Qt::Edges edges)
{
    QWidget* top = window.window();
    QWindow* handle = top->windowHandle();
    if (handle == nullptr)
        return false;
    // Where the X server had the window for this event (screen less window
    // position, both from the event), against the toolkit's idea.
    const QPoint stands = (event.screenPos() - event.windowPos()).toPoint();
    const QPoint off = stands - handle->geometry().topLeft();
    // The toolkit takes a move as done at once, so the start point it tells
    // next is right; the window manager puts the window where it stands.
    if (off.manhattanLength() > kSlack)
        top->move(top->pos() + off);
    return g_starter(*handle, edges);
}

} // namespace vzsystemmove
