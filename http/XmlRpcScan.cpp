#include "XmlRpcScan.h"

#include "VZXmlText.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#ifdef __linux__
#include <sys/mman.h>
// Linux 6.1 and 5.14; older kernels refuse them and nothing changes.
#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25
#endif
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
#endif

namespace XmlRpc {
namespace scan {

namespace {

// The five bytes that are written as entities, each with its entity.
struct SEntity
{
    const char* text;
    size_t length;
};
constexpr SEntity kEntities[] = {{"", 0},      {"&lt;", 4},   {"&gt;", 4},
                                 {"&amp;", 5}, {"&apos;", 6}, {"&quot;", 6}};

// Per byte: its entry in kEntities (0 for none), and whether the plain run
// of text stops there (an entity, or a byte that may not stand in XML as it is).
struct SEscapeTable
{
    unsigned char entity[256] = {};
    bool stop[256] = {};
    constexpr SEscapeTable()
    {
        const char bytes[] = {'<', '>', '&', '\'', '"'};
        for (unsigned char i = 0; i < 5; ++i) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            entity[c] = static_cast<unsigned char>(i + 1);
            stop[c] = true;
        }
        for (int c = 0; c < 256; ++c)
            stop[c] = stop[c] || vzxml::needsCheck(static_cast<unsigned char>(c));
    }
};
constexpr SEscapeTable kEscape;

// What the numeric reference of `number` stands for: one byte up to 127,
// otherwise the code point in UTF-8 (U+FFFD for what is no code point).
void appendReference(std::string& out, int number)
{
    if (number <= 127) {
        out.push_back(static_cast<char>(number & 0xff));
        return;
    }
    uint32_t cp = static_cast<uint32_t>(number);
    if (cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
        cp = 0xfffd;
    if (cp < 0x800) {
        out.push_back(static_cast<char>(0xc0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xe0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    } else {
        out.push_back(static_cast<char>(0xf0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    }
}

// The entity written for c, one of the bytes needsEscape marks.
const SEntity& entityOf(unsigned char c)
{
    return kEntities[kEscape.entity[c]];
}

bool follows(const char* data, size_t at, size_t length, const char* word, size_t wordLength)
{
    return length - at >= wordLength && std::memcmp(data + at, word, wordLength) == 0;
}

} // namespace

size_t replacedAt(const char* data, size_t length, const char** text, size_t* textLength)
{
    const auto c = static_cast<unsigned char>(data[0]);
    if (kEscape.entity[c] != 0) {
        const SEntity& entity = entityOf(c);
        *text = entity.text;
        *textLength = entity.length;
        return 1;
    }
    size_t invalid = 1;
    vzxml::validCharLength(data, length, &invalid);
    *text = vzxml::kReplacement;
    *textLength = vzxml::kReplacementLength;
    return invalid;
}

size_t encodedLength(const char* data, size_t length)
{
    size_t total = 0;
    for (;;) {
        const size_t run = plainPrefix(data, length);
        total += run;
        if (run == length)
            return total;
        const char* text = nullptr;
        size_t textLength = 0;
        const size_t used = replacedAt(data + run, length - run, &text, &textLength);
        total += textLength;
        data += run + used;
        length -= run + used;
    }
}

size_t plainPrefix(const char* data, size_t length)
{
    size_t i = 0;
    while (i < length) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (!kEscape.stop[c]) {
            ++i;
            continue;
        }
        if (kEscape.entity[c] != 0)
            break;
        const size_t valid = vzxml::validCharLength(data + i, length - i, nullptr);
        if (valid == 0)
            break;
        i += valid;
    }
    return i;
}

void appendEncoded(std::string& out, const char* data, size_t length)
{
    for (;;) {
        const size_t run = plainPrefix(data, length);
        out.append(data, run);
        if (run == length)
            return;
        const char* text = nullptr;
        size_t textLength = 0;
        const size_t used = replacedAt(data + run, length - run, &text, &textLength);
        out.append(text, textLength);
        data += run + used;
        length -= run + used;
    }
}

void appendDecoded(std::string& out, const char* data, size_t length)
{
    // The first ';' at or after the current '&': found once and reused while
    // it still lies ahead, so a long text of unterminated "&#" stays linear.
    size_t semicolon = 0;
    bool semicolonKnown = false;
    size_t i = 0;
    while (i < length) {
        const void* amp = std::memchr(data + i, '&', length - i);
        if (!amp) {
            out.append(data + i, length - i);
            return;
        }
        const size_t at = static_cast<const char*>(amp) - data;
        out.append(data + i, at - i);
        i = at + 1;
        if (i >= length) {
            out.push_back('&');
            return;
        }
        if (follows(data, i, length, "lt;", 3)) {
            out.push_back('<');
            i += 3;
        } else if (follows(data, i, length, "gt;", 3)) {
            out.push_back('>');
            i += 3;
        } else if (follows(data, i, length, "amp;", 4)) {
            out.push_back('&');
            i += 4;
        } else if (follows(data, i, length, "apos;", 5)) {
            out.push_back('\'');
            i += 5;
        } else if (follows(data, i, length, "quot;", 5)) {
            out.push_back('"');
            i += 5;
        } else if (data[i] == '#') {
            if (!semicolonKnown || (semicolon < length && semicolon < i)) {
                const void* found = std::memchr(data + i, ';', length - i);
                semicolon = found ? static_cast<size_t>(static_cast<const char*>(found) - data) : length;
                semicolonKnown = true;
            }
            if (semicolon >= length) {
                out.push_back('&');
                continue;
            }
            int number = 0;
            parseLong(data + i + 1, 0, semicolon - (i + 1), number);
            appendReference(out, number);
            i = semicolon + 1;
        } else {
            out.push_back('&');
        }
    }
}

size_t parseLong(const char* data, size_t from, size_t length, int& value)
{
    size_t at = from;
    while (at < length && isSpace(data[at]))
        ++at;
    bool negative = false;
    if (at < length && (data[at] == '+' || data[at] == '-')) {
        negative = data[at] == '-';
        ++at;
    }
    const size_t digits = at;
    long long magnitude = 0;
    while (at < length && isDigit(data[at])) {
        if (magnitude <= static_cast<long long>(INT_MAX) + 1)
            magnitude = magnitude * 10 + (data[at] - '0');
        ++at;
    }
    if (at == digits) {
        value = 0;
        return from;
    }
    if (negative)
        value = magnitude > static_cast<long long>(INT_MAX) + 1 ? INT_MIN : static_cast<int>(-magnitude);
    else
        value = magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
    return at;
}

} // namespace scan

namespace {

// A call of a thousand records is about 2 MiB. In a process that has not yet
// held a buffer that large the allocator maps fresh memory for it, and the
// first write to each 4 KiB page of it costs more than writing the page: a
// fault, and on virtual machines that shadow the page tables an exit to the
// host as well. Some 500 of them, more than the encoding itself. Backed by
// 2 MiB pages the same room costs one or two.
constexpr size_t kHugePage = size_t(2) << 20;
// Room from half a huge page up gets them; below that small pages waste less.
constexpr size_t kHugeRoomFrom = kHugePage / 2;
// The allocator's header and rounding of a block mapped on its own fit in a page.
constexpr size_t kSmallPage = 4096;

#ifdef __linux__
// Maps the small pages of [from, to) at once, where there are enough of them
// to be worth the call; none of their bytes changes.
void populate(uintptr_t from, uintptr_t to)
{
    constexpr uintptr_t kWorthFrom = uintptr_t(64) << 10;
    // Whole pages only: the ones at either end may hold other data.
    const uintptr_t first = (from + kSmallPage - 1) & ~uintptr_t(kSmallPage - 1);
    const uintptr_t last = to & ~uintptr_t(kSmallPage - 1);
    if (first < last && last - first >= kWorthFrom)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
}
#endif

#if defined(__linux__) && defined(MADV_HUGEPAGE)
// Whether the kernel gives huge pages to memory that asks for them. Where it
// does not, asking still succeeds, and the room's pages would fault one by one.
bool hugePagesOffered()
{
    static const bool offered = [] {
        char mode[128] = {};
        if (std::FILE* file = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r")) {
            const size_t length = std::fread(mode, 1, sizeof mode - 1, file);
            std::fclose(file);
            mode[length] = '\0';
        }
        return std::strstr(mode, "[always]") || std::strstr(mode, "[madvise]");
    }();
    return offered;
}
#endif

// Reserves room for size bytes in out, growing it geometrically past what it
// holds. Large room is backed by huge pages where the system gives them, and
// otherwise has its small pages mapped in one call rather than one fault each.
// These are hints: wherever the allocator or the kernel does otherwise, the
// text is written all the same.
void prepareRoom(std::string& out, size_t size)
{
    if (size <= out.capacity())
        return;
    size = std::max(size, out.capacity() + out.capacity() / 2);
    const size_t held = out.size();
    bool huge = size - held >= kHugeRoomFrom;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    huge = huge && hugePagesOffered();
#else
    huge = false;
#endif
    if (!huge) {
        out.reserve(size);
#ifdef __linux__
        populate(reinterpret_cast<uintptr_t>(out.data() + held),
                 reinterpret_cast<uintptr_t>(out.data() + size));
#endif
        return;
    }
    // Half a huge page past the room, rounded so that an allocator that maps a
    // large block on its own maps whole huge pages, which the kernel places on
    // a 2 MiB boundary: a block the room half fills then lies inside it.
    out.reserve((size + kHugePage / 2 + kSmallPage + kHugePage - 1) / kHugePage * kHugePage - kSmallPage);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const uintptr_t begin = reinterpret_cast<uintptr_t>(out.data());
    const uintptr_t written = begin + held;
    const uintptr_t end = begin + size;
    const uintptr_t hugeMask = kHugePage - 1;
    // Blocks that already hold bytes (the allocator's header before the room,
    // what out held) have small pages: collapsing one into a huge page keeps
    // every byte in it as it is, but costs more, so only a block the room
    // fills at least half is collapsed.
    uintptr_t block = begin & ~hugeMask;
    for (; block < end && (block < begin + kSmallPage || block < written); block += kHugePage) {
        const uintptr_t from = std::max(block, written);
        const uintptr_t to = std::min(block + kHugePage, end);
        if (from >= to)
            continue; // holds only what out held: already mapped
        void* const start = reinterpret_cast<void*>(block);
        if (to - from < kHugePage / 2 || madvise(start, kHugePage, MADV_HUGEPAGE) != 0 ||
            madvise(start, kHugePage, MADV_COLLAPSE) != 0)
            populate(from, to);
    }
    // The blocks after them hold nothing yet, and get their huge pages when
    // first written, for little more than a small page costs. A last block
    // the room barely enters stays small.
    uintptr_t last = end & ~hugeMask;
    if (end - last >= kHugePage / 16)
        last += kHugePage;
    if (block < last && madvise(reinterpret_cast<void*>(block), last - block, MADV_HUGEPAGE) != 0)
        last = block;
    populate(std::max(block, last), end);
#endif
}

} // namespace

XmlRpcWriter::XmlRpcWriter(std::string& out, size_t expected) : m_out(out)
{
    prepareRoom(out, out.size() + expected);
    m_begin = &out[0];
    m_cursor = m_begin + out.size();
    m_end = m_cursor;
}

void XmlRpcWriter::grow(size_t length)
{
    // The string's size follows the cursor a page at a time, so that room
    // reserved but never written is never touched either (resizing fills what
    // it adds): a call that ends just short of a huge page does not fault one in.
    constexpr size_t kStep = 4096;
    const size_t at = static_cast<size_t>(m_cursor - m_begin);
    const size_t needed = at + length;
    if (needed > m_out.capacity())
        prepareRoom(m_out, needed);
    m_out.resize(std::min(m_out.capacity(), std::max(needed, m_out.size() + kStep)));
    m_begin = &m_out[0];
    m_cursor = m_begin + at;
    m_end = m_begin + m_out.size();
}

void XmlRpcWriter::putEncoded(const char* data, size_t length)
{
    for (;;) {
        const size_t run = scan::plainPrefix(data, length);
        put(data, run);
        if (run == length)
            return;
        const char* text = nullptr;
        size_t textLength = 0;
        const size_t used = scan::replacedAt(data + run, length - run, &text, &textLength);
        put(text, textLength);
        data += run + used;
        length -= run + used;
    }
}

} // namespace XmlRpc
