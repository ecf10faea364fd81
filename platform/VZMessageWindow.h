#pragma once
// Hidden message windows and window-bound timers, the way the client's
// sockets, timers and HTTP completions expect them.
//
// A window is an opaque id with a window procedure; ids are never reused, so a
// message posted to a destroyed window is dropped safely. Windows are created,
// used and destroyed on the GUI thread (the thread of the QCoreApplication);
// postMessage alone may be called from any thread. Posted messages reach the
// window procedures in post order, through the Qt event loop.
//
// Timers: setTimer/killTimer as Win32 has them. Their periods are measured by
// the installed TimerClock. The real clock (default) wakes through the Qt event
// loop. Tests install a ManualTimerClock and call advance(ms), which fires the
// timers that fall due in time order, on the calling thread, without sleeping:
//
//     vzplat::ManualTimerClock clock; // installed until destroyed
//     vzplat::setTimer(window, 30, 20000, proc);
//     clock.advance(20000);          // proc runs once
//
// The clock also supplies the UTC wall time (utcMilliseconds), so that time-outs
// measured with the wall clock follow virtual time in tests as well.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vzplat {

using HWND = std::uint64_t; // 0 is no window
using UINT = unsigned int;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;

using WindowProc = std::function<LRESULT(HWND window, UINT message, WPARAM wParam, LPARAM lParam)>;
using TimerProc = std::function<void(HWND window, UINT_PTR id)>;

constexpr UINT WM_USER = 0x0400;
constexpr unsigned USER_TIMER_MINIMUM = 10; // shorter periods are raised to this

// GUI thread. Returns 0 when no QCoreApplication exists.
HWND createWindow(WindowProc proc, const std::string& title = std::string());
// GUI thread. Kills the window's timers and drops what is queued for it.
bool destroyWindow(HWND window);
bool isWindow(HWND window);
std::string windowTitle(HWND window);

// Any thread. False when the message system is not running or window is 0;
// a message for a window that is gone by delivery time is dropped.
bool postMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// GUI thread: calls the window procedure at once; 0 for an unknown window.
LRESULT sendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The default window procedure: handles nothing, returns 0.
LRESULT defWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// GUI thread. Setting a running timer (same window and id) replaces its period
// and procedure and counts again from this call. False for an unknown window or
// an empty procedure.
bool setTimer(HWND window, UINT_PTR id, unsigned elapse, TimerProc proc);
bool killTimer(HWND window, UINT_PTR id);

// Time source of the timers.
class TimerClock
{
public:
    virtual ~TimerClock() = default;
    // Monotonic milliseconds; only differences matter.
    virtual std::int64_t now() const = 0;
    // Milliseconds since 1970-01-01 UTC.
    virtual std::int64_t utcNow() const = 0;
    // The earliest due time changed (-1: no timer); call fireDueTimers() then.
    virtual void wakeAt(std::int64_t due) = 0;
};

// GUI thread. Passing nullptr restores the real clock; the caller keeps
// ownership and must uninstall a clock before destroying it. Running timers
// keep their remaining time.
void installTimerClock(TimerClock* clock);
TimerClock& timerClock();
std::int64_t utcMilliseconds();

// Fires, one after another in due order, every timer due at the clock's now().
void fireDueTimers();

// Virtual time for tests; installs itself on construction and restores the
// real clock on destruction.
class ManualTimerClock : public TimerClock
{
public:
    explicit ManualTimerClock(std::int64_t utcStart = -1); // -1: the real UTC time
    ~ManualTimerClock() override;
    ManualTimerClock(const ManualTimerClock&) = delete;
    ManualTimerClock& operator=(const ManualTimerClock&) = delete;

    std::int64_t now() const override { return m_now; }
    std::int64_t utcNow() const override { return m_utcStart + m_now; }
    void wakeAt(std::int64_t due) override { m_due = due; }

    // Moves virtual time forward, firing each timer at its due time.
    void advance(std::int64_t ms);
    void setUtc(std::int64_t utcMs) { m_utcStart = utcMs - m_now; }

private:
    std::int64_t m_now = 0;
    std::int64_t m_utcStart = 0;
    std::int64_t m_due = -1;
};

} // namespace vzplat
