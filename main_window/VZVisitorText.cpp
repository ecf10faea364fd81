#include "VZVisitorText.h"

#include "VZTextUtil.h"
#include "VZUIUtility.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextCodec>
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
