#pragma once
// How text from outside may appear in a log line, shared by the clerk log and
// the updater's log: no text can start or forge a line, or reach a terminal
// that shows the log as an escape sequence.

#include <cstddef>
#include <string>
#include <string_view>

// Length of the control character (C0, DEL, or C1 in UTF-8) at text[at], 0
// when there is none there.
size_t controlCharacterLength(std::string_view text, size_t at);
bool hasControlCharacter(std::string_view text);
// Text from outside (names, URLs, paths, host texts, replies) as it may appear
// in a log line: every control character written as an escape ("\n", "\x1b",
// "\u0085"), a backslash doubled, so that no text can start or forge a line.
std::string escapedForLog(std::string_view text);
// The same, appended to out.
void appendEscapedForLog(std::string& out, std::string_view text);
