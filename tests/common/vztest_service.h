#pragma once
// The whole simulated service (tests/service/launch.py) as a child process of
// an end-to-end test: started in a private folder, its description read, its
// control interface called. See tests/service/README.md for the commands, the
// events and the files it writes.
//
//   vztest::SimulatedService service;
//   ASSERT_TRUE(service.start()) << service.error();
//   QProcess client;
//   client.setProcessEnvironment(service.clientEnvironment("a"));
//   ... start the client ...
//   const QJsonObject e = service.waitFor({{"service", "message_server"}, {"kind", "sign_in"}});
//   ASSERT_FALSE(e.isEmpty()) << service.error();
//
// Every wait is bounded (60 s by default) and leaves the reason, with the
// latest events or what the launcher printed, in error(). Blocking calls: use
// it from the test thread while the client runs in its own process (or pass
// `between` to keep an event loop turning). Not thread-safe.

#include "vztest_child.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace vztest {

struct SimulatedServiceOptions
{
    QStringList clients{"a"}; // one HOME/XDG set per name
    QStringList install;      // "[NAME=]PATH" copied into the program folder
    QStringList link;         // "[NAME=]PATH" symlinked into the program folder
    int version = 0;          // config.xml version (0: the launcher's default)
    bool tls = true;          // false: the update site speaks plain http
    QString worldFile;        // JSON whose members replace the demo world's ("": none)
    QString scale;            // "S,C,V": S web sites, C colleagues, V visitors ("": the demo world)
    QList<int> sites;         // the world's web sites renumbered to these ids, in order (empty: as they are)
    bool updaterStandIn = false; // KWZKF/KWZKFUpdater records its start as an "updater" event
    QString folder;              // run folder ("" : a temporary folder removed at stop)
    int apiLinkMs = 0; // > 0: the remote API over HTTPS behind a relay delaying each byte this long each way
};

class SimulatedService
{
public:
    using Options = SimulatedServiceOptions;

    SimulatedService() = default;
    SimulatedService(const SimulatedService&) = delete;
    SimulatedService& operator=(const SimulatedService&) = delete;
    ~SimulatedService() { stop(); }

    // Starts the launcher and waits (up to startTimeoutMs) for its description.
    bool start(const Options& options = Options(), int startTimeoutMs = 60000)
    {
        QString folder = options.folder;
        if (folder.isEmpty()) {
            m_tmp = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/kwzkf-service-XXXXXX");
            if (!m_tmp->isValid())
                return fail("no temporary folder");
            // Set when chasing a fault: the clerk logs and databases stay.
            if (qEnvironmentVariableIsSet("KWZKF_TEST_KEEP_RUN"))
                m_tmp->setAutoRemove(false);
            folder = m_tmp->path() + "/run";
        }
        QStringList args{"-m", "service.launch", "--folder", folder, "--exit-on-eof"};
        args << "--clients" << options.clients.join(',');
        for (const QString& p : options.install)
            args << "--install" << p;
        for (const QString& p : options.link)
            args << "--link" << p;
        if (options.version > 0)
            args << "--version" << QString::number(options.version);
        if (!options.tls)
            args << "--no-tls";
        if (options.updaterStandIn)
            args << "--updater-standin";
        if (!options.worldFile.isEmpty())
            args << "--world" << options.worldFile;
        if (!options.scale.isEmpty())
            args << "--scale" << options.scale;
        if (options.apiLinkMs > 0)
            args << "--api-link" << QString::number(options.apiLinkMs);
        if (!options.sites.isEmpty()) {
            QStringList ids;
            for (int id : options.sites)
                ids << QString::number(id);
            args << "--sites" << ids.join(',');
        }
        // Beside the run folder, so that a start that fails early still leaves it.
        m_log = m_tmp ? m_tmp->path() + "/launcher.log" : QDir::cleanPath(folder) + "-launcher.log";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PYTHONDONTWRITEBYTECODE", "1");
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(QString(KWZKF_SOURCE_DIR) + "/tests");
        m_process.setStandardErrorFile(m_log);
        m_process.start(QString::fromStdString(python3()), args);
        if (!m_process.waitForStarted(startTimeoutMs))
            return fail("the launcher did not start: " + m_process.errorString());
        QElapsedTimer timer;
        timer.start();
        while (!m_process.canReadLine()) {
            const int left = startTimeoutMs - int(timer.elapsed());
            if (left <= 0 || m_process.state() == QProcess::NotRunning) {
                m_process.waitForFinished(100);
                return fail(QString("the service did not start within %1 s; it printed:\n%2")
                                .arg(startTimeoutMs / 1000)
                                .arg(launcherOutput()));
            }
            m_process.waitForReadyRead(std::min(left, 500));
        }
        m_description = QJsonDocument::fromJson(m_process.readLine()).object();
        if (m_description.isEmpty())
            return fail("the launcher's description is not JSON; it printed:\n" + launcherOutput());
        return connectControl();
    }

    // Stops the launcher (end of its input) and removes a temporary folder.
    void stop()
    {
        if (m_socket >= 0) {
            ::close(m_socket);
            m_socket = -1;
        }
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(60000)) {
                m_process.kill();
                m_process.waitForFinished(10000);
            }
        }
        m_tmp.reset();
    }

    // The last failure: what went wrong, with what the service said.
    QString error() const { return m_error; }
    // What the launcher printed on stderr so far.
    QString launcherOutput() const
    {
        QFile file(m_log);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    const QJsonObject& description() const { return m_description; }
    // The launcher's process, which runs every server of the service.
    qint64 pid() const { return m_process.processId(); }
    QString programDir() const { return m_description.value("program_dir").toString(); }
    QJsonObject account() const { return m_description.value("account").toObject(); }
    int messagePort() const { return m_description.value("message_port").toInt(); }

    // The system environment with the client's HOME, XDG folders, TMPDIR and
    // KWZKF_PROGRAM_DIR; a name the launcher was not started with is created.
    QProcessEnvironment clientEnvironment(const QString& name = "a")
    {
        QJsonObject entries = m_description.value("clients").toObject().value(name).toObject();
        if (entries.isEmpty())
            entries = call(QJsonObject{{"cmd", "client_env"}, {"name", name}}).value("env").toObject();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (auto it = entries.begin(); it != entries.end(); ++it)
            env.insert(it.key(), it.value().toString());
        return env;
    }

    // What a scripted visitor holds: box "inbox" (the commands clerks sent
    // it) or "outbox" (what it sent, with the times), from every message
    // server or from the one at `host`.
    QJsonArray visitorMail(const QString& box, int visitor, const QString& host = QString())
    {
        QJsonObject command{{"cmd", "message_server"},
                            {"command", QJsonObject{{"cmd", "visitor_" + box}, {"visitor", visitor}}}};
        if (!host.isEmpty())
            command.insert("host", host);
        QJsonArray all;
        for (const QJsonValue& server : call(command).value("answers").toArray()) {
            for (const QJsonValue& entry : server.toObject().value("answer").toObject().value(box).toArray())
                all.append(entry);
        }
        return all;
    }

    // One control command; the answer object ({"ok": false, "error": ...} on
    // failure, also kept in error()).
    QJsonObject call(const QJsonObject& command, int timeoutMs = 90000)
    {
        QByteArray line = QJsonDocument(command).toJson(QJsonDocument::Compact) + "\n";
        if (m_socket < 0 || !sendAll(line))
            return failed("the control connection is closed");
        const QByteArray reply = readLine(timeoutMs);
        if (reply.isEmpty())
            return failed("no answer to " + QString::fromUtf8(line.trimmed()));
        QJsonObject answer = QJsonDocument::fromJson(reply).object();
        if (!answer.value("ok").toBool()) {
            m_error = answer.value("error").toString();
            const QJsonArray recent = answer.value("recent").toArray();
            for (const QJsonValue& e : recent)
                m_error +=
                    "\n  " + QString::fromUtf8(QJsonDocument(e.toObject()).toJson(QJsonDocument::Compact));
        }
        return answer;
    }

    bool ok(const QJsonObject& command) { return call(command).value("ok").toBool(); }

    // Events from seq `since` on, optionally of one service and kind.
    QJsonArray events(int since = 0, const QString& service = QString(), const QString& kind = QString())
    {
        QJsonObject command{{"cmd", "events"}, {"since", since}};
        if (!service.isEmpty())
            command.insert("service", service);
        if (!kind.isEmpty())
            command.insert("kind", kind);
        return call(command).value("events").toArray();
    }

    // The seq the next event will get: a mark to wait or read from.
    int mark() { return call(QJsonObject{{"cmd", "events"}, {"since", 1 << 30}}).value("next").toInt(); }

    // The first event from `since` on whose fields equal every field of match;
    // an empty object after timeoutMs (error() says why, with recent events).
    QJsonObject waitFor(const QJsonObject& match, int since = 0, int timeoutMs = 60000)
    {
        const QJsonObject answer = call(
            QJsonObject{{"cmd", "wait"}, {"match", match}, {"since", since}, {"timeout", timeoutMs / 1000.0}},
            timeoutMs + 30000);
        return answer.value("ok").toBool() ? answer.value("event").toObject() : QJsonObject();
    }

    // The first event from `since` on that satisfies pred, polling every 50 ms
    // and calling `between` (e.g. to process events) in between.
    QJsonObject waitFor(const std::function<bool(const QJsonObject&)>& pred, int since = 0,
                        int timeoutMs = 60000, const std::function<void()>& between = {})
    {
        QElapsedTimer timer;
        timer.start();
        int next = since;
        for (;;) {
            const QJsonArray batch = events(next);
            for (const QJsonValue& v : batch) {
                const QJsonObject e = v.toObject();
                next = e.value("seq").toInt() + 1;
                if (pred(e))
                    return e;
            }
            if (timer.elapsed() > timeoutMs) {
                m_error = QString("no event satisfied the predicate within %1 s; events since %2:")
                              .arg(timeoutMs / 1000)
                              .arg(since);
                const QJsonArray all = events(since);
                for (int i = std::max(0, int(all.size()) - 20); i < all.size(); ++i)
                    m_error += "\n  " + QString::fromUtf8(
                                            QJsonDocument(all[i].toObject()).toJson(QJsonDocument::Compact));
                return QJsonObject();
            }
            if (between)
                between();
            usleep(50000);
        }
    }

    // Answers of the next sign-ins on any of the three message servers:
    // "accept", "refuse", "silent", a status number (12: retry later), or an object.
    bool setSignInScript(const QJsonArray& actions)
    {
        return ok(QJsonObject{{"cmd", "sign_in_script"}, {"actions", actions}});
    }
    // Answers of the remote API's next calls of a method (see remote_api.py).
    bool scriptRemoteApi(const QString& method, const QJsonArray& actions)
    {
        return ok(QJsonObject{
            {"cmd", "remote_api"},
            {"command", QJsonObject{{"cmd", "script"}, {"method", method}, {"actions", actions}}}});
    }
    // Answers of the next pulses: 5 (invalid session), 6 (server restarted), "silent".
    bool setPulseScript(const QJsonArray& actions)
    {
        return ok(QJsonObject{{"cmd", "pulse_script"}, {"actions", actions}});
    }
    // "Signed in elsewhere" to the signed-in user (default: the demo account).
    bool resign(const QString& host = "10.1.2.3", int uid = 0)
    {
        QJsonObject command{{"cmd", "resign"}, {"host", host}};
        if (uid > 0)
            command.insert("uid", uid);
        return ok(command);
    }

private:
    bool fail(const QString& why)
    {
        m_error = why;
        return false;
    }
    QJsonObject failed(const QString& why)
    {
        m_error = why;
        return QJsonObject{{"ok", false}, {"error", why}};
    }

    bool connectControl()
    {
        const QJsonObject control = m_description.value("control").toObject();
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(control.value("port").toInt()));
        ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        if (m_socket < 0 || ::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            return fail("cannot reach the control port; the launcher printed:\n" + launcherOutput());
        return true;
    }

    bool sendAll(const QByteArray& data)
    {
        qsizetype done = 0;
        while (done < data.size()) {
            const ssize_t n =
                ::send(m_socket, data.constData() + done, size_t(data.size() - done), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }

    QByteArray readLine(int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            const int nl = m_buffer.indexOf('\n');
            if (nl >= 0) {
                const QByteArray line = m_buffer.left(nl);
                m_buffer.remove(0, nl + 1);
                return line;
            }
            const int left = timeoutMs - int(timer.elapsed());
            pollfd p{m_socket, POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, left) <= 0)
                return QByteArray();
            char chunk[65536];
            const ssize_t n = ::recv(m_socket, chunk, sizeof chunk, 0);
            if (n <= 0)
                return QByteArray();
            m_buffer.append(chunk, int(n));
        }
    }

    QProcess m_process;
    std::unique_ptr<QTemporaryDir> m_tmp;
    QJsonObject m_description;
    QString m_log;
    QString m_error;
    QByteArray m_buffer;
    int m_socket = -1;
};

// Holds a process still for the guard's life, as an operator's kill -STOP
// does: a stopped service takes connections and bytes (the kernel queues
// them) and answers nothing until it runs again, at the guard's end. No call
// to the stopped service's control may be made meanwhile: it would wait too.
class CVZProcessStopped
{
public:
    explicit CVZProcessStopped(qint64 pid) : m_pid(static_cast<pid_t>(pid))
    {
        if (m_pid > 0)
            ::kill(m_pid, SIGSTOP);
    }
    ~CVZProcessStopped()
    {
        if (m_pid > 0)
            ::kill(m_pid, SIGCONT);
    }
    CVZProcessStopped(const CVZProcessStopped&) = delete;
    CVZProcessStopped& operator=(const CVZProcessStopped&) = delete;

private:
    pid_t m_pid;
};

} // namespace vztest
