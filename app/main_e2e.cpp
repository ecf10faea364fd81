// kwzkf_e2e: the client with the real windows and the test driver, for the
// end-to-end tests under Xvfb; the driver finds widgets by objectName. The
// environment is that of kwzkf_headless; the windows need a display
// (QT_QPA_PLATFORM and DISPLAY). Until the real main window exists, the
// stand-in main window shows the real filter bar and visitor table; the
// other windows are the stand-ins.

#include "VZClientRun.h"
#include "VZDialogInterfaces.h"
#include "VZStandInWindows.h"
#include "VZTableMainWindow.h"
#include "VZTestDriver.h"
#include "VZUIBase.h"
#include "VZWidgetFinder.h"

#include <QApplication>

#include <typeinfo>

int main(int argc, char** argv)
{
    vzapp::SVZClientWindows windows;
    windows.makeApplication = [](int& count, char** arguments) -> std::unique_ptr<QCoreApplication> {
        return std::make_unique<QApplication>(count, arguments);
    };
    vzapp::useStandInWindows(windows);
    windows.registerCreators = [standIns = windows.registerCreators]() {
        standIns();
        vzuibase::registerCreator(typeid(CVZOnlineClerkMainDialogBase), &vzapp::createTableMainWindow);
    };
    static vzapp::CVZWidgetFinder widgets;
    windows.makeDriver = [](vzplat::ManualTimerClock* clock, CVZOnlineClerkClient& client) {
        return vzapp::startTestDriver(clock, client, &widgets);
    };
    return vzapp::runClient(argc, argv, windows);
}
