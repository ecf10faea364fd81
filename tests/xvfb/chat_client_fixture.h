// The real client signed in as the demo clerk, with the chat panel in its
// work area and a program folder that holds the emoticon set, the skins and
// the sounds as an installed client has them; visitors are played against
// it through the simulated service.
#pragma once

#include "vztest_windows.h"

#include <QByteArray>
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

// A PNG picture (8-bit RGB) of a framed square, written without the GUI
// library this program does not link.
inline QByteArray chatPicturePng(int width, int height)
{
    const auto bigEndian = [](quint32 value) {
        QByteArray out(4, '\0');
        for (int i = 0; i < 4; ++i)
            out[i] = char((value >> (24 - 8 * i)) & 0xFF);
        return out;
    };
    const auto crc = [](const QByteArray& bytes) {
        quint32 c = 0xFFFFFFFFu;
        for (const char byte : bytes) {
            c ^= quint8(byte);
            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        return c ^ 0xFFFFFFFFu;
    };
    const auto chunk = [&](const char* kind, const QByteArray& data) {
        const QByteArray body = QByteArray(kind) + data;
        return bigEndian(quint32(data.size())) + body + bigEndian(crc(body));
    };
    QByteArray pixels;
    for (int y = 0; y < height; ++y) {
        pixels.append('\0'); // no filter
        for (int x = 0; x < width; ++x) {
            const bool frame = x < 4 || y < 4 || x >= width - 4 || y >= height - 4;
            pixels.append(frame ? "\x36\x7b\x9c" : "\xf0\xf0\xf0", 3);
        }
    }
    const QByteArray header =
        bigEndian(quint32(width)) + bigEndian(quint32(height)) + QByteArray("\x08\x02\0\0\0", 5);
    // qCompress puts the length before the zlib stream.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) +
           chunk("IDAT", qCompress(pixels).mid(4)) + chunk("IEND", QByteArray());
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
