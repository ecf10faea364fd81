#pragma once
// The driver's door into a headless client: a local socket (path from the
// environment) that only processes of our own uid may use (SO_PEERCRED; the
// socket file is user-only). One command per line, words percent-encoded;
// every answer starts with "ok" or "error", "events" adds its lines:
//
//   ping | status | events <from>   (status: "ok state=.. login=.. main=.. shown=.. tray=..
//                               lock=.. db=.. dbopen=.. session=<the message-server session's state>
//                               transferred=<visitors the exit counts as transferred to the clerk>")
//   events <from>: "ok <lines sent> <lines ever recorded> <position of the first
//                               line sent>" (positions count every line; the
//                               recorder keeps only its last lines)
//   login <account> <password> [state] [remember 0/1] [auto 0/1] | cancel | close-login
//   state <n> | exit [yes|no] | switch | settings | icon
//   show-main | close-main | minimize-main
//   remind-open | remind-ignore | visitor-invite | visitor-chat | visitor-close
//   settings-ok | settings-cancel
//   block <visitor id> [state 1]   (the chat window's block action; 0 unblocks)
//   refresh                    (the five-minute visitor-list refresh, now)
//   handling <chat type id> <deal status> <remark> | handling off   (the
//                               handling dialog shown when a conversation
//                               ends, and what the clerk submits in it:
//                               switched on with that answer, or off)
//   handling hold | handling release   (the dialog stays open, the command
//                               that opened it answered "ok" and the next
//                               ones served meanwhile, until released; then
//                               the answer set before, if any, is submitted)
//   http                       ("ok running=N waiting=M": HTTP transfers of the process)
//   http-limit <seconds>       (the time limit of a remote call from now on; 0:
//                               the default; "ok <seconds in force>")
//   watch start | watch stop | watch  (event-loop watchdog for benchmarks:
//                               "watch" answers "ok stall=<longest ms the GUI
//                               thread did not return to its loop since the
//                               start> cpu=<GUI thread's CPU ms since the
//                               process began>"; the CPU is read with the
//                               watchdog stopped too, then without its ticks)
//   advance <ms> [step ms] [pause ms]  (virtual clock only: time moves in
//                               steps, with the events processed between them
//                               and, with a pause, that much real time too; a
//                               modal dialog that opens meanwhile has it
//                               answered at once, and the next commands are
//                               served while the dialog is open)
//   clock-step <seconds>        (virtual clock only: the wall clock jumps,
//                               back when negative; the timers do not move)
//   chat-open <kind> <id> | chat-current <kind> <id>
//   chat-send <visitor> <chat xml> | chat-end <visitor> | chat-close <visitor>
//   invite <visitor> | direct <visitor> | transfer <clerk user id> <visitor> [reason]
//   picture <visitor> <path> | file-send <visitor> <path>   (file-send: to the visitor's
//                               contact as the open chat holds it, also when no list has it)
//   file-notice <visitor> <name> <url>
//   file-accept <visitor> <transfer id> [path]   (an offer the window shows, into the
//                               received files or the path's folder; answers the core's
//                               EVZOfferAnswer: 0 arriving, 1 coming already, 2 waiting, -1)
//   sentence-group-add <name> | sentence-group-rename <group> <name> | sentence-group-delete <group>
//   sentence-add <group> <title> <content> | sentence-delete <group> <sentence>
//   sentence-change <old group> <new group> <sentence> <title> <content>
//   sentence-sync              (the clerk pressed 同步 in the question box)
//   sentence-refresh [site]    (the panel's refresh: the personal list, or a site's)
//   sentence-list [site]       ("ok " + one line of JSON: the personal groups, or
//                               the site's, each with its sentences, as the panel
//                               reads them through the controller)
//   The sentence commands act as the frequent-sentence panel does: through the
//   controller's services, the results arriving as the main window's records.
//   widget-click <objectName> | widget-text <objectName>   (real windows only,
//                               the text percent-encoded; "error no widgets"
//                               with the stand-ins)
//   widget-rows <objectName>   ("ok " + one line of JSON: the rows of an item
//                               view in view order, each the texts its cells
//                               show, hidden rows and columns left out)
//   widget-choose <objectName> <entry>   (a selector's entry chosen as the
//                               clerk chooses it: the selector reports it)
//   screenshot <path>          (a PNG of the windows shown, as they are drawn)
//   The real windows add their own commands (IVZDriverWidgets::command).
//
// The chat commands (chat-*, invite, direct, transfer, picture, file-send,
// file-notice) act through the handler of whichever main window is there,
// a stand-in or a real one; file-accept reads the stand-in's offers.
//
// The window commands click the windows, which reach the core through their
// handlers; status, refresh, block and the sentence commands read or call the
// controller the program hands over. GUI thread only.

#include <QElapsedTimer>
#include <QLocalServer>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vzplat {
class ManualTimerClock;
}

class CVZOnlineClerkClient;
class QLocalSocket;

// The widgets of a real window set, found by objectName. Implemented with
// the real windows; the stand-ins have none.
class IVZDriverWidgets
{
public:
    virtual ~IVZDriverWidgets() = default;
    // False when no visible widget has that name (or, below, none of that kind).
    virtual bool click(const std::string& objectName) = 0;
    virtual bool text(const std::string& objectName, std::string& out) = 0;
    // An item view's rows as one line of JSON: [["cell", ...], ...].
    virtual bool rows(const std::string& objectName, std::string& json) = 0;
    // False also when the selector has no entry with that text.
    virtual bool choose(const std::string& objectName, const std::string& entry) = 0;
    // False with the reason when no window is shown or the file cannot be written.
    virtual bool screenshot(const std::string& path, std::string& error) = 0;
    // The commands only the real windows have (the tray's menu, the transfer
    // dialog, ...): false when words[0] is none of them, else true with the
    // answer lines in out.
    virtual bool command(const std::vector<std::string>& words, CVZOnlineClerkClient& client,
                         std::vector<std::string>& out)
    {
        (void)words;
        (void)client;
        (void)out;
        return false;
    }
};

class CVZHeadlessDriver : public QObject
{
    Q_OBJECT

public:
    // clock: the virtual clock of the run, or null for the real one. The
    // controller outlives the driver.
    CVZHeadlessDriver(vzplat::ManualTimerClock* clock, CVZOnlineClerkClient& client,
                      QObject* parent = nullptr);
    ~CVZHeadlessDriver() override;

    // Listens at path (an existing socket file there is replaced).
    bool listen(const std::string& path);
    std::string path() const;
    int refusedPeers() const { return m_refusedPeers; }
    // Not owned; null: no widgets.
    void setWidgets(IVZDriverWidgets* widgets) { m_widgets = widgets; }

    // One command line; the answer lines. Public for the unit tests.
    std::vector<std::string> execute(const std::string& line);

private slots:
    void onNewConnection();

private:
    // main: the main window the core holds, stand-in or real.
    std::vector<std::string> chatCommand(const std::vector<std::string>& words,
                                         class CVZOnlineClerkMainDialogBase* main);
    std::vector<std::string> sentenceCommand(const std::vector<std::string>& words);
    void advance(std::int64_t ms, std::int64_t step, std::int64_t pauseMs);
    // The handling dialog held open: serves commands until released.
    void holdHandlingDialog();
    // In a nested loop the running command opened: answers that command
    // once, then serves the next ones.
    void serveNested(bool& answered, std::function<void()>& serve);
    void onWatchTick();
    static std::int64_t threadCpuNs();

    QLocalServer m_server;
    vzplat::ManualTimerClock* m_clock;
    CVZOnlineClerkClient& m_client;
    IVZDriverWidgets* m_widgets = nullptr;
    int m_refusedPeers = 0;
    bool m_busy = false;
    bool m_handlingReleased = false;
    // The connection of the command running, and whether it was answered
    // before it returned (advance, when a modal loop began inside it).
    QLocalSocket* m_replyTo = nullptr;
    bool m_answeredEarly = false;
    // Reads and runs what that connection sent since.
    std::function<void()> m_serveReplyTo;
    // The watchdog: a 1 ms timer; a late tick is time the loop was busy.
    QTimer m_watch;
    QElapsedTimer m_lastTick;
    std::int64_t m_longestStallNs = 0;
    // The thread's CPU time at the last tick, and what it spent of the
    // longest stall: a stall the thread did not spend working is the
    // machine's (the thread waited for a processor).
    std::int64_t m_lastTickCpuNs = 0;
    std::int64_t m_longestStallBusyNs = 0;
};
