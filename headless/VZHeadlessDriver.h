#pragma once
// The driver's door into a headless client: a local socket (path from the
// environment) that only processes of our own uid may use (SO_PEERCRED; the
// socket file is user-only). One command per line, words percent-encoded;
// every answer starts with "ok" or "error", "events" adds its lines:
//
//   ping | status | events <from>   (status: "ok state=.. login=.. main=.. shown=.. tray=..
//                               lock=.. db=.. dbopen=.. session=<the message-server session's state>")
//   login <account> <password> [state] [remember 0/1] [auto 0/1] | cancel | close-login
//   state <n> | exit [yes|no] | switch | settings | icon
//   show-main | close-main | minimize-main
//   remind-open | remind-ignore | visitor-invite | visitor-chat | visitor-close
//   settings-ok | settings-cancel
//   block <visitor id> [state 1]   (the chat window's block action; 0 unblocks)
//   refresh                    (the five-minute visitor-list refresh, now)
//   watch start | watch        (event-loop watchdog for benchmarks: "watch"
//                               answers "ok stall=<longest ms the GUI thread
//                               did not return to its loop since the start>
//                               cpu=<GUI thread's CPU ms since the process began>")
//   http                       ("ok running=<transfers on workers> waiting=<queued>";
//                               replies are read on the workers, so a quiet
//                               service and GUI thread do not mean loaded)
//   advance <ms> [step ms] [pause ms]  (virtual clock only: time moves in
//                               steps, with the events processed between them
//                               and, with a pause, that much real time too)
//   chat-open <kind> <id> | chat-current <kind> <id>
//   chat-send <visitor> <chat xml> | chat-end <visitor> | chat-close <visitor>
//   invite <visitor> | direct <visitor> | transfer <clerk user id> <visitor> [reason]
//   picture <visitor> <path> | file-send <visitor> <path>   (file-send: to the visitor's
//                               contact as the open chat holds it, also when no list has it)
//   file-notice <visitor> <name> <url>
//   file-accept <visitor> <transfer id> [path]   (an offer the window shows)
//
// GUI thread only.

#include <QElapsedTimer>
#include <QLocalServer>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vzplat {
class ManualTimerClock;
}

class CVZHeadlessDriver : public QObject
{
    Q_OBJECT

public:
    // clock: the virtual clock of the run, or null for the real one.
    explicit CVZHeadlessDriver(vzplat::ManualTimerClock* clock, QObject* parent = nullptr);
    ~CVZHeadlessDriver() override;

    // Listens at path (an existing socket file there is replaced).
    bool listen(const std::string& path);
    std::string path() const;
    int refusedPeers() const { return m_refusedPeers; }

    // One command line; the answer lines. Public for the unit tests.
    std::vector<std::string> execute(const std::string& line);

private slots:
    void onNewConnection();

private:
    std::vector<std::string> chatCommand(const std::vector<std::string>& words,
                                         class CVZHeadlessMainWindow* main);
    void advance(std::int64_t ms, std::int64_t step, std::int64_t pauseMs);
    void onWatchTick();

    QLocalServer m_server;
    vzplat::ManualTimerClock* m_clock;
    int m_refusedPeers = 0;
    bool m_busy = false;
    // The watchdog: a 1 ms timer; a late tick is time the loop was busy.
    QTimer m_watch;
    QElapsedTimer m_lastTick;
    std::int64_t m_longestStallNs = 0;
};
