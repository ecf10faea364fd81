#pragma once
// Periodic work on the GUI thread: a timer bound to a hidden window that the
// timer object owns. Subclasses override onTimer().

#include "VZMessageWindow.h"

#include <map>

class CVZTimer;

// Every live timer window and its timer. Never destroyed, so that timers of
// static objects may still unregister during exit.
std::map<vzplat::HWND, CVZTimer*>& timerRegistry();

class CVZTimer
{
public:
    static constexpr vzplat::UINT_PTR kTimerId = 30;

    CVZTimer();
    CVZTimer(const CVZTimer&) = delete;
    CVZTimer& operator=(const CVZTimer&) = delete;
    virtual ~CVZTimer();
    // Called at each expiry; onTimer may stop, restart or delete this timer or others.
    virtual void onTimer();

    // Fires every `elapse` ms; calling it again restarts the count with the new period.
    bool start(unsigned elapse);
    void stop();
    vzplat::HWND window() const { return m_window; }

    static void timerProc(vzplat::HWND window, vzplat::UINT_PTR id);

private:
    vzplat::HWND m_window = 0;
};
