#pragma once
// A simulated service of tests/service/ run as `python3 -m <module>`: it
// prints its loopback port on its first stdout line and then answers one JSON
// command per stdin line with one JSON line. Every wait has a time-out.

#include "vztest_process.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace vztest {

class JsonLineService
{
public:
    JsonLineService() = default;
    JsonLineService(const JsonLineService&) = delete;
    JsonLineService& operator=(const JsonLineService&) = delete;
    ~JsonLineService() { stop(); }

    // Starts `python3 -m module args...` in tests/ and reads its port.
    bool start(const QString& module, const QStringList& args = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PYTHONDONTWRITEBYTECODE", "1");
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setWorkingDirectory(QString(KWZKF_SOURCE_DIR) + "/tests");
        m_process.start(QString::fromStdString(python3()), QStringList{"-m", module} + args);
        bool ok = false;
        m_port = startLine(m_process, module.toStdString()).toInt(&ok);
        return ok && m_port > 0;
    }

    int port() const { return m_port; }

    // A command that waits in the service ("timeout", in seconds) is read
    // for longer than the service may wait.
    QJsonObject command(const QJsonObject& cmd, int timeoutMs = 10000)
    {
        timeoutMs = std::max(timeoutMs, static_cast<int>(cmd.value("timeout").toDouble() * 1000) + 10000);
        m_process.write(QJsonDocument(cmd).toJson(QJsonDocument::Compact) + "\n");
        m_process.waitForBytesWritten(timeoutMs);
        return QJsonDocument::fromJson(readLine(timeoutMs)).object();
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.write("{\"cmd\": \"quit\"}\n");
        endAtEndOfInput(m_process);
    }

private:
    QByteArray readLine(int timeoutMs)
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(timeoutMs))
                return QByteArray();
        }
        return m_process.readLine();
    }

    QProcess m_process;
    int m_port = 0;
};

} // namespace vztest
