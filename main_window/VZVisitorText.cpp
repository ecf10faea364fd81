#include "VZVisitorText.h"

#include "VZUIUtility.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextOption>

#include <algorithm>

namespace vzvisitortext {

namespace {

const QChar kEllipsis(0x2026);

bool isBidiControl(char16_t c)
{
    return c == 0x061C                      // Arabic letter mark
           || c == 0x200E || c == 0x200F    // left-to-right and right-to-left marks
           || (c >= 0x202A && c <= 0x202E)  // embeddings, overrides, pop
           || (c >= 0x2066 && c <= 0x2069); // isolates
}

bool breaksLine(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

} // namespace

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

QString elided(const QFontMetrics& metrics, const QString& text, int width)
{
    return metrics.elidedText(plainLine(text), Qt::ElideRight, width);
}

void drawText(QPainter* painter, const QRect& rect, const QString& text, Qt::Alignment alignment)
{
    const QString shown = elided(painter->fontMetrics(), text, rect.width() - 1);
    QTextOption option(alignment);
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    painter->drawText(QRectF(rect), shown, option);
}

} // namespace vzvisitortext
