#pragma once
// The time a script of a page may run on by itself: past it the script
// engine stops the script, asks nobody and shows nothing; the page and every
// window go on. A script that never ends (a loop in a timer of a management
// page or of a frame in it) would otherwise hold the GUI thread, and with it
// every window and the way out, for ever.
//
// QtWebKit 5.212 neither calls QWebPage::shouldInterruptJavaScript nor offers
// a limit of its own: the limit is the script engine's watchdog, which reads
// it from the environment once, as the engine starts, and counts from the
// start of the outermost script to its end, whatever it waits for. The
// engine only looks at its deadline once its timer (an item of its work
// queue, on a thread of the queue) has fired, and stops the script running
// then. Every event of the process passes the toolkit's event hook; there
// the item's timer is made precise (the toolkit's coarse timers may fire a
// little early, and the engine takes an early firing for a stale one and
// never looks again) and held back while
// - the GUI thread waits for the clerk (a box, a dialog, the file chooser:
//   VZClerkWait.h), or waited within the limit: so a script counts from its
//   start or from its last wait for the clerk, and a script that another
//   page's box holds is not stopped for it;
// - the GUI thread runs a script of the client's own (CVZOwnScriptScope).
// The engine's own limit is short (2 s); the page's limit is the hold past
// it, from the start of the script the engine armed for (a script that
// began while an earlier one's timer still ran counts from that one's start,
// up to 2 s early). The item is never let go earlier than the engine set
// it, so the engine stops nothing it would not have stopped; once a way out
// began, nothing is held and a script is stopped within the engine's limit.
// A chain of short scripts that never ends within one turn of the event loop
// (an observer of mutations that mutates again, a message channel's
// ping-pong) never holds the engine's watchdog long enough: once the scripts
// of one turn ran past the limit, not waiting for the clerk, no page of the
// web runs a script until the next turn, and the log says so once.
// GUI thread; once per process, before anything else makes a page.

class QWebFrame;

namespace vzweb {

// About what a browser gives a page before it offers to stop it.
constexpr int kScriptRunLimitMs = 8000;

// Starts the engine with the limit and sees one of its scripts put under it;
// the environment is left as it was, so no program started later (the
// system browser) inherits it. True when the limit is in force; where it
// cannot be, the client goes on without it, and says so once in the log.
// Has no effect but the answer once a page or the web settings started the
// engine. limitMs is for tests.
bool limitScriptRunTime(int limitMs = kScriptRunLimitMs);

// Whether limitScriptRunTime saw the limit put in force.
bool scriptRunLimitInForce();

// How much of the limit the script running now has left, at most the
// limit: counted from the GUI thread's last turn of its event loop or wait
// for the clerk, whichever came later (a script starts no earlier).
int scriptRunTimeLeftMs();

// A way out began (any thread): a script still running is stopped as soon
// as the engine may, within its own 2 s, whatever the page's limit.
void stopScriptsNow();
// Whether a way out began (a page's synchronous request gives up then too).
bool scriptsToStop();
// A way out began (GUI thread): as stopScriptsNow, and no page of the web
// (a CVZWebPage in a view) runs a script any more, so that one that starts
// its endless script again and again holds the way out no longer.
void stopPageScripts();

// Holds the MutationObserver callbacks of frame's new realm to the limit (the
// engine runs them even when the page's scripts are stopped). GUI thread,
// before any script of the realm runs.
void guardMutationCallbacks(QWebFrame* frame);

// While alive, the GUI thread runs a script of the client's own (the chat
// log's lines), which the limit never stops. GUI thread.
class CVZOwnScriptScope
{
public:
    CVZOwnScriptScope();
    ~CVZOwnScriptScope();
    CVZOwnScriptScope(const CVZOwnScriptScope&) = delete;
    CVZOwnScriptScope& operator=(const CVZOwnScriptScope&) = delete;
};

} // namespace vzweb
