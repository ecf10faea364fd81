#pragma once
// The client program with the stand-in windows and the driver
// (kwzkf_headless; or another program with the driver, e.g. kwzkf_e2e with
// the real windows: setProgram) as a child process of an
// end-to-end test, driven over its control socket (see
// headless/VZHeadlessDriver.h for the commands). Its stdout (the recorded
// window calls) goes to a file beside the socket, for failure messages.
//
//   vztest::HeadlessClient client;
//   ASSERT_TRUE(client.start(service.clientEnvironment("a"), {"demo", "demo-pass"})) << client.error();
//   client.command("advance 2000");          // the auto-login's 1500 ms
//   ASSERT_TRUE(client.waitForRecord("tray.updateMenu(state=3")) << client.error();
//
// The clock of the client is virtual unless realClock is set: the driver
// moves it with "advance". Every wait is bounded. Not thread-safe.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vztest {

class HeadlessClient
{
public:
    HeadlessClient() = default;
    HeadlessClient(const HeadlessClient&) = delete;
    HeadlessClient& operator=(const HeadlessClient&) = delete;
    ~HeadlessClient() { stop(); }

    static QString programPath(const QString& name = "kwzkf_headless")
    {
        return QString(KWZKF_BINARY_DIR) + "/app/" + name;
    }
    // The program the next start runs (default: kwzkf_headless).
    void setProgram(const QString& path) { m_program = path; }
    QString programName() const { return m_program.section('/', -1); }

    bool start(QProcessEnvironment env, const QStringList& arguments = {}, bool realClock = false,
               int timeoutMs = 60000)
    {
        m_dir = std::make_unique<QTemporaryDir>();
        if (!m_dir->isValid())
            return fail("no temporary folder");
        m_socketPath = m_dir->filePath("control.sock");
        env.insert("KWZKF_HEADLESS_CONTROL", m_socketPath);
        if (!realClock)
            env.insert("KWZKF_HEADLESS_CLOCK", "manual");
        // The sanitizers' reports end up in the output file as well.
        m_process.setProcessEnvironment(env);
        m_process.setStandardOutputFile(m_dir->filePath("stdout.txt"));
        m_process.setStandardErrorFile(m_dir->filePath("stderr.txt"));
        m_process.start(m_program, arguments);
        if (!m_process.waitForStarted(timeoutMs))
            return fail(programName() + " did not start: " + m_process.errorString());
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            m_socket.connectToServer(m_socketPath);
            if (m_socket.waitForConnected(1000))
                return true;
            if (m_process.state() == QProcess::NotRunning)
                return fail(programName() + " ended before its driver socket opened:\n" + output());
            m_process.waitForFinished(100);
        }
        return fail("no driver socket within the time-out:\n" + output());
    }

    // Starts the client with the account on its command line and lets the login
    // window's auto-login run on the virtual clock; true once signed in.
    // Signed in: the controller's login state 3, which the real tray (that
    // records nothing) and the stand-in alike are told.
    bool startSignedIn(const QProcessEnvironment& env, const QString& account, const QString& password)
    {
        if (!start(env, {account, password}))
            return false;
        QElapsedTimer timer;
        timer.start();
        for (int advanced = 0;; advanced += 100) {
            if (findRecord("tray.updateMenu(state=3") >= 0 || status("state") == 3)
                return true;
            if (timer.elapsed() > 60000 || m_process.state() == QProcess::NotRunning)
                return fail("not signed in (status: " + ask("status") + ")\n" + output());
            if (advanced < 5000) {
                ask("advance 100 100");
            } else {
                ask("advance 1 1"); // events only
                m_process.waitForFinished(20);
            }
        }
    }

    // One command; the answer lines (empty when the client went away).
    QStringList command(const QString& line, int timeoutMs = 60000)
    {
        QStringList reply;
        if (m_socket.state() != QLocalSocket::ConnectedState) {
            fail("the driver connection is closed");
            return reply;
        }
        m_socket.write(line.toUtf8() + "\n");
        m_socket.flush();
        const QString first = readLine(timeoutMs);
        if (first.isEmpty())
            return reply;
        reply << first;
        if (line.startsWith("events") && first.startsWith("ok ")) {
            const int n = first.section(' ', 1, 1).toInt();
            for (int i = 0; i < n; ++i)
                reply << readLine(timeoutMs);
        }
        return reply;
    }

    // The first answer line of a command.
    QString ask(const QString& line) { return command(line).value(0); }

    // A field of "status" (state, login, main, shown, tray, lock, db, dbopen, session).
    int status(const QString& field)
    {
        const QStringList words = ask("status").split(' ');
        for (const QString& w : words) {
            if (w.startsWith(field + "="))
                return w.mid(field.size() + 1).toInt();
        }
        return -999;
    }

    // Every recorded window call so far, by position; the lines the client's
    // recorder dropped at its bound are empty.
    QStringList records()
    {
        QStringList lines = command("events 0");
        if (lines.isEmpty())
            return lines;
        const int first = lines.takeFirst().section(' ', 3, 3).toInt();
        for (int i = 0; i < first; ++i)
            lines.prepend(QString());
        return lines;
    }

    // Index of the first record from `from` on that starts with prefix; -1.
    int findRecord(const QString& prefix, int from = 0)
    {
        const QStringList all = records();
        for (int i = from; i < all.size(); ++i) {
            if (all[i].startsWith(prefix))
                return i;
        }
        return -1;
    }

    // Advances the virtual clock in steps (stepMs, events processed between)
    // until a record starting with prefix appears; false after maxMs of
    // virtual time or timeoutMs of real time.
    bool waitForRecord(const QString& prefix, int from = 0, int maxVirtualMs = 0, int stepMs = 100,
                       int timeoutMs = 60000)
    {
        QElapsedTimer timer;
        timer.start();
        int advanced = 0;
        for (;;) {
            if (findRecord(prefix, from) >= 0)
                return true;
            if (timer.elapsed() > timeoutMs || m_process.state() == QProcess::NotRunning) {
                fail("no record \"" + prefix + "\"; records:\n  " + records().join("\n  ") + "\n" + output());
                return false;
            }
            if (advanced < maxVirtualMs) {
                ask(QString("advance %1 %2").arg(stepMs).arg(stepMs));
                advanced += stepMs;
            } else {
                ask("advance 1 1"); // events only
                m_process.waitForFinished(20);
            }
        }
    }

    // Turns the client's event loop (the clock stays) until done() answers
    // true; false after timeoutMs, with what in error().
    bool waitUntil(const std::function<bool()>& done, const QString& what, int timeoutMs = 60000)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            if (done())
                return true;
            if (timer.elapsed() > timeoutMs || m_process.state() == QProcess::NotRunning) {
                fail("not within " + QString::number(timeoutMs / 1000) + " s: " + what + "\n" + output());
                return false;
            }
            ask("advance 1 1"); // events only
            m_process.waitForFinished(20);
        }
    }

    // Real keys reach a box of the client (a page's box, a file chooser) only
    // once the window manager gave it the keys, which on a loaded desktop
    // comes a while after it is shown.
    bool waitForKeysInABox()
    {
        return waitUntil(
            [this]() {
                const QString active = ask("active-window");
                return active.size() > 3 && active.startsWith("ok ") &&
                       !active.startsWith("ok CVZOnlineClerkMainWindow:");
            },
            "a box has the keys");
    }

    // Waits for the program's end; its exit code, or -1 after the time-out.
    int waitForExit(int timeoutMs = 60000)
    {
        if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(timeoutMs)) {
            fail(programName() + " did not end:\n" + output());
            return -1;
        }
        if (m_process.exitStatus() != QProcess::NormalExit) {
            fail("KWZKF crashed:\n" + output());
            return -2;
        }
        return m_process.exitCode();
    }

    qint64 pid() const { return m_process.processId(); }
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }

    void stop()
    {
        m_socket.abort();
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(10000)) {
                m_process.kill();
                m_process.waitForFinished(10000);
            }
        }
    }

    // What the program printed (stdout, then stderr).
    QString output() const
    {
        if (!m_dir)
            return QString();
        QString text;
        for (const char* name : {"stdout.txt", "stderr.txt"}) {
            QFile file(m_dir->filePath(name));
            if (file.open(QIODevice::ReadOnly))
                text += QString("--- %1\n").arg(name) + QString::fromUtf8(file.readAll());
        }
        return text;
    }

    QString error() const { return m_error; }

private:
    bool fail(const QString& why)
    {
        m_error = why;
        return false;
    }

    QString readLine(int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!m_socket.canReadLine()) {
            if (timer.elapsed() > timeoutMs || m_socket.state() != QLocalSocket::ConnectedState) {
                fail("no answer from the driver");
                return QString();
            }
            m_socket.waitForReadyRead(100);
        }
        return QString::fromUtf8(m_socket.readLine()).trimmed();
    }

    QString m_program = programPath();
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_socketPath;
    QProcess m_process;
    QLocalSocket m_socket;
    QString m_error;
};

} // namespace vztest
