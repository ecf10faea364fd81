#include "VZSafeFormat.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vzplat {

namespace {

std::atomic<int> g_probeRead{-1};
std::atomic<int> g_probeWrite{-1};

constexpr size_t kPage = 4096;

// Raw system calls: the sanitizers' wrappers of read and write check the
// buffers they are given, and a probe hands them memory that may be poisoned.
ssize_t rawRead(int fd, void* buffer, size_t size)
{
    return static_cast<ssize_t>(::syscall(SYS_read, fd, buffer, size));
}

ssize_t rawWrite(int fd, const void* buffer, size_t size)
{
    return static_cast<ssize_t>(::syscall(SYS_write, fd, buffer, size));
}

// Drops a character that a cut left incomplete at the end of text.
size_t utf8Trim(const char* text, size_t length)
{
    size_t lead = length;
    while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80)
        --lead;
    if (lead == 0)
        return length; // nothing but continuation bytes: not UTF-8, left alone
    const unsigned char c = static_cast<unsigned char>(text[lead - 1]);
    const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return length - (lead - 1) < need ? lead - 1 : length;
}

struct SOut
{
    char* out;
    size_t cap; // room for text, the NUL excluded
    size_t length = 0;
    bool cut = false;

    void put(char c)
    {
        if (length < cap)
            out[length++] = c;
        else
            cut = true;
    }
    void pad(size_t count, char c)
    {
        for (size_t i = 0; i < count; ++i)
            put(c);
    }
};

// Writes digits of value in base; width pads with pad (zero padding goes
// after the sign), left-justified when left is set.
void putNumber(SOut& o, unsigned long long value, bool negative, unsigned base, bool upper, size_t width,
               bool zero, bool left)
{
    char digits[32];
    size_t n = 0;
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    do {
        digits[n++] = set[value % base];
        value /= base;
    } while (value != 0);
    const size_t body = n + (negative ? 1 : 0);
    const size_t fill = width > body ? width - body : 0;
    if (!left && !zero)
        o.pad(fill, ' ');
    if (negative)
        o.put('-');
    if (!left && zero)
        o.pad(fill, '0');
    while (n > 0)
        o.put(digits[--n]);
    if (left)
        o.pad(fill, ' ');
}

} // namespace

size_t safeStringLength(const char* text)
{
    size_t n = 0;
    if (text != nullptr)
        while (text[n] != '\0')
            ++n;
    return n;
}

size_t safeCopyText(char* out, size_t cap, const char* text, size_t length)
{
    if (cap == 0)
        return 0;
    size_t n = length < cap - 1 ? length : cap - 1;
    if (n < length)
        n = utf8Trim(text, n);
    for (size_t i = 0; i < n; ++i)
        out[i] = text[i];
    out[n] = '\0';
    return n;
}

size_t safeFormatV(char* out, size_t cap, const char* format, va_list args)
{
    if (cap == 0)
        return 0;
    SOut o{out, cap - 1};
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            o.put(*p);
            continue;
        }
        const char* start = p++;
        bool zero = false;
        bool left = false;
        for (;; ++p) {
            if (*p == '0')
                zero = true;
            else if (*p == '-')
                left = true;
            else
                break;
        }
        size_t width = 0;
        while (*p >= '0' && *p <= '9')
            width = width * 10 + static_cast<size_t>(*p++ - '0');
        int longs = 0;
        bool size = false;
        if (*p == 'z') {
            size = true;
            ++p;
        } else {
            while (*p == 'l') {
                ++longs;
                ++p;
            }
        }
        switch (*p) {
        case '%':
            o.put('%');
            break;
        case 'c':
            o.put(static_cast<char>(va_arg(args, int)));
            break;
        case 's': {
            const char* s = va_arg(args, const char*);
            if (s == nullptr)
                s = "(null)";
            const size_t n = safeStringLength(s);
            if (!left && width > n)
                o.pad(width - n, ' ');
            for (size_t i = 0; i < n; ++i)
                o.put(s[i]);
            if (left && width > n)
                o.pad(width - n, ' ');
            break;
        }
        case 'd':
        case 'i': {
            long long v = size         ? static_cast<long long>(va_arg(args, ssize_t))
                          : longs == 0 ? va_arg(args, int)
                          : longs == 1 ? va_arg(args, long)
                                       : va_arg(args, long long);
            const bool negative = v < 0;
            const unsigned long long magnitude =
                negative ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
            putNumber(o, magnitude, negative, 10, false, width, zero, left);
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            unsigned long long v = size         ? va_arg(args, size_t)
                                   : longs == 0 ? va_arg(args, unsigned)
                                   : longs == 1 ? va_arg(args, unsigned long)
                                                : va_arg(args, unsigned long long);
            putNumber(o, v, false, *p == 'u' ? 10 : 16, *p == 'X', width, zero, left);
            break;
        }
        case 'p':
            o.put('0');
            o.put('x');
            putNumber(o, reinterpret_cast<uintptr_t>(va_arg(args, void*)), false, 16, false, 0, false, false);
            break;
        default: // not understood: copied as it stands
            if (*p == '\0')
                --p;
            for (const char* q = start; q <= p; ++q)
                o.put(*q);
            break;
        }
    }
    size_t length = o.length;
    if (o.cut)
        length = utf8Trim(out, length);
    out[length] = '\0';
    return length;
}

size_t safeFormat(char* out, size_t cap, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const size_t n = safeFormatV(out, cap, format, args);
    va_end(args);
    return n;
}

bool safeWriteAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = rawWrite(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool initSafeMemoryRead()
{
    if (g_probeRead.load() >= 0)
        return true;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    g_probeWrite.store(fds[1]);
    g_probeRead.store(fds[0]);
    return true;
}

size_t safeMemoryRead(void* out, const void* address, size_t size)
{
    const int in = g_probeRead.load();
    const int outFd = g_probeWrite.load();
    if (in < 0 || outFd < 0 || address == nullptr)
        return 0;
    char* target = static_cast<char*>(out);
    uintptr_t from = reinterpret_cast<uintptr_t>(address);
    size_t done = 0;
    while (done < size) {
        // One page at a time: a page is readable whole or not at all.
        size_t chunk = kPage - (from % kPage);
        if (chunk > size - done)
            chunk = size - done;
        const ssize_t written = rawWrite(outFd, reinterpret_cast<const void*>(from), chunk);
        if (written <= 0)
            break;
        size_t got = 0;
        while (got < static_cast<size_t>(written)) {
            const ssize_t n = rawRead(in, target + done + got, static_cast<size_t>(written) - got);
            if (n <= 0)
                return done + got;
            got += static_cast<size_t>(n);
        }
        done += got;
        from += got;
        if (got < chunk)
            break;
    }
    return done;
}

} // namespace vzplat
