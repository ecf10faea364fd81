#include "VZVisitorText.h"

#include "VZScriptText.h"
#include "VZTextUtil.h"
#include "VZUIUtility.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextCodec>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

namespace vzvisitortext {

// What a line shows in a given room: the laid-out line, whole or cut (none
// when it is cut to nothing), or the painter's own way (painterWay).
struct SShownLine
{
    std::unique_ptr<QTextLayout> layout;
    bool painterWay = false;
};

namespace {

const QChar kEllipsis(0x2026);
// The line width QPainter::drawText lays a line out in when it does not wrap.
constexpr qreal kUnboundedLine = 0x01000000;

bool breaksLine(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// Lays text out on one line as QPainter::drawText does when it does not
// wrap: left to right, at the origin, as wide as it needs.
void layOutLine(QTextLayout& layout)
{
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    // Keeps the shaped glyphs for drawing (else endLayout drops them).
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(kUnboundedLine);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
}

// Draws a laid-out line where QPainter::drawText places it in rect: the same
// offsets for the alignment, the same clip when it overflows.
void drawLaidOut(QPainter* painter, const QRectF& rect, const QTextLine& line, Qt::Alignment alignment)
{
    const qreal width = line.naturalTextWidth();
    const qreal height = line.ascent() + line.descent();
    qreal top = 0;
    if (alignment & Qt::AlignBottom)
        top = rect.height() - height;
    else if (alignment & Qt::AlignVCenter)
        top = (rect.height() - height) / 2;
    qreal left = 0;
    qreal boxLeft = 0;
    if (alignment & Qt::AlignRight) {
        left = rect.width() - line.horizontalAdvance();
        boxLeft = rect.width() - width;
    } else if (alignment & Qt::AlignHCenter) {
        left = (rect.width() - line.horizontalAdvance()) / 2;
        boxLeft = (rect.width() - width) / 2;
    }
    const bool clip = !rect.contains(QRectF(rect.x() + boxLeft, rect.y() + top, width, height));
    if (clip) {
        painter->save();
        painter->setClipRect(rect, Qt::IntersectClip);
    }
    line.draw(painter, QPointF(rect.x() + left, rect.y() + top));
    if (clip)
        painter->restore();
}

// Whether a line's widths read left to right from its layout: no
// right-to-left letters, and no blank at the end, which a layout leaves out
// of its width.
bool readsLeftToRight(const QString& line)
{
    if (line.at(line.size() - 1).isSpace())
        return false;
    for (int i = 0; i < line.size(); ++i) {
        uint c = line.at(i).unicode();
        if (line.at(i).isHighSurrogate() && i + 1 < line.size() && line.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(line.at(i), line.at(i + 1));
            ++i;
        }
        const QChar::Direction direction = QChar::direction(c);
        if (direction == QChar::DirR || direction == QChar::DirAL || direction == QChar::DirAN)
            return false;
    }
    return true;
}

bool nextCharJoins(const QString& text, int at)
{
    while (at < text.size() && text.at(at).category() == QChar::Mark_NonSpacing)
        ++at;
    if (at == text.size())
        return false;
    const QChar::JoiningType joining = text.at(at).joiningType();
    return joining != QChar::Joining_None && joining != QChar::Joining_Transparent;
}

// QFontMetrics::elidedText(text, Qt::ElideRight, room) of a line wider than
// room, cut where the laid-out line's widths say, so the text is not shaped
// once more to be measured. False when the font's main face has no
// ellipsis: Qt then borrows one, and its own elision decides.
bool elidedFrom(const QFont& font, const QString& text, const QTextLine& line, int room, QString& shown)
{
    if (text.size() <= 1) {
        shown = text;
        return true;
    }
    const QRawFont face = QRawFont::fromFont(font);
    QString ellipsis(kEllipsis);
    QVector<quint32> glyphs = face.glyphIndexesForString(ellipsis);
    qreal ellipsisWidth = 0;
    if (!glyphs.isEmpty() && glyphs.front() != 0) {
        ellipsisWidth = face.advancesForGlyphIndexes(glyphs).front().x();
    } else {
        glyphs = face.glyphIndexesForString(QStringLiteral("."));
        if (glyphs.isEmpty() || glyphs.front() == 0)
            return false;
        ellipsis = QStringLiteral("...");
        ellipsisWidth = 3 * face.advancesForGlyphIndexes(glyphs).front().x();
    }
    const qreal available = room - ellipsisWidth;
    if (available < 0) {
        shown.clear();
        return true;
    }
    // Whole graphemes while the text up to the end of the next one stays
    // narrower than what the ellipsis leaves; the widths grow with the
    // graphemes, so the last one kept is looked for by halves.
    std::vector<int> ends;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    for (int end = graphemes.toNextBoundary(); end > 0 && end < text.size(); end = graphemes.toNextBoundary())
        ends.push_back(end);
    const auto tooWide = std::partition_point(ends.begin(), ends.end(),
                                              [&](int end) { return line.cursorToX(end) < available; });
    const int kept = tooWide == ends.begin() ? 0 : *(tooWide - 1);
    if (nextCharJoins(text, kept))
        ellipsis.prepend(QChar(0x200D)); // zero-width joiner
    shown = text.left(kept) + ellipsis;
    return true;
}

// One layout measures the line and, when it fits, is what is drawn; a line
// to elide is cut from its widths. Eliding first and drawing after would
// shape each text twice, and shaping is most of what a cell costs. Lines
// whose widths do not read left to right take the painter's own way.
SShownLine shownLine(const QFont& font, const QString& line, int room)
{
    SShownLine shown;
    if (!readsLeftToRight(line)) {
        shown.painterWay = true;
        return shown;
    }
    auto layout = std::make_unique<QTextLayout>(line, font);
    layOutLine(*layout);
    if (layout->lineAt(0).naturalTextWidth() <= room) {
        shown.layout = std::move(layout);
        return shown;
    }
    QString cut;
    if (!elidedFrom(font, line, layout->lineAt(0), room, cut)) {
        shown.painterWay = true;
        return shown;
    }
    if (!cut.isEmpty()) {
        shown.layout = std::make_unique<QTextLayout>(cut, font);
        layOutLine(*shown.layout);
    }
    return shown;
}

} // namespace

QString readableUrl(const std::string& utf8, int maxChars)
{
    return readableUrl(QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size())), maxChars);
}

QString readableUrl(const QString& url, int maxChars)
{
    if (!url.contains(QLatin1Char('%')))
        return plainLine(url, maxChars);
    const QByteArray written = url.toUtf8();
    QByteArray decoded;
    decoded.reserve(written.size());
    for (int i = 0; i < written.size(); ++i) {
        if (written.at(i) == '%' && i + 2 < written.size()) {
            const int high = hexDigitValue(static_cast<unsigned char>(written.at(i + 1)));
            const int low = hexDigitValue(static_cast<unsigned char>(written.at(i + 2)));
            if (high >= 0 && low >= 0) {
                decoded.append(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        decoded.append(written.at(i));
    }
    QTextCodec::ConverterState state;
    const QString text =
        QTextCodec::codecForName("UTF-8")->toUnicode(decoded.constData(), decoded.size(), &state);
    // Escapes of another encoding (a search engine's GBK) would read as
    // replacement characters: the address is shown as written then.
    if (state.invalidChars > 0 || state.remainingChars > 0)
        return plainLine(url, maxChars);
    return plainLine(text, maxChars);
}

QString plainLine(const std::string& utf8, int maxChars)
{
    return plainLine(QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size())), maxChars);
}

QString plainLine(const QString& text, int maxChars)
{
    QString line;
    line.reserve(std::min(text.size(), maxChars) + 1);
    int kept = 0;
    for (int i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (isBidiControl(c))
            continue;
        if (kept == maxChars) {
            // Never leave half of a surrogate pair behind.
            if (!line.isEmpty() && line.at(line.size() - 1).isHighSurrogate())
                line.chop(1);
            line.append(kEllipsis);
            return line;
        }
        line.append(breaksLine(c) ? QChar(' ') : QChar(c));
        ++kept;
    }
    return line;
}

QString toolTip(const QString& text)
{
    if (text.isEmpty())
        return QString();
    return formatToolTipText(plainLine(text, kMaxToolTipChars));
}

QString toolTip(const QString& name, const QString& after)
{
    const QString line = plainLine(name, kMaxToolTipChars);
    if (line.isEmpty())
        return toolTip(after);
    return formatToolTipText(isolatedText(line) + plainLine(after, kMaxToolTipChars));
}

QString elided(const QFontMetrics& metrics, const QString& text, int width)
{
    return metrics.elidedText(plainLine(text), Qt::ElideRight, width);
}

void drawText(QPainter* painter, const QRect& rect, const QString& text, Qt::Alignment alignment,
              CVZLineCache* lines)
{
    const QString line = plainLine(text);
    if (line.isEmpty() || painter->pen().style() == Qt::NoPen)
        return;
    const int room = rect.width() - 1;
    if (!(alignment & Qt::AlignJustify)) {
        SShownLine fresh;
        const SShownLine& shown = lines != nullptr ? lines->shown(painter, line, room)
                                                   : (fresh = shownLine(painter->font(), line, room));
        if (!shown.painterWay) {
            if (shown.layout)
                drawLaidOut(painter, QRectF(rect), shown.layout->lineAt(0), alignment);
            return;
        }
    }
    QTextOption option(alignment);
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    painter->drawText(QRectF(rect), painter->fontMetrics().elidedText(line, Qt::ElideRight, room), option);
}

struct CVZLineCache::SKey
{
    QString text;
    QFont font;
    int dpi;
    int room;
    bool operator==(const SKey& other) const
    {
        return dpi == other.dpi && room == other.room && text == other.text && font == other.font;
    }
};

struct CVZLineCache::SKeyHash
{
    size_t operator()(const SKey& key) const
    {
        return qHash(key.text, qHash(key.font, uint(key.dpi) * 31u + uint(key.room)));
    }
};

struct CVZLineCache::SLines
{
    std::unordered_map<SKey, SShownLine, SKeyHash> shown;
    int chars = 0;
};

CVZLineCache::CVZLineCache() : m_lines(std::make_unique<SLines>())
{
}

CVZLineCache::~CVZLineCache() = default;

const SShownLine& CVZLineCache::shown(QPainter* painter, const QString& line, int room)
{
    SKey key{line, painter->font(), painter->device() ? painter->device()->logicalDpiY() : 0, room};
    auto found = m_lines->shown.find(key);
    if (found != m_lines->shown.end())
        return found->second;
    if (m_lines->shown.size() >= kMaxLines || m_lines->chars + line.size() > kMaxChars) {
        m_lines->shown.clear();
        m_lines->chars = 0;
    }
    m_lines->chars += line.size();
    SShownLine shown = shownLine(painter->font(), line, room);
    return m_lines->shown.emplace(std::move(key), std::move(shown)).first->second;
}

void CVZLineCache::drawLabel(QPainter* painter, const QRect& rect, const QString& label,
                             Qt::Alignment alignment, int room)
{
    if (label.isEmpty() || painter->pen().style() == Qt::NoPen)
        return;
    if ((alignment & Qt::AlignJustify) || painter->layoutDirection() != Qt::LeftToRight) {
        drawByPainter(painter, rect, label, alignment, room);
        return;
    }
    const SShownLine& laid = shown(painter, label, room);
    if (laid.painterWay)
        drawByPainter(painter, rect, label, alignment, room);
    else if (laid.layout)
        drawLaidOut(painter, QRectF(rect), laid.layout->lineAt(0), alignment);
}

void CVZLineCache::drawByPainter(QPainter* painter, const QRect& rect, const QString& label,
                                 Qt::Alignment alignment, int room)
{
    painter->drawText(rect, int(alignment | Qt::TextSingleLine),
                      painter->fontMetrics().elidedText(label, Qt::ElideRight, room, Qt::TextSingleLine));
}

} // namespace vzvisitortext
