#pragma once
// Free functions the widgets share: the time texts, tool-tip wrapping, the
// program's resource folders, the program version, and the one way a link
// leaves the client. No state; GUI thread.
//
// Outside text reaches rich text only through htmlEscaped/htmlAttributeEscaped
// (one place, never written inline twice). Links leave the client only through
// openUrl, which passes http and https alone to the browser.

#include "VZScriptText.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <utility>

// Time texts begin and end with one blank; callers put them between words.
// " yyyy/MM/dd hh:mm:ss " with the date, else " hh:mm:ss "; local time. Empty
// when the time cannot be converted.
QString formatTime(int32_t time, bool withDate);
// The time alone when time falls on the local day of now, else with the date.
QString formatTimeRelative(int32_t time, int32_t now);
QString formatDateTime(const QDateTime& time, bool withDate);
QString formatDateTimeRelative(const QDateTime& time, const QDateTime& now);

// A text ready for a tool tip. A text that begins with a CJK ideograph
// (U+4E00..U+9FA5) becomes a paragraph of limited width that breaks itself;
// any other text without a line feed gets one after every 35 characters.
// Characters that would make the tip rich text are escaped, so outside text
// always shows as written.
QString formatToolTipText(const QString& text);

// htmlEscaped and htmlAttributeEscaped: VZScriptText.h.
// Plain outside text as rich text: escaped, line feeds to <br/>, runs of
// blanks kept. Show it with Qt::RichText (a text without tags would
// otherwise be taken for plain text and show its entities).
QString plainToRichText(const QString& text);

// The length of the first line of text when it is broken into lines of
// width pixels measured with metrics: as many characters as fit (Chinese
// text breaks anywhere), less a word of Latin letters and digits (file
// names' dots, dashes and underscores included) that the break would cut,
// unless that word alone fills the line; at least one character, never
// half a surrogate pair.
int firstLineLength(const QFontMetrics& metrics, const QString& text, int width);

// text cut at length into its first line and the rest, without the blanks
// at the cut.
std::pair<QString, QString> splitLineAt(const QString& text, int length);

bool fileExists(const QString& path);

// The program folder followed by "/" (the foundation's program folder when it
// was filled or overridden, else the executable's folder).
QString applicationFolder();
QString uiSkinFolder();  // <application folder>/Skins/
QString emotionFolder(); // <application folder>/Emotions/
QString uiSoundFolder(); // <application folder>/Sound/

// The client's version as "major.minor.build.revision" (missing fields 0);
// "0.0.0.0" when none is compiled in.
QString exeFileVersion();

// True when the desktop has a handler for web links.
bool hasDefaultBrowser();
// Opens an http or https link through the shell (VZShell.h); any other
// scheme is refused and logged. Returns whether the link was handed on;
// callers may ignore it.
bool openUrl(const QUrl& url);
// The rule openUrl applies: a valid URL whose scheme is http or https.
bool isBrowserUrl(const QUrl& url);

// The skin's colour of links, the one the chat log and the chat title use.
extern const char* const kSkinLinkColour;
// Links in every window's rich text in that colour: the application
// palette's link colours.
void useSkinLinkColour();
