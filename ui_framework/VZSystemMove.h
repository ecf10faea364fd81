#pragma once
// Hands a drag of a frameless window over to the window manager, which then
// moves or resizes the window as it does its own. The toolkit tells the
// window manager where the drag starts from its own idea of where the window
// stands; while that idea lags behind the X server's (the window manager
// placed or moved the window and the toolkit has not heard yet, or never
// hears), the window would be thrown by the difference. So the window is
// first put where the event says it stands, which makes the toolkit's idea
// true, and then handed over at once: a drag neither jumps nor waits for news
// that may never come. GUI thread.

#include <QtGlobal>

class QMouseEvent;
class QWidget;
class QWindow;

namespace vzsystemmove {

// Hands the drag to which event belongs over: a move when edges is empty,
// else a resize by those edges. False where no window manager takes it (the
// caller then moves or resizes the window itself).
bool handOver(QWidget& window, const QMouseEvent& event, Qt::Edges edges = Qt::Edges());

// What starts the window manager's move or resize (the toolkit's own unless
// a test puts another); the previous one. nullptr restores the toolkit's.
using TVZStarter = bool (*)(QWindow& window, Qt::Edges edges);
TVZStarter setStarter(TVZStarter starter);

} // namespace vzsystemmove
