// kwzkf_headless: the client with the stand-in windows and the test driver,
// for the end-to-end tests and the benchmarks. Environment:
//   KWZKF_HEADLESS_CONTROL  path of the driver's local socket (none: no driver)
//   KWZKF_HEADLESS_CLOCK    "manual": timers run on a virtual clock that the
//                           driver advances
//   KWZKF_HEADLESS_QUIET    "1": the recorded calls are not printed
//   KWZKF_HEADLESS_UPDATE_USER  "root" or "user": the update check takes the
//                           client for one run by root, or by an ordinary
//                           user (default: its effective uid decides)

#include "VZClientRun.h"
#include "VZStandInWindows.h"
#include "VZTestDriver.h"

int main(int argc, char** argv)
{
    vzapp::SVZClientWindows windows;
    vzapp::useStandInWindows(windows);
    windows.makeDriver = [](vzplat::ManualTimerClock* clock, CVZOnlineClerkClient& client) {
        return vzapp::startTestDriver(clock, client, nullptr);
    };
    return vzapp::runClient(argc, argv, windows);
}
