#pragma once
// The test driver of kwzkf_headless and kwzkf_e2e: listens on the local
// socket KWZKF_HEADLESS_CONTROL names (none: no driver). The program a clerk
// runs does not link this file. GUI thread.

#include <QObject>

#include <memory>

class CVZOnlineClerkClient;
class IVZDriverWidgets;

namespace vzplat {
class ManualTimerClock;
}

namespace vzapp {

// widgets: the real window set's widgets by objectName, or null for the
// stand-ins; not owned, outlives the driver.
std::unique_ptr<QObject> startTestDriver(vzplat::ManualTimerClock* clock, CVZOnlineClerkClient& client,
                                         IVZDriverWidgets* widgets);

} // namespace vzapp
