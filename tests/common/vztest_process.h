#pragma once
// Starting a helper QProcess that prints one line when it is ready: the wait
// is generous (a loaded machine may take many seconds to start Python) and a
// child that never gets there fails the test with what it printed. Ending
// such a child when it stops at the end of its input.

#include "vztest_child.h"

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <algorithm>
#include <chrono>
#include <string>

namespace vztest {

// How a QProcess ended or that it still runs, with what it printed on
// stdout (and on stderr, unless that channel is forwarded) and nobody read.
inline std::string describe(QProcess& process)
{
    std::string state;
    if (process.state() == QProcess::Running)
        state = "still running";
    else if (process.error() == QProcess::FailedToStart)
        state = "failed to start: " + process.errorString().toStdString();
    else if (process.exitStatus() == QProcess::CrashExit)
        state = "crashed";
    else
        state = "exited with " + std::to_string(process.exitCode());
    std::string text = state + ", stdout \"" + process.readAllStandardOutput().toStdString() + "\"";
    if (process.processChannelMode() == QProcess::SeparateChannels)
        text += ", stderr \"" + process.readAllStandardError().toStdString() + "\"";
    return text;
}

// The first stdout line of a process just started (trimmed), within
// kStartTimeoutMs; "" and a test failure naming `what` otherwise.
inline QByteArray startLine(QProcess& process, const std::string& what)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    auto left = [&] {
        return int(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count());
    };
    if (process.waitForStarted(kStartTimeoutMs)) {
        while (!process.canReadLine() && left() > 0 && process.state() == QProcess::Running)
            process.waitForReadyRead(std::min(left(), 1000));
        if (process.canReadLine())
            return process.readLine().trimmed();
    }
    ADD_FAILURE() << what << " did not start within " << kStartTimeoutMs / 1000
                  << " s: " << describe(process);
    return QByteArray();
}

// Ends a child that stops at the end of its input: closes that, waits, and
// kills it when it does not end within waitMs.
inline void endAtEndOfInput(QProcess& process, int waitMs = 3000)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.closeWriteChannel();
    if (!process.waitForFinished(waitMs)) {
        process.kill();
        process.waitForFinished(waitMs);
    }
}

} // namespace vztest
