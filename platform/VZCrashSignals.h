#pragma once
// Stand-in for the process's unhandled-exception filter: one handler for the
// fatal signals SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT.
//
// installCrashSignals() keeps the actions installed before it, gives the
// calling thread an alternate signal stack (so that a stack overflow can still
// be reported) and routes the five signals to one callback. The callback runs
// on the thread that crashed, with the five signals blocked, and may use only
// async-signal-safe calls. When it returns, the five signals go back to the
// actions installed before (the default action, or a sanitizer's or
// debugger's handler) and the signal takes its course again: the process ends
// as it would have without the handler (the default handling goes on).
//
// The callback runs at most once per process:
// - a second crash inside the callback ends the process at once with the
//   default action (a fault while its signal is blocked, or an abort(), never
//   re-enters the callback);
// - a crash on another thread while the callback runs waits for it, so the
//   first report is the one that is written.
//
// restoreCrashSignals() puts the earlier actions and alternate stack back.
// Both run outside any handler, from one thread at a time.

#include <csignal>

namespace vzplat {

using CrashSignalCallback = void (*)(int signal, siginfo_t* info, void* context);

// False when a signal action cannot be set (the others are put back).
bool installCrashSignals(CrashSignalCallback callback);
void restoreCrashSignals();
bool crashSignalsInstalled();

// The signals handled, for tests and for the handler's own resets.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

} // namespace vzplat
