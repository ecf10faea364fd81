#include "VZShell.h"

#include "VZSkinnedMessageBox.h"
#include "VZUIUtility.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDebug>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

IVZShell* g_installedShell = nullptr;

bool startDetachedProgram(const QString& program, const QStringList& arguments)
{
    if (program.isEmpty())
        return false;
    return QProcess::startDetached(program, arguments);
}

// A browser to start directly when no link handler is registered.
QString fallbackBrowser()
{
    for (const char* name : {"x-www-browser", "sensible-browser", "firefox", "chromium"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

QString xdgOpen()
{
    return QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
}

const char* const kNoOpenerTitle = QT_TRANSLATE_NOOP("CVZDesktopShell", "提示");
const char* const kNoOpenerText = QT_TRANSLATE_NOOP(
    "CVZDesktopShell", "本机没有打开文件和文件夹的程序（xdg-open），无法打开。请安装 xdg-utils 后重试。");

// Opens an existing file or folder with xdg-open; without it the clerk is
// told, once per shell.
bool openLocalPath(const QString& path, const std::shared_ptr<bool>& toldNoOpener)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    const QString opener = xdgOpen();
    if (opener.isEmpty()) {
        if (!*toldNoOpener) {
            *toldNoOpener = true;
            CVZMessageBox box(QCoreApplication::translate("CVZDesktopShell", kNoOpenerTitle),
                              QCoreApplication::translate("CVZDesktopShell", kNoOpenerText),
                              CVZMessageBox::kOk, nullptr);
            box.exec();
        }
        return false;
    }
    // A local path as a file URL, so xdg-open never reads it as an option or a
    // link to fetch.
    return startDetachedProgram(opener, {QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString()});
}

} // namespace

bool CVZDesktopShell::openUrl(const QUrl& url)
{
    if (!isBrowserUrl(url))
        return false;
    const QString encoded = QString::fromLatin1(url.toEncoded());
    if (hasDefaultBrowser())
        return startDetachedProgram(xdgOpen(), {encoded});
    return startDetachedProgram(fallbackBrowser(), {encoded});
}

bool CVZDesktopShell::openFile(const QString& path)
{
    return openLocalPath(path, m_toldNoOpener);
}

bool CVZDesktopShell::showInFolder(const QString& path)
{
    const QFileInfo file(path);
    if (path.isEmpty() || !file.exists())
        return false;
    const QString folder = file.absolutePath();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return openLocalPath(folder, m_toldNoOpener);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(file.absoluteFilePath()).toString()} << QString();
    // Asynchronous, so a slow bus never holds the GUI thread; without a file
    // manager that answers, the folder is opened instead.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [folder, told = m_toldNoOpener](QDBusPendingCallWatcher* done) {
                         if (done->isError())
                             openLocalPath(folder, told);
                         done->deleteLater();
                     });
    return true;
}

bool CVZDesktopShell::startProgram(const QString& program, const QStringList& arguments)
{
    return startDetachedProgram(program, arguments);
}

bool CVZRecordingShell::openUrl(const QUrl& url)
{
    if (!isBrowserUrl(url))
        return false;
    calls.push_back({QStringLiteral("openUrl"), QString::fromLatin1(url.toEncoded()), {}});
    return answer;
}

bool CVZRecordingShell::openFile(const QString& path)
{
    calls.push_back({QStringLiteral("openFile"), path, {}});
    return answer;
}

bool CVZRecordingShell::showInFolder(const QString& path)
{
    calls.push_back({QStringLiteral("showInFolder"), path, {}});
    return answer;
}

bool CVZRecordingShell::startProgram(const QString& program, const QStringList& arguments)
{
    calls.push_back({QStringLiteral("startProgram"), program, arguments});
    return answer;
}

IVZShell& vzShell()
{
    static CVZDesktopShell desktop;
    return g_installedShell ? *g_installedShell : desktop;
}

IVZShell* setShell(IVZShell* shell)
{
    IVZShell* previous = g_installedShell;
    g_installedShell = shell;
    return previous;
}
