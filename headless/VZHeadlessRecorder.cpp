#include "VZHeadlessRecorder.h"

CVZHeadlessRecorder& CVZHeadlessRecorder::instance()
{
    static CVZHeadlessRecorder recorder;
    return recorder;
}

void CVZHeadlessRecorder::record(const std::string& window, const std::string& operation,
                                 const std::string& arguments)
{
    m_lines.push_back(window + "." + operation + "(" + arguments + ")");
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
    return std::to_string(key.kind) + ":" + std::to_string(key.id);
}

std::string quoted(const std::string& text)
{
    std::string out = "\"";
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
    return out + "\"";
}
