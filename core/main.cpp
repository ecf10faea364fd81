// KWZKF: the clerk's client. Until the windows are built, the program runs
// with the headless stand-in windows (see headless/): they record what the
// core shows and take a driver's commands.
//
// Command line: none, or exactly two arguments, account and password, for an
// automatic login; the password is wiped from the argument memory at once.
// Exit codes: 2 the network layer did not start, 3 the start failed, else
// the event loop's result.
//
// Environment of the headless run:
//   KWZKF_HEADLESS_CONTROL  path of the driver's local socket (none: no driver)
//   KWZKF_HEADLESS_CLOCK    "manual": timers run on a virtual clock that the
//                           driver advances
//   KWZKF_HEADLESS_QUIET    "1": the recorded calls are not printed

#include "VZCrashReporter.h"
#include "VZHeadless.h"
#include "VZHeadlessControlPart.h"
#include "VZHeadlessDriver.h"
#include "VZHeadlessRecorder.h"
#include "VZHttpRequestAsync.h"
#include "VZMessageWindow.h"
#include "VZOnlineClerkClient.h"
#include "VZReminderSound.h"
#include "VZSocketApi.h"
#include "VZUIBase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

// The crash handler comes before every other static object of the program.
CVZCrashHandler g_crashHandler __attribute__((init_priority(101)));

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Requests sent on the way out (the user centre's logout) get the time to
// reach the service; false when some are still running after the bound.
bool finishPendingRequests(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while ((CVZHttpRequestAsync::freeSlots() < HTTPREQ_SLOTS || CVZHttpRequestAsync::waitingCount() > 0) &&
           timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    return CVZHttpRequestAsync::freeSlots() == HTTPREQ_SLOTS && CVZHttpRequestAsync::waitingCount() == 0;
}

void wipe(std::string& text)
{
    std::fill(text.begin(), text.end(), '\0');
    text.clear();
}

} // namespace

int main(int argc, char** argv)
{
    const bool withAccount = argc == 3;
    std::string account;
    std::string password;
    if (withAccount) {
        account = argv[1];
        password = argv[2];
        // Other processes of the user read the arguments (/proc/<pid>/cmdline).
        std::memset(argv[2], 0, std::strlen(argv[2]));
    }

    if (vzplat::WSAStartup(0x0202) != 0) {
        wipe(password);
        return 2;
    }

    int result = 0;
    {
        QCoreApplication app(argc, argv);
        vzheadless::registerHeadlessCreators();
        vzuibase::setEventCallback(&playReminderSound);
        if (environment("KWZKF_HEADLESS_QUIET") != "1")
            CVZHeadlessRecorder::instance().setEcho(stdout);

        std::unique_ptr<vzplat::ManualTimerClock> clock;
        if (environment("KWZKF_HEADLESS_CLOCK") == "manual")
            clock = std::make_unique<vzplat::ManualTimerClock>();

        auto controller = std::make_unique<CVZOnlineClerkClient>();
        std::unique_ptr<CVZHeadlessDriver> driver;
        const std::string controlPath = environment("KWZKF_HEADLESS_CONTROL");
        if (!controlPath.empty()) {
            driver = std::make_unique<CVZHeadlessDriver>(clock.get());
            if (!driver->listen(controlPath))
                std::fprintf(stderr, "KWZKF: cannot listen for the driver at %s\n", controlPath.c_str());
        }

        const int started =
            withAccount ? controller->startWithAccount(true, account, password) : controller->start(true);
        wipe(password);
        if (started != 0) {
            std::fprintf(stderr, "KWZKF: start failed (%d)\n", started);
            result = 3;
        } else {
            result = app.exec();
        }
        driver.reset();
        controller.reset();
        deleteClosedWindows();
        if (!finishPendingRequests(10000)) {
            // A worker still running would post its completion into the
            // window registry while static data is destroyed: leave without
            // destroying it. Every log line is already written.
            std::fprintf(stderr, "KWZKF: leaving with HTTP requests still running\n");
            std::fflush(nullptr);
            std::_Exit(result);
        }
        clock.reset();
    }
    vzplat::WSACleanup();
    return result;
}
