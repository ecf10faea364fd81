#pragma once
// The safe rendering layer of the client's HTML pages (the chat log above
// all): the one place where outside text is escaped for HTML text, for an
// HTML attribute and for a JavaScript string, and where the values that go
// into inline styles and picture sources are checked.
//
// Rules for callers:
// - every script call that carries a text is built with vzscript::jsString,
//   never by pasting a text between quotes;
// - a font face or size that the validator refuses is dropped, not
//   repaired; a picture source that isSafePictureSource refuses is not shown.
// Free functions without state; callable from any thread.

#include <QString>
#include <QStringList>

#include <string>

// Outside text for HTML or rich text: & < > " ' escaped (line feeds kept).
QString htmlEscaped(const QString& text);
// The same for a double- or single-quoted attribute value; line breaks and
// tabs become character references, so a value stays on its line.
QString htmlAttributeEscaped(const QString& text);
// The last segment of a path or address, after either separator (a peer's
// path may use either).
QString lastPathSegment(const QString& path);

// The controls that set or override the direction of the text after them:
// the Arabic letter mark, the left-to-right and right-to-left marks,
// embeddings, overrides, their pop and the isolates.
bool isBidiControl(char16_t c);
// Outside text without those controls, so that it cannot reorder what is
// shown around it nor disguise itself (a file name that reads as another
// type); right-to-left letters still show in their own order.
QString withoutBidiControls(const QString& text);
// Outside text (a name) for plain Qt text beside the client's own words
// (labels, tool tips, painted lines, summaries): without its own direction
// controls, between a first-strong isolate and its pop, so that whatever
// script it is in, the words around it keep their order.
QString isolatedText(const QString& text);
std::string isolatedText(const std::string& utf8);
// Text without direction controls, except first-strong isolates closed by
// their pop in order (the pairs isolatedText writes): nothing inside such a
// pair reorders anything outside it.
QString withoutStrayBidiControls(const QString& text);

namespace vzscript {

// A complete single-quoted JavaScript string literal holding text exactly.
// Besides the backslash and both quotes, <, >, & and / are escaped (the
// literal can stand in an inline script or an HTML attribute), and so is
// every control character, U+2028, U+2029 and any unpaired surrogate: the
// literal is one line of plain ASCII punctuation around the text's own
// printable characters.
QString jsString(const QString& text);

// A font face or size that can stand unquoted as the value of one inline
// style declaration without ending the declaration, the attribute or the
// script string that carries the line: none of ; " ' \ < > & { } /, no
// control character and no line or paragraph separator. Whatever else it
// holds ("A.B", "-10", " 9") cannot act and is left as it is.
bool isInertStyleValue(const QString& value);
// Whether a page may load a picture from source: an http or https address
// with a host, or a file (a plain absolute path or a file: URL) lying inside
// one of ownFolders, the folders whose pictures the client writes itself.
// A path that climbs out of a folder with ".." does not lie inside it.
bool isSafePictureSource(const QString& source, const QStringList& ownFolders);

} // namespace vzscript
