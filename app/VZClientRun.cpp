#include "VZClientRun.h"

#include "VZCrashReporter.h"
#include "VZExitSignals.h"
#include "VZHttpRequestAsync.h"
#include "VZMessageWindow.h"
#include "VZOnlineClerkClient.h"
#include "VZReminderSound.h"
#include "VZSocketApi.h"
#include "VZUIBase.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// The crash handler comes before every other static object of the program.
CVZCrashHandler g_crashHandler __attribute__((init_priority(101)));

namespace vzapp {

namespace {

// How long the requests of the way out (logout, chat records) may take: the
// tray's exit waits longer than a desktop that is ending.
constexpr int kRequestBoundMs = 10000;
constexpr int kSignalExitBoundMs = 5000;

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

bool noRequestsLeft()
{
    return CVZHttpRequestAsync::freeSlots() == HTTPREQ_SLOTS && CVZHttpRequestAsync::waitingCount() == 0 &&
           CVZHttpRequestAsync::freeSlots(EVZHttpLane::Files) == HTTPREQ_FILE_SLOTS &&
           CVZHttpRequestAsync::waitingCount(EVZHttpLane::Files) == 0;
}

// Requests sent on the way out (the user centre's logout) get the time to
// reach the service, and the stopped file transfers the time to end; false
// when some are still running after the bound.
bool finishPendingRequests(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!noRequestsLeft() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    return noRequestsLeft();
}

void wipe(std::string& text)
{
    std::fill(text.begin(), text.end(), '\0');
    text.clear();
}

} // namespace

int runClient(int argc, char** argv, const SVZClientWindows& windows)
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
        // Screens of any scale: the windows lay out in points, and pictures
        // drawn at twice their size are used where the screen has the pixels.
        QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
        QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
        std::unique_ptr<QCoreApplication> app = windows.makeApplication
                                                    ? windows.makeApplication(argc, argv)
                                                    : std::make_unique<QCoreApplication>(argc, argv);
        if (windows.registerCreators)
            windows.registerCreators();
        vzuibase::setEventCallback(&playReminderSound);

        // Only a driver moves a virtual clock; the clerk's program keeps real time.
        std::unique_ptr<vzplat::ManualTimerClock> clock;
        if (windows.makeDriver && environment("KWZKF_HEADLESS_CLOCK") == "manual")
            clock = std::make_unique<vzplat::ManualTimerClock>();

        auto controller = std::make_unique<CVZOnlineClerkClient>();
        std::unique_ptr<QObject> driver;
        if (windows.makeDriver)
            driver = windows.makeDriver(clock.get(), *controller);

        // Every way out signs out as the tray's exit does. A signal or the
        // session's end first ends every event loop (a box may be open), the
        // sign-out runs as the loop ends; the process leaves within seconds.
        int requestBoundMs = kRequestBoundMs;
        CVZExitSignals exitSignals([&requestBoundMs](const char* why) {
            if (requestBoundMs == kSignalExitBoundMs)
                return; // already on the way out
            std::fprintf(stderr, "KWZKF: %s, signing out\n", why);
            requestBoundMs = kSignalExitBoundMs;
            QCoreApplication::quit();
        });
        if (!exitSignals.isWatching())
            std::fprintf(stderr, "KWZKF: the exit signals cannot be watched\n");
        QObject::connect(app.get(), &QCoreApplication::aboutToQuit, app.get(),
                         [&controller]() { controller->endChatsAndExit(kSignalExitBoundMs); });
        if (app->inherits("QGuiApplication")) {
            // No link to Qt GUI here: the signal is found by its name.
            QObject::connect(app.get(), SIGNAL(commitDataRequest(QSessionManager&)), &exitSignals,
                             SLOT(onSessionEnd()));
        }

        const int started =
            withAccount ? controller->startWithAccount(true, account, password) : controller->start(true);
        wipe(password);
        if (started != 0) {
            std::fprintf(stderr, "KWZKF: start failed (%d)\n", started);
            result = 3;
        } else {
            result = app->exec();
        }
        // Whatever ended the program, a file still arriving is not complete:
        // it is removed now, before anything can cut the exit short.
        if (const std::size_t stopped = CVZHttpRequestAsync::stopFileTransfers())
            std::fprintf(stderr, "KWZKF: %zu file transfers stopped\n", stopped);
        driver.reset();
        controller.reset();
        if (windows.deleteClosedWindows)
            windows.deleteClosedWindows();
        if (!finishPendingRequests(requestBoundMs)) {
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

} // namespace vzapp
