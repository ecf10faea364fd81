// The real client's reminder sounds, signed in as the demo clerk against the
// simulated service: a visitor's arrival is heard through the desktop's sound
// command, given the sound file of the clerk's settings as its one argument;
// a desktop where no sound can play says so once in the clerk log.
#include "chat_client_fixture.h"
#include "vztest_clerk_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Named: the test programs are unity builds.
namespace xvfb_reminder_sounds {

// 刘女士, off line until the test brings it.
constexpr int kArrivingVisitor = 70101;

class ReminderSoundsOnScreen : public vztest::ChatClientTest
{
protected:
    // The first sound command on the client's PATH is a stand-in that writes
    // its arguments, one a line, to played.txt.
    QProcessEnvironment clientEnvironment() override
    {
        QProcessEnvironment env = vztest::ChatClientTest::clientEnvironment();
        const QString script = m_commands.filePath("paplay");
        QFile file(script);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QStringLiteral(
                           "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '%1'\nexit %2\n")
                           .arg(playedRecord())
                           .arg(commandExitCode())
                           .toUtf8());
            file.close();
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        env.insert("PATH", m_commands.path() + ":" + env.value("PATH"));
        return env;
    }

    // The stand-in's exit status: 0 played.
    virtual int commandExitCode() const { return 0; }

    QString playedRecord() const { return m_commands.filePath("played.txt"); }

    QStringList played() const
    {
        QFile file(playedRecord());
        if (!file.open(QIODevice::ReadOnly))
            return QStringList();
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir m_commands;
};

TEST_F(ReminderSoundsOnScreen, AVisitorsArrivalIsHeardThroughTheDesktopsSoundCommand)
{
    ASSERT_TRUE(played().isEmpty());
    playVisitor({QJsonObject{{"visitor", kArrivingVisitor}, {"do", "arrive"}}});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(m_client.waitUntil([&]() { return !played().isEmpty(); }, "the sign-in sound"));
    const QStringList arguments = played();
    // One sound, one argument: the sound file of the program folder.
    ASSERT_EQ(arguments.size(), 1) << arguments.join('\n').toStdString();
    const QFileInfo sound(arguments.first());
    EXPECT_TRUE(sound.isFile()) << sound.filePath().toStdString();
    EXPECT_EQ(sound.suffix(), QStringLiteral("wav"));
    EXPECT_EQ(sound.dir().dirName(), QStringLiteral("Sound"));
}

// A desktop whose sound command fails (no sound server): the clerk hears
// nothing, and the clerk log says so once.
class SilentSoundsOnScreen : public ReminderSoundsOnScreen
{
protected:
    int commandExitCode() const override { return 1; }
};

TEST_F(SilentSoundsOnScreen, ASoundThatCannotPlayIsSaidOnceInTheClerkLog)
{
    playVisitor({QJsonObject{{"visitor", kArrivingVisitor}, {"do", "arrive"}}});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(m_client.waitUntil([&]() { return !played().isEmpty(); }, "the sign-in sound"));
    const QString log = m_service.clientEnvironment("a").value("HOME") + "/Documents/ZJKF/" +
                        m_service.account().value("name").toString() + "/ZJClerkLog.log";
    const auto logText = [&]() {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    const QString line = "could not play " + QFileInfo(played().first()).absoluteFilePath();
    ASSERT_TRUE(m_client.waitUntil([&]() { return logText().contains(line); }, "the clerk log's line"))
        << logText().toStdString();
    EXPECT_EQ(logText().count("sound:"), 1) << logText().toStdString();
}

// A desktop with no sound command and no sound server: the sounds fall back
// on Qt Multimedia, which cannot play them either. The clerk log once said
// first that the sounds play through it, then that they are silent; it now
// says once, in one line, that the reminders are silent and why, and a
// second reminder adds no second line.
class NoSoundOnScreen : public vztest::ChatClientTest
{
protected:
    QProcessEnvironment clientEnvironment() override
    {
        QProcessEnvironment env = vztest::ChatClientTest::clientEnvironment();
        QStringList kept;
        for (const QString& folder : env.value("PATH").split(':', Qt::SkipEmptyParts)) {
            const QDir dir(folder);
            if (!dir.exists("paplay") && !dir.exists("pw-play") && !dir.exists("aplay"))
                kept.append(folder);
        }
        env.insert("PATH", kept.join(':'));
        env.insert("PULSE_SERVER", "unix:" + m_nowhere.filePath("no-sound-server"));
        return env;
    }

    QString clerkLog() { return vztest::clerkLogsUnder(m_service.clientEnvironment("a").value("HOME")); }

    QTemporaryDir m_nowhere;
};

TEST_F(NoSoundOnScreen, RemindersThatCannotSoundAreSaidOnceInTheClerkLog)
{
    const QString silent = QStringLiteral("sound: the reminders are silent: ");
    playVisitor({QJsonObject{{"visitor", kArrivingVisitor}, {"do", "arrive"}}});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(m_client.waitUntil([&]() { return clerkLog().contains(silent); }, "the clerk log's line"))
        << clerkLog().toStdString();
    EXPECT_TRUE(
        clerkLog().contains(silent + "no sound command found (paplay, pw-play, aplay), and Qt Multimedia "))
        << clerkLog().toStdString();

    // A second visitor's arrival box comes with its sound.
    constexpr int kSecondVisitor = 70102;
    playVisitor({QJsonObject{{"visitor", kSecondVisitor}, {"do", "arrive"}}});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(m_client.waitUntil(
        [&]() {
            const QJsonObject box = jsonAnswer("popup-state arrival");
            return box.value("shown").toBool() &&
                   box.value("title").toString().contains(QString::number(kSecondVisitor));
        },
        "the second visitor's arrival box"))
        << m_lastAnswer.toStdString();
    const QString log = clerkLog();
    EXPECT_EQ(log.count(silent), 1) << log.toStdString();
    EXPECT_EQ(log.count("sound:"), 1) << log.toStdString();
    EXPECT_FALSE(log.contains("play through")) << log.toStdString();
}

} // namespace xvfb_reminder_sounds
