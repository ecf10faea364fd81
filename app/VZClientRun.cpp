#include "VZClientRun.h"

#include "VZCrashReporter.h"
#include "VZExitSignals.h"
#include "VZExitWatchdog.h"
#include "VZHttpRequestAsync.h"
#include "VZMessageWindow.h"
#include "VZOnlineClerkClient.h"
#include "VZReminderSound.h"
#include "VZSocketApi.h"
#include "VZUIBase.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// The crash handler comes before every other static object of the program.
CVZCrashHandler g_crashHandler __attribute__((init_priority(101)));

namespace vzapp {

namespace {

// How long the requests still running when the event loop ends may take
// when no way out has set its bound (the start failed, the loop ended
// otherwise).
constexpr int kRequestBoundMs = 10000;
// Past the way out's bound, the little left to do (the windows deleted, the
// objects destroyed) gets this long before the watchdog ends the process.
constexpr int kTeardownMs = 1000;

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

bool noRequestsLeft()
{
    return CVZHttpRequestAsync::freeSlots() == HTTPREQ_SLOTS && CVZHttpRequestAsync::waitingCount() == 0 &&
           CVZHttpRequestAsync::freeSlots(EVZHttpLane::Files) == HTTPREQ_FILE_SLOTS &&
           CVZHttpRequestAsync::waitingCount(EVZHttpLane::Files) == 0 &&
           CVZHttpRequestAsync::freeSlots(EVZHttpLane::Urgent) == HTTPREQ_URGENT_SLOTS &&
           CVZHttpRequestAsync::waitingCount(EVZHttpLane::Urgent) == 0;
}

// Requests sent on the way out (the user centre's logout) get the time to
// reach the service, and the stopped file transfers the time to end; false
// when some are still running at the deadline.
bool finishPendingRequests(QDeadlineTimer deadline)
{
    while (!noRequestsLeft() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    return noRequestsLeft();
}

CVZExitWatchdog::TClock::time_point teardownEnd(QDeadlineTimer deadline)
{
    const qint64 left =
        deadline.isForever() ? kRequestBoundMs : std::max<qint64>(0, deadline.remainingTime());
    return CVZExitWatchdog::TClock::now() + std::chrono::milliseconds(left + kTeardownMs);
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
        if (windows.leaving)
            controller->setOnLeaving(windows.leaving);
        std::unique_ptr<QObject> driver;
        if (windows.makeDriver)
            driver = windows.makeDriver(clock.get(), *controller);

        // Every way out signs out as the tray's exit does. A signal or the
        // session's end asks nobody: no dialog opens from then on, every
        // event loop ends (a box may be open), and the sign-out runs as the
        // main loop ends. The way out's bound holds whatever the service
        // does: at its end every loop still turning (a box that opened
        // meanwhile) is ended too, and a second later the watchdog ends the
        // process, should anything else still hold it.
        CVZExitWatchdog watchdog;
        // The end of the bound started by the first signal (QDeadlineTimer's
        // milliseconds); 0 until a signal came.
        std::atomic<qint64> signalLeaveBy{0};
        bool unattended = false;
        const auto leaveUnattended = [&](const std::string& why) {
            if (unattended)
                return false;
            unattended = true;
            QDeadlineTimer signalBound(QDeadlineTimer::Forever);
            if (const qint64 by = signalLeaveBy.load())
                signalBound.setDeadline(by);
            controller->leaveUnattended(why, signalBound);
            const QDeadlineTimer leaveBy = controller->leaveBy();
            watchdog.arm(teardownEnd(leaveBy), 0);
            QTimer::singleShot(int(std::max<qint64>(0, leaveBy.remainingTime())), app.get(),
                               []() { QCoreApplication::exit(0); });
            return true;
        };
        // The bound starts with the signal, on the signals' own thread: a
        // GUI thread held by a page (a script, a request) cannot delay it,
        // and the way out runs in what is left of it once the thread is back.
        const auto boundFromSignal = [&watchdog, &signalLeaveBy, &windows]() {
            if (windows.wayOutBegun)
                windows.wayOutBegun();
            qint64 none = 0;
            signalLeaveBy.compare_exchange_strong(
                none, QDeadlineTimer(CVZOnlineClerkClient::kWayOutBoundMs).deadline());
            watchdog.arm(CVZExitWatchdog::TClock::now() +
                             std::chrono::milliseconds(CVZOnlineClerkClient::kWayOutBoundMs + kTeardownMs),
                         0);
        };
        CVZExitSignals exitSignals(
            [&leaveUnattended](const char* why) {
                if (!leaveUnattended(why))
                    return; // already on the way out
                std::fprintf(stderr, "KWZKF: %s, signing out\n", why);
                QCoreApplication::quit();
            },
            boundFromSignal);
        if (!exitSignals.isWatching())
            std::fprintf(stderr, "KWZKF: the exit signals cannot be watched\n");
        QObject::connect(app.get(), &QCoreApplication::aboutToQuit, app.get(), [&]() {
            // The loop ended without a way out of the clerk's: nobody is asked now.
            if (!controller->isLeaving())
                leaveUnattended("the event loop ended");
            controller->endChatsAndExit();
        });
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
        QDeadlineTimer requestsBy = controller->leaveBy();
        if (requestsBy.isForever())
            requestsBy = QDeadlineTimer(kRequestBoundMs);
        watchdog.arm(teardownEnd(requestsBy), result);
        driver.reset();
        controller.reset();
        if (windows.deleteClosedWindows)
            windows.deleteClosedWindows();
        if (!finishPendingRequests(requestsBy)) {
            // A worker still running would post its completion into the
            // window registry while static data is destroyed: leave without
            // destroying it. Every log line is already written.
            std::fprintf(stderr, "KWZKF: leaving with HTTP requests still running\n");
            std::fflush(nullptr);
            std::_Exit(result);
        }
        clock.reset();
        watchdog.disarm();
    }
    vzplat::WSACleanup();
    return result;
}

} // namespace vzapp
