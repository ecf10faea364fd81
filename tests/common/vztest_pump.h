#pragma once
// Runs the Qt event loop of a test until a condition holds or time runs out.
// The time-out only guards against a hang: a loaded machine may take seconds
// for what an idle one does at once, so the default is generous.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

namespace vztest {

constexpr int kHangGuardMs = 30000;

template <typename Pred> bool pumpUntil(Pred done, int timeoutMs = kHangGuardMs)
{
    QElapsedTimer clock;
    clock.start();
    QTimer tick; // wakes the wait below now and then
    tick.start(2);
    while (!done()) {
        if (clock.elapsed() > timeoutMs) {
            // A test that lost the processor until after the deadline still
            // gets what was due by then.
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            return done();
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

inline void pumpFor(int ms)
{
    pumpUntil([] { return false; }, ms);
}

} // namespace vztest
