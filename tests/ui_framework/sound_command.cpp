// The real sound player: the desktop's sound command it starts, with the file
// as an argument of its own, and its single report of a sound it cannot play.

#include "VZMessageWindow.h"
#include "VZSoundPlayer.h"
#include "vztest_qt_messages.h"

#include <QAudioDeviceInfo>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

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

// A PCM WAV file: 8-bit mono at 8 kHz, `samples` long, its data chunk
// announcing `announced` bytes (default: as many as it holds).
QByteArray waveBytes(int samples, int announced = -1, quint16 kind = 1)
{
    const auto u32 = [](quint32 v) {
        return QByteArray(1, char(v)) + char(v >> 8) + char(v >> 16) + char(v >> 24);
    };
    const auto u16 = [](quint16 v) { return QByteArray(1, char(v)) + char(v >> 8); };
    const QByteArray data(samples, char(0x80));
    QByteArray fmt = u16(kind) + u16(1) + u32(8000) + u32(8000) + u16(1) + u16(8);
    QByteArray body = "WAVE" + QByteArray("fmt ") + u32(16) + fmt + "data" +
                      u32(quint32(announced < 0 ? samples : announced)) + data;
    return "RIFF" + u32(quint32(body.size())) + body;
}

QString wholeWave(const QTemporaryDir& dir, const QString& name, int samples)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(waveBytes(samples));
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
    // The client's clerk log gets the same lines.
    QStringList logged;
    setSoundReport([&](const QString& line) { logged.append(line); });
    const std::shared_ptr<void> unset(nullptr, [](void*) { setSoundReport(nullptr); });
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
        // No command at all, and no player to fall back on.
        CVZCommandSoundPlayer player({dir.filePath("absent-player"), QStringLiteral("kwzkf-no-such-player")},
                                     nullptr);
        EXPECT_FALSE(player.canPlay());
        EXPECT_TRUE(player.play(wav));
        EXPECT_TRUE(player.play(wav));
        EXPECT_EQ(catcher.count(report), 2) << catcher.lines().join('\n').toStdString();
        EXPECT_EQ(catcher.count(QStringLiteral("no sound command found")), 1);
    }
    ASSERT_EQ(logged.size(), 2) << logged.join('\n').toStdString();
    EXPECT_TRUE(logged[0].startsWith("sound: ") && logged[0].contains(" could not play " + wav))
        << logged[0].toStdString();
    EXPECT_TRUE(logged[1].contains("no sound command found")) << logged[1].toStdString();
}

TEST(CommandSoundPlayer, WithoutASoundCommandTheSoundsGoToTheFallbackPlayer)
{
    QTemporaryDir dir;
    const QString wav = soundWav(dir, "ring.wav");
    const QStringList none{dir.filePath("absent-player"), QStringLiteral("kwzkf-no-such-player")};
    vztest::CQtMessageCatcher catcher;
    {
        CVZRecordingSoundPlayer* fallback = nullptr;
        int made = 0;
        QString why;
        CVZCommandSoundPlayer player(none, [&](const QString& reason) -> std::unique_ptr<IVZSoundPlayer> {
            ++made;
            why = reason;
            auto recording = std::make_unique<CVZRecordingSoundPlayer>();
            fallback = recording.get();
            return recording;
        });
        // The clerk's 试听 asks first: the fallback can play.
        EXPECT_TRUE(player.canPlay());
        EXPECT_TRUE(player.play(wav));
        EXPECT_TRUE(player.play(wav));
        EXPECT_FALSE(player.play(dir.filePath("missing.wav")));
        player.stop();
        EXPECT_EQ(made, 1);
        ASSERT_NE(fallback, nullptr);
        EXPECT_EQ(fallback->played, (std::vector<QString>{wav, wav}));
        EXPECT_EQ(fallback->stops, 1);
        // The fallback is told why; only it can know how the sounds sound,
        // so the command player says nothing of its own.
        EXPECT_EQ(why, "no sound command found (" + none.join(", ") + ")");
        EXPECT_EQ(catcher.count(QStringLiteral("sound:")), 0) << catcher.lines().join('\n').toStdString();
    }
    {
        // A command found takes the sounds; the fallback is never made.
        const QString record = dir.filePath("args.txt");
        bool made = false;
        CVZCommandSoundPlayer player({soundCommand(dir, record, 0)},
                                     [&](const QString&) -> std::unique_ptr<IVZSoundPlayer> {
                                         made = true;
                                         return std::make_unique<CVZRecordingSoundPlayer>();
                                     });
        EXPECT_TRUE(player.canPlay());
        EXPECT_TRUE(player.play(wav));
        ASSERT_TRUE(waitForSound([&] { return QFile::exists(record); }));
        EXPECT_FALSE(made);
    }
    // The client's own player falls back on Qt Multimedia, so a clerk on such
    // a desktop is not told that nothing can be heard.
    CVZCommandSoundPlayer client(none);
    EXPECT_TRUE(client.canPlay());
    EXPECT_TRUE(client.play(wholeWave(dir, "whole.wav", 800)));
    EXPECT_FALSE(client.play(dir.filePath("missing.wav")));
}

TEST(MultimediaSoundPlayer, OnlyAWholeWaveFileReachesQtsLoader)
{
    QTemporaryDir dir;
    const struct
    {
        const char* what;
        QByteArray bytes;
        bool whole;
    } cases[] = {
        {"a whole file", waveBytes(800), true},
        {"cut off in its data", waveBytes(800).left(500), false},
        {"a data chunk longer than the file", waveBytes(800, 900), false},
        {"no data", waveBytes(0), false},
        {"cut off in its header", "RIFF", false},
        {"not PCM", waveBytes(800, -1, 2), false},
        {"no format chunk", "RIFF\x10\0\0\0WAVEdata\x04\0\0\0\x80\x80\x80\x80", false},
        {"not a WAV file", QByteArray(800, 'x'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath("sound.wav");
        QFile::remove(path);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        EXPECT_EQ(CVZMultimediaSoundPlayer::isWholeWave(path), c.whole);
    }
    // A file too large to load at once on the sound's turn.
    const QString large = wholeWave(dir, "large.wav", 800);
    QFile grown(large);
    ASSERT_TRUE(grown.resize(CVZMultimediaSoundPlayer::kMaxFileBytes + 1));
    EXPECT_FALSE(CVZMultimediaSoundPlayer::isWholeWave(large));
    EXPECT_FALSE(CVZMultimediaSoundPlayer::isWholeWave(dir.path()));

    // A cut-off file once held the next sound, and the player's end, forever.
    vztest::CQtMessageCatcher catcher;
    {
        CVZMultimediaSoundPlayer player;
        EXPECT_TRUE(player.play(soundWav(dir, "cut.wav")));
        EXPECT_TRUE(player.play(wholeWave(dir, "whole.wav", 800)));
        EXPECT_TRUE(player.play(wholeWave(dir, "other.wav", 400)));
    }
    EXPECT_EQ(catcher.count(QStringLiteral("could not play")), 1) << catcher.lines().join('\n').toStdString();
}

// Without a sound command the sounds go to Qt Multimedia; when that cannot
// sound either, the clerk log once said only that the sounds play through
// it, and no reminder was ever heard. Now it says once that the reminders
// are silent, and why.
TEST(MultimediaSoundPlayer, RemindersThatCannotSoundAreSaidOnceWithTheReason)
{
    QTemporaryDir dir;
    const QString wav = wholeWave(dir, "ring.wav", 800);
    const QString silent = QStringLiteral("sound: the reminders are silent: Qt Multimedia ");
    const QString none = "no sound command found (" + dir.filePath("absent-player") + ")";
    vztest::CQtMessageCatcher catcher;
    QStringList logged;
    setSoundReport([&](const QString& line) { logged.append(line); });
    const std::shared_ptr<void> unset(nullptr, [](void*) { setSoundReport(nullptr); });
    {
        // No command, and no output device to fall back on.
        // One line: that they are silent, and both reasons; never first that
        // they play through Qt Multimedia.
        CVZCommandSoundPlayer player(
            {dir.filePath("absent-player")}, [](const QString& why) -> std::unique_ptr<IVZSoundPlayer> {
                return std::make_unique<CVZMultimediaSoundPlayer>([] { return false; }, why);
            });
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(player.play(wav));
        ASSERT_EQ(logged.size(), 1) << logged.join('\n').toStdString();
        EXPECT_EQ(logged[0],
                  "sound: the reminders are silent: " + none +
                      ", and Qt Multimedia finds no sound output device (this is not reported again)");
    }

    logged.clear();
    {
        // Sounds that load say once that they play through Qt Multimedia
        // (where a sound server answers).
        CVZMultimediaSoundPlayer player([] { return true; }, none);
        if (!QAudioDeviceInfo::availableDevices(QAudio::AudioOutput).isEmpty()) {
            EXPECT_TRUE(player.play(wav));
            ASSERT_TRUE(waitForSound([&] { return !logged.isEmpty(); }));
            EXPECT_EQ(logged[0], "sound: " + none + ": the reminders play through Qt Multimedia");
            EXPECT_TRUE(player.play(wholeWave(dir, "other.wav", 400)));
            QCoreApplication::processEvents();
            EXPECT_EQ(logged.size(), 1) << logged.join('\n').toStdString();
        }
    }

    logged.clear();
    if (!QAudioDeviceInfo::availableDevices(QAudio::AudioOutput).isEmpty())
        GTEST_SKIP() << "a sound server answers here: a sound that never starts cannot be made";
    {
        // An output device named, but no sound server answers: the sound
        // never loads, and the bound after the first play says so.
        vzplat::ManualTimerClock clock;
        CVZMultimediaSoundPlayer player([] { return true; });
        EXPECT_TRUE(player.play(wav));
        clock.advance(CVZMultimediaSoundPlayer::kStartBoundMs);
        ASSERT_TRUE(waitForSound([&] { return !logged.isEmpty(); }))
            << catcher.lines().join('\n').toStdString();
        EXPECT_TRUE(logged[0].startsWith(silent) && logged[0].contains(wav)) << logged[0].toStdString();
        // Later reminders add nothing.
        EXPECT_TRUE(player.play(wav));
        EXPECT_TRUE(player.play(wholeWave(dir, "other.wav", 400)));
        clock.advance(2 * CVZMultimediaSoundPlayer::kStartBoundMs);
        QCoreApplication::processEvents();
        EXPECT_EQ(logged.size(), 1) << logged.join('\n').toStdString();
    }
}

} // namespace
