// The crash reporter: a crash injected in a child process leaves the text
// report and the dump in <parent of the program folder>/KWZKFBugReport/ and
// starts the crash-report program of the program folder with "88" (here a
// recording stand-in that writes its arguments to a file); the report names
// the account, the time, the signal, where the fault lies, the registers and
// the call stack; the dump holds the registers, the stack bytes and the maps.

#include "VZAppFolders.h"
#include "VZCrashReporter.h"
#include "VZLogFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <ucontext.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kChildWaitMs = 60000;

std::string readFile(const std::string& path)
{
    std::string text;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return text;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    std::fclose(f);
    return text;
}

void writeFile(const std::string& path, const std::string& text, mode_t mode = 0644)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    ::chmod(path.c_str(), mode);
}

std::vector<std::string> lines(const std::string& text, const std::string& end = "\r\n")
{
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t next = text.find(end, pos);
        if (next == std::string::npos) {
            out.push_back(text.substr(pos));
            break;
        }
        out.push_back(text.substr(pos, next - pos));
        pos = next + end.size();
    }
    return out;
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string selfPath()
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// ---- what the child does ----

enum class Crash
{
    Segv,
    Abort,
    Ill,
    Fpe,
    Bus,
    OtherThread,
    StackOverflow
};

__attribute__((noinline)) void crashHere()
{
    // Not null: the sanitizers would report a null store themselves. The
    // address goes through a local, so that an optimising compiler neither
    // warns of it nor leaves the function without a frame of its own, as
    // most functions that fault have: a leaf without one leaves its caller
    // out of any walk of the frame chain.
    volatile int* volatile target = reinterpret_cast<volatile int*>(16);
    *target = 1;
}

__attribute__((noinline)) void crashThrough()
{
    crashHere();
    std::printf("not reached\n");
}

__attribute__((noinline)) int recurse(int depth)
{
    volatile char room[512];
    room[0] = static_cast<char>(depth);
    if (depth >= 0)
        return recurse(depth + 1) + room[0];
    return 0;
}

void crash(Crash kind)
{
    switch (kind) {
    case Crash::Segv:
        crashThrough();
        break;
    case Crash::Abort:
        std::abort();
    case Crash::Ill:
        __builtin_trap();
    case Crash::Fpe:
        ::raise(SIGFPE);
        break;
    case Crash::Bus:
        ::raise(SIGBUS);
        break;
    case Crash::OtherThread: {
        std::thread worker(&crashThrough);
        worker.join();
        break;
    }
    case Crash::StackOverflow:
        recurse(0);
        break;
    }
}

// The sanitizers' own handlers would take the signal after the report; the
// children run as a process without them does, with the default actions.
void defaultActions()
{
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        ::signal(signal, SIG_DFL);
}

// As the program does it: install first, the account at login, then a crash.
void crashChild(const std::string& programFolder, const char* account, Crash kind)
{
    ::setenv("KWZKF_PROGRAM_DIR", programFolder.c_str(), 1);
    defaultActions();
    installCrashHandler();
    if (account != nullptr)
        setCrashReportAccount(account);
    crash(kind);
}

#if defined(__x86_64__)
// Crashes with the frame pointer set to frame, as a corrupt stack would leave it.
__attribute__((noinline)) void crashWithFrame(uintptr_t frame)
{
    asm volatile("movq %0, %%rbp\n\tmovl $1, 0x10" : : "r"(frame) : "memory");
}

enum class Chain
{
    Unreadable,
    Downwards,
    Unaligned,
    Ends
};

void crashWithChain(const std::string& programFolder, Chain chain)
{
    ::setenv("KWZKF_PROGRAM_DIR", programFolder.c_str(), 1);
    defaultActions();
    installCrashHandler();
    static uintptr_t words[4];
    const uintptr_t frame = reinterpret_cast<uintptr_t>(&words[2]);
    words[3] = 0x1234; // a return address
    switch (chain) {
    case Chain::Unreadable:
        crashWithFrame(0x18);
        break;
    case Chain::Downwards:
        words[2] = reinterpret_cast<uintptr_t>(&words[0]);
        crashWithFrame(frame);
        break;
    case Chain::Unaligned:
        words[2] = frame + 67;
        crashWithFrame(frame);
        break;
    case Chain::Ends:
        words[2] = 0;
        crashWithFrame(frame);
        break;
    }
}
#endif

// ---- the parent's side ----

// A folder with a program folder holding the recording stand-in of the
// crash-report program; the report goes to <root>/KWZKFBugReport/.
class CrashFolders
{
public:
    CrashFolders()
    {
        char pattern[] = "/tmp/kwzkf-crash-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        root = made != nullptr ? made : "";
        program = root + "/program/";
        reports = root + "/KWZKFBugReport/";
        report = reports + "KWZKFBugReport.txt";
        dump = reports + "KWZKFBugReport.dmp";
        started = program + "started.txt";
        ::mkdir(program.c_str(), 0755);
        writeFile(program + "KWZKFBugReport",
                  "#!/bin/sh\n"
                  "here=$(dirname \"$0\")\n"
                  "{ echo \"argc=$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done\n"
                  "  [ -s \"$here/../KWZKFBugReport/KWZKFBugReport.txt\" ] && echo report-written\n"
                  "  [ -s \"$here/../KWZKFBugReport/KWZKFBugReport.dmp\" ] && echo dump-written\n"
                  "} > \"$here/started.tmp\"\n"
                  "mv \"$here/started.tmp\" \"$here/started.txt\"\n",
                  0755);
        // Watch before the crash, so the stand-in's file cannot be missed.
        m_watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (m_watch >= 0)
            ::inotify_add_watch(m_watch, program.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    ~CrashFolders()
    {
        if (m_watch >= 0)
            ::close(m_watch);
        const std::string command = "rm -rf '" + root + "'";
        if (!root.empty() && std::system(command.c_str()) != 0)
            std::fprintf(stderr, "cannot remove %s\n", root.c_str());
    }
    CrashFolders(const CrashFolders&) = delete;
    CrashFolders& operator=(const CrashFolders&) = delete;

    // What the stand-in recorded, once it has; "" when it does not start
    // within the bound.
    std::string waitForReportProgram()
    {
        for (int waited = 0;;) {
            if (::access(started.c_str(), F_OK) == 0)
                return readFile(started);
            if (waited >= kChildWaitMs || m_watch < 0)
                return std::string();
            pollfd p{m_watch, POLLIN, 0};
            timespec before{}, after{};
            ::clock_gettime(CLOCK_MONOTONIC, &before);
            ::poll(&p, 1, kChildWaitMs - waited);
            char events[4096];
            while (::read(m_watch, events, sizeof events) > 0) {
            }
            ::clock_gettime(CLOCK_MONOTONIC, &after);
            waited += static_cast<int>((after.tv_sec - before.tv_sec) * 1000 +
                                       (after.tv_nsec - before.tv_nsec) / 1000000) +
                      1;
        }
    }

    std::string root, program, reports, report, dump, started;

private:
    int m_watch = -1;
};

bool killedBy(int status, int signal)
{
    return WIFSIGNALED(status) && WTERMSIG(status) == signal;
}

// The sections of a dump: name -> (address, bytes); "" names a format error.
struct SDump
{
    std::vector<std::string> order;
    std::map<std::string, std::pair<unsigned long, std::string>> sections;
};

SDump parseDump(const std::string& bytes)
{
    SDump dump;
    const std::string magic = "KWZKF crash dump 1\n";
    if (!startsWith(bytes, magic)) {
        dump.order.push_back("");
        return dump;
    }
    size_t pos = magic.size();
    while (pos < bytes.size()) {
        const size_t eol = bytes.find('\n', pos);
        if (eol == std::string::npos)
            break;
        const std::string head = bytes.substr(pos, eol - pos);
        pos = eol + 1;
        if (head == "end") {
            dump.order.push_back("end");
            break;
        }
        std::istringstream in(head);
        std::string name;
        std::string address;
        size_t length = 0;
        if (!(in >> name >> address >> length) || pos + length + 1 > bytes.size() ||
            bytes[pos + length] != '\n') {
            dump.order.push_back("");
            break;
        }
        dump.order.push_back(name);
        dump.sections[name] = {std::stoul(address, nullptr, 16), bytes.substr(pos, length)};
        pos += length + 1;
    }
    return dump;
}

// "rip=55D0C0002345" lines to a map.
std::map<std::string, unsigned long> registerValues(const std::string& text)
{
    std::map<std::string, unsigned long> values;
    for (const std::string& line : lines(text, "\n")) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            values[line.substr(0, eq)] = std::stoul(line.substr(eq + 1), nullptr, 16);
    }
    return values;
}

TEST(CrashReporterDeathTest, EveryFatalSignalLeavesTheReportAndTheDumpAndStartsTheReportProgram)
{
    struct Case
    {
        const char* what;
        Crash crash;
        int signal;
        const char* account; // null: no login yet
        const char* exception;
    };
    const Case cases[] = {
        {"a bad store", Crash::Segv, SIGSEGV, "客服小王", "Exception code: 0000000B SIGSEGV SEGV_MAPERR"},
        {"abort before any login", Crash::Abort, SIGABRT, nullptr, "Exception code: 00000006 SIGABRT"},
        {"an illegal instruction", Crash::Ill, SIGILL, "clerk01", "Exception code: 00000004 SIGILL"},
        {"a floating-point signal", Crash::Fpe, SIGFPE, "clerk01", "Exception code: 00000008 SIGFPE"},
        {"a bus error", Crash::Bus, SIGBUS, "clerk01", "Exception code: 00000007 SIGBUS"},
        {"a bad store on another thread", Crash::OtherThread, SIGSEGV, "clerk01",
         "Exception code: 0000000B SIGSEGV SEGV_MAPERR"},
        {"a stack overflow", Crash::StackOverflow, SIGSEGV, "clerk01", "Exception code: 0000000B SIGSEGV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CrashFolders folders;
        const int signal = c.signal;
        EXPECT_EXIT(
            crashChild(folders.program, c.account, c.crash),
            [signal](int status) { return killedBy(status, signal); }, "");

        EXPECT_EQ(folders.waitForReportProgram(), "argc=1\n88\nreport-written\ndump-written\n");
        const std::vector<std::string> report = lines(readFile(folders.report));
        ASSERT_GE(report.size(), 12u);
        EXPECT_EQ(report[0], "//=====================================================");
        EXPECT_EQ(report[1], std::string("用户ID: ") + (c.account != nullptr ? c.account : ""));
        EXPECT_TRUE(startsWith(report[2], "崩溃时间: ")) << report[2];
        EXPECT_TRUE(startsWith(report[3], std::string("Version: ") + KWZKF_VERSION + " ( ")) << report[3];
        EXPECT_TRUE(startsWith(report[4], c.exception)) << report[4];
        EXPECT_TRUE(startsWith(report[5], "Fault address:  ")) << report[5];
        EXPECT_EQ(report[7], "Registers:");
        const std::string text = readFile(folders.report);
        EXPECT_NE(text.find("\r\nCall stack:\r\nAddress   Frame     Logical addr  Module\r\n"),
                  std::string::npos);

        const SDump dump = parseDump(readFile(folders.dump));
        EXPECT_EQ(dump.order,
                  (std::vector<std::string>{"thread", "registers", "context", "stack", "maps", "end"}));
        if (dump.sections.count("thread") != 0) {
            EXPECT_NE(dump.sections.at("thread").second.find("signal=" + std::to_string(signal) + "\n"),
                      std::string::npos);
        }

        // Only the user may read them: the dump holds stack memory.
        struct stat st
        {
        };
        ASSERT_EQ(::stat(folders.report.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0077, 0u);
        ASSERT_EQ(::stat(folders.dump.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0077, 0u);
    }
}

TEST(CrashReporterDeathTest, TheReportShowsTheTimeTheFaultTheRegistersAndTheCallStackAsTheDumpHasThem)
{
    CrashFolders folders;
    const time_t before = ::time(nullptr);
    EXPECT_EXIT(
        crashChild(folders.program, "clerk01", Crash::Segv),
        [](int status) { return killedBy(status, SIGSEGV); }, "");
    const time_t after = ::time(nullptr);
    ASSERT_FALSE(folders.waitForReportProgram().empty());

    const std::vector<std::string> report = lines(readFile(folders.report));
    ASSERT_GE(report.size(), 20u);
    // The local time of the crash.
    struct tm crashed
    {
    };
    ASSERT_NE(::strptime(report[2].c_str(), "崩溃时间: %Y-%m-%d %H:%M:%S", &crashed), nullptr) << report[2];
    crashed.tm_isdst = -1;
    const time_t at = ::mktime(&crashed);
    EXPECT_GE(at, before - 1);
    EXPECT_LE(at, after + 1);

    // The fault lies in this program, and the call stack climbs through the
    // two functions that led to it.
    const std::string self = selfPath();
    unsigned long pc = 0, section = 0, offset = 0;
    char module[4096] = {};
    ASSERT_EQ(std::sscanf(report[5].c_str(), "Fault address:  %lX %lX:%lX %4095[^\r\n]", &pc, &section,
                          &offset, module),
              4)
        << report[5];
    EXPECT_EQ(module, self);
    EXPECT_GE(section, 1u);
    std::map<std::string, unsigned long> shown;
    for (const std::string& line : report) {
        char name[16];
        unsigned long value = 0;
        if (std::sscanf(line.c_str(), "%15[A-Z0-9]:%lX", name, &value) == 2 &&
            line.find(' ') == std::string::npos)
            shown[name] = value;
    }
    unsigned cs = 0;
    unsigned long rip = 0;
    for (const std::string& line : report)
        std::sscanf(line.c_str(), "CS:RIP:%X:%lX", &cs, &rip);
#if defined(__x86_64__)
    EXPECT_EQ(rip, pc);
    EXPECT_EQ(shown.count("RAX"), 1u);
    EXPECT_EQ(shown.count("R15"), 1u);
#endif

    size_t stackAt = 0;
    for (size_t i = 0; i < report.size(); ++i)
        if (report[i] == "Address   Frame     Logical addr  Module")
            stackAt = i + 1;
    ASSERT_NE(stackAt, 0u);
    std::vector<unsigned long> framesInSelf;
    for (size_t i = stackAt; i < report.size() && !report[i].empty(); ++i) {
        unsigned long address = 0, frame = 0;
        char where[4096] = {};
        if (std::sscanf(report[i].c_str(), "%lX %lX %lX:%lX %4095[^\r\n]", &address, &frame, &section,
                        &offset, where) == 5 &&
            self == where)
            framesInSelf.push_back(frame);
    }
    ASSERT_GE(framesInSelf.size(), 3u) << "the faulting function, the one that called it, and its caller:\n"
                                       << readFile(folders.report);
    for (size_t i = 1; i < framesInSelf.size(); ++i)
        EXPECT_GT(framesInSelf[i], framesInSelf[i - 1]) << "frames climb the stack";
    EXPECT_EQ(report.back(), "") << "the report ends with an empty line";

    // The dump holds the same registers, the stack from the stack pointer up
    // and the maps of the process.
    const SDump dump = parseDump(readFile(folders.dump));
    ASSERT_EQ(dump.sections.count("registers"), 1u);
    const std::map<std::string, unsigned long> registers =
        registerValues(dump.sections.at("registers").second);
#if defined(__x86_64__)
    ASSERT_EQ(registers.count("rip"), 1u);
    EXPECT_EQ(registers.at("rip"), pc);
    EXPECT_EQ(registers.at("rsp"), shown.count("RSP") ? shown.at("RSP") : registers.at("rsp"));
    const unsigned long sp = registers.at("rsp");
#else
    const unsigned long sp = registers.count("sp") ? registers.at("sp") : 0;
#endif
    EXPECT_NE(dump.sections.at("thread").second.find("address=10\n"), std::string::npos)
        << dump.sections.at("thread").second;
    const auto& stack = dump.sections.at("stack");
    EXPECT_LE(stack.first, sp);
    EXPECT_GT(stack.first + stack.second.size(), sp);
    EXPECT_LE(stack.second.size(), 256u * 1024);
    // The saved frame of the faulting function points at its caller's frame,
    // which lies in the dumped bytes.
    EXPECT_NE(dump.sections.at("maps").second.find(self), std::string::npos);
    EXPECT_NE(dump.sections.at("maps").second.find("[stack]"), std::string::npos);
    EXPECT_EQ(dump.sections.at("context").second.size(), sizeof(ucontext_t));
}

TEST(CrashReporterDeathTest, ANewCrashReplacesTheOldFilesAndFollowsNoLinkLeftInTheirPlace)
{
    CrashFolders folders;
    ASSERT_EQ(::mkdir(folders.reports.c_str(), 0700), 0);
    const std::string victim = folders.root + "/victim.txt";
    writeFile(victim, "not the report's");
    ASSERT_EQ(::symlink(victim.c_str(), folders.report.c_str()), 0);
    writeFile(folders.dump, "old dump");

    EXPECT_EXIT(
        crashChild(folders.program, "first", Crash::Segv),
        [](int status) { return killedBy(status, SIGSEGV); }, "");
    ASSERT_FALSE(folders.waitForReportProgram().empty());
    EXPECT_EQ(readFile(victim), "not the report's");
    struct stat st
    {
    };
    ASSERT_EQ(::lstat(folders.report.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_TRUE(startsWith(readFile(folders.dump), "KWZKF crash dump 1\n"));

    ::unlink(folders.started.c_str());
    EXPECT_EXIT(
        crashChild(folders.program, "second", Crash::Abort),
        [](int status) { return killedBy(status, SIGABRT); }, "");
    ASSERT_FALSE(folders.waitForReportProgram().empty());
    const std::string text = readFile(folders.report);
    EXPECT_NE(text.find("用户ID: second\r\n"), std::string::npos);
    EXPECT_EQ(text.find("first"), std::string::npos);
    const SDump second = parseDump(readFile(folders.dump));
    ASSERT_EQ(second.sections.count("thread"), 1u);
    EXPECT_NE(second.sections.at("thread").second.find("signal=6\n"), std::string::npos);
}

TEST(CrashReporterDeathTest, AReportFolderThatCannotBeMadeTouchesNothingAndTheProcessStillEndsByItsSignal)
{
    CrashFolders folders;
    writeFile(folders.root + "/KWZKFBugReport", "a file where the folder should be");
    EXPECT_EXIT(
        crashChild(folders.program, "clerk01", Crash::Segv),
        [](int status) { return killedBy(status, SIGSEGV); }, "");
    EXPECT_EQ(readFile(folders.root + "/KWZKFBugReport"), "a file where the folder should be");
}

// The clerk log holds its lines until the event loop's turn ends; a crash
// before that must not lose them.
void crashWithHeldLogLines(const std::string& programFolder, const std::string& logPath, Crash kind)
{
    CVZLogFile log;
    log.setTimeSource([] { return std::time_t(1394000000); });
    if (!log.open(logPath))
        std::_Exit(2);
    log.write(0, "call checkoutVisitorInfo");
    log.writef("line to %d not sent", 7);
    log.write(0, std::string(3000, 'x'));
    struct stat st
    {
    };
    if (::stat(logPath.c_str(), &st) != 0 || st.st_size != 0)
        std::_Exit(3); // not held: the test would prove nothing
    crashChild(programFolder, "clerk01", kind);
}

TEST(CrashReporterDeathTest, TheLogsHeldLinesReachItsFileBeforeTheProcessEnds)
{
    struct Case
    {
        const char* what;
        Crash crash;
        int signal;
        bool reportFolderBlocked;
    };
    const Case cases[] = {
        {"a bad store", Crash::Segv, SIGSEGV, false},
        {"an abort", Crash::Abort, SIGABRT, false},
        {"a bad store on another thread", Crash::OtherThread, SIGSEGV, false},
        {"no report can be written", Crash::Segv, SIGSEGV, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CrashFolders folders;
        if (c.reportFolderBlocked)
            writeFile(folders.root + "/KWZKFBugReport", "a file where the folder should be");
        const std::string logPath = folders.root + "/ZJClerkLog.log";
        const int signal = c.signal;
        EXPECT_EXIT(
            crashWithHeldLogLines(folders.program, logPath, c.crash),
            [signal](int status) { return killedBy(status, signal); }, "");
        // Each line starts with its time, "YYYY-MM-DD hh:mm:ss".
        const std::vector<std::string> logLines = lines(readFile(logPath), "\n");
        ASSERT_EQ(logLines.size(), 3u) << readFile(logPath);
        EXPECT_EQ(logLines[0].substr(19), "  0 call checkoutVisitorInfo");
        EXPECT_EQ(logLines[1].substr(19), " line to 7 not sent");
        EXPECT_EQ(logLines[2].substr(19), "  0 " + std::string(3000, 'x'));
    }
}

#if defined(__x86_64__)
TEST(CrashReporterDeathTest, TheCallStackStopsAfterAFrameThatPointsDownAsideOrNowhere)
{
    struct Case
    {
        const char* what;
        Chain chain;
    };
    const Case cases[] = {
        {"a frame pointer into unmapped memory", Chain::Unreadable},
        {"a caller's frame below this one", Chain::Downwards},
        {"a caller's frame at an unaligned address", Chain::Unaligned},
        {"no caller's frame", Chain::Ends},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CrashFolders folders;
        EXPECT_EXIT(
            crashWithChain(folders.program, c.chain), [](int status) { return killedBy(status, SIGSEGV); },
            "");
        ASSERT_FALSE(folders.waitForReportProgram().empty());
        const std::string text = readFile(folders.report);
        const std::string heading = "Address   Frame     Logical addr  Module\r\n";
        const size_t at = text.find(heading);
        ASSERT_NE(at, std::string::npos);
        const std::vector<std::string> stack = lines(text.substr(at + heading.size()));
        ASSERT_GE(stack.size(), 2u);
        EXPECT_EQ(stack[1], "") << "one line: " << stack[0];
        EXPECT_TRUE(startsWith(readFile(folders.dump), "KWZKF crash dump 1\n"));
    }
}
#endif

// Names the program folder for a scope, as the folder rules would give it.
class ScopedProgramFolder
{
public:
    explicit ScopedProgramFolder(const std::string& folder) : m_old(programFolderOverride())
    {
        setProgramFolderOverride(folder);
    }
    ~ScopedProgramFolder() { setProgramFolderOverride(m_old); }

private:
    std::string m_old;
};

TEST(CrashReporter, TheReportFolderIsUnderTheParentOfTheProgramFolderAndTheProgramInIt)
{
    CrashFolders folders;
    char cwd[PATH_MAX];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    const std::string linked = folders.root + "/linked";
    ASSERT_EQ(::symlink((folders.root + "/program").c_str(), linked.c_str()), 0);
    struct Case
    {
        const char* what;
        std::string programFolder;
        std::string folder;
        std::string program;
    };
    const Case cases[] = {
        {"an absolute folder that does not exist", "/nowhere/kwzkf/bin", "/nowhere/kwzkf/KWZKFBugReport",
         "/nowhere/kwzkf/bin/KWZKFBugReport"},
        {"trailing slashes", "/nowhere/kwzkf/bin//", "/nowhere/kwzkf/KWZKFBugReport",
         "/nowhere/kwzkf/bin/KWZKFBugReport"},
        {"a relative folder is taken from the working folder", "rel/bin",
         std::string(cwd) + "/rel/KWZKFBugReport", std::string(cwd) + "/rel/bin/KWZKFBugReport"},
        {"a link to the folder is followed", linked, folders.root + "/KWZKFBugReport",
         folders.root + "/program/KWZKFBugReport"},
        {"a folder right under the root", "/kwzkf", "/KWZKFBugReport", "/kwzkf/KWZKFBugReport"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedProgramFolder named(c.programFolder);
        installCrashHandler();
        EXPECT_EQ(crashReportFolder(), c.folder);
        EXPECT_EQ(crashReportProgram(), c.program);
        restoreCrashHandler();
    }
}

TEST(CrashReporter, AnAddressIsPlacedByTheMappingsOfItsModule)
{
    const std::string maps =
        "55d0c0000000-55d0c0001000 r--p 00000000 08:01 100                        /opt/kwzkf/KWZKF\n"
        "55d0c0001000-55d0c0005000 r-xp 00001000 08:01 100                        /opt/kwzkf/KWZKF\n"
        "55d0c0005000-55d0c0006000 rw-p 00005000 08:01 100                        /opt/kwzkf/KWZKF\n"
        "55d0c0006000-55d0c0008000 rw-p 00000000 00:00 0 \n"
        "55d0c1000000-55d0c1100000 rw-p 00000000 00:00 0                          [heap]\n"
        "7f0000000000-7f0000001000 r--p 00000000 08:01 200                        /opt/my apps/libc.so.6\n"
        "7f0000001000-7f0000003000 r-xp 00001000 08:01 200                        /opt/my apps/libc.so.6\n"
        "7f0000010000-7f0000012000 r-xp 00002000 08:01 300                        /opt/late.so (deleted)\n"
        "7ffd00000000-7ffd00021000 rw-p 00000000 00:00 0                          [stack]\n"
        "7ffd00100000-7ffd00102000 r-xp 00000000 00:00 0                          [vdso]";
    struct Case
    {
        const char* what;
        uintptr_t address;
        bool found;
        unsigned section;
        uintptr_t offset;
        const char* module;
    };
    const Case cases[] = {
        {"the first mapping of the program", 0x55d0c0000010, true, 1, 0x10, "/opt/kwzkf/KWZKF"},
        {"its code, the second mapping", 0x55d0c0002345, true, 2, 0x2345, "/opt/kwzkf/KWZKF"},
        {"its last byte", 0x55d0c0005fff, true, 3, 0x5fff, "/opt/kwzkf/KWZKF"},
        {"its unnamed data right after: in the module, in no mapping of it", 0x55d0c0007000, false, 0, 0,
         "/opt/kwzkf/KWZKF"},
        {"the heap: no module", 0x55d0c1000100, false, 0, 0, ""},
        {"a library whose path holds a blank", 0x7f0000001010, true, 2, 0x1010, "/opt/my apps/libc.so.6"},
        {"a module mapped from a file offset", 0x7f0000010004, true, 1, 0x2004, "/opt/late.so (deleted)"},
        {"the stack: no module", 0x7ffd00000100, false, 0, 0, ""},
        {"the kernel's shared object", 0x7ffd00100010, true, 1, 0x10, "[vdso]"},
        {"an address in no mapping", 0x1000, false, 0, 0, ""},
        {"the end of a mapping is outside it", 0x7ffd00102000, false, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SVZLogicalAddress where;
        where.section = 99;
        EXPECT_EQ(getLogicalAddress(maps.data(), maps.size(), c.address, where), c.found);
        EXPECT_EQ(where.section, c.section);
        EXPECT_EQ(where.offset, c.offset);
        EXPECT_STREQ(where.module, c.module);
    }
    SVZLogicalAddress where;
    EXPECT_FALSE(getLogicalAddress(nullptr, 0, 0x55d0c0000010, where));
    EXPECT_FALSE(getLogicalAddress("garbage\n\n-\nzz-yy", 16, 0x10, where));
}

TEST(CrashReporter, ASignalIsNamedWithItsCause)
{
    EXPECT_STREQ(exceptionName(SIGSEGV, SEGV_ACCERR), "SIGSEGV SEGV_ACCERR");
    EXPECT_STREQ(exceptionName(SIGFPE, FPE_INTDIV), "SIGFPE FPE_INTDIV");
    EXPECT_STREQ(exceptionName(SIGABRT, SI_TKILL), "SIGABRT SI_TKILL");
    EXPECT_STREQ(exceptionName(SIGBUS, 1234), "SIGBUS");
    EXPECT_STREQ(exceptionName(SIGUSR1, 0), "UNKNOWN_SIGNAL");
}

} // namespace
