#pragma once
// Text formatting, file writing and memory reading that may run inside a
// signal handler: no allocation, no locks, no locale, only system calls that
// POSIX lists as async-signal-safe (or raw system calls).
//
// safeFormat understands the printf subset the crash report needs: %% %c %s
// %d %i %u %x %X %p with the flags '0' and '-', a width, and the lengths l, ll
// and z. Anything else is copied as it stands.
//
// safeMemoryRead copies memory that may be unmapped or unreadable without
// faulting: the bytes pass through a pipe of our own, and the kernel, not the
// CPU, finds out whether the source can be read. initSafeMemoryRead() makes
// the pipe once (outside any handler); until then every read copies nothing.

#include <cstdarg>
#include <cstddef>

namespace vzplat {

// Formats into out (cap bytes including the terminating NUL); a longer text
// is cut at a UTF-8 character boundary. Returns the length written.
size_t safeFormat(char* out, size_t cap, const char* format, ...) __attribute__((format(printf, 3, 4)));
size_t safeFormatV(char* out, size_t cap, const char* format, va_list args);

size_t safeStringLength(const char* text);
// Copies text into out (cap bytes including the NUL), cut at a UTF-8 boundary.
size_t safeCopyText(char* out, size_t cap, const char* text, size_t length);

// Writes all bytes, going on after a short write or EINTR. False on error.
bool safeWriteAll(int fd, const void* data, size_t size);

bool initSafeMemoryRead();
// Copies up to size bytes from address; returns how many could be read from
// its start (0 when the first byte cannot).
size_t safeMemoryRead(void* out, const void* address, size_t size);

} // namespace vzplat
