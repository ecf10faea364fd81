#pragma once
// The Python message server (`python3 -m service.message_server`, run from
// tests/) as a child process: it prints its UDP port and its control port,
// then answers one JSON command per line on the control socket. The child
// ends with this object (it also ends when its standard input closes). A
// command that fails, or gets no answer within kStartTimeoutMs, fails the
// test. Not thread-safe.

#include "VZSocketApi.h"

#include "vztest_process.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <string>

namespace vztest {

class MessageServerProcess
{
public:
    MessageServerProcess() = default;
    MessageServerProcess(const MessageServerProcess&) = delete;
    MessageServerProcess& operator=(const MessageServerProcess&) = delete;
    ~MessageServerProcess() { stop(); }

    // Starts the server with `args` (besides --exit-on-eof) and connects to
    // its control port on `controlHost`.
    bool start(const QStringList& args, const std::string& controlHost = "127.0.0.1")
    {
        m_process.setWorkingDirectory(QStringLiteral(KWZKF_SOURCE_DIR "/tests"));
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PYTHONDONTWRITEBYTECODE", "1");
        m_process.setProcessEnvironment(env);
        m_process.start(QString::fromStdString(python3()),
                        QStringList{"-m", "service.message_server"} + args + QStringList{"--exit-on-eof"});
        const QByteArray first = startLine(m_process, "the message server");
        const QByteArray second = first.isEmpty() ? QByteArray() : startLine(m_process, "its control port");
        if (second.isEmpty()) {
            return false;
        }
        port = static_cast<uint16_t>(first.toUInt());
        controlPort = static_cast<uint16_t>(second.split(' ').value(1).toUInt());
        return port != 0 && controlPort != 0 && connectControl(controlHost);
    }

    void stop()
    {
        if (m_control >= 0) {
            ::close(m_control);
            m_control = -1;
        }
        endAtEndOfInput(m_process);
    }

    // One control command; a failed command fails the test and returns {}.
    QJsonObject call(const QString& command, QJsonObject args = {})
    {
        args.insert("cmd", command);
        const QByteArray line = QJsonDocument(args).toJson(QJsonDocument::Compact) + "\n";
        if (!vzplat::sendAllRaw(m_control, line.constData(), static_cast<size_t>(line.size()))) {
            ADD_FAILURE() << "control socket write failed";
            return {};
        }
        QByteArray answer;
        while (!answer.endsWith('\n')) {
            char buffer[65536];
            const ssize_t n = ::recv(m_control, buffer, sizeof buffer, 0);
            if (n <= 0) {
                ADD_FAILURE() << "control socket closed or timed out during " << command.toStdString();
                return {};
            }
            answer.append(buffer, static_cast<int>(n));
        }
        const QJsonObject reply = QJsonDocument::fromJson(answer).object();
        if (!reply.value("ok").toBool()) {
            ADD_FAILURE() << command.toStdString() << ": " << reply.value("error").toString().toStdString();
        }
        return reply;
    }

    pid_t pid() const { return static_cast<pid_t>(m_process.processId()); }

    uint16_t port = 0;
    uint16_t controlPort = 0;

private:
    bool connectControl(const std::string& host)
    {
        m_control = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(controlPort);
        ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
        timeval timeout{kStartTimeoutMs / 1000, 0}; // a loaded machine may answer late
        ::setsockopt(m_control, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        return ::connect(m_control, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }

    QProcess m_process;
    int m_control = -1;
};

} // namespace vztest
