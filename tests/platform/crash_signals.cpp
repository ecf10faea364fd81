// The fatal-signal handler and the async-signal-safe helpers it writes with:
// printf-compatible output, cuts at character boundaries, reads of memory
// that may not be there, one pass through the handler however it crashes
// again, and the earlier handlers put back.

#include "VZCrashSignals.h"
#include "VZSafeFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string safe(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string safe(const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    const size_t n = vzplat::safeFormatV(buffer, sizeof buffer, format, args);
    va_end(args);
    EXPECT_EQ(n, std::strlen(buffer));
    return buffer;
}

std::string libc(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string libc(const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

#define EXPECT_FORMATS_AS_PRINTF(...) EXPECT_EQ(safe(__VA_ARGS__), libc(__VA_ARGS__)) << #__VA_ARGS__

TEST(SafeFormat, FormatsTheReportConversionsAsPrintfDoes)
{
    EXPECT_FORMATS_AS_PRINTF("Exception code: %08X %s\r\n", 11u, "SIGSEGV SEGV_MAPERR");
    EXPECT_FORMATS_AS_PRINTF("%016lX  %016lX  %04X:%016lX %s", 0x55d0c0002345UL, 0x7ffd0000fff0UL, 2u,
                             0x2345UL, "/opt/kwzkf/KWZKF");
    EXPECT_FORMATS_AS_PRINTF("%ld-%02u-%02u %02u:%02u:%02u", 2026L, 12u, 4u, 9u, 0u, 59u);
    EXPECT_FORMATS_AS_PRINTF("%d %d %d %i", 0, -1, INT_MIN, INT_MAX);
    EXPECT_FORMATS_AS_PRINTF("%ld %lu %lld %llu", LONG_MIN, ULONG_MAX, LLONG_MIN, ULLONG_MAX);
    EXPECT_FORMATS_AS_PRINTF("%zu %x %X %lx", static_cast<size_t>(4096), 0xbeefu, 0xbeefu, 0UL);
    EXPECT_FORMATS_AS_PRINTF("[%5d] [%-5d] [%05d] [%-4s] [%6s] [%c] [%%]", 42, 42, -42, "ab", "cd", 'x');
    EXPECT_FORMATS_AS_PRINTF("%s", "用户ID: 客服小王");
    EXPECT_EQ(safe("%p", reinterpret_cast<void*>(0x1234)), "0x1234");
}

TEST(SafeFormat, CutsALongTextAtACharacterBoundary)
{
    struct Case
    {
        const char* what;
        size_t cap;
        const char* expected;
    };
    const Case cases[] = {
        {"everything fits", 16, "ab中文"},
        {"a cut in the second character keeps the first", 8, "ab中"},
        {"a cut right after a character keeps it", 6, "ab中"},
        {"a cut inside the first character keeps none of it", 5, "ab"},
        {"room for the terminator only", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char buffer[16];
        std::memset(buffer, 'X', sizeof buffer);
        const size_t n = vzplat::safeFormat(buffer, c.cap, "%s", "ab中文");
        EXPECT_STREQ(buffer, c.expected);
        EXPECT_EQ(n, std::strlen(c.expected));
        char copy[16];
        EXPECT_EQ(vzplat::safeCopyText(copy, c.cap, "ab中文", std::strlen("ab中文")),
                  std::strlen(c.expected));
        EXPECT_STREQ(copy, c.expected);
    }
    char untouched = 'X';
    EXPECT_EQ(vzplat::safeFormat(&untouched, 0, "%s", "ab"), 0u);
    EXPECT_EQ(untouched, 'X');
}

TEST(SafeMemoryRead, CopiesWhatCanBeReadAndStopsAtTheFirstByteThatCannot)
{
    ASSERT_TRUE(vzplat::initSafeMemoryRead());
    const long page = ::sysconf(_SC_PAGESIZE);
    char* mapping = static_cast<char*>(::mmap(nullptr, static_cast<size_t>(page) * 2, PROT_READ | PROT_WRITE,
                                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(mapping, MAP_FAILED);
    std::memset(mapping, 'a', static_cast<size_t>(page));
    ASSERT_EQ(::mprotect(mapping + page, static_cast<size_t>(page), PROT_NONE), 0);

    char out[64];
    EXPECT_EQ(vzplat::safeMemoryRead(out, mapping, sizeof out), sizeof out);
    EXPECT_EQ(std::string(out, sizeof out), std::string(sizeof out, 'a'));
    // Across the edge: only the readable bytes.
    EXPECT_EQ(vzplat::safeMemoryRead(out, mapping + page - 10, sizeof out), 10u);
    EXPECT_EQ(std::string(out, 10), std::string(10, 'a'));
    EXPECT_EQ(vzplat::safeMemoryRead(out, mapping + page, sizeof out), 0u);
    EXPECT_EQ(vzplat::safeMemoryRead(out, nullptr, sizeof out), 0u);
    EXPECT_EQ(vzplat::safeMemoryRead(out, reinterpret_cast<void*>(16), sizeof out), 0u);
    // A large read goes through page by page.
    std::string big(3 * 4096 + 100, 'z');
    std::string copy(big.size(), '\0');
    EXPECT_EQ(vzplat::safeMemoryRead(&copy[0], big.data(), big.size()), big.size());
    EXPECT_EQ(copy, big);
    ::munmap(mapping, static_cast<size_t>(page) * 2);
}

// ---- the handler itself, in child processes ----

int g_markerFd = -1;
enum class SecondCrash
{
    None,
    Fault,
    Abort,
    OtherSignal
};
SecondCrash g_second = SecondCrash::None;

void faultNow()
{
    // Not null: the sanitizers would report a null store themselves. The
    // address goes through a local, which an optimising compiler does not
    // warn of.
    volatile int* volatile target = reinterpret_cast<volatile int*>(16);
    *target = 1;
}

void recordingCallback(int, siginfo_t*, void*)
{
    if (::write(g_markerFd, "x", 1) != 1)
        return;
    switch (g_second) {
    case SecondCrash::None:
        break;
    case SecondCrash::Fault:
        faultNow();
        break;
    case SecondCrash::Abort:
        std::abort();
    case SecondCrash::OtherSignal:
        ::raise(SIGBUS);
        break;
    }
}

std::string readFile(const std::string& path)
{
    std::string text;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    std::fclose(f);
    return text;
}

TEST(CrashSignalsDeathTest, TheCallbackRunsOnceAndTheProcessEndsByTheSignalEvenWhenItCrashesAgain)
{
    struct Case
    {
        const char* what;
        SecondCrash second;
        int firstSignal;
        int endSignal; // 0: the first or the second signal
    };
    const Case cases[] = {
        {"no second crash", SecondCrash::None, SIGSEGV, SIGSEGV},
        {"a fault inside the handler", SecondCrash::Fault, SIGSEGV, SIGSEGV},
        {"abort() inside the handler", SecondCrash::Abort, SIGSEGV, SIGABRT},
        {"another crash signal inside the handler", SecondCrash::OtherSignal, SIGSEGV, 0},
        {"an abort, then a fault inside the handler", SecondCrash::Fault, SIGABRT, SIGSEGV},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char path[] = "/tmp/kwzkf-crash-marker-XXXXXX";
        const int fd = ::mkstemp(path);
        ASSERT_GE(fd, 0);
        g_markerFd = fd;
        g_second = c.second;
        const int first = c.firstSignal;
        const int end = c.endSignal;
        EXPECT_EXIT(
            {
                // As in a process without a sanitizer's handlers.
                for (int signal : vzplat::kCrashSignals)
                    ::signal(signal, SIG_DFL);
                vzplat::installCrashSignals(&recordingCallback);
                if (first == SIGSEGV)
                    faultNow();
                else
                    std::abort();
            },
            [&](int status) {
                return WIFSIGNALED(status) &&
                       (end != 0 ? WTERMSIG(status) == end
                                 : WTERMSIG(status) == first || WTERMSIG(status) == SIGBUS);
            },
            "");
        EXPECT_EQ(readFile(path), "x") << "the callback ran once";
        ::close(fd);
        ::unlink(path);
    }
}

void earlierHandler(int signal, siginfo_t* info, void*)
{
    // What it was given: the signal and, for a fault, where it was.
    char text[64];
    const size_t n = vzplat::safeFormat(text, sizeof text, "p%d:%lX", signal,
                                        reinterpret_cast<unsigned long>(info->si_addr));
    if (::write(g_markerFd, text, n) != static_cast<ssize_t>(n))
        ::_exit(2);
    ::_exit(42);
}

TEST(CrashSignalsDeathTest, AnEarlierHandlerGetsTheSignalAfterTheCallback)
{
    struct Case
    {
        const char* what;
        bool fault;
        const char* expected;
    };
    const Case cases[] = {
        {"a fault, with its address", true, "xp11:10"},
        {"an abort", false, "xp6:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char path[] = "/tmp/kwzkf-crash-marker-XXXXXX";
        const int fd = ::mkstemp(path);
        ASSERT_GE(fd, 0);
        g_markerFd = fd;
        g_second = SecondCrash::None;
        const bool fault = c.fault;
        EXPECT_EXIT(
            {
                struct sigaction earlier
                {
                };
                earlier.sa_sigaction = &earlierHandler;
                earlier.sa_flags = SA_SIGINFO;
                sigemptyset(&earlier.sa_mask);
                for (int signal : vzplat::kCrashSignals)
                    ::sigaction(signal, &earlier, nullptr);
                vzplat::installCrashSignals(&recordingCallback);
                if (fault)
                    faultNow();
                else
                    std::abort();
            },
            ::testing::ExitedWithCode(42), "");
        const std::string marker = readFile(path);
        EXPECT_EQ(marker.substr(0, std::strlen(c.expected)), c.expected);
        ::close(fd);
        ::unlink(path);
    }
}

void otherHandler(int)
{
}

TEST(CrashSignals, RestoreBringsBackTheEarlierActionsAndAlternateStack)
{
    struct sigaction mine
    {
    };
    mine.sa_handler = &otherHandler;
    sigemptyset(&mine.sa_mask);
    struct sigaction saved[5];
    for (size_t i = 0; i < 5; ++i)
        ASSERT_EQ(::sigaction(vzplat::kCrashSignals[i], &mine, &saved[i]), 0);
    stack_t before{};
    ASSERT_EQ(::sigaltstack(nullptr, &before), 0);

    ASSERT_TRUE(vzplat::installCrashSignals(&recordingCallback));
    EXPECT_TRUE(vzplat::crashSignalsInstalled());
    for (int signal : vzplat::kCrashSignals) {
        struct sigaction now
        {
        };
        ::sigaction(signal, nullptr, &now);
        EXPECT_NE(now.sa_handler, &otherHandler);
        EXPECT_NE(now.sa_flags & SA_ONSTACK, 0);
    }
    stack_t during{};
    ::sigaltstack(nullptr, &during);
    EXPECT_EQ(during.ss_flags & SS_DISABLE, 0);
    EXPECT_GE(during.ss_size, 64u * 1024);

    vzplat::restoreCrashSignals();
    EXPECT_FALSE(vzplat::crashSignalsInstalled());
    for (int signal : vzplat::kCrashSignals) {
        struct sigaction now
        {
        };
        ::sigaction(signal, nullptr, &now);
        EXPECT_EQ(now.sa_handler, &otherHandler);
    }
    stack_t after{};
    ::sigaltstack(nullptr, &after);
    EXPECT_EQ(after.ss_sp, before.ss_sp);
    EXPECT_EQ(after.ss_flags & SS_DISABLE, before.ss_flags & SS_DISABLE);
    for (size_t i = 0; i < 5; ++i)
        ::sigaction(vzplat::kCrashSignals[i], &saved[i], nullptr);
}

} // namespace
