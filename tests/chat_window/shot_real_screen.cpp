// The screenshot tool on a real screen: an X server of its own (Xvfb, by the
// window tests' fixture script), this test program run again on it, a window
// of one colour on the screen, and the tool run modally as the chat panel
// runs it: it covers the whole screen, and a drag and Return put that
// window's pixels on the clipboard. Skipped where Xvfb is not installed.
#include "VZModalRunner.h"
#include "VZShotScreen.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace shot_real_screen_test {

const char* const kShotChildVariable = "KWZKF_SHOT_REAL_SCREEN_CHILD";
constexpr int kShotWaitMs = 60000;
const QSize kShotXvfbScreen(1920, 1080); // as the fixture script starts it
const QRect kShotTarget(300, 200, 240, 160);
const QColor kShotTargetColour(12, 200, 90);

// Starts Xvfb through the fixture script and stops it again.
class ShotXvfb
{
public:
    ShotXvfb()
    {
        if (!m_dir.isValid())
            return;
        QProcess::execute("bash", {script(), "start", m_dir.path()});
        QFile file(m_dir.path() + "/display");
        if (file.open(QIODevice::ReadOnly))
            m_display = QString::fromUtf8(file.readAll()).trimmed();
    }
    ~ShotXvfb()
    {
        if (m_dir.isValid())
            QProcess::execute("bash", {script(), "stop", m_dir.path()});
    }
    ShotXvfb(const ShotXvfb&) = delete;
    ShotXvfb& operator=(const ShotXvfb&) = delete;

    // ":N"; "none" without Xvfb; empty when it did not start.
    QString display() const { return m_display; }

private:
    static QString script() { return QStringLiteral(KWZKF_SOURCE_DIR "/tests/xvfb/xvfb_fixture.sh"); }

    QTemporaryDir m_dir;
    QString m_display;
};

void shotMouse(QWidget& tool, QEvent::Type type, const QPoint& at, Qt::MouseButtons held)
{
    QMouseEvent event(type, at, tool.mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(&tool, &event);
}

// In the program run again on the X server.
void grabTheRealScreen()
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    QWidget target(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    QPalette palette = target.palette();
    palette.setColor(QPalette::Window, kShotTargetColour);
    target.setPalette(palette);
    target.setAutoFillBackground(true);
    target.setGeometry(kShotTarget);
    target.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&target, kShotWaitMs));

    CVZShotScreen shot;
    EXPECT_EQ(shot.size(), kShotXvfbScreen);
    // The window reaches the screen once the server has drawn it.
    const QPoint inside = kShotTarget.center();
    QElapsedTimer waited;
    waited.start();
    do {
        shot.grabScreen();
        if (shot.desktopPicture().toImage().pixelColor(inside) == kShotTargetColour)
            break;
        QTest::qWait(50);
    } while (waited.elapsed() < kShotWaitMs);
    ASSERT_EQ(shot.desktopPicture().size(), kShotXvfbScreen);
    ASSERT_EQ(shot.desktopPicture().toImage().pixelColor(inside), kShotTargetColour);

    // The clerk's drag and Return, once the tool is up.
    const QPoint from = kShotTarget.topLeft() + QPoint(20, 20);
    const QPoint to = from + QPoint(99, 49);
    bool coveredTheScreen = false;
    QTimer::singleShot(0, &shot, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shot, kShotWaitMs));
        coveredTheScreen = shot.geometry() == QRect(QPoint(0, 0), kShotXvfbScreen) && shot.isModal();
        shotMouse(shot, QEvent::MouseButtonPress, from, Qt::LeftButton);
        shotMouse(shot, QEvent::MouseMove, to, Qt::LeftButton);
        shotMouse(shot, QEvent::MouseButtonRelease, to, Qt::NoButton);
        QTest::keyClick(&shot, Qt::Key_Return);
    });
    EXPECT_EQ(runModal(shot), QDialog::Accepted);
    EXPECT_TRUE(coveredTheScreen);

    const QImage picture = QApplication::clipboard()->image();
    ASSERT_EQ(picture.size(), QSize(100, 50));
    EXPECT_EQ(picture.pixelColor(0, 0), kShotTargetColour);
    EXPECT_EQ(picture.pixelColor(99, 49), kShotTargetColour);
}

TEST(ShotRealScreen, TheToolCutsAWindowOutOfARealScreen)
{
    if (qEnvironmentVariableIsSet(kShotChildVariable)) {
        grabTheRealScreen();
        return;
    }
    ShotXvfb xvfb;
    if (xvfb.display() == "none")
        GTEST_SKIP() << "Xvfb is not installed (apt-get install xvfb)";
    ASSERT_FALSE(xvfb.display().isEmpty()) << "Xvfb did not start";

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kShotChildVariable, "1");
    env.insert("DISPLAY", xvfb.display());
    // The X platform's own caches outlive the program; leaks of our objects
    // are checked by every other test of the program.
    env.insert("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The test programs choose the offscreen platform; the command line wins.
    child.start(QCoreApplication::applicationFilePath(),
                {"-platform", "xcb", "--gtest_filter=ShotRealScreen.TheToolCutsAWindowOutOfARealScreen"});
    ASSERT_TRUE(child.waitForStarted(kShotWaitMs));
    const bool finished = child.waitForFinished(4 * kShotWaitMs);
    if (!finished)
        child.kill();
    const QString output = QString::fromLocal8Bit(child.readAll());
    ASSERT_TRUE(finished) << output.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

} // namespace shot_real_screen_test
