// The client on a high-DPI screen: an Xvfb of the test's own that reports
// 192 dots per inch, twice the usual. The windows keep their sizes in points
// and draw with every pixel of the screen, so a picture of them has twice the
// pixels each way.
#include "vztest_headless_client.h"
#include "vztest_service.h"

#include <QFile>
#include <QProcess>
#include <QSize>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// The login window's fixed size in points (CVZOnlineClerkLoginWindow).
constexpr int kHighDpiLoginWidth = 305;
constexpr int kHighDpiLoginHeight = 396;
constexpr int kHighDpiWaitMs = 60000;

// Width and height from a PNG's header; (0, 0) when it is none.
QSize highDpiPngSize(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QSize();
    const QByteArray head = file.read(24);
    if (head.size() < 24 || !head.startsWith("\x89PNG\r\n\x1a\n"))
        return QSize();
    auto word = [&](int at) {
        const auto* b = reinterpret_cast<const unsigned char*>(head.constData() + at);
        return int((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3]);
    };
    return QSize(word(16), word(20));
}

class HighDpiScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        if (xvfb.isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        // -displayfd 1: the server names its display once it takes clients.
        m_server.start(xvfb, {"-displayfd", "1", "-screen", "0", "3840x2160x24", "-dpi", "192", "-nolisten",
                              "tcp", "-noreset"});
        ASSERT_TRUE(m_server.waitForStarted(kHighDpiWaitMs)) << m_server.errorString().toStdString();
        while (!m_server.canReadLine() && m_server.state() == QProcess::Running)
            m_server.waitForReadyRead(kHighDpiWaitMs);
        const QString number = QString::fromUtf8(m_server.readLine()).trimmed();
        ASSERT_FALSE(number.isEmpty()) << m_server.readAllStandardError().toStdString();
        m_display = ":" + number;
        ASSERT_TRUE(m_service.start()) << m_service.error().toStdString();
    }

    void TearDown() override
    {
        m_client.stop();
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(kHighDpiWaitMs))
                m_server.kill();
        }
    }

    QProcess m_server;
    QString m_display;
    vztest::SimulatedService m_service;
    vztest::HeadlessClient m_client;
};

TEST_F(HighDpiScreen, TheLoginWindowKeepsItsSizeInPointsAndDrawsWithTwiceThePixels)
{
    QProcessEnvironment env = m_service.clientEnvironment("a");
    env.insert("DISPLAY", m_display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    for (const char* scaling : {"QT_SCALE_FACTOR", "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                                "QT_ENABLE_HIGHDPI_SCALING", "WAYLAND_DISPLAY"})
        env.remove(scaling);
    m_client.setProgram(vztest::HeadlessClient::programPath("kwzkf_e2e"));
    ASSERT_TRUE(m_client.start(env)) << m_client.error().toStdString();
    ASSERT_TRUE(m_client.waitUntil(
        [&]() { return m_client.ask("widget-text loginAccount").startsWith("ok"); }, "the login window"))
        << m_client.ask("status").toStdString();

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString picture = folder.filePath("login.png");
    ASSERT_EQ(m_client.ask("screenshot " + QUrl::toPercentEncoding(picture)), "ok");
    const QSize size = highDpiPngSize(picture);
    EXPECT_EQ(size.width(), 2 * kHighDpiLoginWidth);
    EXPECT_EQ(size.height(), 2 * kHighDpiLoginHeight);
}

} // namespace
