#pragma once
// The record of every call the core makes on the stand-in windows, one line
// per call: "<window>.<operation>(<arguments>)". Lines are kept for the
// driver and, when an echo stream is set, printed as they happen.
// Secrets never reach it: the windows record what the core shows, and the
// core shows no token or password. GUI thread only.

#include "VZContact.h"

#include <cstdio>
#include <string>
#include <vector>

class CVZHeadlessRecorder
{
public:
    static CVZHeadlessRecorder& instance();

    void record(const std::string& window, const std::string& operation, const std::string& arguments);
    // Lines from index `from` on.
    std::vector<std::string> lines(size_t from = 0) const;
    size_t count() const { return m_lines.size(); }
    void clear() { m_lines.clear(); }
    // Each new line is also written there ("ui: <line>"); null stops it.
    void setEcho(std::FILE* stream) { m_echo = stream; }

private:
    std::vector<std::string> m_lines;
    std::FILE* m_echo = nullptr;
};

// "kind:id" of a contact key.
std::string describeKey(const CVZContact::SVZContactKey& key);
// The text in double quotes, with quotes, backslashes and line ends escaped.
std::string quoted(const std::string& text);
