// The real sound player: the desktop's sound command it starts, with the file
// as an argument of its own, and its single report of a sound it cannot play.

#include "VZSoundPlayer.h"
#include "vztest_qt_messages.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Waits until `done` holds or 60 s have passed, serving the event loop.
bool waitForSound(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(60000);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    return done();
}

// A stand-in sound command: a shell script that writes its arguments, one a
// line, to `record` and ends with `exitCode`.
QString soundCommand(const QTemporaryDir& dir, const QString& record, int exitCode)
{
    const QString script = dir.filePath(QStringLiteral("play%1.sh").arg(exitCode));
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"%1.tmp\"\n"
                              "mv \"%1.tmp\" \"%1\"\nexit %2\n")
                   .arg(record)
                   .arg(exitCode)
                   .toUtf8());
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return script;
}

QString soundWav(const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("RIFF");
    return path;
}

TEST(CommandSoundPlayer, TheFileReachesTheFirstCommandFoundAsOneArgumentNeverThroughAShell)
{
    QTemporaryDir dir;
    const QString record = dir.filePath("args.txt");
    // A shell would create the marker in the working folder.
    const QString marker = QDir::current().filePath("kwzkf-sound-injected");
    const QString wav = soundWav(dir, "$(touch kwzkf-sound-injected); `id` a b.wav");
    vztest::CQtMessageCatcher catcher;
    CVZCommandSoundPlayer player({dir.filePath("absent-player"), soundCommand(dir, record, 0)});
    ASSERT_TRUE(player.play(wav));
    ASSERT_TRUE(waitForSound([&] { return QFile::exists(record); }));
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), wav + "\n");
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_EQ(catcher.count(QStringLiteral("sound:")), 0) << catcher.lines().join('\n').toStdString();
    // A missing file is refused before any command runs.
    QFile::remove(record);
    EXPECT_FALSE(player.play(dir.filePath("missing.wav")));
    EXPECT_FALSE(player.play(QString()));
}

TEST(CommandSoundPlayer, ASoundItCannotPlayIsReportedOnceAndNoneAfterIt)
{
    QTemporaryDir dir;
    const QString wav = soundWav(dir, "ring.wav");
    const QString report = QStringLiteral("sound:");
    vztest::CQtMessageCatcher catcher;
    {
        // The command ends with an error (no sound server, a broken file).
        const QString record = dir.filePath("failed.txt");
        CVZCommandSoundPlayer player({soundCommand(dir, record, 1)});
        EXPECT_TRUE(player.play(wav));
        ASSERT_TRUE(waitForSound([&] { return catcher.count(report) == 1; }))
            << catcher.lines().join('\n').toStdString();
        QFile::remove(record);
        EXPECT_TRUE(player.play(wav));
        ASSERT_TRUE(waitForSound([&] { return QFile::exists(record); }));
        EXPECT_EQ(catcher.count(report), 1) << catcher.lines().join('\n').toStdString();
    }
    {
        // No command at all.
        CVZCommandSoundPlayer player({dir.filePath("absent-player"), QStringLiteral("kwzkf-no-such-player")});
        EXPECT_TRUE(player.play(wav));
        EXPECT_TRUE(player.play(wav));
        EXPECT_EQ(catcher.count(report), 2) << catcher.lines().join('\n').toStdString();
        EXPECT_EQ(catcher.count(QStringLiteral("no sound command found")), 1);
    }
}

} // namespace
