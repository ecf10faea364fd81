#pragma once
// Whether the GUI thread waits for the clerk: a modal box or dialog of the
// client is open (every one runs through runModal, VZModalRunner.h), and so
// whatever script asked for it waits too. While it waits, the thread's event
// loop is seen turning, so that a script that runs on by itself within the
// wait (one of another page, run by the box's loop) is told from the wait.
// The script limit (main_window/VZScriptTimeLimit.h) counts no such wait.
// Scopes on the GUI thread; the readers may be on any thread.

#include <QtGlobal>

namespace vzclerkwait {

// While alive, the GUI thread waits for the clerk.
class CVZClerkWaitScope
{
public:
    CVZClerkWaitScope();
    ~CVZClerkWaitScope();
    CVZClerkWaitScope(const CVZClerkWaitScope&) = delete;
    CVZClerkWaitScope& operator=(const CVZClerkWaitScope&) = delete;
};

// How often the loop is seen turning while the clerk is waited for.
constexpr int kTurnSeenEveryMs = 100;

// The last moment (steady clock, ns) the GUI thread was seen waiting for the
// clerk and free: the start or end of a wait, or a turn of the loop within
// one; 0 before the first wait.
qint64 lastSeenWaitingNs();

// Whether a wait for the clerk is open now.
bool waiting();

// The steady clock in ns, as the readers compare it.
qint64 steadyNowNs();

} // namespace vzclerkwait
