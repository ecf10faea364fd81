#include "VZTimer.h"

std::map<vzplat::HWND, CVZTimer*>& timerRegistry()
{
    static auto* instance = new std::map<vzplat::HWND, CVZTimer*>;
    return *instance;
}

CVZTimer::CVZTimer() : m_window(vzplat::createWindow(vzplat::defWindowProc, "VZTIMER"))
{
    if (m_window != 0) {
        timerRegistry()[m_window] = this;
    }
}

CVZTimer::~CVZTimer()
{
    if (m_window == 0) {
        return;
    }
    vzplat::killTimer(m_window, kTimerId);
    timerRegistry().erase(m_window);
    vzplat::destroyWindow(m_window);
    m_window = 0;
}

void CVZTimer::onTimer()
{
}

bool CVZTimer::start(unsigned elapse)
{
    return m_window != 0 && vzplat::setTimer(m_window, kTimerId, elapse, &CVZTimer::timerProc);
}

void CVZTimer::stop()
{
    if (m_window != 0) {
        vzplat::killTimer(m_window, kTimerId);
    }
}

// Does nothing after onTimer, which may delete the timer.
void CVZTimer::timerProc(vzplat::HWND window, vzplat::UINT_PTR)
{
    auto it = timerRegistry().find(window);
    if (it != timerRegistry().end()) {
        it->second->onTimer();
    }
}
