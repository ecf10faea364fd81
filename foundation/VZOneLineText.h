#pragma once
// Outside text (a name, a file name) kept to one line where the client shows
// it beside its own words: a break in it would start a line of its own that
// reads as the client's, and would end the isolate around it. isolatedText
// (VZScriptText.h) puts its names on one line with withoutLineBreaks. Free
// functions without state; callable from any thread.

#include <QString>

// The characters that end a line or a paragraph: line feed, vertical tab,
// form feed, carriage return, next line, and the line and paragraph
// separators.
bool isLineBreak(char16_t c);
// The text with each of those characters a blank.
QString withoutLineBreaks(const QString& text);
