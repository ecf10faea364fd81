#pragma once
// Giving freed heap memory back to the system. After a large load the
// allocator keeps the pages it freed for later use; where the C library can
// be asked to return them (glibc's malloc_trim), these functions do so. Other
// C libraries build them as no-ops. The walk over every arena takes the
// allocator's locks and costs in proportion to the heap (tens of ms after a
// load of thousands of visitors).

#include <string>

namespace vzplat {

// Any thread. True when the C library was asked and had pages to give back.
bool releaseFreedMemory();
// The same on a short-lived thread of its own, so that no caller waits for it.
void releaseFreedMemoryInBackground();

// The allocator a program with QtWebKit windows runs on. QtWebKit's own
// allocator takes fresh 4-KB pages for what a page lays out, and on a
// virtual machine every first touch of one is a costly fault: a history of
// 1,000 lines took 2,100 of them, a fifth of its time on a quiet machine and
// nearly half on a loaded one. The C library's allocator with transparent
// huge pages takes its memory 2 MB at a time (a dozen faults). Both are
// chosen by the environment when the program is loaded (QtWebKit's before
// main), so the program starts itself again once with them.
//
// Call first in main. Adds the settings to the environment and executes the
// program again (the same process and arguments), unless they are there,
// KWZKF_KEEP_ALLOCATOR is set (to compare the two), or it runs under a
// sanitizer, whose allocator stays in charge. Returns when it does not, when
// the new execution failed, and in the new execution, which puts back the
// tunables it was given in place of the old ones (read at loading, they are
// not handed on to the programs it starts); Malloc=1 stays, as QtWebKit's
// allocator reads it when it first allocates.
void useHugePageAllocator(char** argv);

// Executed through /proc/self/exe a process is named "exe" (what ps -C and
// pgrep look for); this names it after its program file again, as it was
// when first started. The new execution of useHugePageAllocator does this.
void nameProcessAfterProgram();

// The C library's tunables (a GLIBC_TUNABLES value, names and values joined
// by ":") with huge pages for its allocator; a choice made there already is
// kept.
std::string tunablesWithHugePages(const std::string& tunables);

} // namespace vzplat
