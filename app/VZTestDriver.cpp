#include "VZTestDriver.h"

#include "VZHeadlessDriver.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vzapp {

std::unique_ptr<QObject> startTestDriver(vzplat::ManualTimerClock* clock, CVZOnlineClerkClient& client,
                                         IVZDriverWidgets* widgets)
{
    const char* path = std::getenv("KWZKF_HEADLESS_CONTROL");
    if (path == nullptr || *path == '\0')
        return nullptr;
    auto driver = std::make_unique<CVZHeadlessDriver>(clock, client);
    driver->setWidgets(widgets);
    if (!driver->listen(path))
        std::fprintf(stderr, "KWZKF: cannot listen for the driver at %s\n", path);
    return driver;
}

} // namespace vzapp
