#include "VZChatPictureName.h"

#include <QFileInfo>

namespace vzchatpicture {

namespace {

constexpr const char* kMiniPrefix = "mini_";

bool pictureNameTaken(const QString& folder, const QString& name)
{
    return QFileInfo::exists(folder + name) || QFileInfo::exists(folder + QLatin1String(kMiniPrefix) + name);
}

} // namespace

QString newPictureName(const QString& folder, int counter, int64_t seconds, const QString& suffix)
{
    const QString stem = QStringLiteral("%1_%2").arg(counter).arg(seconds);
    QString name = QStringLiteral("%1.%2").arg(stem, suffix);
    for (int n = 2; pictureNameTaken(folder, name); ++n)
        name = QStringLiteral("%1-%2.%3").arg(stem).arg(n).arg(suffix);
    return name;
}

} // namespace vzchatpicture
