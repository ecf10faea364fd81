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
}

std::vector<std::string> CVZHeadlessRecorder::lines(size_t from) const
{
    if (from >= m_lines.size())
        return {};
    return std::vector<std::string>(m_lines.begin() + static_cast<std::ptrdiff_t>(from), m_lines.end());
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
