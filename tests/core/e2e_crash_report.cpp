// End to end: a crash of the real client program (headless windows), signed
// in against the simulated service, leaves the text report and the dump in
// KWZKFBugReport beside the program folder, naming the signed-in account, and
// starts the crash-report program of the program folder (a recording
// stand-in) with "88".
//
// It needs the client program's test harness; a tree without it builds this
// file empty.
#if __has_include("vztest_headless_client.h") && __has_include("vztest_service.h")

#include "vztest_headless_client.h"
#include "vztest_service.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Waits up to 60 s for a file that the watched folder's writer moves into
// place; its contents, or "" when it never comes.
QByteArray waitForFile(int watch, const QString& path)
{
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        if (QFile::exists(path))
            return readAll(path);
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const long waited = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (waited >= 60000)
            return QByteArray();
        pollfd p{watch, POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(60000 - waited));
        char events[4096];
        while (::read(watch, events, sizeof events) > 0) {
        }
    }
}

TEST(EndToEndCrashReport, ACrashOfTheSignedInClientLeavesTheReportAndTheDumpAndStartsTheReportProgram)
{
    vztest::SimulatedService service;
    ASSERT_TRUE(service.start()) << service.error().toStdString();
    const QProcessEnvironment env = service.clientEnvironment("a");
    const QString account = service.account().value("name").toString();
    const QString password = service.account().value("password").toString();

    const QString program = QDir(env.value("KWZKF_PROGRAM_DIR")).absolutePath();
    const QString started = program + "/started.txt";
    QFile standIn(program + "/KWZKFBugReport");
    ASSERT_TRUE(standIn.open(QIODevice::WriteOnly));
    standIn.write(
        "#!/bin/sh\n"
        "here=$(dirname \"$0\")\n"
        "{ echo \"argc=$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$here/started.tmp\"\n"
        "mv \"$here/started.tmp\" \"$here/started.txt\"\n");
    standIn.close();
    ASSERT_TRUE(standIn.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(program).constData(), IN_MOVED_TO), 0);

    vztest::HeadlessClient client;
    ASSERT_TRUE(client.startSignedIn(env, account, password)) << client.error().toStdString();
    ASSERT_EQ(::kill(static_cast<pid_t>(client.pid()), SIGSEGV), 0);
    // By the signal, or by a sanitizer's handler, which takes it after the report.
    const int ended = client.waitForExit();
    EXPECT_TRUE(ended == -2 || ended > 0) << ended;

    EXPECT_EQ(waitForFile(watch, started), QByteArray("argc=1\n88\n"));
    ::close(watch);

    const QString reports = QDir::cleanPath(program + "/../KWZKFBugReport");
    const QString report = QString::fromUtf8(readAll(reports + "/KWZKFBugReport.txt"));
    EXPECT_TRUE(report.startsWith(
        "//=====================================================\r\n用户ID: " + account + "\r\n"))
        << report.toStdString();
    EXPECT_TRUE(report.contains("\r\nException code: 0000000B SIGSEGV SI_USER\r\n")) << report.toStdString();
    EXPECT_TRUE(report.contains("\r\nRegisters:\r\n")) << report.toStdString();
    EXPECT_TRUE(report.contains("\r\nCall stack:\r\n")) << report.toStdString();
    const QByteArray dump = readAll(reports + "/KWZKFBugReport.dmp");
    EXPECT_TRUE(dump.startsWith("KWZKF crash dump 1\n"));
    EXPECT_TRUE(dump.contains("\nmaps ")) << "the dump holds the maps";
    EXPECT_TRUE(dump.contains("/kwzkf_headless\n") || dump.contains("/kwzkf_headless (deleted)\n"))
        << "the program among them";
    EXPECT_TRUE(dump.endsWith("\nend\n"));
}

} // namespace

#endif
