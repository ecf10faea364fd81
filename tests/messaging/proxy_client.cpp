// The UDP-over-TCP proxy client against a fake relay: datagrams wrapped in
// "UDPPROXY" frames addressed to our own connection, and only "UDPPROXY"
// frames handed to the reliable-UDP socket.

#include "relay_test_util.h"

#include "VZFileCommands.h"
#include "VZReUdpSocket.h"
#include "VZUdpPackage.h"
#include "VZUdpProxyClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace relaytest;
using vztest::pumpUntil;

namespace {

// Records the peers it is asked about and the packages it completes.
class CRecordingReUdp : public CVZReUdpSocket
{
public:
    void onPackage() override
    {
        std::vector<uint8_t> data;
        std::string host;
        uint16_t port = 0;
        while (popPackage(data, host, port))
            packages.push_back({std::string(data.begin(), data.end()), host, port});
    }

    struct SPackage
    {
        std::string bytes;
        std::string host;
        uint16_t port;
    };
    std::vector<SPackage> packages;
    std::vector<std::pair<uint32_t, uint16_t>> asked;
    bool acceptAll = true;

protected:
    bool acceptsPeer(const sockaddr_in& from) override
    {
        asked.emplace_back(ntohl(from.sin_addr.s_addr), ntohs(from.sin_port));
        return acceptAll;
    }
};

Bytes datagramOf(const std::string& payload, uint64_t packageId)
{
    const CVZUdpBlock block(packageId, 0, CVZUdpBlock::KindData,
                            reinterpret_cast<const uint8_t*>(payload.data()),
                            static_cast<int>(payload.size()), 1, false);
    return block.serialize();
}

std::string proxyBody(const std::string& host, uint16_t port, const Bytes& datagram)
{
    const CVZUdpProxyCommand command(host, port, datagram.data(), static_cast<int>(datagram.size()));
    const Bytes encoded = command.encoded();
    return std::string(encoded.begin(), encoded.end());
}

class ProxyClient : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_EQ(registerAsyncSocketWindowClass(), 0); }

    void SetUp() override
    {
        ASSERT_TRUE(socket.create());
        proxy.setTargetHost("127.0.0.1");
        proxy.setTargetPort(7000);
        ASSERT_TRUE(proxy.connectToRelay("127.0.0.1", relay.port));
        ASSERT_TRUE(relay.accept());
        ASSERT_TRUE(relay.write(hello(31)));
        ASSERT_TRUE(pumpUntil([&] { return proxy.getConnectionId() == 31; }));
    }

    CFakeRelay relay;
    CRecordingReUdp socket;
    CVZUdpProxyClient proxy;
};

} // namespace

TEST_F(ProxyClient, ADatagramGoesOutAsOneFrameToTheOwnConnection)
{
    const Bytes datagram(40, 0x5A);
    const std::string body = proxyBody("127.0.0.1", 7000, datagram);
    EXPECT_EQ(proxy.sendDatagram(datagram.data(), 40), static_cast<int>(body.size()));
    const Bytes sent = relay.read(16 + body.size());
    ASSERT_EQ(sent.size(), 16 + body.size());
    // Every byte but the command's own sequence (frame bytes 26..29).
    Bytes expected = frameBytes(1, 31, body, 31);
    std::copy(sent.begin() + 26, sent.begin() + 30, expected.begin() + 26);
    EXPECT_EQ(sent, expected);
    const CVZUdpProxyCommand read(sent.data() + 16, static_cast<int>(body.size()));
    ASSERT_TRUE(read.isParsed());
    EXPECT_EQ(read.host(), "127.0.0.1");
    EXPECT_EQ(read.port(), 7000);
    EXPECT_EQ(read.data(), datagram);
}

TEST_F(ProxyClient, OnlyProxyCommandsReachTheSocketAfterItIsAttached)
{
    const Bytes datagram = datagramOf(std::string(40, 'd'), 1);
    const std::string proxied = proxyBody("127.0.0.1", 7000, datagram);
    // Before a socket is attached: dropped.
    ASSERT_TRUE(relay.write(frameBytes(1, 31, proxied, 31)));
    ASSERT_TRUE(pumpUntil([&] { return proxy.receivedTarget() == 31; }));
    vztest::pumpFor(20);

    proxy.setReUdpSocket(&socket);
    CVZCMDFileCancel other;
    const Bytes otherBytes = other.encoded();
    ASSERT_TRUE(relay.write(frameBytes(1, 31, std::string(otherBytes.begin(), otherBytes.end()), 31) +
                            frameBytes(1, 31, "garbage", 31) + frameBytes(1, 31, proxied, 31)));
    ASSERT_TRUE(pumpUntil([&] { return socket.packages.size() == 1; }));
    // Only the proxied datagram was looked at, as coming from the host and port it names.
    ASSERT_EQ(socket.asked.size(), 1u);
    EXPECT_EQ(socket.asked[0], std::make_pair(uint32_t(INADDR_LOOPBACK), uint16_t(7000)));
    EXPECT_EQ(socket.packages[0].bytes, std::string(40, 'd'));
    EXPECT_EQ(socket.packages[0].port, 7000);
}

TEST_F(ProxyClient, DatagramsFromAnotherEndpointAreLeftToTheSocketsPeerCheck)
{
    proxy.setReUdpSocket(&socket);
    socket.acceptAll = false;
    ASSERT_TRUE(relay.write(frameBytes(1, 31, proxyBody("127.0.0.2", 9, datagramOf("x", 2)), 31)));
    ASSERT_TRUE(pumpUntil([&] { return socket.asked.size() == 1; }));
    vztest::pumpFor(20);
    EXPECT_TRUE(socket.packages.empty());
}

TEST_F(ProxyClient, AHalfSentFrameIsFinishedBeforeTheNext)
{
    // Fill the relay connection until a send would block, without the fake
    // relay reading: the client must keep what did not go out.
    const Bytes datagram(1200, 0x11);
    int frames = 0;
    while (proxy.canSend() && frames < 100000) {
        proxy.sendDatagram(datagram.data(), static_cast<int>(datagram.size()));
        ++frames;
    }
    ASSERT_FALSE(proxy.canSend());
    const std::string body = proxyBody("127.0.0.1", 7000, datagram);
    const size_t frameSize = 16 + body.size();
    // Once the relay reads, the write event flushes the rest: the stream holds
    // whole frames only.
    const Bytes stream = relay.read(frames * frameSize, 5000);
    ASSERT_TRUE(pumpUntil([&] { return proxy.canSend(); }));
    ASSERT_EQ(stream.size() % frameSize, 0u);
    const Bytes head = frameBytes(1, 31, body, 31);
    for (size_t at = 0; at < stream.size(); at += frameSize) {
        SCOPED_TRACE(at / frameSize);
        ASSERT_EQ(Bytes(stream.begin() + static_cast<long>(at), stream.begin() + static_cast<long>(at + 16)),
                  Bytes(head.begin(), head.begin() + 16));
        const CVZUdpProxyCommand read(stream.data() + at + 16, static_cast<int>(body.size()));
        ASSERT_TRUE(read.isParsed());
        ASSERT_EQ(read.data(), datagram);
    }
}
