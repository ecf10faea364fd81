#pragma once
// The simulated remote API (tests/service/remote_api.py) as a child process:
// started on a loopback port, driven by one JSON command per line on its
// stdin, stopped at the end. Every wait has a time-out.

#include "common/VZWebSiteClerkModule.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>

#include <gtest/gtest.h>

#include <string>

namespace vztest {

class RpcService
{
public:
    RpcService() = default;
    RpcService(const RpcService&) = delete;
    RpcService& operator=(const RpcService&) = delete;
    ~RpcService() { stop(); }

    // Starts the server and points the global client at it.
    bool start()
    {
        QString python = QStandardPaths::findExecutable("python3", {"/usr/bin"});
        if (python.isEmpty())
            python = QStandardPaths::findExecutable("python3");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PYTHONDONTWRITEBYTECODE", "1");
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setWorkingDirectory(QString(KWZKF_SOURCE_DIR) + "/tests");
        m_process.start(python, {"-m", "service.remote_api"});
        if (!m_process.waitForStarted(10000))
            return false;
        const QByteArray line = readLine(10000);
        bool ok = false;
        m_port = line.trimmed().toInt(&ok);
        if (!ok || m_port <= 0)
            return false;
        vzrpc::setServerUrl(baseUrl() + "vzwebsiteclerkserver");
        return true;
    }

    // The KefuRPCServer form of the address: the RPC name is appended to it.
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/cgi-bin/"; }

    QJsonObject command(const QJsonObject& cmd, int timeoutMs = 10000)
    {
        m_process.write(QJsonDocument(cmd).toJson(QJsonDocument::Compact) + "\n");
        m_process.waitForBytesWritten(timeoutMs);
        const QByteArray line = readLine(timeoutMs);
        return QJsonDocument::fromJson(line).object();
    }

    void script(const QString& method, const QJsonArray& actions)
    {
        command({{"cmd", "script"}, {"method", method}, {"actions", actions}});
    }
    void scriptAll(const QJsonArray& actions) { script("*", actions); }

    QJsonArray calls() { return command({{"cmd", "calls"}}).value("calls").toArray(); }
    // The raw POST body of call i.
    QByteArray body(int i)
    {
        return QByteArray::fromBase64(calls().at(i).toObject().value("body").toString().toLatin1());
    }
    // The struct parameter of the last call, as xmlrpc.client parsed it.
    QJsonObject lastParams()
    {
        const QJsonArray all = calls();
        if (all.isEmpty())
            return {};
        return all.last().toObject().value("params").toArray().at(0).toObject();
    }
    void reset() { command({{"cmd", "reset"}}); }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.write("{\"cmd\": \"quit\"}\n");
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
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
