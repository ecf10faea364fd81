#pragma once
// Hands a drag of a frameless window over to the window manager, which then
// moves or resizes the window as it does its own. The toolkit tells the
// window manager where the drag starts from its own idea of where the window
// stands and from the last pointer position it read, so two things would go
// wrong:
// - while its idea lags behind the X server's (the window manager placed or
//   moved the window and the toolkit has not heard yet, or never hears), the
//   window is thrown by the difference: so the window is first put where the
//   event says it stands, which makes the idea true;
// - when the pointer has moved on since the event (a busy client reads the
//   moves of a quick drag all at once), the start point is the latest
//   position and the window manager drops the part of the drag before it; a
//   drag already over is not moved at all. So a drag is handed over only
//   while the pointer rests on the point it took the window by; until then
//   the caller moves the window after the pointer itself.
// GUI thread.

#include <QPoint>
#include <QtGlobal>

class QMouseEvent;
class QPointF;
class QWidget;
class QWindow;

namespace vzsystemmove {

// Hands the drag to which event belongs over: a move when edges is empty,
// else a resize by those edges; pressInWindow is where the press took the
// window (the event's window position at the press). With place, the
// window is first put where the event says it stands: for the first event
// of a drag, before the caller moved the window itself (later events may
// say where it stood before those moves). True once the window manager has
// the drag; false where there is none, or while the window or the pointer is
// not yet where the window manager would be told (the caller moves or
// resizes the window itself).
bool handOver(QWidget& window, const QMouseEvent& event, const QPointF& pressInWindow, bool place,
              Qt::Edges edges = Qt::Edges());

// What starts the window manager's move or resize (the toolkit's own unless
// a test puts another); the previous one. nullptr restores the toolkit's.
using TVZStarter = bool (*)(QWindow& window, Qt::Edges edges);
TVZStarter setStarter(TVZStarter starter);

// Where the pointer is now on the screen (the X server's, unless a test puts
// another); the previous one. nullptr restores the X server's.
using TVZPointer = QPoint (*)();
TVZPointer setPointer(TVZPointer pointer);

} // namespace vzsystemmove
