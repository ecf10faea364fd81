// kwzkf_e2e: the client with the real windows and the test driver, for the
// end-to-end tests under Xvfb; the driver finds widgets by objectName. The
// environment is that of kwzkf_headless; the windows need a display
// (QT_QPA_PLATFORM and DISPLAY).

#include "VZClientRun.h"
#include "VZStandInWindows.h"
#include "VZTestDriver.h"
#include "VZWidgetFinder.h"

#include <QApplication>

int main(int argc, char** argv)
{
    vzapp::SVZClientWindows windows;
    windows.makeApplication = [](int& count, char** arguments) -> std::unique_ptr<QCoreApplication> {
        return std::make_unique<QApplication>(count, arguments);
    };
    vzapp::useStandInWindows(windows);
    static vzapp::CVZWidgetFinder widgets;
    windows.makeDriver = [](vzplat::ManualTimerClock* clock, CVZOnlineClerkClient& client) {
        return vzapp::startTestDriver(clock, client, &widgets);
    };
    return vzapp::runClient(argc, argv, windows);
}
