#pragma once
// Runs the Qt event loop of a test until a condition holds or time runs out.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

namespace vztest {

template <typename Pred> bool pumpUntil(Pred done, int timeoutMs = 3000)
{
    QElapsedTimer clock;
    clock.start();
    QTimer tick; // wakes the wait below now and then
    tick.start(2);
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

inline void pumpFor(int ms)
{
    pumpUntil([] { return false; }, ms);
}

} // namespace vztest
