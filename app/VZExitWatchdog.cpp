#include "VZExitWatchdog.h"

#include <cstdio>
#include <cstdlib>

namespace vzapp {

void CVZExitWatchdog::arm(TClock::time_point at, int exitCode)
{
    // Under the lock: the signals' thread and the GUI thread may arm at once.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping || at >= m_at)
        return;
    m_at = at;
    m_exitCode = exitCode;
    m_changed.notify_all();
    if (!m_thread.joinable())
        m_thread = std::thread(&CVZExitWatchdog::watch, this);
}

void CVZExitWatchdog::disarm()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void CVZExitWatchdog::watch()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        if (TClock::now() >= m_at) {
            std::fprintf(stderr, "KWZKF: the way out overran its bound, leaving now\n");
            std::fflush(nullptr);
            std::_Exit(m_exitCode);
        }
        m_changed.wait_until(lock, m_at);
    }
}

} // namespace vzapp
