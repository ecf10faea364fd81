#include "VZScriptTimeLimit.h"

#include <QByteArray>
#include <QObject>
#include <QWebSettings>

#include <cstring>

#include <dlfcn.h>

namespace {

const char* const kWatchdogVariable = "JSC_watchdog";
// The class of the engine's work-queue items, whose timers carry its watchdog.
const char* const kWorkItemClass = "WTF::WorkQueue::WorkItemQt";

bool g_engineStarted = false;

} // namespace

// Every call of the toolkit's timer start from outside Qt's own library comes
// here first (this program's definition goes before the library's); all but
// the engine's work-queue items go on as they came. The sanitizer cannot
// follow the type of objects of libraries built without their type data.
__attribute__((no_sanitize("vptr"))) int QObject::startTimer(int interval, Qt::TimerType timerType)
{
    using TStartTimer = int (*)(QObject*, int, Qt::TimerType);
    static const auto next =
        reinterpret_cast<TStartTimer>(::dlsym(RTLD_NEXT, "_ZN7QObject10startTimerEiN2Qt9TimerTypeE"));
    if (timerType == Qt::CoarseTimer && std::strcmp(metaObject()->className(), kWorkItemClass) == 0) {
        // Never before the engine's own deadline: the interval it gives is
        // its time cut down to whole milliseconds.
        timerType = Qt::PreciseTimer;
        ++interval;
    }
    return next(this, interval, timerType);
}

namespace vzweb {

void limitScriptRunTime()
{
    if (g_engineStarted)
        return;
    g_engineStarted = true;
    const QByteArray before = qgetenv(kWatchdogVariable);
    const bool wasSet = qEnvironmentVariableIsSet(kWatchdogVariable);
    qputenv(kWatchdogVariable, QByteArray::number(kScriptRunLimitMs));
    // The engine reads its options as it starts, which the global settings do.
    QWebSettings::globalSettings();
    if (wasSet)
        qputenv(kWatchdogVariable, before);
    else
        qunsetenv(kWatchdogVariable);
}

} // namespace vzweb
