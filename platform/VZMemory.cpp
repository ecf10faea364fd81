#include "VZMemory.h"

#include <algorithm>
#include <cstdlib> // defines __GLIBC__ where it applies
#include <system_error>
#include <thread>

#include <unistd.h>

#if defined(__linux__)
#include <sys/prctl.h>
#endif

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// A sanitizer's allocator replaces the C library's and watches every block;
// QtWebKit's blocks stay out of its sight as before.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizedAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kSanitizedAllocator = true;
#else
constexpr bool kSanitizedAllocator = false;
#endif
#else
constexpr bool kSanitizedAllocator = false;
#endif

const char* const kTunablesVariable = "GLIBC_TUNABLES";
const char* const kHugePagesTunable = "glibc.malloc.hugetlb";
// QtWebKit's allocator stands aside for the C library's when this is set.
const char* const kSystemMallocVariable = "Malloc";
// Set for the new execution, which puts back what was there before.
const char* const kExecutedAgainVariable = "KWZKF_ALLOCATOR_SET";
const char* const kKeepAllocatorVariable = "KWZKF_KEEP_ALLOCATOR";

[[maybe_unused]] bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Puts back what the new execution was given in place of, but for
// QtWebKit's choice, which its allocator reads when it first allocates: the
// tunables are read when a program is loaded, and a program the client
// starts gets them as they were.
[[maybe_unused]] void putBackTunables(const std::string& before)
{
    if (before.size() > 1)
        ::setenv(kTunablesVariable, before.c_str() + 2, 1);
    else
        ::unsetenv(kTunablesVariable);
    ::unsetenv(kExecutedAgainVariable);
}

} // namespace

namespace vzplat {

std::string tunablesWithHugePages(const std::string& tunables)
{
    const std::string name = std::string(kHugePagesTunable) + "=";
    size_t start = 0;
    while (start <= tunables.size()) {
        const size_t end = std::min(tunables.find(':', start), tunables.size());
        if (tunables.compare(start, name.size(), name) == 0 && end - start >= name.size())
            return tunables;
        start = end + 1;
    }
    return tunables.empty() ? name + "1" : tunables + ":" + name + "1";
}

void useHugePageAllocator(char** argv)
{
#if defined(__GLIBC__)
    if (const char* executedAgain = std::getenv(kExecutedAgainVariable)) {
        // Read when the program was loaded: what it starts gets the
        // environment it was given.
        putBackTunables(executedAgain);
        nameProcessAfterProgram();
        return;
    }
    if (kSanitizedAllocator || argv == nullptr || argv[0] == nullptr || isSet(kKeepAllocatorVariable))
        return;
    const char* current = std::getenv(kTunablesVariable);
    const std::string tunables = tunablesWithHugePages(current != nullptr ? current : "");
    const bool mallocSet = std::getenv(kSystemMallocVariable) != nullptr;
    if (mallocSet && current != nullptr && tunables == current)
        return;
    // The tunables there were, after a "=" (a bare "-" when there were none).
    std::string before("-");
    if (current != nullptr)
        before += std::string("=") + current;
    if (::setenv(kExecutedAgainVariable, before.c_str(), 1) == 0 &&
        ::setenv(kTunablesVariable, tunables.c_str(), 1) == 0 &&
        (mallocSet || ::setenv(kSystemMallocVariable, "1", 1) == 0)) {
        ::execv("/proc/self/exe", argv);
    }
    // Not executed again: this process goes on with QtWebKit's allocator.
    if (!mallocSet)
        ::unsetenv(kSystemMallocVariable);
    putBackTunables(before);
#else
    (void)argv;
#endif
}

void nameProcessAfterProgram()
{
#if defined(__linux__)
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return;
    std::string name(path, static_cast<size_t>(n));
    // A program file replaced while it runs.
    const std::string deleted = " (deleted)";
    if (name.size() > deleted.size() &&
        name.compare(name.size() - deleted.size(), deleted.size(), deleted) == 0)
        name.resize(name.size() - deleted.size());
    name = name.substr(name.rfind('/') + 1);
    // The kernel keeps 15 bytes of it.
    name.resize(std::min<size_t>(name.size(), 15));
    if (!name.empty())
        ::prctl(PR_SET_NAME, name.c_str(), 0, 0, 0);
#endif
}

bool releaseFreedMemory()
{
#if defined(__GLIBC__)
    return ::malloc_trim(0) != 0;
#else
    return false;
#endif
}

void releaseFreedMemoryInBackground()
{
#if defined(__GLIBC__)
    try {
        // Detached: it touches nothing but the allocator, which outlives it.
        std::thread([] { releaseFreedMemory(); }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the pages stay with the allocator, as before.
    }
#endif
}

} // namespace vzplat
