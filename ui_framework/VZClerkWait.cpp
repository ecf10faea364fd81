#include "VZClerkWait.h"

#include <QTimer>

#include <atomic>
#include <chrono>

namespace {

std::atomic<qint64> g_lastSeenNs{0};
int g_depth = 0; // GUI thread only
std::atomic<bool> g_waiting{false};

void seen()
{
    g_lastSeenNs.store(vzclerkwait::steadyNowNs());
}

// Turns with the loop of the box or dialog, not with a script that holds it.
QTimer& turnWatch()
{
    static QTimer* timer = [] {
        // Lives as long as the process: the loop it watches may turn until the end.
        auto* t = new QTimer;
        t->setInterval(vzclerkwait::kTurnSeenEveryMs);
        t->setTimerType(Qt::PreciseTimer);
        QObject::connect(t, &QTimer::timeout, &seen);
        return t;
    }();
    return *timer;
}

} // namespace

namespace vzclerkwait {

qint64 steadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

CVZClerkWaitScope::CVZClerkWaitScope()
{
    seen();
    if (g_depth++ == 0) {
        g_waiting.store(true);
        turnWatch().start();
    }
}

CVZClerkWaitScope::~CVZClerkWaitScope()
{
    seen();
    if (--g_depth == 0) {
        g_waiting.store(false);
        turnWatch().stop();
    }
}

qint64 lastSeenWaitingNs()
{
    return g_lastSeenNs.load();
}

bool waiting()
{
    return g_waiting.load();
}

} // namespace vzclerkwait
