#include "VZReceivedFileName.h"

#include "VZScriptText.h"

namespace vzreceivedfile {

const char* const kDefaultName = "接收的文件";

namespace {

int utf8Bytes(uint code)
{
    return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

// The longest start of text whose UTF-8 takes at most maxBytes; a surrogate
// pair is never split.
QString utf8Prefix(const QString& text, int maxBytes)
{
    int bytes = 0;
    int end = 0;
    while (end < text.size()) {
        int units = 1;
        uint code = text.at(end).unicode();
        if (text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text.at(end), text.at(end + 1));
            units = 2;
        }
        if (bytes + utf8Bytes(code) > maxBytes)
            break;
        bytes += utf8Bytes(code);
        end += units;
    }
    return text.left(end);
}

} // namespace

QString bareName(const QString& name)
{
    const int cut = qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? name : name.mid(cut + 1);
}

QString withoutControls(const QString& name)
{
    QString kept;
    kept.reserve(name.size());
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control || isBidiControl(c.unicode()))
            continue;
        kept.append(c);
    }
    return kept;
}

QString shortened(const QString& name, int maxBytes)
{
    if (name.toUtf8().size() <= maxBytes)
        return name;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    const int extensionBytes = extension.toUtf8().size();
    if (extension.isEmpty() || extensionBytes > kExtensionMaxBytes || extensionBytes >= maxBytes)
        return utf8Prefix(name, maxBytes);
    return utf8Prefix(name.left(dot), maxBytes - extensionBytes) + extension;
}

QString safeFileName(const QString& offered)
{
    const QString name = withoutControls(bareName(offered));
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString::fromUtf8(kDefaultName);
    return shortened(name, kNameMaxBytes - kNumberingBytes);
}

} // namespace vzreceivedfile
