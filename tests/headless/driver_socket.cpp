// The driver's socket: commands are whole lines however the bytes arrive,
// answered one after another in the order they were sent; a dialog's own
// loop that begins inside an advance leaves the driver serving.
#include "VZHeadlessDriver.h"
#include "VZOnlineClerkClient.h"
#include "vztest_pump.h"

#include "VZMessageWindow.h"
#include "VZTimer.h"

#include <QEventLoop>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// A driver (on the real clock, or a virtual one) and the test's end of its socket.
class HeadlessDriverSocket : public ::testing::Test
{
protected:
    explicit HeadlessDriverSocket(bool virtualClock = false) : driver(virtualClock ? &clock : nullptr, client)
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(driver.listen(folder.filePath("control.sock").toStdString()));
        peer.connectToServer(QString::fromStdString(driver.path()));
        ASSERT_TRUE(vztest::pumpUntil([this] { return peer.state() == QLocalSocket::ConnectedState; }));
    }

    void send(const QByteArray& bytes)
    {
        peer.write(bytes);
        peer.flush();
    }

    // The answer lines, once count of them have arrived.
    std::vector<std::string> answers(size_t count)
    {
        std::vector<std::string> lines;
        vztest::pumpUntil([&] {
            while (peer.canReadLine())
                lines.push_back(peer.readLine().trimmed().toStdString());
            return lines.size() >= count;
        });
        return lines;
    }

    QTemporaryDir folder;
    vzplat::ManualTimerClock clock;
    CVZOnlineClerkClient client;
    CVZHeadlessDriver driver;
    QLocalSocket peer;
};

TEST_F(HeadlessDriverSocket, CommandsAreWholeLinesHoweverTheBytesArrive)
{
    // Two commands and the start of a third in one write, its end later; an
    // empty line between them is a command of its own.
    send("ping\nadvance 10\npi");
    EXPECT_EQ(answers(2), (std::vector<std::string>{"ok", "error the clock is real"}));
    send("ng\n\nping\n");
    EXPECT_EQ(answers(3), (std::vector<std::string>{"ok", "error empty command", "ok"}));
}

TEST_F(HeadlessDriverSocket, ALongCommandSplitInPiecesIsOneCommand)
{
    // Longer than one read of the socket, in pieces that cut words.
    const QByteArray command = "ping " + QByteArray(70000, 'x') + "\nping\n";
    for (int at = 0; at < command.size(); at += 9000)
        send(command.mid(at, 9000));
    EXPECT_EQ(answers(2), (std::vector<std::string>{"ok", "ok"}));
}

// Starts a loop of its own (as a modal dialog does) at its first expiry and
// runs body in it; the loop ends when body answers true.
class DriverSocketModalTimer : public CVZTimer
{
public:
    explicit DriverSocketModalTimer(std::function<bool()> body) : m_body(std::move(body)) {}
    void onTimer() override
    {
        stop();
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&]() {
            if (m_body())
                loop.quit();
        });
        poll.start(5);
        // Bounded: a driver that never answers ends the loop after a minute.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        ran = true;
    }
    bool ran = false;

private:
    std::function<bool()> m_body;
};

class HeadlessDriverModal : public HeadlessDriverSocket
{
protected:
    HeadlessDriverModal() : HeadlessDriverSocket(true) {}
};

TEST_F(HeadlessDriverModal, ADialogOpeningWhileTimeMovesGetsTheAdvanceAnsweredAndTheNextCommandsServed)
{

    // Inside the dialog's loop: the advance is answered, then a ping sent
    // and answered, while the advance that opened the dialog still runs.
    std::vector<std::string> lines;
    bool pinged = false;
    DriverSocketModalTimer dialog([&]() {
        while (peer.canReadLine())
            lines.push_back(peer.readLine().trimmed().toStdString());
        if (lines.size() == 1 && !pinged) {
            peer.write("ping\n");
            peer.flush();
            pinged = true;
        }
        return lines.size() >= 2;
    });
    ASSERT_TRUE(dialog.start(5));
    peer.write("advance 10\n");
    peer.flush();
    ASSERT_TRUE(vztest::pumpUntil([&] { return dialog.ran; }));
    EXPECT_EQ(lines, (std::vector<std::string>{"ok", "ok"}));

    // The advance is not answered twice: the next answer is the next command's.
    peer.write("ping x\n");
    peer.flush();
    ASSERT_TRUE(vztest::pumpUntil([&] {
        while (peer.canReadLine())
            lines.push_back(peer.readLine().trimmed().toStdString());
        return lines.size() >= 3;
    }));
    EXPECT_EQ(lines, (std::vector<std::string>{"ok", "ok", "ok"}));
    vztest::pumpFor(200);
    EXPECT_FALSE(peer.canReadLine()) << peer.readLine().toStdString();
}

// The dialog closes and the test sends its next command at once, while the
// advance that opened the dialog still moves the clock: the socket reads the
// command inside the advance but does not signal it again, and nothing else
// would come to wake the driver.
TEST_F(HeadlessDriverModal, ACommandSentAsTheDialogClosesIsServedOnceTheAdvanceEnds)
{

    std::vector<std::string> lines;
    DriverSocketModalTimer dialog([&]() {
        while (peer.canReadLine())
            lines.push_back(peer.readLine().trimmed().toStdString());
        if (lines.size() < 1)
            return false;
        peer.write("ping after\n");
        peer.flush();
        return true;
    });
    ASSERT_TRUE(dialog.start(5));
    // Much clock left to move after the dialog: each step takes what arrived.
    peer.write("advance 2000 10\n");
    peer.flush();
    ASSERT_TRUE(vztest::pumpUntil([&] {
        while (peer.canReadLine())
            lines.push_back(peer.readLine().trimmed().toStdString());
        return lines.size() >= 2;
    }));
    EXPECT_EQ(lines, (std::vector<std::string>{"ok", "ok"}));
}

} // namespace
