#pragma once
// The one start-up that the client programs share: the socket layer, the
// application object, the controller (with the account of the command line)
// and the event loop, then an orderly end. A program chooses only its
// windows: it registers a window set's creators, and a test program adds the
// driver. GUI thread; called once, from main.
//
// Command line: none, or exactly two arguments, account and password, for an
// automatic login; the password is wiped from the argument memory at once.
// Exit codes: 2 the network layer did not start, 3 the start failed, else the
// event loop's result.

#include <QCoreApplication>
#include <QObject>

#include <functional>
#include <memory>

class CVZOnlineClerkClient;

namespace vzplat {
class ManualTimerClock;
}

namespace vzapp {

struct SVZClientWindows
{
    // The application object the windows need (QCoreApplication when unset;
    // widgets need a QApplication).
    std::function<std::unique_ptr<QCoreApplication>(int& argc, char** argv)> makeApplication;
    // Registers the creators of the six windows; runs before the controller.
    std::function<void()> registerCreators;
    // Deletes the windows closed and not yet deleted; runs after the
    // controller is gone.
    std::function<void()> deleteClosedWindows;
    // A way out began by a signal: runs on the signals' own thread, also
    // while the GUI thread is held (a page's script is to stop at once).
    std::function<void()> wayOutBegun;
    // Any way out began (GUI thread, once): nothing of a page may hold it.
    std::function<void()> leaving;
    // The test driver, made after the controller and destroyed before it;
    // null for the program a clerk runs. clock: the virtual clock when the
    // run asked for one (KWZKF_HEADLESS_CLOCK=manual), else null.
    std::function<std::unique_ptr<QObject>(vzplat::ManualTimerClock* clock, CVZOnlineClerkClient& client)>
        makeDriver;
};

int runClient(int argc, char** argv, const SVZClientWindows& windows);

} // namespace vzapp
