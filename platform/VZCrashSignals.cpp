#include "VZCrashSignals.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vzplat {

namespace {

constexpr size_t kSignalCount = sizeof(kCrashSignals) / sizeof(kCrashSignals[0]);
// Room for the report writer's frames, sanitizer red zones included.
constexpr size_t kAltStackSize = 256 * 1024;
constexpr size_t kGuardSize = 4096;

std::atomic<CrashSignalCallback> g_callback{nullptr};
std::atomic<long> g_owner{0}; // thread id of the thread inside the handler
bool g_installed = false;
struct sigaction g_previous[kSignalCount];
stack_t g_previousStack{};
bool g_stackReplaced = false;
void* g_stackMapping = nullptr;

long threadId()
{
    return ::syscall(SYS_gettid);
}

void resetToDefault()
{
    struct sigaction action
    {
    };
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal : kCrashSignals)
        ::sigaction(signal, &action, nullptr);
}

// The signal stays pending while the handler blocks it and ends the process
// with the default action as soon as the handler returns.
void raiseAgain(int signal)
{
    resetToDefault();
    ::syscall(SYS_tgkill, ::getpid(), threadId(), signal);
}

// Lets the signal take the course it would have taken without us: the
// earlier actions (a debugger's, a sanitizer's, or the default) come back; a
// fault comes back by itself when the handler returns, a signal sent by
// raise() or kill() is sent again.
void passOn(int signal, const siginfo_t* info)
{
    for (size_t i = 0; i < kSignalCount; ++i)
        ::sigaction(kCrashSignals[i], &g_previous[i], nullptr);
    if (info == nullptr || info->si_code <= 0)
        ::syscall(SYS_tgkill, ::getpid(), threadId(), signal);
}

void onCrashSignal(int signal, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    const long self = threadId();
    long expected = 0;
    if (!g_owner.compare_exchange_strong(expected, self)) {
        if (expected != self) {
            // Another thread is writing the report; the process ends when it
            // is done. Should it never be, this thread ends it after a minute.
            const timespec tick{0, 100 * 1000 * 1000};
            for (int i = 0; i < 600; ++i)
                ::nanosleep(&tick, nullptr);
        }
        raiseAgain(signal);
        errno = savedErrno;
        return;
    }
    const CrashSignalCallback callback = g_callback.load();
    if (callback != nullptr)
        callback(signal, info, context);
    passOn(signal, info);
    errno = savedErrno;
}

bool setAlternateStack()
{
    if (g_stackMapping == nullptr) {
        void* mapping = ::mmap(nullptr, kAltStackSize + kGuardSize, PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (mapping == MAP_FAILED)
            return false;
        // Stacks grow down: an overflow of the handler hits the guard page.
        ::mprotect(mapping, kGuardSize, PROT_NONE);
        g_stackMapping = mapping;
    }
    stack_t stack{};
    stack.ss_sp = static_cast<char*>(g_stackMapping) + kGuardSize;
    stack.ss_size = kAltStackSize;
    stack.ss_flags = 0;
    if (::sigaltstack(&stack, &g_previousStack) != 0)
        return false;
    g_stackReplaced = true;
    return true;
}

} // namespace

bool installCrashSignals(CrashSignalCallback callback)
{
    g_callback.store(callback);
    if (g_installed)
        return true;
    setAlternateStack(); // without one the handler still runs, on the thread's stack

    struct sigaction action
    {
    };
    action.sa_sigaction = &onCrashSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : kCrashSignals)
        sigaddset(&action.sa_mask, signal);
    for (size_t i = 0; i < kSignalCount; ++i) {
        if (::sigaction(kCrashSignals[i], &action, &g_previous[i]) != 0) {
            for (size_t j = 0; j < i; ++j)
                ::sigaction(kCrashSignals[j], &g_previous[j], nullptr);
            return false;
        }
    }
    g_installed = true;
    return true;
}

void restoreCrashSignals()
{
    if (!g_installed)
        return;
    for (size_t i = 0; i < kSignalCount; ++i)
        ::sigaction(kCrashSignals[i], &g_previous[i], nullptr);
    if (g_stackReplaced) {
        // Only when ours is still this thread's stack and not in use. The
        // mapping stays: another thread may still run on it.
        stack_t current{};
        if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_ONSTACK) == 0 &&
            current.ss_sp == static_cast<char*>(g_stackMapping) + kGuardSize) {
            if ((g_previousStack.ss_flags & SS_DISABLE) != 0) {
                stack_t off{};
                off.ss_flags = SS_DISABLE;
                ::sigaltstack(&off, nullptr);
            } else {
                ::sigaltstack(&g_previousStack, nullptr);
            }
        }
        g_stackReplaced = false;
    }
    g_installed = false;
}

bool crashSignalsInstalled()
{
    return g_installed;
}

} // namespace vzplat
