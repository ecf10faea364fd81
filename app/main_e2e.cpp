// kwzkf_e2e: the client with the real windows and the test driver, for the
// end-to-end tests under Xvfb; the driver finds widgets by objectName. Until
// the real windows exist it runs the stand-ins, which have no widgets. The
// environment is that of kwzkf_headless.

#include "VZClientRun.h"
#include "VZStandInWindows.h"
#include "VZTestDriver.h"

int main(int argc, char** argv)
{
    vzapp::SVZClientWindows windows;
    // The real windows replace these, with a QApplication and their widget
    // finder handed to the driver.
    vzapp::useStandInWindows(windows);
    windows.makeDriver = [](vzplat::ManualTimerClock* clock, CVZOnlineClerkClient& client) {
        return vzapp::startTestDriver(clock, client, nullptr);
    };
    return vzapp::runClient(argc, argv, windows);
}
