#pragma once
// The crash reporter: one handler of fatal signals for the client's whole life.
//
// On a crash it writes, into the folder "KWZKFBugReport" under the parent of
// the program folder (foundation/VZAppFolders' rules, KWZKF_PROGRAM_DIR
// included):
//   KWZKFBugReport.txt  the text report: account, time, version, signal,
//                       fault address, registers and the call stack (UTF-8,
//                       lines end in CR LF);
//   KWZKFBugReport.dmp  our own dump (format below);
// both replacing the files of an earlier crash and readable by the user only
// (the dump holds stack memory). Then it starts the crash-report program
// <program folder>/KWZKFBugReport with the single argument "88" and passes the
// signal on to the handler that was there before (by default: the process
// ends by it). When the report file cannot be made, nothing else is done
// either: no dump, no program start.
//
// Install it first thing: the program entry holds one static CVZCrashHandler,
// constructed before main and destroyed (the earlier handlers put back) at
// exit. Everything the handler needs (folders, version, time zone, the account
// name) is prepared outside it; the handler itself makes only
// async-signal-safe calls. The controller hands the account name over at each
// login with setCrashReportAccount. Install, restore and the setter run on one
// thread (the GUI thread, or static initialisation); the handler runs on the
// thread that crashed.
//
// Dump format: the line "KWZKF crash dump 1\n", then sections, each a line
// "<name> <address in hex> <length in decimal>\n" followed by that many bytes
// and "\n", then "end\n". Sections: "thread" (text: pid, tid, signal, code,
// fault address), "registers" (text: name=value in hex), "context" (the raw
// ucontext_t), "stack" (the bytes from the stack pointer up, at the address
// given), "maps" (the text of /proc/self/maps at the crash).

#include <cstddef>
#include <cstdint>
#include <string>

// Installs the handler (again: only takes the folders afresh) and notes the
// folders, version and time zone it will need.
void installCrashHandler();
// Puts back the handlers that were there before installCrashHandler.
void restoreCrashHandler();
// The account name the report names ("" before the first login); copied into
// a static buffer, at most 1023 bytes.
void setCrashReportAccount(const std::string& account);

class CVZCrashHandler
{
public:
    CVZCrashHandler() { installCrashHandler(); }
    ~CVZCrashHandler() { restoreCrashHandler(); }
    CVZCrashHandler(const CVZCrashHandler&) = delete;
    CVZCrashHandler& operator=(const CVZCrashHandler&) = delete;
};

// The folder the report and the dump go to, and the crash-report program;
// empty while not installed or when the program folder is unknown.
std::string crashReportFolder();
std::string crashReportProgram();

// The report's building blocks, open for tests.

// "SIGSEGV SEGV_MAPERR" and the like; never null.
const char* exceptionName(int signal, int code);

// Where an address lies, from the text of /proc/self/maps: the module is the
// file mapped there, section the 1-based number of the module's mapping that
// holds the address, offset the distance from the module's load base. False
// (section 0, offset 0) when no mapping holds it, or an anonymous one; the
// module path is filled whenever the mapping names a file.
struct SVZLogicalAddress
{
    unsigned section = 0;
    uintptr_t offset = 0;
    char module[512] = {};
};
bool getLogicalAddress(const char* maps, size_t mapsLength, uintptr_t address, SVZLogicalAddress& result);
