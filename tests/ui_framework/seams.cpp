// The seams that make windows testable: the modal runner, the sound player
// and the shell.
#include "VZModalRunner.h"
#include "VZShell.h"
#include "VZSoundPlayer.h"

#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A box as the client builds them: its exec() goes through the runner.
class CQuestionBox : public QDialog
{
public:
    explicit CQuestionBox(const QString& text)
    {
        setWindowTitle(QStringLiteral("提示"));
        auto* column = new QVBoxLayout(this);
        column->addWidget(new QLabel(text, this));
        m_ok = new QPushButton(QStringLiteral("确定"), this);
        auto* cancel = new QPushButton(QStringLiteral("取消"), this);
        column->addWidget(m_ok);
        column->addWidget(cancel);
        connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    int exec() override { return runModal(*this); }
    QPushButton* ok() const { return m_ok; }

private:
    QPushButton* m_ok;
};

bool waitForFile(const QString& path, int timeoutMs = 60000)
{
    QEventLoop loop;
    QTimer poll;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QFile::exists(path))
            loop.quit();
    });
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(20);
    deadline.start(timeoutMs);
    if (!QFile::exists(path))
        loop.exec();
    return QFile::exists(path);
}

} // namespace

TEST(ModalRunner, AScriptedRunnerAnswersBoxesInOrderAndRecordsWhatWasAsked)
{
    CVZScriptedModalRunner runner;
    CVZModalRunnerScope scope(runner);
    runner.answer(QDialog::Accepted);
    runner.answer([](QDialog& box) {
        static_cast<CQuestionBox&>(box).ok()->click();
        return box.result();
    });
    runner.defaultAnswer = QDialog::Rejected;

    CQuestionBox first(QStringLiteral("删除吗?"));
    CQuestionBox second(QStringLiteral("再问一次"));
    CQuestionBox third(QStringLiteral("第三"));
    EXPECT_EQ(first.exec(), QDialog::Accepted);
    EXPECT_EQ(second.exec(), QDialog::Accepted);
    EXPECT_EQ(third.exec(), QDialog::Rejected);

    ASSERT_EQ(runner.records.size(), 3u);
    EXPECT_EQ(runner.records[0].title, QStringLiteral("提示"));
    EXPECT_EQ(runner.records[0].texts, QStringList{QStringLiteral("删除吗?")});
    EXPECT_EQ(runner.records[0].buttons, (QStringList{QStringLiteral("确定"), QStringLiteral("取消")}));
    EXPECT_GT(runner.records[0].width, 0);
    EXPECT_EQ(runner.records[2].answer, QDialog::Rejected);
    EXPECT_FALSE(first.isVisible());
}

TEST(ModalRunner, TheRealRunnerRunsTheBoxModallyWithoutComingBackToItsExec)
{
    CQuestionBox box(QStringLiteral("x"));
    // Answered from the event loop the box itself runs.
    QTimer::singleShot(0, box.ok(), &QPushButton::click);
    EXPECT_EQ(box.exec(), QDialog::Accepted);
}

TEST(SoundPlayer, TheInstalledPlayerHearsEveryRequestAndMissingFilesAreRefused)
{
    QTemporaryDir dir;
    const QString wav = dir.filePath("message.wav");
    QFile file(wav);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("RIFF");
    file.close();

    CVZRecordingSoundPlayer player;
    {
        CVZSoundPlayerScope scope(player);
        EXPECT_TRUE(vzSoundPlayer().play(wav));
        EXPECT_FALSE(vzSoundPlayer().play(dir.filePath("missing.wav")));
        vzSoundPlayer().stop();
    }
    EXPECT_EQ(player.played, std::vector<QString>{wav});
    EXPECT_EQ(player.stops, 1);
    EXPECT_NE(&vzSoundPlayer(), &player);

    CVZMultimediaSoundPlayer real;
    EXPECT_FALSE(real.play(dir.filePath("missing.wav")));
}

TEST(Shell, ProgramsStartWithTheirArgumentsAsGivenNeverThroughAShell)
{
    QTemporaryDir dir;
    const QString record = dir.filePath("args.txt");
    const QString marker = dir.filePath("injected");
    const QString script = dir.filePath("record.sh");
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "#!/bin/sh\nout=\"$1\"; shift\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.tmp\"\n"
        "mv \"$out.tmp\" \"$out\"\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    CVZDesktopShell shell;
    const QStringList arguments = {record, "a b", "$(touch " + marker + ")", "; touch " + marker, "`id`"};
    ASSERT_TRUE(shell.startProgram(script, arguments));
    ASSERT_TRUE(waitForFile(record));
    QFile out(record);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(out.readAll()), arguments.mid(1).join('\n') + '\n');
    EXPECT_FALSE(QFile::exists(marker));

    EXPECT_FALSE(shell.startProgram(dir.filePath("missing"), {}));
    EXPECT_FALSE(shell.openFile(dir.filePath("missing.txt")));
    EXPECT_FALSE(shell.showInFolder(dir.filePath("missing.txt")));
}

// A desktop without xdg-open: the first file or folder that cannot be opened
// tells the clerk why, in a box; later ones fail quietly.
TEST(Shell, WithoutXdgOpenTheClerkIsToldOnceThatNothingCanBeOpened)
{
    QTemporaryDir dir;
    const QString empty = dir.filePath("bin");
    ASSERT_TRUE(QDir().mkpath(empty));
    const QString file = dir.filePath("a.txt");
    QFile(file).open(QIODevice::WriteOnly);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", empty.toLocal8Bit());
    CVZScriptedModalRunner runner;
    {
        CVZModalRunnerScope scope(runner);
        CVZDesktopShell shell;
        EXPECT_FALSE(shell.openFile(file));
        EXPECT_FALSE(shell.openFile(dir.path()));
        EXPECT_FALSE(shell.openFile(dir.filePath("missing.txt"))) << "a missing file is no reason to tell";
        CVZDesktopShell another;
        EXPECT_FALSE(another.openFile(file));
    }
    qputenv("PATH", path);
    ASSERT_EQ(runner.records.size(), 2u) << "once per shell";
    const QString texts = runner.records[0].texts.join('|');
    EXPECT_TRUE(texts.contains(QStringLiteral("提示"))) << texts.toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("xdg-open"))) << texts.toStdString();
}

TEST(Shell, ARecordingShellStandsInForTheDesktopUntilItsScopeEnds)
{
    CVZRecordingShell recording;
    {
        CVZShellScope scope(recording);
        EXPECT_TRUE(vzShell().openFile(QStringLiteral("/tmp/a.txt")));
        EXPECT_TRUE(vzShell().showInFolder(QStringLiteral("/tmp/a.txt")));
        EXPECT_TRUE(vzShell().startProgram(QStringLiteral("/bin/prog"), {QStringLiteral("-x")}));
        EXPECT_FALSE(vzShell().openUrl(QUrl(QStringLiteral("file:///tmp/a.txt"))));
    }
    EXPECT_NE(&vzShell(), &recording);
    ASSERT_EQ(recording.calls.size(), 3u);
    EXPECT_EQ(recording.calls[1].what, QStringLiteral("showInFolder"));
    EXPECT_EQ(recording.calls[2].arguments, QStringList{QStringLiteral("-x")});
}
