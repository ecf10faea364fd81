#include "VZScriptText.h"

#include <QDir>
#include <QUrl>

#include <algorithm>

namespace {

constexpr int kScriptTextMaxFaceUnits = 31; // the font record's 32 units hold a terminator

void appendUnicodeEscape(QString& out, ushort unit)
{
    static const char kHex[] = "0123456789ABCDEF";
    out += QLatin1String("\\u");
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += QLatin1Char(kHex[(unit >> shift) & 0xF]);
    }
}

bool scriptTextIsHexDigit(QChar c)
{
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

bool scriptTextIsDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// The cleaned absolute path of a picture source that names a local file; ""
// when it names none.
QString scriptTextLocalPath(const QString& source)
{
    if (source.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(source, QUrl::StrictMode);
        if (!url.isValid() || !url.isLocalFile() || !url.host().isEmpty()) {
            return QString();
        }
        return QDir::cleanPath(url.toLocalFile());
    }
    if (!QDir::isAbsolutePath(source) || source.startsWith(QLatin1Char(':'))) {
        return QString();
    }
    return QDir::cleanPath(source);
}

} // namespace

QString htmlEscaped(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString lastPathSegment(const QString& path)
{
    const int cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QString htmlAttributeEscaped(const QString& text)
{
    QString out = htmlEscaped(text);
    out.replace(QLatin1Char('\n'), QLatin1String("&#10;"));
    out.replace(QLatin1Char('\r'), QLatin1String("&#13;"));
    out.replace(QLatin1Char('\t'), QLatin1String("&#9;"));
    return out;
}

namespace vzscript {

QString jsString(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 4 + 2);
    out += QLatin1Char('\'');
    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        const ushort u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        switch (u) {
        case '\\':
            out += QLatin1String("\\\\");
            continue;
        case '\'':
            out += QLatin1String("\\'");
            continue;
        case '"':
            out += QLatin1String("\\\"");
            continue;
        case '/':
            out += QLatin1String("\\/");
            continue;
        case '<':
        case '>':
        case '&':
            appendUnicodeEscape(out, u);
            continue;
        default:
            break;
        }
        // Controls (C0, DEL, C1), the two characters that end a line inside a
        // script string, and surrogates without their partner.
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029 || c.isSurrogate()) {
            appendUnicodeEscape(out, u);
            continue;
        }
        out += c;
    }
    out += QLatin1Char('\'');
    return out;
}

bool isFontFace(const QString& face)
{
    if (face.isEmpty() || face.size() > kScriptTextMaxFaceUnits || face.trimmed().isEmpty()) {
        return false;
    }
    for (const QChar c : face) {
        const ushort u = c.unicode();
        // Letters and digits of any script; no surrogates, so no characters
        // outside the basic plane.
        const bool word = u >= 0x80
                              ? (c.isLetterOrNumber() && !c.isSurrogate())
                              : ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'));
        if (!word && u != ' ' && u != '-' && u != '_') {
            return false;
        }
    }
    return true;
}

bool isFontSize(const QString& size)
{
    const int dot = size.indexOf(QLatin1Char('.'));
    const QStringRef whole = dot < 0 ? size.midRef(0) : size.leftRef(dot);
    const QStringRef fraction = dot < 0 ? QStringRef() : size.midRef(dot + 1);
    if (whole.isEmpty() || whole.size() > 3 || (dot >= 0 && (fraction.isEmpty() || fraction.size() > 2))) {
        return false;
    }
    for (const QChar c : whole) {
        if (!scriptTextIsDigit(c)) {
            return false;
        }
    }
    for (const QChar c : fraction) {
        if (!scriptTextIsDigit(c)) {
            return false;
        }
    }
    return true;
}

bool isColour(const QString& colour)
{
    const QStringRef digits = colour.startsWith(QLatin1Char('#')) ? colour.midRef(1) : colour.midRef(0);
    if (digits.size() != 6) {
        return false;
    }
    for (const QChar c : digits) {
        if (!scriptTextIsHexDigit(c)) {
            return false;
        }
    }
    return true;
}

bool isSafePictureSource(const QString& source, const QStringList& ownFolders)
{
    if (source.startsWith(QLatin1String("http:"), Qt::CaseInsensitive) ||
        source.startsWith(QLatin1String("https:"), Qt::CaseInsensitive)) {
        const QUrl url(source, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
               !url.host().isEmpty();
    }
    const QString path = scriptTextLocalPath(source);
    if (path.isEmpty()) {
        return false;
    }
    for (const QString& folder : ownFolders) {
        if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) {
            continue;
        }
        QString inside = QDir::cleanPath(folder);
        if (!inside.endsWith(QLatin1Char('/'))) {
            inside += QLatin1Char('/');
        }
        if (path.startsWith(inside) && path.size() > inside.size()) {
            return true;
        }
    }
    return false;
}

} // namespace vzscript
