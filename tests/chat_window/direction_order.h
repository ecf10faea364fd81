#pragma once
// Whether the client's own words around outside names are drawn in their
// order: a drawn line is read as its characters' boxes in logical order; the
// names (found in turn in the line's text) count as one box each, every
// other character as its own. Each box must lie after the one before it.

#include <QFontMetricsF>
#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <vector>

namespace vztest {

struct SDrawnGlyph
{
    QChar c;
    double left = 0;
    double right = 0;
};

// "" when every box lies after the one before it (within a pixel), else
// which box stands before which.
inline QString outOfOrder(const std::vector<SDrawnGlyph>& glyphs, const QStringList& names)
{
    QString text;
    for (const SDrawnGlyph& g : glyphs)
        text += g.c;
    struct SBox
    {
        QString what;
        double left, right;
    };
    std::vector<SBox> boxes;
    const auto addChars = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            if (glyphs[size_t(i)].right - glyphs[size_t(i)].left > 0.5)
                boxes.push_back(
                    {QString(glyphs[size_t(i)].c), glyphs[size_t(i)].left, glyphs[size_t(i)].right});
        }
    };
    int at = 0;
    for (const QString& name : names) {
        const int found = text.indexOf(name, at);
        if (found < 0)
            return QStringLiteral("the name %1 is not in %2").arg(name, text);
        addChars(at, found);
        SBox box{name, 1e9, -1e9};
        for (int i = found; i < found + name.size(); ++i) {
            const SDrawnGlyph& g = glyphs[size_t(i)];
            if (g.right - g.left > 0.5) {
                box.left = std::min(box.left, g.left);
                box.right = std::max(box.right, g.right);
            }
        }
        boxes.push_back(box);
        at = found + name.size();
    }
    addChars(at, text.size());
    for (size_t i = 1; i < boxes.size(); ++i) {
        if (boxes[i].left < boxes[i - 1].right - 1.0)
            return QStringLiteral("\"%1\" (%2..%3) is drawn before \"%4\" (%5..%6) in %7")
                .arg(boxes[i].what)
                .arg(boxes[i].left)
                .arg(boxes[i].right)
                .arg(boxes[i - 1].what)
                .arg(boxes[i - 1].left)
                .arg(boxes[i - 1].right)
                .arg(text);
    }
    return QString();
}

// The characters of the first line of a rich text as Qt lays it out (a rich
// label's text), each with the two edges the layout gives it.
inline std::vector<SDrawnGlyph> laidOutGlyphs(const QString& richText, const QFont& font)
{
    QTextDocument document;
    document.setDefaultFont(font);
    document.setHtml(richText);
    document.setTextWidth(-1);
    (void)document.size(); // lays it out
    std::vector<SDrawnGlyph> glyphs;
    const QTextBlock block = document.firstBlock();
    const QTextLayout* layout = block.layout();
    if (layout == nullptr || layout->lineCount() == 0)
        return glyphs;
    const QTextLine line = layout->lineAt(0);
    const QString text = block.text();
    for (int i = line.textStart(); i < line.textStart() + line.textLength(); ++i) {
        int leading = i;
        int trailing = i;
        const double a = line.cursorToX(&leading, QTextLine::Leading);
        const double b = line.cursorToX(&trailing, QTextLine::Trailing);
        glyphs.push_back({text.at(i), std::min(a, b), std::max(a, b)});
    }
    return glyphs;
}

} // namespace vztest
