// The driver's socket: commands are whole lines however the bytes arrive,
// answered one after another in the order they were sent.
#include "VZHeadlessDriver.h"
#include "VZOnlineClerkClient.h"
#include "vztest_pump.h"

#include <QLocalSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class HeadlessDriverSocket : public ::testing::Test
{
protected:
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
    CVZOnlineClerkClient client;
    CVZHeadlessDriver driver{nullptr, client};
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

} // namespace
