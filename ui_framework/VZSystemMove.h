#pragma once
// Hands a drag of a frameless window over to the window manager, which then
// moves or resizes the window as it does its own. The toolkit tells the
// window manager where the drag starts from its own idea of where the window
// stands; while that idea lags behind the window manager's (a placement or
// move not yet reported), the window would be thrown by the difference. So a
// drag is handed over only once the window stands where the X server put the
// event that asks for it. GUI thread.

#include <QtGlobal>

class QMouseEvent;
class QWidget;
class QWindow;

namespace vzsystemmove {

enum class EVZHandOver
{
    Taken,           // the window manager moves or resizes the window now
    NoWindowManager, // none that takes drags: the caller moves the window itself
    NotYet,          // the window's place is not known yet: nothing happened
};

// Hands the drag to which event belongs over: a move when edges is empty,
// else a resize by those edges.
EVZHandOver handOver(QWidget& window, const QMouseEvent& event, Qt::Edges edges = Qt::Edges());

// What starts the window manager's move or resize (the toolkit's own unless
// a test puts another); the previous one. nullptr restores the toolkit's.
using TVZStarter = bool (*)(QWindow& window, Qt::Edges edges);
TVZStarter setStarter(TVZStarter starter);

} // namespace vzsystemmove
