#pragma once
// The clerk logs a client left under its home folder, one per account, read
// whole and joined: what the end-to-end tests look for in ZJClerkLog.log.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>

namespace vztest {

inline QString clerkLogsUnder(const QString& home)
{
    QString text;
    QDirIterator it(home, {"ZJClerkLog.log"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile log(it.next());
        if (log.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(log.readAll());
    }
    return text;
}

} // namespace vztest
