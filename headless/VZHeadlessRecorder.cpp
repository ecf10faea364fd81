#include "VZHeadlessRecorder.h"

#include <algorithm>
#include <charconv>

CVZHeadlessRecorder& CVZHeadlessRecorder::instance()
{
    static CVZHeadlessRecorder recorder;
    return recorder;
}

void CVZHeadlessRecorder::record(std::string_view window, std::string_view operation,
                                 std::string_view arguments)
{
    const size_t start = beginLine(window, operation);
    m_text.append(arguments);
    endLine(start);
}

size_t CVZHeadlessRecorder::beginLine(std::string_view window, std::string_view operation)
{
    const size_t start = m_text.size();
    m_starts.push_back(start);
    m_text.append(window).append(1, '.').append(operation).append(1, '(');
    return start;
}

void CVZHeadlessRecorder::endLine(size_t start)
{
    m_text.append(1, ')');
    if (m_echo != nullptr) {
        // Up to a NUL in the line, as its C string would print.
        std::fprintf(m_echo, "ui: %.*s\n", static_cast<int>(m_text.size() - start), m_text.data() + start);
        std::fflush(m_echo);
    }
    trim();
}

std::string_view CVZHeadlessRecorder::lineAt(size_t at) const
{
    const size_t end = at + 1 < m_starts.size() ? m_starts[at + 1] : m_text.size();
    return std::string_view(m_text).substr(m_starts[at], end - m_starts[at]);
}

std::vector<std::string> CVZHeadlessRecorder::lines(size_t from) const
{
    const size_t skip = from > m_dropped ? from - m_dropped : 0;
    if (skip >= kept())
        return {};
    std::vector<std::string> out;
    out.reserve(kept() - skip);
    for (size_t at = m_head + skip; at < m_starts.size(); ++at)
        out.emplace_back(lineAt(at));
    return out;
}

void CVZHeadlessRecorder::setMaxLines(size_t maxLines)
{
    m_maxLines = maxLines > 0 ? maxLines : 1;
    trim();
}

void CVZHeadlessRecorder::trim()
{
    if (kept() <= m_maxLines)
        return;
    const size_t drop = kept() - m_maxLines;
    m_head += drop;
    m_dropped += drop;
    // Once the dropped lines are a quarter of the kept ones: the buffer
    // holds a quarter more than the kept lines at most, and a line moves
    // about four times in its life.
    if (m_head >= std::max(kCompactAfter, kept() / 4))
        compact();
}

void CVZHeadlessRecorder::compact()
{
    const size_t offset = m_head < m_starts.size() ? m_starts[m_head] : m_text.size();
    m_text.erase(0, offset);
    m_starts.erase(m_starts.begin(), m_starts.begin() + static_cast<std::ptrdiff_t>(m_head));
    for (size_t& start : m_starts)
        start -= offset;
    m_head = 0;
    if (m_text.capacity() > 2 * m_text.size() + kKeptSlack)
        m_text.shrink_to_fit(); // a rare long line keeps no memory
}

std::string describeKey(const CVZContact::SVZContactKey& key)
{
    std::string out;
    appendKey(out, key);
    return out;
}

std::string quoted(std::string_view text)
{
    std::string out;
    appendQuoted(out, text);
    return out;
}

void appendNumber(std::string& out, long long value)
{
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, written.ptr);
}

void appendKey(std::string& out, const CVZContact::SVZContactKey& key)
{
    appendNumber(out, key.kind);
    out += ':';
    appendNumber(out, key.id);
}

void appendQuoted(std::string& out, std::string_view text)
{
    out += '"';
    size_t plain = 0; // the start of the run not escaped yet
    for (size_t at = 0; at < text.size(); ++at) {
        std::string_view escaped;
        switch (text[at]) {
        case '"':
            escaped = "\\\"";
            break;
        case '\\':
            escaped = "\\\\";
            break;
        case '\n':
            escaped = "\\n";
            break;
        case '\r':
            escaped = "\\r";
            break;
        default:
            continue;
        }
        out.append(text.substr(plain, at - plain)).append(escaped);
        plain = at + 1;
    }
    out.append(text.substr(plain));
    out += '"';
}
