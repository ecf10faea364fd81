#include "VZTestDriver.h"

#include "VZHeadlessDriver.h"
#include "VZUpdateCheck.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vzapp {

std::unique_ptr<QObject> startTestDriver(vzplat::ManualTimerClock* clock, CVZOnlineClerkClient& client,
                                         IVZDriverWidgets* widgets)
{
    // The tests run as root, and as root the update check makes no update:
    // they say which of the two the client is.
    const char* user = std::getenv("KWZKF_HEADLESS_UPDATE_USER");
    if (user != nullptr && std::string(user) == "root")
        CVZUpdateCheck::instance().setRunsAsRoot(true);
    else if (user != nullptr && std::string(user) == "user")
        CVZUpdateCheck::instance().setRunsAsRoot(false);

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
