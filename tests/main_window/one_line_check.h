#pragma once
// What every view shows of an outside text: one line of plain text that
// cannot break its row or reorder the rest of it, cut short when very long.

#include <QChar>
#include <QString>

namespace vztest {

// The longest line a view shows: the cut plus its ellipsis.
constexpr int kLongestShownLine = 1025;

inline bool isBidiControl(QChar c)
{
    const ushort u = c.unicode();
    return u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

inline bool isOneLineOfText(const QString& text)
{
    if (text.size() > kLongestShownLine)
        return false;
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph || isBidiControl(c))
            return false;
    }
    return true;
}

} // namespace vztest
