// kwzkf_e2e: the client with the real windows and the test driver, for the
// end-to-end tests under Xvfb; the driver finds widgets by objectName. The
// environment is that of kwzkf_headless; the windows need a display
// (QT_QPA_PLATFORM and DISPLAY). The window set is KWZKF's.

#include "VZClientRun.h"
#include "VZMemory.h"
#include "VZRealWindows.h"
#include "VZTestDriver.h"
#include "VZWidgetFinder.h"

int main(int argc, char** argv)
{
    vzplat::useHugePageAllocator(argv);
    vzapp::SVZClientWindows windows;
    vzapp::useRealWindows(windows);
    static vzapp::CVZWidgetFinder widgets;
    windows.makeDriver = [](vzplat::ManualTimerClock* clock, CVZOnlineClerkClient& client) {
        return vzapp::startTestDriver(clock, client, &widgets);
    };
    return vzapp::runClient(argc, argv, windows);
}
