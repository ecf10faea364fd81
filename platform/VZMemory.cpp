#include "VZMemory.h"

#include <cstdlib> // defines __GLIBC__ where it applies
#include <system_error>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vzplat {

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
