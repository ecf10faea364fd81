#include "VZScriptText.h"

#include <QDir>
#include <QUrl>

#include <algorithm>

namespace {

void appendUnicodeEscape(QString& out, ushort unit)
{
    static const char kHex[] = "0123456789ABCDEF";
    out += QLatin1String("\\u");
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += QLatin1Char(kHex[(unit >> shift) & 0xF]);
    }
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
            out += QLatin1String("&#039;");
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

bool isInertStyleValue(const QString& value)
{
    for (const QChar c : value) {
        switch (c.unicode()) {
        case ';':
        case '"':
        case '\'':
        case '\\':
        case '<':
        case '>':
        case '&':
        case '{':
        case '}':
        case '/':
            return false;
        default:
            break;
        }
        const ushort u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029) {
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
