#include "VZChunkDecoder.h"

#include <cctype>

namespace {

// A size line longer than this is not a size line; the body ends there.
constexpr std::size_t kMaxSizeLine = 4096;

// strtol's reading of a hexadecimal size: white space skipped, an optional
// "0x", digits up to the first other character. False when no digit is found.
bool parseChunkSize(const std::string& line, unsigned long long& size)
{
    std::size_t i = 0;
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
        ++i;
    if (i < line.size() && line[i] == '+')
        ++i;
    if (i + 1 < line.size() && line[i] == '0' && (line[i + 1] == 'x' || line[i + 1] == 'X') &&
        i + 2 < line.size() && std::isxdigit(static_cast<unsigned char>(line[i + 2])))
        i += 2;
    bool any = false;
    unsigned long long value = 0;
    for (; i < line.size() && std::isxdigit(static_cast<unsigned char>(line[i])); ++i) {
        const char c = line[i];
        const unsigned digit = std::isdigit(static_cast<unsigned char>(c))
                                   ? unsigned(c - '0')
                                   : unsigned(std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
        // Saturate like strtol: a huge size simply takes everything that follows.
        value = value > (~0ULL >> 4) ? ~0ULL : (value << 4) | digit;
        any = true;
    }
    size = value;
    return any;
}

} // namespace

void CVZChunkDecoder::reset()
{
    m_state = State::Size;
    m_sizeLine.clear();
    m_left = 0;
}

void CVZChunkDecoder::feed(const char* data, std::size_t length, std::string& out)
{
    std::size_t pos = 0;
    while (pos < length && m_state != State::Done) {
        switch (m_state) {
        case State::Size: {
            const char c = data[pos++];
            if (c != '\n') {
                // The CR before the LF stays in the line; the size reading stops at it.
                m_sizeLine.push_back(c);
            } else {
                unsigned long long size = 0;
                const bool ok = parseChunkSize(m_sizeLine, size);
                m_sizeLine.clear();
                if (!ok || size == 0) {
                    m_state = State::Done;
                } else {
                    m_left = size;
                    m_state = State::Data;
                }
            }
            if (m_sizeLine.size() > kMaxSizeLine)
                m_state = State::Done;
            break;
        }
        case State::Data: {
            const std::size_t avail = length - pos;
            const std::size_t take = m_left < avail ? std::size_t(m_left) : avail;
            out.append(data + pos, take);
            pos += take;
            m_left -= take;
            if (m_left == 0)
                m_state = State::DataEnd;
            break;
        }
        case State::DataEnd: {
            // The CR LF after the chunk data; a missing one is tolerated.
            const char c = data[pos];
            if (c == '\r') {
                ++pos;
            } else {
                if (c == '\n')
                    ++pos;
                m_state = State::Size;
            }
            break;
        }
        case State::Done:
            break;
        }
    }
}
