#pragma once
// The record of every call the core makes on the stand-in windows, one line
// per call: "<window>.<operation>(<arguments>)". Lines are kept for the
// driver and, when an echo stream is set, printed as they happen.
// Only the last maxLines() lines are kept, so that a long run measures the
// client and not its record; positions count every line ever recorded, so a
// reader's mark stays valid when older lines are dropped. The lines lie back
// to back in one buffer that dropped lines leave for the new ones: a line
// costs no allocation of its own.
// Secrets never reach it: the windows record what the core shows, and the
// core shows no token or password. GUI thread only.

#include "VZContact.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

class CVZHeadlessRecorder
{
public:
    static constexpr size_t kDefaultMaxLines = 20000;

    static CVZHeadlessRecorder& instance();

    void record(std::string_view window, std::string_view operation, std::string_view arguments);
    // The same line, its arguments appended in place by `append(std::string&)`,
    // which records nothing itself: for the calls made thousands of times.
    template <class Append>
    void recordWith(std::string_view window, std::string_view operation, Append&& append)
    {
        const size_t start = beginLine(window, operation);
        append(m_text);
        endLine(start);
    }
    // The kept lines from position `from` on (a position before the first
    // kept line gives all kept lines).
    std::vector<std::string> lines(size_t from = 0) const;
    // Lines ever recorded (the position of the next one).
    size_t count() const { return m_dropped + kept(); }
    // Lines dropped at the bound (the position of the first kept line).
    size_t dropped() const { return m_dropped; }
    // Forgets every line and starts positions again at 0.
    void clear()
    {
        m_text.clear();
        m_starts.clear();
        m_head = 0;
        m_dropped = 0;
    }
    size_t maxLines() const { return m_maxLines; }
    // At least 1; older lines beyond it are dropped at once.
    void setMaxLines(size_t maxLines);
    // Each new line is also written there ("ui: <line>"); null stops it.
    void setEcho(std::FILE* stream) { m_echo = stream; }

private:
    size_t kept() const { return m_starts.size() - m_head; }
    // Starts a line up to its "(" and returns where it begins.
    size_t beginLine(std::string_view window, std::string_view operation);
    // Closes the line begun at `start`, echoes it and keeps the bound.
    void endLine(size_t start);
    // The line at index `at` of m_starts.
    std::string_view lineAt(size_t at) const;
    void trim();
    // Gives the dropped lines' room back to the buffer's front.
    void compact();

    // Dropped lines whose room is given back at once, at the least.
    static constexpr size_t kCompactAfter = 64;
    // Room a long line leaves behind that the buffer keeps.
    static constexpr size_t kKeptSlack = size_t(1) << 20;

    std::string m_text;           // the lines, back to back
    std::vector<size_t> m_starts; // where each line begins in m_text
    size_t m_head = 0;            // lines of m_starts already dropped
    size_t m_dropped = 0;
    size_t m_maxLines = kDefaultMaxLines;
    std::FILE* m_echo = nullptr;
};

// "kind:id" of a contact key.
std::string describeKey(const CVZContact::SVZContactKey& key);
// The text in double quotes, with quotes, backslashes and line ends escaped.
std::string quoted(std::string_view text);
// The same three, appended to out: for the windows' calls made thousands of
// times, which then build their arguments in a kept buffer.
void appendKey(std::string& out, const CVZContact::SVZContactKey& key);
void appendQuoted(std::string& out, std::string_view text);
void appendNumber(std::string& out, long long value);
