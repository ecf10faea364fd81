#include "VZPictureTwin.h"

#include "VZScriptText.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <algorithm>

namespace {

const QLatin1String kTwinSuffix("@2x");

// A local path as the page loads it; an encoded URL holds no quote,
// backslash or line break, so it stands in a quoted style value.
QString twinPageUrl(const QString& path)
{
    return QDir::isAbsolutePath(path) ? QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)
                                      : QString::fromLatin1(QUrl::toPercentEncoding(path, "/:"));
}

} // namespace

namespace vztwin {

QString twinPath(const QString& path)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    const int slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    if (dot <= slash + 1)
        return QString();
    return path.left(dot) + kTwinSuffix + path.mid(dot);
}

QString twinStyleAttribute(const QString& path)
{
    const QString twin = twinPath(path);
    if (twin.isEmpty() || !QFile::exists(twin))
        return QString();
    const QString style = QStringLiteral("content:-webkit-image-set(url(\"%1\") 1x, url(\"%2\") %3x)")
                              .arg(twinPageUrl(path), twinPageUrl(twin), QString::number(kRatio));
    return QLatin1String(" style=\"") + htmlAttributeEscaped(style) + QLatin1Char('"');
}

} // namespace vztwin
