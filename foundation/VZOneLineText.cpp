#include "VZOneLineText.h"

bool isLineBreak(char16_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

QString withoutLineBreaks(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        if (isLineBreak(c.unicode()))
            c = QLatin1Char(' ');
    }
    return out;
}
