#pragma once
// The time a script of a page may run without a break: past it the script
// engine stops the script, asks nobody and shows nothing; the page and every
// window go on. A script that never ends (a loop in a timer of a management
// page or of a frame in it) would otherwise hold the GUI thread, and with it
// every window and the way out, for ever.
//
// QtWebKit 5.212 neither calls QWebPage::shouldInterruptJavaScript nor offers
// a limit of its own: the limit is the script engine's watchdog, which reads
// it from the environment once, as the engine starts. The watchdog's timers
// run on the toolkit's coarse timers, which may fire a little early; the
// engine takes such a firing for a stale one and would never look again, so
// the timers of the engine's work queue are made precise and a millisecond
// longer here (see VZScriptTimeLimit.cpp).
// The time counts from the script's start to its end, whatever it waits for
// (a synchronous request of the page, see VZBoundedSyncRequest.h).
// GUI thread; once per process, before anything else makes a page.

namespace vzweb {

constexpr int kScriptRunLimitMs = 3000;

// Starts the engine with the limit; the environment is left as it was, so
// no program started later (the system browser) inherits it. Has no effect
// once a page or the web settings have started the engine.
void limitScriptRunTime();

} // namespace vzweb
