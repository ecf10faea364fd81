#pragma once
// Waiting on the way out: the GUI thread turns its event loop (replies,
// timers, the driver) until a condition holds or a deadline passes. Unlike a
// nested QEventLoop, the wait keeps turning once the application was asked
// to quit (a signal ended every loop while the tray's exit ran), so the way
// out keeps its own bound instead of giving up its waits at once. GUI thread.

#include <QDeadlineTimer>

#include <functional>

namespace vzcore {

// True once done() holds; false when the deadline passed first.
bool runEventsUntil(const std::function<bool()>& done, QDeadlineTimer deadline);

} // namespace vzcore
