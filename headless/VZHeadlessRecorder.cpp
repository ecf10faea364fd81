#include "VZHeadlessRecorder.h"

#include <charconv>

CVZHeadlessRecorder& CVZHeadlessRecorder::instance()
{
    static CVZHeadlessRecorder recorder;
    return recorder;
}

void CVZHeadlessRecorder::record(std::string_view window, std::string_view operation,
                                 std::string_view arguments)
{
    // At the bound, the line dropped lends its buffer to the new one.
    std::string line;
    if (m_lines.size() >= m_maxLines) {
        line = std::move(m_lines.front());
        m_lines.pop_front();
        ++m_dropped;
        if (line.capacity() > kKeptLineCapacity)
            line = std::string(); // a rare long line keeps no memory
        line.clear();
    }
    line.reserve(window.size() + operation.size() + arguments.size() + 3);
    line.append(window).append(1, '.').append(operation).append(1, '(').append(arguments).append(1, ')');
    m_lines.push_back(std::move(line));
    if (m_echo != nullptr) {
        std::fprintf(m_echo, "ui: %s\n", m_lines.back().c_str());
        std::fflush(m_echo);
    }
    trim();
}

std::vector<std::string> CVZHeadlessRecorder::lines(size_t from) const
{
    const size_t skip = from > m_dropped ? from - m_dropped : 0;
    if (skip >= m_lines.size())
        return {};
    return std::vector<std::string>(m_lines.begin() + static_cast<std::ptrdiff_t>(skip), m_lines.end());
}

void CVZHeadlessRecorder::setMaxLines(size_t maxLines)
{
    m_maxLines = maxLines > 0 ? maxLines : 1;
    trim();
}

void CVZHeadlessRecorder::trim()
{
    while (m_lines.size() > m_maxLines) {
        m_lines.pop_front();
        ++m_dropped;
    }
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
    for (char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    out += '"';
}
