#pragma once
// Texts that come from visitors (names, page titles, addresses, referrers,
// keywords, areas) are plain text in every view of the main window. Models
// keep them as they came; what is drawn or shown in a tool tip goes through
// these functions:
// - one line: control characters and line breaks become blanks, so a text
//   cannot break a row;
// - bidirectional controls (overrides, embeddings, isolates, marks) are left
//   out, and cells are drawn left to right, so a text cannot reorder the rest
//   of its row; right-to-left letters still show in their own order;
// - a very long text is cut before it is measured, so eliding it stays cheap;
// - a tool tip is escaped, so markup shows as written.
// No state; GUI thread (the drawing functions).

#include <QRect>
#include <QString>

#include <cstddef>
#include <memory>
#include <string>

class QFontMetrics;
class QPainter;

namespace vzvisitortext {

// Longer texts are cut (with "…") before they are drawn: more never fits a
// cell of any width.
constexpr int kMaxLineChars = 1024;
// Longer tool tips are cut (with "…"); the tip is wrapped, so this bounds its
// height.
constexpr int kMaxToolTipChars = 512;

// The one-line form of an outside text, at most maxChars characters (plus
// "…" when cut).
QString plainLine(const QString& text, int maxChars = kMaxLineChars);
// The same of a UTF-8 text as the core keeps it.
QString plainLine(const std::string& utf8, int maxChars = kMaxLineChars);

// plainLine of an address as a person reads it: its percent-escapes decoded
// when they spell UTF-8 (a search word in a referrer), else the address as
// written. An escape that is not "%" and two hex digits stays as it is.
// Decoded controls and bidirectional marks go as plainLine says.
QString readableUrl(const QString& url, int maxChars = kMaxLineChars);
QString readableUrl(const std::string& utf8, int maxChars = kMaxLineChars);

// A tool tip that shows the text as written: plainLine cut to
// kMaxToolTipChars, then formatToolTipText (escaped, wrapped). Empty for an
// empty text.
QString toolTip(const QString& text);
// The tool tip of a name followed by the client's own words (a state in
// brackets): as toolTip, the name isolated (isolatedText), so that a
// right-to-left name leaves those words in their order.
QString toolTip(const QString& name, const QString& after);

// plainLine elided at the right to fit width pixels.
QString elided(const QFontMetrics& metrics, const QString& text, int width);

class CVZLineCache;

// Draws plainLine(text) on one line in rect, elided at the right to one pixel
// less than its width, left to right whatever the text holds, never as rich
// text and without mnemonics: the pixels QPainter::drawText draws of
// QFontMetrics::elidedText. With lines, a line drawn lately in the same room
// and font is not laid out again.
void drawText(QPainter* painter, const QRect& rect, const QString& text,
              Qt::Alignment alignment = Qt::AlignCenter, CVZLineCache* lines = nullptr);

struct SShownLine;

// Lines laid out lately, by text, font, resolution and room, so that a view
// painting the same rows again (a hover, a tick, a filter chosen again)
// draws their texts without shaping them again. Holds at most kMaxLines
// lines of kMaxChars characters in all, then starts again. GUI thread only.
class CVZLineCache
{
public:
    static constexpr size_t kMaxLines = 512;
    static constexpr int kMaxChars = 32 * 1024;

    CVZLineCache();
    ~CVZLineCache();
    CVZLineCache(const CVZLineCache&) = delete;
    CVZLineCache& operator=(const CVZLineCache&) = delete;

    // Draws one of a view's own labels (a button's) as
    // QPainter::drawText(rect, alignment | Qt::TextSingleLine, ...) draws
    // QFontMetrics::elidedText(label, Qt::ElideRight, room).
    void drawLabel(QPainter* painter, const QRect& rect, const QString& label, Qt::Alignment alignment,
                   int room);

    // What a one-line text shows in room pixels with the painter's font.
    const SShownLine& shown(QPainter* painter, const QString& line, int room);

private:
    struct SKey;
    struct SKeyHash;
    struct SLines;

    static void drawByPainter(QPainter* painter, const QRect& rect, const QString& label,
                              Qt::Alignment alignment, int room);

    std::unique_ptr<SLines> m_lines;
};

} // namespace vzvisitortext
