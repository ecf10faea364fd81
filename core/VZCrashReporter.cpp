#include "VZCrashReporter.h"

#include "VZAppFolders.h"
#include "VZCrashSignals.h"
#include "VZLogFile.h"
#include "VZSafeFormat.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <ucontext.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr size_t kPathCap = 4096;
constexpr size_t kAccountCap = 1024;
constexpr size_t kMapsCap = 4 * 1024 * 1024;
constexpr size_t kStackDumpCap = 256 * 1024;
constexpr int kMaxFrames = 256;
// Bytes below the stack pointer that a leaf function may still use.
#if defined(__x86_64__)
constexpr uintptr_t kRedZone = 128;
#else
constexpr uintptr_t kRedZone = 0;
#endif

const char* const kReportFolderName = "KWZKFBugReport";
const char* const kReportFileName = "KWZKFBugReport.txt";
const char* const kDumpFileName = "KWZKFBugReport.dmp";
const char* const kReportProgramName = "KWZKFBugReport";
const char* const kReportProgramArgument = "88";

// Everything the handler reads, prepared outside it. Constant-initialised, so
// it is usable however early the handler is installed.
struct SCrashState
{
    char reportFolder[kPathCap];
    char reportProgram[kPathCap];
    char version[64];
    char modified[64];
    std::atomic<long> gmtOffset;
    // Two buffers: the setter fills the one not in use, then switches, so a
    // crash during a login never reads a half-copied name.
    char account[2][kAccountCap];
    std::atomic<int> accountIndex;
    char* maps;
    size_t mapsLength;
    int reportFd;
};
SCrashState g_crash{};

std::string withSlash(std::string path)
{
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

void storePath(char* target, const std::string& path)
{
    // A path that does not fit is no path: a cut one would name another file.
    if (path.size() < kPathCap)
        vzplat::safeCopyText(target, kPathCap, path.c_str(), path.size());
    else
        target[0] = '\0';
}

void takeFolders()
{
    std::string program = locateProgramFolder();
    if (!program.empty()) {
        char resolved[PATH_MAX];
        if (::realpath(program.c_str(), resolved) != nullptr) {
            program = withSlash(resolved);
        } else if (program[0] != '/') {
            char cwd[PATH_MAX];
            program = ::getcwd(cwd, sizeof cwd) != nullptr ? withSlash(cwd) + program : std::string();
        }
    }
    if (program.empty()) {
        g_crash.reportFolder[0] = '\0';
        g_crash.reportProgram[0] = '\0';
        return;
    }
    std::string trimmed = program;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const size_t slash = trimmed.rfind('/');
    const std::string parent = slash == std::string::npos ? std::string() : trimmed.substr(0, slash);
    storePath(g_crash.reportFolder, parent + "/" + kReportFolderName);
    storePath(g_crash.reportProgram, withSlash(trimmed) + kReportProgramName);
}

void takeTimeZone()
{
    const time_t now = ::time(nullptr);
    struct tm local
    {
    };
    if (::localtime_r(&now, &local) != nullptr)
        g_crash.gmtOffset.store(local.tm_gmtoff);
}

void takeVersion()
{
#ifdef KWZKF_VERSION
    std::snprintf(g_crash.version, sizeof g_crash.version, "%s", KWZKF_VERSION);
#endif
    // The program file's modification time stands in for the version
    // resource's own date.
    struct stat st
    {
    };
    struct tm local
    {
    };
    if (::stat("/proc/self/exe", &st) == 0 && ::localtime_r(&st.st_mtime, &local) != nullptr)
        std::snprintf(g_crash.modified, sizeof g_crash.modified, "%04d-%02d-%02d %02d:%02d:%02d",
                      local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                      local.tm_sec);
}

// ---- inside the handler: async-signal-safe from here on ----

void reportPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void reportPrintf(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    const size_t n = vzplat::safeFormatV(text, sizeof text, format, args);
    va_end(args);
    if (g_crash.reportFd >= 0)
        vzplat::safeWriteAll(g_crash.reportFd, text, n);
}

void takeMaps()
{
    g_crash.mapsLength = 0;
    if (g_crash.maps == nullptr)
        return;
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    while (g_crash.mapsLength < kMapsCap) {
        const ssize_t n = ::read(fd, g_crash.maps + g_crash.mapsLength, kMapsCap - g_crash.mapsLength);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        g_crash.mapsLength += static_cast<size_t>(n);
    }
    ::close(fd);
}

// Local time from a Unix time and the zone offset taken outside the handler
// (localtime_r may lock).
struct SCivilTime
{
    long year;
    unsigned month, day, hour, minute, second;
};

SCivilTime civilTime(long long seconds)
{
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    SCivilTime t{};
    t.hour = static_cast<unsigned>(rest / 3600);
    t.minute = static_cast<unsigned>(rest % 3600 / 60);
    t.second = static_cast<unsigned>(rest % 60);
    // Days since 1970-01-01 to a proleptic Gregorian date.
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long mp = (5 * dayOfYear + 2) / 153;
    t.day = static_cast<unsigned>(dayOfYear - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    t.year = static_cast<long>(yearOfEra + era * 400 + (t.month <= 2 ? 1 : 0));
    return t;
}

enum class EVZRegister
{
    programCounter,
    stackPointer,
    framePointer
};

// Reads one register of the interrupted context; 0 where the machine is not known.
uintptr_t registerOf(const ucontext_t* uc, EVZRegister which)
{
#if defined(__x86_64__)
    const int index = which == EVZRegister::programCounter ? REG_RIP
                      : which == EVZRegister::stackPointer ? REG_RSP
                                                           : REG_RBP;
    return static_cast<uintptr_t>(uc->uc_mcontext.gregs[index]);
#elif defined(__aarch64__)
    return static_cast<uintptr_t>(which == EVZRegister::programCounter ? uc->uc_mcontext.pc
                                  : which == EVZRegister::stackPointer ? uc->uc_mcontext.sp
                                                                       : uc->uc_mcontext.regs[29]);
#else
    (void)uc;
    (void)which;
    return 0;
#endif
}

struct SRegister
{
    const char* name;
    unsigned long value;
};

// The general registers of the context, in the order the report and the dump
// give them. Returns the count.
size_t registersOf(const ucontext_t* uc, SRegister* out, size_t cap)
{
    size_t n = 0;
    auto add = [&](const char* name, unsigned long value) {
        if (n < cap)
            out[n++] = SRegister{name, value};
    };
#if defined(__x86_64__)
    const greg_t* g = uc->uc_mcontext.gregs;
    static const struct
    {
        const char* name;
        int index;
    } kNames[] = {{"rax", REG_RAX},       {"rbx", REG_RBX},         {"rcx", REG_RCX},       {"rdx", REG_RDX},
                  {"rsi", REG_RSI},       {"rdi", REG_RDI},         {"r8", REG_R8},         {"r9", REG_R9},
                  {"r10", REG_R10},       {"r11", REG_R11},         {"r12", REG_R12},       {"r13", REG_R13},
                  {"r14", REG_R14},       {"r15", REG_R15},         {"rip", REG_RIP},       {"rsp", REG_RSP},
                  {"rbp", REG_RBP},       {"eflags", REG_EFL},      {"csgsfs", REG_CSGSFS}, {"err", REG_ERR},
                  {"trapno", REG_TRAPNO}, {"oldmask", REG_OLDMASK}, {"cr2", REG_CR2}};
    for (const auto& r : kNames)
        add(r.name, static_cast<unsigned long>(g[r.index]));
#elif defined(__aarch64__)
    static const char* const kNames[] = {"x0",  "x1",  "x2",  "x3",  "x4",  "x5",  "x6",  "x7",
                                         "x8",  "x9",  "x10", "x11", "x12", "x13", "x14", "x15",
                                         "x16", "x17", "x18", "x19", "x20", "x21", "x22", "x23",
                                         "x24", "x25", "x26", "x27", "x28", "x29", "x30"};
    for (int i = 0; i < 31; ++i)
        add(kNames[i], static_cast<unsigned long>(uc->uc_mcontext.regs[i]));
    add("sp", static_cast<unsigned long>(uc->uc_mcontext.sp));
    add("pc", static_cast<unsigned long>(uc->uc_mcontext.pc));
    add("pstate", static_cast<unsigned long>(uc->uc_mcontext.pstate));
    add("fault_address", static_cast<unsigned long>(uc->uc_mcontext.fault_address));
#else
    (void)uc;
    (void)add;
#endif
    return n;
}

void writeRegisters(const ucontext_t* uc)
{
#if defined(__x86_64__)
    const greg_t* g = uc->uc_mcontext.gregs;
    auto r = [g](int index) { return static_cast<unsigned long>(g[index]); };
    const unsigned long csgsfs = r(REG_CSGSFS);
    reportPrintf("RAX:%016lX\r\nRBX:%016lX\r\nRCX:%016lX\r\nRDX:%016lX\r\nRSI:%016lX\r\nRDI:%016lX\r\n",
                 r(REG_RAX), r(REG_RBX), r(REG_RCX), r(REG_RDX), r(REG_RSI), r(REG_RDI));
    reportPrintf("R8:%016lX\r\nR9:%016lX\r\nR10:%016lX\r\nR11:%016lX\r\nR12:%016lX\r\nR13:%016lX\r\n"
                 "R14:%016lX\r\nR15:%016lX\r\n",
                 r(REG_R8), r(REG_R9), r(REG_R10), r(REG_R11), r(REG_R12), r(REG_R13), r(REG_R14),
                 r(REG_R15));
    reportPrintf("CS:RIP:%04X:%016lX\r\n", static_cast<unsigned>(csgsfs & 0xFFFF), r(REG_RIP));
    reportPrintf("SS:RSP:%04X:%016lX  RBP:%016lX\r\n", static_cast<unsigned>((csgsfs >> 48) & 0xFFFF),
                 r(REG_RSP), r(REG_RBP));
    reportPrintf("FS:%04X  GS:%04X\r\n", static_cast<unsigned>((csgsfs >> 32) & 0xFFFF),
                 static_cast<unsigned>((csgsfs >> 16) & 0xFFFF));
    reportPrintf("Flags:%08lX\r\n", r(REG_EFL));
#else
    SRegister registers[64];
    const size_t count = registersOf(uc, registers, 64);
    for (size_t i = 0; i < count; ++i) {
        char name[16];
        size_t n = vzplat::safeCopyText(name, sizeof name, registers[i].name,
                                        vzplat::safeStringLength(registers[i].name));
        for (size_t j = 0; j < n; ++j)
            if (name[j] >= 'a' && name[j] <= 'z')
                name[j] = static_cast<char>(name[j] - 'a' + 'A');
        reportPrintf("%s:%016lX\r\n", name, registers[i].value);
    }
#endif
}

void writeCallStack(const ucontext_t* uc)
{
    reportPrintf("\r\nCall stack:\r\n");
    reportPrintf("Address   Frame     Logical addr  Module\r\n");
    uintptr_t pc = registerOf(uc, EVZRegister::programCounter);
    uintptr_t frame = registerOf(uc, EVZRegister::framePointer);
    for (int line = 0; line < kMaxFrames; ++line) {
        SVZLogicalAddress where;
        getLogicalAddress(g_crash.maps, g_crash.mapsLength, pc, where);
        reportPrintf("%016lX  %016lX  %04X:%016lX %s\r\n", static_cast<unsigned long>(pc),
                     static_cast<unsigned long>(frame), where.section,
                     static_cast<unsigned long>(where.offset), where.module);
        // A frame: the caller's frame pointer, then the return address.
        uintptr_t words[2];
        if (vzplat::safeMemoryRead(words, reinterpret_cast<const void*>(frame), sizeof words) != sizeof words)
            break;
        const uintptr_t next = words[0];
        pc = words[1];
        if (next % sizeof(uintptr_t) != 0 || next <= frame)
            break;
        uintptr_t probe[2];
        if (vzplat::safeMemoryRead(probe, reinterpret_cast<const void*>(next), sizeof probe) != sizeof probe)
            break;
        frame = next;
    }
}

const char* accountName()
{
    return g_crash.account[g_crash.accountIndex.load() & 1];
}

void writeReport(int signal, const siginfo_t* info, const ucontext_t* uc)
{
    reportPrintf("//=====================================================\r\n");
    reportPrintf("用户ID: %s\r\n", accountName());
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const SCivilTime t = civilTime(static_cast<long long>(now.tv_sec) + g_crash.gmtOffset.load());
    reportPrintf("崩溃时间: %ld-%02u-%02u %02u:%02u:%02u\r\n", t.year, t.month, t.day, t.hour, t.minute,
                 t.second);
    reportPrintf("Version: %s ( %s )\r\n", g_crash.version, g_crash.modified);
    reportPrintf("Exception code: %08X %s\r\n", static_cast<unsigned>(signal),
                 exceptionName(signal, info != nullptr ? info->si_code : 0));
    const uintptr_t pc = registerOf(uc, EVZRegister::programCounter);
    SVZLogicalAddress where;
    getLogicalAddress(g_crash.maps, g_crash.mapsLength, pc, where);
    reportPrintf("Fault address:  %016lX %02X:%016lX %s\r\n", static_cast<unsigned long>(pc), where.section,
                 static_cast<unsigned long>(where.offset), where.module);
    reportPrintf("\r\nRegisters:\r\n");
    writeRegisters(uc);
    writeCallStack(uc);
    reportPrintf("\r\n");
}

void dumpSection(int fd, const char* name, uintptr_t address, const void* data, size_t length)
{
    char head[128];
    const size_t n = vzplat::safeFormat(head, sizeof head, "%s %lX %zu\n", name,
                                        static_cast<unsigned long>(address), length);
    vzplat::safeWriteAll(fd, head, n);
    if (length > 0)
        vzplat::safeWriteAll(fd, data, length);
    vzplat::safeWriteAll(fd, "\n", 1);
}

// End of the mapping that holds address, from the maps snapshot; 0 when none.
// The value of one hexadecimal digit, or -1; makes no calls (signal handler).
int hexDigit(char c)
{
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}

uintptr_t mappingEnd(uintptr_t address)
{
    const char* maps = g_crash.maps;
    size_t pos = 0;
    while (pos < g_crash.mapsLength) {
        uintptr_t start = 0;
        uintptr_t end = 0;
        auto hex = [&](uintptr_t& value) {
            while (pos < g_crash.mapsLength) {
                const int digit = hexDigit(maps[pos]);
                if (digit < 0)
                    break;
                value = value * 16 + static_cast<uintptr_t>(digit);
                ++pos;
            }
        };
        hex(start);
        if (pos < g_crash.mapsLength && maps[pos] == '-') {
            ++pos;
            hex(end);
            if (address >= start && address < end)
                return end;
        }
        while (pos < g_crash.mapsLength && maps[pos] != '\n')
            ++pos;
        ++pos;
    }
    return 0;
}

void writeStack(int fd, const ucontext_t* uc)
{
    const uintptr_t sp = registerOf(uc, EVZRegister::stackPointer);
    const uintptr_t start = sp > kRedZone ? (sp - kRedZone) & ~static_cast<uintptr_t>(15) : sp;
    const uintptr_t end = mappingEnd(start);
    size_t length = end > start ? static_cast<size_t>(end - start) : 0;
    if (length > kStackDumpCap)
        length = kStackDumpCap;
    char head[128];
    const size_t n =
        vzplat::safeFormat(head, sizeof head, "stack %lX %zu\n", static_cast<unsigned long>(start), length);
    vzplat::safeWriteAll(fd, head, n);
    char chunk[4096];
    for (size_t done = 0; done < length;) {
        const size_t want = length - done < sizeof chunk ? length - done : sizeof chunk;
        const size_t got = vzplat::safeMemoryRead(chunk, reinterpret_cast<const void*>(start + done), want);
        for (size_t i = got; i < want; ++i)
            chunk[i] = 0; // unreadable bytes are given as zero, so the offsets hold
        vzplat::safeWriteAll(fd, chunk, want);
        done += want;
    }
    vzplat::safeWriteAll(fd, "\n", 1);
}

bool writeMiniDump(int folder, int signal, const siginfo_t* info, const ucontext_t* uc)
{
    ::unlinkat(folder, kDumpFileName, 0);
    const int fd =
        ::openat(folder, kDumpFileName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const char magic[] = "KWZKF crash dump 1\n";
    vzplat::safeWriteAll(fd, magic, sizeof magic - 1);

    char text[4096];
    size_t n = vzplat::safeFormat(text, sizeof text, "pid=%d\ntid=%ld\nsignal=%d\ncode=%d\naddress=%lX\n",
                                  static_cast<int>(::getpid()), static_cast<long>(::syscall(SYS_gettid)),
                                  signal, info != nullptr ? info->si_code : 0,
                                  info != nullptr ? reinterpret_cast<unsigned long>(info->si_addr) : 0UL);
    dumpSection(fd, "thread", 0, text, n);

    SRegister registers[64];
    const size_t count = registersOf(uc, registers, 64);
    n = 0;
    for (size_t i = 0; i < count; ++i)
        n += vzplat::safeFormat(text + n, sizeof text - n, "%s=%lX\n", registers[i].name, registers[i].value);
    dumpSection(fd, "registers", 0, text, n);
    dumpSection(fd, "context", reinterpret_cast<uintptr_t>(uc), uc, sizeof(ucontext_t));
    writeStack(fd, uc);
    dumpSection(fd, "maps", 0, g_crash.maps, g_crash.mapsLength);
    vzplat::safeWriteAll(fd, "end\n", 4);
    ::close(fd);
    return true;
}

// fork and exec with system calls only: glibc's fork runs the handlers other
// libraries registered, which may take locks the crashed thread holds.
void startReportProgram()
{
    char* const program = g_crash.reportProgram;
    if (program[0] == '\0' || ::access(program, X_OK) != 0)
        return;
    char* const argv[] = {program, const_cast<char*>(kReportProgramArgument), nullptr};
    const long pid = ::syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0);
    if (pid != 0)
        return;
    // The child: the crash signals were blocked in the handler, and nothing
    // of the client (sockets, databases, the report file) goes with it.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, 3U, ~0U, 0U) != 0)
#endif
        for (int fd = 3; fd < 4096; ++fd)
            ::close(fd);
    ::syscall(SYS_execve, program, argv, environ);
    ::syscall(SYS_exit_group, 127);
}

void crashFilter(int signal, siginfo_t* info, void* context)
{
    // The log's last lines tell what led to the crash; they go first, even
    // when no report can be written.
    CVZLogFile::writePendingAfterCrash();
    const ucontext_t* uc = static_cast<const ucontext_t*>(context);
    if (g_crash.reportFolder[0] == '\0' || uc == nullptr)
        return;
    ::mkdir(g_crash.reportFolder, 0700); // an existing folder is fine
    const int folder = ::open(g_crash.reportFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    // The old report goes first; the new one is made afresh, never through a
    // link left in its place.
    ::unlinkat(folder, kReportFileName, 0);
    const int fd =
        ::openat(folder, kReportFileName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        ::close(folder);
        return;
    }
    g_crash.reportFd = fd;
    takeMaps();
    writeReport(signal, info, uc);
    writeMiniDump(folder, signal, info, uc);
    startReportProgram();
    ::close(fd);
    g_crash.reportFd = -1;
    ::close(folder);
}

} // namespace

const char* exceptionName(int signal, int code)
{
    struct SName
    {
        int signal; // 0: any
        int code;
        const char* name;
    };
    static const SName kNames[] = {
        {SIGSEGV, SEGV_MAPERR, "SIGSEGV SEGV_MAPERR"},
        {SIGSEGV, SEGV_ACCERR, "SIGSEGV SEGV_ACCERR"},
        {SIGSEGV, SI_KERNEL, "SIGSEGV SI_KERNEL"},
        {SIGBUS, BUS_ADRALN, "SIGBUS BUS_ADRALN"},
        {SIGBUS, BUS_ADRERR, "SIGBUS BUS_ADRERR"},
        {SIGBUS, BUS_OBJERR, "SIGBUS BUS_OBJERR"},
        {SIGILL, ILL_ILLOPC, "SIGILL ILL_ILLOPC"},
        {SIGILL, ILL_ILLOPN, "SIGILL ILL_ILLOPN"},
        {SIGILL, ILL_ILLADR, "SIGILL ILL_ILLADR"},
        {SIGILL, ILL_ILLTRP, "SIGILL ILL_ILLTRP"},
        {SIGILL, ILL_PRVOPC, "SIGILL ILL_PRVOPC"},
        {SIGILL, ILL_PRVREG, "SIGILL ILL_PRVREG"},
        {SIGILL, ILL_COPROC, "SIGILL ILL_COPROC"},
        {SIGILL, ILL_BADSTK, "SIGILL ILL_BADSTK"},
        {SIGFPE, FPE_INTDIV, "SIGFPE FPE_INTDIV"},
        {SIGFPE, FPE_INTOVF, "SIGFPE FPE_INTOVF"},
        {SIGFPE, FPE_FLTDIV, "SIGFPE FPE_FLTDIV"},
        {SIGFPE, FPE_FLTOVF, "SIGFPE FPE_FLTOVF"},
        {SIGFPE, FPE_FLTUND, "SIGFPE FPE_FLTUND"},
        {SIGFPE, FPE_FLTRES, "SIGFPE FPE_FLTRES"},
        {SIGFPE, FPE_FLTINV, "SIGFPE FPE_FLTINV"},
        {SIGFPE, FPE_FLTSUB, "SIGFPE FPE_FLTSUB"},
        {SIGSEGV, SI_USER, "SIGSEGV SI_USER"},
        {SIGBUS, SI_USER, "SIGBUS SI_USER"},
        {SIGILL, SI_USER, "SIGILL SI_USER"},
        {SIGFPE, SI_USER, "SIGFPE SI_USER"},
        {SIGABRT, SI_USER, "SIGABRT SI_USER"},
        {SIGSEGV, SI_TKILL, "SIGSEGV SI_TKILL"},
        {SIGBUS, SI_TKILL, "SIGBUS SI_TKILL"},
        {SIGILL, SI_TKILL, "SIGILL SI_TKILL"},
        {SIGFPE, SI_TKILL, "SIGFPE SI_TKILL"},
        {SIGABRT, SI_TKILL, "SIGABRT SI_TKILL"},
        {SIGSEGV, 0x7fffffff, "SIGSEGV"},
        {SIGBUS, 0x7fffffff, "SIGBUS"},
        {SIGILL, 0x7fffffff, "SIGILL"},
        {SIGFPE, 0x7fffffff, "SIGFPE"},
        {SIGABRT, 0x7fffffff, "SIGABRT"},
    };
    const char* bare = "UNKNOWN_SIGNAL";
    for (const SName& n : kNames) {
        if (n.signal != signal)
            continue;
        if (n.code == code)
            return n.name;
        if (n.code == 0x7fffffff)
            bare = n.name;
    }
    return bare;
}

bool getLogicalAddress(const char* maps, size_t mapsLength, uintptr_t address, SVZLogicalAddress& result)
{
    result.section = 0;
    result.offset = 0;
    result.module[0] = '\0';
    const char* lastModule = nullptr;
    size_t lastModuleLength = 0;
    uintptr_t lastModuleEnd = 0;
    uintptr_t base = 0;
    unsigned index = 0;
    size_t pos = 0;
    while (maps != nullptr && pos < mapsLength) {
        size_t lineEnd = pos;
        while (lineEnd < mapsLength && maps[lineEnd] != '\n')
            ++lineEnd;
        // "start-end perms offset dev inode   path"
        uintptr_t fields[3] = {0, 0, 0};
        size_t p = pos;
        bool good = true;
        for (int f = 0; f < 3 && good; ++f) {
            size_t digits = 0;
            for (; p < lineEnd; ++p, ++digits) {
                const int d = hexDigit(maps[p]);
                if (d < 0)
                    break;
                fields[f] = fields[f] * 16 + static_cast<uintptr_t>(d);
            }
            good = digits > 0;
            if (f == 0) {
                good = good && p < lineEnd && maps[p] == '-';
                ++p;
            } else if (f == 1) {
                // Skip " perms " to the offset.
                while (p < lineEnd && maps[p] == ' ')
                    ++p;
                while (p < lineEnd && maps[p] != ' ')
                    ++p;
                while (p < lineEnd && maps[p] == ' ')
                    ++p;
            }
        }
        // Skip " dev inode" to the path.
        for (int skip = 0; skip < 2; ++skip) {
            while (p < lineEnd && maps[p] == ' ')
                ++p;
            while (p < lineEnd && maps[p] != ' ')
                ++p;
        }
        while (p < lineEnd && maps[p] == ' ')
            ++p;
        const char* path = maps + p;
        const size_t pathLength = lineEnd - p;
        const uintptr_t start = fields[0];
        const uintptr_t end = fields[1];
        pos = lineEnd + 1;
        if (!good)
            continue;

        bool isModule = pathLength > 0 && path[0] == '/';
        if (!isModule && pathLength == 6) {
            const char vdso[] = "[vdso]";
            isModule = true;
            for (size_t i = 0; i < 6; ++i)
                isModule = isModule && path[i] == vdso[i];
        }
        bool sameModule = false;
        if (isModule) {
            sameModule = lastModule != nullptr && lastModuleLength == pathLength;
            for (size_t i = 0; sameModule && i < pathLength; ++i)
                sameModule = lastModule[i] == path[i];
            if (sameModule) {
                ++index;
            } else {
                base = start - fields[2];
                index = 1;
                lastModule = path;
                lastModuleLength = pathLength;
            }
        }
        if (address >= start && address < end) {
            if (isModule) {
                vzplat::safeCopyText(result.module, sizeof result.module, path, pathLength);
                result.section = index;
                result.offset = address - base;
                return true;
            }
            // The unnamed memory right after a module's mappings (its bss) is
            // the module's, but in none of its mappings.
            if (pathLength == 0 && lastModule != nullptr && start == lastModuleEnd)
                vzplat::safeCopyText(result.module, sizeof result.module, lastModule, lastModuleLength);
            return false;
        }
        if (isModule)
            lastModuleEnd = end;
    }
    return false;
}

void installCrashHandler()
{
    takeFolders();
    takeVersion();
    takeTimeZone();
    if (g_crash.maps == nullptr) {
        void* buffer = ::mmap(nullptr, kMapsCap, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (buffer != MAP_FAILED)
            g_crash.maps = static_cast<char*>(buffer);
    }
    g_crash.reportFd = -1;
    vzplat::initSafeMemoryRead();
    vzplat::installCrashSignals(&crashFilter);
}

void restoreCrashHandler()
{
    vzplat::restoreCrashSignals();
}

void setCrashReportAccount(const std::string& account)
{
    const int next = (g_crash.accountIndex.load() + 1) & 1;
    vzplat::safeCopyText(g_crash.account[next], kAccountCap, account.c_str(), account.size());
    g_crash.accountIndex.store(next);
    takeTimeZone(); // a login is a good moment to follow a change of summer time
}

std::string crashReportFolder()
{
    return g_crash.reportFolder;
}

std::string crashReportProgram()
{
    return g_crash.reportProgram;
}
