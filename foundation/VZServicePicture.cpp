#include "VZServicePicture.h"

#include "VZGlobalConfig.h"

#include <QUrl>

namespace vzpicture {

QString serviceAddressOf(const QString& source, const QString& serviceAddress)
{
    // A path from the service's root, as the service names its uploads; no
    // bare names (another computer's files) and no steps out of a folder.
    if (!source.startsWith(QLatin1Char('/')) || source.startsWith(QLatin1String("//")) ||
        serviceAddress.isEmpty() || source.contains(QLatin1Char('\\'))) {
        return QString();
    }
    for (const QString& segment : source.split(QLatin1Char('/'))) {
        if (segment == QLatin1String(".") || segment == QLatin1String("..")) {
            return QString();
        }
    }
    const QUrl relative(source, QUrl::StrictMode);
    if (!relative.isValid() || !relative.isRelative() || source.startsWith(QLatin1String("//"))) {
        return QString();
    }
    const QUrl base(serviceAddress, QUrl::StrictMode);
    const QString scheme = base.scheme().toLower();
    if (!base.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        base.host().isEmpty()) {
        return QString();
    }
    const QUrl resolved = base.resolved(relative);
    const QString resolvedScheme = resolved.scheme().toLower();
    if (!resolved.isValid() || resolved.host().isEmpty() ||
        (resolvedScheme != QLatin1String("http") && resolvedScheme != QLatin1String("https"))) {
        return QString();
    }
    return resolved.toString(QUrl::FullyEncoded);
}

QString uploadServiceAddress()
{
    return QString::fromStdString(CVZGlobalConfig::apiURL());
}

} // namespace vzpicture
