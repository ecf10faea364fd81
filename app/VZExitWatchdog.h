#pragma once
// The last guard of the way out: once armed, the process ends at the time
// given, whatever its GUI thread is doing then (held in the loop of a box
// that opened meanwhile, or in a call that does not come back), with the
// exit code given and a line on the standard error. Arming again keeps the
// earlier time. A thread of its own, waiting on a condition; disarmed (and
// joined) when the program ends on its own. Made and disarmed on the GUI
// thread; armed from any thread (the signals' own arms it while the GUI
// thread may be held).

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vzapp {

class CVZExitWatchdog
{
public:
    using TClock = std::chrono::steady_clock;

    CVZExitWatchdog() = default;
    ~CVZExitWatchdog() { disarm(); }
    CVZExitWatchdog(const CVZExitWatchdog&) = delete;
    CVZExitWatchdog& operator=(const CVZExitWatchdog&) = delete;

    void arm(TClock::time_point at, int exitCode);
    void disarm();

private:
    void watch();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    TClock::time_point m_at = TClock::time_point::max();
    int m_exitCode = 0;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace vzapp
