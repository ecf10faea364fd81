// The real client signed in as the demo clerk, with the chat panel in its
// work area and a program folder that holds the emoticon set, the skins and
// the sounds as an installed client has them; visitors are played against
// it through the simulated service.
#pragma once

#include "vztest_windows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

namespace vztest {

// The program folder's links to the artwork an installed client carries.
inline QStringList installedArtwork()
{
    QStringList links;
    for (const char* folder : {"Emotions", "Skins", "Sound"})
        links << QString("%1=%2/program/%1").arg(folder, KWZKF_ARTWORK_DIR);
    return links;
}

class ChatClientTest : public WindowClientTest
{
protected:
    SimulatedService::Options serviceOptions() override
    {
        SimulatedService::Options options;
        options.link << installedArtwork();
        return options;
    }

    void SetUp() override
    {
        WindowClientTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The program carries the real chat panel; its absence is a failure.
        ASSERT_TRUE(m_client.waitUntil([&]() { return m_client.ask("panel-state").startsWith("ok "); },
                                       "the chat panel in the work area"))
            << m_client.ask("panel-state").toStdString();
    }

    // Gives a scripted visitor of the service's world another name.
    void renameVisitor(int visitorId, const QString& name)
    {
        const QJsonArray visitors =
            m_service.call(QJsonObject{{"cmd", "world"}, {"path", QJsonArray{"visitors"}}})
                .value("data")
                .toArray();
        int index = -1;
        for (int i = 0; i < visitors.size(); ++i) {
            if (visitors[i].toObject().value("visitorid").toInt() == visitorId)
                index = i;
        }
        ASSERT_GE(index, 0) << "no visitor " << visitorId << " in the world";
        ASSERT_TRUE(m_service.ok(QJsonObject{{"cmd", "world_set"},
                                             {"path", QJsonArray{"visitors", QString::number(index), "name"}},
                                             {"value", name}}))
            << m_service.error().toStdString();
    }

    // A driver command's JSON answer, empty when it failed; the answer is kept
    // in m_lastAnswer for the failure messages.
    QJsonObject jsonAnswer(const QString& command)
    {
        m_lastAnswer = m_client.ask(command);
        return m_lastAnswer.startsWith("ok ") ? QJsonDocument::fromJson(m_lastAnswer.mid(3).toUtf8()).object()
                                              : QJsonObject();
    }

    // A percent-encoded text answer, or the answer itself when it is an error.
    QString textAnswer(const QString& command)
    {
        const QString answer = m_client.ask(command);
        if (answer == "ok")
            return QString();
        return answer.startsWith("ok ") ? QUrl::fromPercentEncoding(answer.mid(3).toUtf8()) : answer;
    }

    // The shown chat log as text, kept in m_lastLog.
    QString logText() { return m_lastLog = textAnswer("panel-log"); }

    QString m_lastAnswer;
    QString m_lastLog;
};

} // namespace vztest
