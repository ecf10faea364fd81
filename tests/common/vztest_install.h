#pragma once
// Installing the build as the README says (cmake --install <build> --prefix
// DIR --strip) and removing it again (cmake --build <build> --target
// uninstall). The build keeps one list of what was installed
// (install_manifest.txt), which every test that installs shares: each
// installation, and each removal with the list of its own installation put
// back, runs under one lock on the build folder.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vztest {

class CInstallLock
{
public:
    CInstallLock() : m_fd(::open(KWZKF_BINARY_DIR "/.install-test.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0644))
    {
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    ~CInstallLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CInstallLock(const CInstallLock&) = delete;
    CInstallLock& operator=(const CInstallLock&) = delete;

private:
    int m_fd;
};

// Runs cmake with the arguments; its output when it fails or does not end
// within 5 minutes, else "" (and its output in *output when given).
inline QString runCmake(const QStringList& arguments, QString* output = nullptr)
{
    QProcess cmake;
    cmake.setProcessChannelMode(QProcess::MergedChannels);
    cmake.start(QStringLiteral(KWZKF_CMAKE_COMMAND), arguments);
    if (!cmake.waitForFinished(300000))
        return "cmake " + arguments.join(' ') + " did not end: " + cmake.errorString();
    const QString said = QString::fromUtf8(cmake.readAll());
    if (cmake.exitStatus() == QProcess::NormalExit && cmake.exitCode() == 0) {
        if (output != nullptr)
            *output = said;
        return QString();
    }
    return "cmake " + arguments.join(' ') + " failed:\n" + (said.isEmpty() ? cmake.errorString() : said);
}

// The build installed into prefix as the README installs it; the list of
// what it installed is written to manifest. Its failure, or "" (and what it
// printed in *output when given).
inline QString installBuild(const QString& prefix, const QString& manifest, QString* output = nullptr)
{
    CInstallLock lock;
    if (QString failed = runCmake({"--install", KWZKF_BINARY_DIR, "--prefix", prefix, "--strip"}, output);
        !failed.isEmpty())
        return failed;
    QFile::remove(manifest);
    if (!QFile::copy(KWZKF_BINARY_DIR "/install_manifest.txt", manifest))
        return "cannot copy " KWZKF_BINARY_DIR "/install_manifest.txt to " + manifest;
    return QString();
}

// The installation whose list manifest holds, removed as the README removes
// it. Its failure, or "" (and what it printed in *output when given).
inline QString uninstallBuild(const QString& manifest, QString* output = nullptr)
{
    CInstallLock lock;
    const QString list = QStringLiteral(KWZKF_BINARY_DIR "/install_manifest.txt");
    QFile::remove(list);
    if (!QFile::copy(manifest, list))
        return "cannot put back " + manifest;
    return runCmake({"--build", KWZKF_BINARY_DIR, "--target", "uninstall"}, output);
}

// The files, links and folders under folder (paths relative to it, sorted).
inline QStringList entriesUnder(const QString& folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.append(QDir(folder).relativeFilePath(it.next()));
    entries.sort();
    return entries;
}

} // namespace vztest
