#pragma once
// The ways a desktop ends a program without asking it: SIGTERM (shutdown,
// logout, kill), SIGINT (Ctrl-C in a terminal), SIGHUP (the terminal went
// away) and the end of the desktop session. Each reaches the event loop as
// one call of the given function, so the client ends the way the tray's exit
// does and never leaves a clerk signed in who is gone. Each signal that
// arrives is reported; the caller acts on the first. The signal handler
// only writes the signal's number into a socket pair (async-signal-safe); a
// socket notifier reads it on the GUI thread. It writes it into a second one
// too, which a thread of its own waits on: that thread tells the watcher's
// second function at once, even while the GUI thread is held (a page's
// script, a call that does not come back), so the way out's bound starts
// with the signal and not when the event loop turns again.
//
// One watcher at a time. The handlers, installed with the first, stay until
// the process ends: a signal that comes while no watcher lives (the exit's
// teardown, where a logout's second signal lands) is ignored instead of
// killing the process halfway. A hang-up ignored at start (nohup) stays
// ignored.
// GUI thread.

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace vzapp {

class CVZExitSignals : public QObject
{
    Q_OBJECT

public:
    // why: "SIGTERM", "SIGINT", "SIGHUP" or "session end". onSignalAnyThread,
    // when given, runs on the signals' own thread as each signal arrives; it
    // must be safe to call from any thread, and is never called once the
    // watcher is gone.
    explicit CVZExitSignals(std::function<void(const char* why)> onExit,
                            std::function<void()> onSignalAnyThread = {});
    ~CVZExitSignals() override;
    CVZExitSignals(const CVZExitSignals&) = delete;
    CVZExitSignals& operator=(const CVZExitSignals&) = delete;

    // False when the socket pair or a handler could not be set up.
    bool isWatching() const { return m_watching; }

public slots:
    // The desktop session ends (QGuiApplication::commitDataRequest).
    void onSessionEnd();

private:
    void readSignals();

    std::function<void(const char*)> m_onExit;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_watching = false;
};

} // namespace vzapp
