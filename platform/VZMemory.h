#pragma once
// Giving freed heap memory back to the system. After a large load the
// allocator keeps the pages it freed for later use; where the C library can
// be asked to return them (glibc's malloc_trim), these functions do so. Other
// C libraries build them as no-ops. The walk over every arena takes the
// allocator's locks and costs in proportion to the heap (tens of ms after a
// load of thousands of visitors).

namespace vzplat {

// Any thread. True when the C library was asked and had pages to give back.
bool releaseFreedMemory();
// The same on a short-lived thread of its own, so that no caller waits for it.
void releaseFreedMemoryInBackground();

} // namespace vzplat
