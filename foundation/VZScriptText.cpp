#include "VZScriptText.h"

#include "VZOneLineText.h"

#include <QDir>
#include <QUrl>

#include <algorithm>
#include <vector>

namespace {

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

bool isBidiControl(char16_t c)
{
    return c == 0x061C                      // Arabic letter mark
           || c == 0x200E || c == 0x200F    // left-to-right and right-to-left marks
           || (c >= 0x202A && c <= 0x202E)  // embeddings, overrides, pop
           || (c >= 0x2066 && c <= 0x2069); // isolates
}

QString withoutBidiControls(const QString& text)
{
    int first = 0;
    while (first < text.size() && !isBidiControl(text.at(first).unicode()))
        ++first;
    if (first == text.size())
        return text;
    QString out = text.left(first);
    out.reserve(text.size());
    for (int i = first + 1; i < text.size(); ++i) {
        if (!isBidiControl(text.at(i).unicode()))
            out += text.at(i);
    }
    return out;
}

namespace {

constexpr char16_t kFirstStrongIsolate = 0x2068;
constexpr char16_t kPopDirectionalIsolate = 0x2069;

} // namespace

// On one line as well: a break would end the isolate with the line.
QString isolatedText(const QString& text)
{
    return QChar(kFirstStrongIsolate) + withoutLineBreaks(withoutBidiControls(text)) +
           QChar(kPopDirectionalIsolate);
}

std::string isolatedText(const std::string& utf8)
{
    return isolatedText(QString::fromStdString(utf8)).toStdString();
}

QString withoutStrayBidiControls(const QString& text)
{
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return isBidiControl(c.unicode()); }))
        return text;
    // Which isolates are closed in order is known only at their pops: the
    // opening ones are kept by their place in out and dropped at the end
    // when still open.
    QString out;
    out.reserve(text.size());
    std::vector<int> open;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == kFirstStrongIsolate) {
            open.push_back(int(out.size()));
            out += c;
        } else if (u == kPopDirectionalIsolate) {
            if (!open.empty()) {
                open.pop_back();
                out += c;
            }
        } else if (!isBidiControl(u)) {
            out += c;
        }
    }
    for (auto at = open.rbegin(); at != open.rend(); ++at)
        out.remove(*at, 1);
    return out;
}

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

namespace {

// How a character is written in a script string: as itself, after a
// backslash, or as a \uXXXX escape; the number is the characters it takes.
enum EScriptChar : unsigned char
{
    kPlain = 1,
    kBackslashed = 2,
    kEscaped = 6
};

// Latin-1: the characters that end a string or a script block, and the
// controls (C0, DEL, C1).
constexpr EScriptChar latin1ScriptCharKind(unsigned u)
{
    if (u == '\\' || u == '\'' || u == '"' || u == '/')
        return kBackslashed;
    if (u == '<' || u == '>' || u == '&' || u < 0x20 || (u >= 0x7F && u <= 0x9F))
        return kEscaped;
    return kPlain;
}

struct SScriptCharTable
{
    constexpr SScriptCharTable() : kind()
    {
        for (unsigned u = 0; u < 256; ++u)
            kind[u] = latin1ScriptCharKind(u);
    }
    EScriptChar kind[256];
};

constexpr SScriptCharTable kScriptCharTable;

// Above Latin-1: the two characters that end a line inside a script string,
// and surrogates (a pair is written as it stands, see jsString).
inline EScriptChar scriptCharKind(ushort u)
{
    if (u < 256)
        return kScriptCharTable.kind[u];
    return u == 0x2028 || u == 0x2029 || QChar::isSurrogate(u) ? kEscaped : kPlain;
}

} // namespace

QString jsString(const QString& text)
{
    // Measured first and written into place: a history of some hundred
    // thousand characters goes through here in the turn that shows it.
    const ushort* const in = text.utf16();
    const int size = text.size();
    const auto pairAt = [&](int i) {
        return QChar::isHighSurrogate(in[i]) && i + 1 < size && QChar::isLowSurrogate(in[i + 1]);
    };
    int length = 2;
    for (int i = 0; i < size; ++i) {
        const EScriptChar kind = scriptCharKind(in[i]);
        if (kind == kEscaped && pairAt(i)) {
            length += 2;
            ++i;
        } else {
            length += kind;
        }
    }
    QString out(length, Qt::Uninitialized);
    ushort* o = reinterpret_cast<ushort*>(out.data());
    static const char kHex[] = "0123456789ABCDEF";
    *o++ = '\'';
    for (int i = 0; i < size; ++i) {
        const ushort u = in[i];
        switch (scriptCharKind(u)) {
        case kPlain:
            *o++ = u;
            break;
        case kBackslashed:
            *o++ = '\\';
            *o++ = u;
            break;
        case kEscaped:
            if (pairAt(i)) {
                *o++ = u;
                *o++ = in[++i];
                break;
            }
            *o++ = '\\';
            *o++ = 'u';
            for (int shift = 12; shift >= 0; shift -= 4)
                *o++ = static_cast<ushort>(kHex[(u >> shift) & 0xF]);
            break;
        }
    }
    *o++ = '\'';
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
