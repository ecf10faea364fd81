// What the peer-to-peer engine takes from outside: offered file names, chunk
// offsets and lengths, LAN streams, tunnel answers; and how transfers end:
// refusal and cancel from either side, and the waits that end in a failure
// the owner sees.

#include "p2p_fixture.h"

#include "VZTunClient.h"

#include <gtest/gtest.h>

#include <QTcpSocket>

#include <arpa/inet.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

using namespace p2ptest;

namespace {

class P2pSafety : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        CVZFileReceiver::setNextLanPort(static_cast<uint16_t>(20000 + (getpid() + 7000) % 30000));
    }
    void TearDown() override { CVZTunClient::setTunnelServer("", 0); }

    static ServiceProcess& relay() { return sharedService("tcp_relay"); }
    static ServiceProcess& tunnelServer() { return sharedService("tunnel_server"); }
};

TEST_F(P2pSafety, OfferedNamesBecomeBareNames)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"report.pdf", "report.pdf"},
        {"../../.ssh/authorized_keys", "authorized_keys"},
        {"..\\..\\Windows\\win.ini", "win.ini"},
        {"/etc/passwd", "passwd"},
        {"a/b\\c.txt", "c.txt"},
        {"..", ""},
        {".", ""},
        {"", ""},
        {"dir/", ""},
        {"dir/..", ""},
        {"x\\.", ""},
    };
    for (const auto& c : cases) {
        CVZCMDSendFile offer;
        offer.setFileName(c.first);
        offer.setFileSize(10);
        CVZFileReceiver receiver;
        receiver.initFromSendFile(offer);
        EXPECT_EQ(receiver.path(), c.second) << c.first;
        EXPECT_EQ(receiver.state(), CVZFileTransmiter::kOfferReceived);
    }
}

TEST_F(P2pSafety, StartNeverReplacesAnExistingFile)
{
    Transfer<> t;
    ASSERT_TRUE(t.offer("kept.txt", 100));
    {
        std::ofstream out(t.target("kept.txt"), std::ios::binary);
        out << "precious";
    }
    // The file goes beside it, under the first free name.
    ASSERT_TRUE(t.accept());
    EXPECT_EQ(t.receiver->path(), t.target("kept (1).txt"));
    ASSERT_TRUE(vztest::pumpUntil([&] { return t.bothEnded(); }, 60000));
    EXPECT_EQ(t.received.finished, 1);
    EXPECT_EQ(readAll(t.target("kept.txt")), "precious");
    EXPECT_EQ(md5Of(t.source("kept.txt")), md5Of(t.target("kept (1).txt")));
    EXPECT_FALSE(t.receiver->start(""));
}

TEST_F(P2pSafety, RefusalReachesTheSender)
{
    Transfer<> t;
    ASSERT_TRUE(t.offer("refused.bin", 1000));
    t.receiver = std::make_unique<CVZFileReceiver>();
    t.receiver->initFromSendFile(t.catcher.offers.back());
    t.receiver->setSession(&t.visitor);
    t.receiver->refuse();
    ASSERT_TRUE(vztest::pumpUntil([&] { return t.sent.refused > 0; }));
    EXPECT_EQ(t.sender->state(), CVZFileTransmiter::kEnded);
    EXPECT_EQ(t.receiver->state(), CVZFileTransmiter::kEnded);
    // A late acceptance changes nothing.
    CVZCMDReceiveFile late;
    late.setFrom(t.visitor.key());
    late.setTo(t.clerk.key());
    late.setTransferId(static_cast<uint32_t>(t.sender->wireTransferId()));
    late.setAccepted(true);
    t.clerk.deliver(t.visitor.key(), late.encoded());
    EXPECT_EQ(t.sender->state(), CVZFileTransmiter::kEnded);
    EXPECT_FALSE(t.sender->answered());
}

TEST_F(P2pSafety, SenderCancelBeforeTheAnswer)
{
    Transfer<> t;
    ASSERT_TRUE(t.offer("early.bin", 1000));
    t.receiver = std::make_unique<CVZFileReceiver>();
    t.receiver->initFromSendFile(t.catcher.offers.back());
    t.receiver->setSession(&t.visitor);
    t.receiver->setEvents(&t.received);
    t.sender->cancel();
    ASSERT_TRUE(vztest::pumpUntil([&] { return t.received.cancelled > 0; }));
    EXPECT_EQ(t.receiver->state(), CVZFileTransmiter::kEnded);
    EXPECT_EQ(t.sender->state(), CVZFileTransmiter::kEnded);
}

// Cancel in the middle of a paced relay transfer, from either side.
TEST_F(P2pSafety, CancelDuringTransferFromEitherSide)
{
    ASSERT_NE(relay().port, 0);
    for (const bool bySender : {true, false}) {
        vzplat::ManualTimerClock clock;
        Transfer<> t;
        t.relayHost = "127.0.0.1";
        t.relayPort = relay().port;
        t.hub.droppedTags = {"TRANSFER"};
        ASSERT_TRUE(t.offer("cancelled.bin", 2 * 1024 * 1024));
        ASSERT_TRUE(t.accept());
        ASSERT_TRUE(pumpVirtual(
            clock, [&] { return t.received.lastDone > 0; }, 10000, 5, [&] { return relayCaughtUp(t); }));
        if (bySender) {
            t.sender->cancel();
            ASSERT_TRUE(pumpVirtual(
                clock, [&] { return t.received.cancelled > 0; }, 5000, 5));
            EXPECT_EQ(t.sent.cancelled, 0); // its own cancel is no news to the sender
        } else {
            t.receiver->cancel();
            ASSERT_TRUE(pumpVirtual(
                clock, [&] { return t.sent.cancelled > 0; }, 5000, 5));
            // The receiver closes its file a second later, without blocking.
            EXPECT_NE(t.receiver->file(), nullptr);
            clock.advance(1000);
            EXPECT_EQ(t.receiver->file(), nullptr);
        }
        const uint64_t done = t.receiver->doneSize();
        pumpVirtual(
            clock, [] { return false; }, 200, 5);
        EXPECT_EQ(t.receiver->doneSize(), done) << "data taken after the cancel";
        EXPECT_EQ(t.sender->state(), CVZFileTransmiter::kEnded);
        EXPECT_EQ(t.receiver->state(), CVZFileTransmiter::kEnded);
        EXPECT_EQ(t.sent.finished + t.received.finished, 0);
        EXPECT_LT(done, 2u * 1024 * 1024);
    }
}

// Chunks carried by the message server: only from the offering party, for
// this transfer, within the announced size and over no byte already written.
TEST_F(P2pSafety, ChunksAreCheckedAgainstTheOffer)
{
    Transfer<> t;
    t.hub.droppedTags = {"TRANSFER", "RECVFILE"};
    ASSERT_TRUE(t.offer("chunks.bin", 4096));
    ASSERT_TRUE(t.accept());
    const uint32_t id = static_cast<uint32_t>(t.sender->wireTransferId());
    auto chunk = [&](uint64_t offset, size_t length, char fill, Key from, uint32_t transfer) {
        CVZCMDFileProxy command;
        command.setFrom(from);
        command.setTo(t.visitor.key());
        command.setTransferId(transfer);
        command.setOffset(static_cast<int64_t>(offset));
        const std::string bytes(length, fill);
        command.setData(bytes.data(), static_cast<int>(bytes.size()));
        t.visitor.deliver(from, command.encoded());
    };
    const Key stranger(0, 9);
    chunk(4000, 200, 'x', t.clerk.key(), id); // past the end
    chunk(1ull << 63, 10, 'x', t.clerk.key(), id);
    chunk(0, 1000, 'x', stranger, id);          // someone else
    chunk(0, 1000, 'x', t.clerk.key(), id + 1); // another transfer
    EXPECT_EQ(t.receiver->doneSize(), 0u);
    chunk(0, 1000, 'a', t.clerk.key(), id);
    chunk(0, 1000, 'z', t.clerk.key(), id);   // a repeat: written once
    chunk(500, 1000, 'z', t.clerk.key(), id); // overlaps what is there
    chunk(1500, 0, 'z', t.clerk.key(), id);   // empty, would shadow a real chunk
    EXPECT_EQ(t.receiver->doneSize(), 1000u);
    chunk(1000, 3096, 'b', t.clerk.key(), id);
    EXPECT_EQ(t.received.finished, 1);
    EXPECT_EQ(readAll(t.target("chunks.bin")), std::string(1000, 'a') + std::string(3096, 'b'));
    chunk(0, 1000, 'z', t.clerk.key(), id); // after completion
    EXPECT_EQ(t.receiver->doneSize(), 4096u);
}

// A chunk whose delivery is never reported is sent again after a while; one
// reported twice is counted once; a chain that gets nowhere ends visibly.
TEST_F(P2pSafety, SilentChunksAreSentAgainAndCountedOnce)
{
    for (const bool lostForGood : {false, true}) {
        vzplat::ManualTimerClock clock;
        Transfer<> t;
        t.hub.droppedTags = {"TRANSFER", "RECVFILE"};
        int chunks = 0;
        t.hub.resultFor = [&](const std::string& tag, const std::vector<uint8_t>&) {
            if (tag != "ILEPROXY") {
                return 0;
            }
            ++chunks;
            return (lostForGood && chunks > 3) || chunks == 3 ? -1 : 0;
        };
        ASSERT_TRUE(t.offer("silent.bin", 50 * 1024));
        ASSERT_TRUE(t.accept());
        t.sender->setPaused(false);
        t.sender->sendProxyChunk();
        ASSERT_TRUE(pumpVirtual(
            clock, [&] { return t.bothEnded(); }, 10000, 5));
        if (lostForGood) {
            EXPECT_EQ(t.sent.cancelled, 1);
            EXPECT_EQ(t.sender->state(), CVZFileTransmiter::kEnded);
            continue;
        }
        EXPECT_EQ(t.sent.finished, 1);
        EXPECT_EQ(t.sender->doneSize(), 50u * 1024);
        EXPECT_EQ(md5Of(t.source("silent.bin")), md5Of(t.target("silent.bin")));
    }
}

// A receiver that hears nothing more from its sender gives up in the end.
TEST_F(P2pSafety, ReceiverGivesUpWhenNothingArrives)
{
    vzplat::ManualTimerClock clock;
    Transfer<> t;
    t.hub.droppedTags = {"TRANSFER", "RECVFILE"}; // the sender never learns how to send
    ASSERT_TRUE(t.offer("idle.bin", 5000));
    ASSERT_TRUE(t.accept());
    clock.advance(CVZFileReceiver::kIdleMs - 1000);
    vztest::pumpFor(20);
    EXPECT_EQ(t.received.cancelled, 0);
    ASSERT_TRUE(pumpVirtual(
        clock, [&] { return t.received.cancelled > 0; }, 5000, 50));
    EXPECT_EQ(t.receiver->state(), CVZFileTransmiter::kEnded);
    EXPECT_TRUE(vztest::pumpUntil([&] { return t.sent.cancelled > 0; })) << "the sender is told";
}

// A LAN stream is written only up to the announced size; a second connection
// is turned away; a stream that stops short ends the transfer visibly.
TEST_F(P2pSafety, LanStreamIsBoundedAndWatched)
{
    for (const bool shortStream : {false, true}) {
        Transfer<> t;
        t.hub.droppedTags = {"TRANSFER"}; // the raw sockets below play the sender
        ASSERT_TRUE(t.offer("lan.bin", 6000));
        ASSERT_TRUE(t.accept());
        QTcpSocket stream, intruder;
        stream.connectToHost("127.0.0.1", t.receiver->lanPort());
        ASSERT_TRUE(vztest::pumpUntil([&] { return stream.bytesAvailable() >= 18; }));
        EXPECT_EQ(stream.read(18), QByteArray("RequestSendFileNow"));
        intruder.connectToHost("127.0.0.1", t.receiver->lanPort());
        ASSERT_TRUE(vztest::pumpUntil([&] { return intruder.state() == QAbstractSocket::UnconnectedState; }));
        if (shortStream) {
            stream.write(QByteArray(3000, 'q'));
            ASSERT_TRUE(vztest::pumpUntil([&] { return t.receiver->doneSize() == 3000; }));
            stream.close();
            ASSERT_TRUE(vztest::pumpUntil([&] { return t.received.cancelled > 0; }));
            EXPECT_EQ(t.receiver->state(), CVZFileTransmiter::kEnded);
            EXPECT_TRUE(vztest::pumpUntil([&] { return t.sent.cancelled > 0; })) << "the sender is told";
            continue;
        }
        stream.write(QByteArray(6000, 'q') + QByteArray(500, 'X'));
        ASSERT_TRUE(vztest::pumpUntil([&] { return stream.bytesAvailable() >= 18; }));
        EXPECT_EQ(stream.read(18), QByteArray("CompletedRecevFile"));
        stream.close();
        ASSERT_TRUE(vztest::pumpUntil([&] { return t.received.finished > 0; }));
        EXPECT_EQ(readAll(t.target("lan.bin")), std::string(6000, 'q'));
    }
}

TEST_F(P2pSafety, TunnelWithoutServerFailsAtOnce)
{
    CVZTunClient client;
    EXPECT_EQ(client.registerWithServer(0u, nullptr), 0);
    EXPECT_EQ(client.getState(), CVZTunClient::kFailed);
    EXPECT_EQ(client.getError(), CVZTunClient::kErrNoServer);
    EXPECT_FALSE(client.requestPeer("127.0.0.1", 1, true));
    EXPECT_EQ(client.getError(), CVZTunClient::kErrBadState);
}

// The sender asked to use the tunnel while no tunnel server is known takes
// the relay; with no relay either, the owner hears of the failure.
TEST_F(P2pSafety, SenderWithoutTunnelServerOrRelayFails)
{
    vzplat::ManualTimerClock clock;
    Transfer<> t;
    t.relayHost = "127.0.0.1";
    t.relayPort = 1; // nobody listens
    ASSERT_TRUE(t.offer("stuck.bin", 1000));
    CVZCMDReceiveFile answer;
    answer.setFrom(t.visitor.key());
    answer.setTo(t.clerk.key());
    answer.setTransferId(static_cast<uint32_t>(t.sender->wireTransferId()));
    answer.setAccepted(true);
    answer.setHost("127.0.0.1");
    answer.setPort(40001);
    t.clerk.deliver(t.visitor.key(), answer.encoded());
    EXPECT_EQ(t.sender->getError(), CVZTunClient::kErrNoServer);
    ASSERT_TRUE(pumpVirtual(
        clock, [&] { return t.sent.cancelled > 0; }, 5000));
    EXPECT_EQ(t.sender->state(), CVZFileTransmiter::kEnded);
    EXPECT_NE(std::find(t.hub.sentTags.begin(), t.hub.sentTags.end(), "FILECANC"), t.hub.sentTags.end());
}

// Blocks that keep being given up (the receiver is gone) end the transfer.
TEST_F(P2pSafety, TunnelSenderGivesUpWhenBlocksKeepFailing)
{
    ASSERT_NE(tunnelServer().port, 0);
    vzplat::ManualTimerClock clock;
    CVZTunClient::setTunnelServer("127.0.0.1", tunnelServer().port);
    Transfer<> t;
    t.hub.droppedTags = {"TRANSFER"};
    ASSERT_TRUE(t.offer("vanish.bin", 10 * 1024 * 1024));
    ASSERT_TRUE(t.accept());
    ASSERT_TRUE(pumpVirtual(
        clock, [&] { return t.received.lastDone > 64 * 1024; }, kHangMs, kInStepMs,
        [&] { return inStep(tunnelServer(), t); }));
    t.hub.droppedTags.insert("FILECANC");
    t.receiver.reset();
    ASSERT_TRUE(pumpVirtual(
        clock, [&] { return t.sent.cancelled > 0; }, 10000, 5));
    EXPECT_EQ(t.sender->state(), CVZFileTransmiter::kEnded);
    EXPECT_GE(t.sender->consecutiveFailures(), CVZFileSender::kMaxBlockFailures);
}

// A stand-in tunnel server on a socket of our own, to answer by hand.
class ScriptedServer : public CVZReUdpSocket
{
public:
    void onPackage() override
    {
        std::vector<uint8_t> data;
        std::string host;
        uint16_t port = 0;
        while (popPackage(data, host, port)) {
            CVZPackage package;
            if (package.parse(data.data(), static_cast<int>(data.size())) >= 0) {
                received.push_back(package.sequence());
                clientPort = port;
            }
        }
    }
    void answer(uint32_t sequence, const std::string& host, int port, uint16_t to)
    {
        CVZPackage reply;
        reply.setValid(true);
        reply.setType(CVZTunClient::kRETN);
        reply.setStatus(CVZTunClient::kNOER);
        reply.setSequence(sequence);
        reply.addParam(CVZPackParam(host));
        reply.addParam(CVZPackParam(port));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(to);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sendData(reply.serialize(), &address, sizeof address);
    }
    uint16_t port()
    {
        sockaddr_in address{};
        int length = sizeof address;
        getSockName(&address, &length);
        return ntohs(address.sin_port);
    }
    std::vector<uint32_t> received;
    uint16_t clientPort = 0;
};

struct CountingTunnel : CVZTunClient
{
    void onRegistered() override { ++registered; }
    void onError() override { ++errors; }
    int registered = 0, errors = 0;
};

TEST_F(P2pSafety, TunnelAnswersCountOnlyFromTheServer)
{
    ScriptedServer server, forger;
    ASSERT_TRUE(server.create(0, L"127.0.0.1"));
    ASSERT_TRUE(forger.create(0, L"127.0.0.1"));
    CVZTunClient::setTunnelServer("127.0.0.1", server.port());
    CountingTunnel client;
    ASSERT_EQ(client.registerWithServer(0u, L"127.0.0.1"), 1);
    ASSERT_TRUE(vztest::pumpUntil([&] { return !server.received.empty(); }));
    const uint32_t sequence = server.received.front();

    forger.answer(sequence, "6.6.6.6", 666, server.clientPort);
    server.answer(sequence + 1, "6.6.6.6", 666, server.clientPort); // no such request
    vztest::pumpFor(100);
    EXPECT_EQ(client.getState(), CVZTunClient::kRegistering);
    EXPECT_EQ(client.registered, 0);

    server.answer(sequence, "203.0.113.5", 40001, server.clientPort);
    ASSERT_TRUE(vztest::pumpUntil([&] { return client.registered > 0; }));
    EXPECT_EQ(client.getState(), CVZTunClient::kRegistered);
    EXPECT_EQ(client.registeredHost(), "203.0.113.5");
    EXPECT_EQ(client.registeredPort(), 40001);
    EXPECT_EQ(client.registered, 1);
    EXPECT_EQ(client.errors, 0);
}

} // namespace
