// Files carried in "ILEPROXY" chunks through the simulated message server,
// between two signed-in sessions: the path of last resort, with its delivery
// results driving the chain.

#include "session_fixture.h"

#include "p2p_fixture.h"

using namespace sessiontest;

namespace {

// Passes the session's events on to the handlers registered here, except
// messages with the given tags: keeps the LAN and the tunnel out of the way.
class TagFilter : public CVZTriggerController<IVZMessageDispatchClientHandler>,
                  public CVZMessageDispatchClientDefaultHandler
{
public:
    std::set<std::string> dropped;

    void onMessage(const VZContactKey& sender, bool receipt, int value, bool flag, const uint8_t* bytes,
                   int length) override
    {
        const CVZUserCommand frame(bytes, length);
        if (frame.isParsed() && dropped.count(frame.tag())) {
            return;
        }
        fire([&](IVZMessageDispatchClientHandler& h) {
            h.onMessage(sender, receipt, value, flag, bytes, length);
        });
    }
    void onMessageResult(int code, const VZContactKey& receiver, bool receipt, bool resend,
                         const uint8_t* bytes, int length) override
    {
        fire([&](IVZMessageDispatchClientHandler& h) {
            h.onMessageResult(code, receiver, receipt, resend, bytes, length);
        });
    }
};

class P2pMessageServer : public SessionTest, public ::testing::WithParamInterface<size_t>
{
protected:
    void carry(size_t size, uint16_t senderPort);
};

TEST_P(P2pMessageServer, ChunksCarryTheFile)
{
    carry(GetParam(), server->port);
}

// The sender's session reaches the server through a relay that loses one in twenty
// of the datagrams each way: chunks whose delivery fails go again.
TEST_P(P2pMessageServer, ChunksCarryTheFileUnderLoss)
{
    p2ptest::ServiceProcess lossy;
    ASSERT_TRUE(lossy.start("lossy_relay", {"--target", "127.0.0.1:" + std::to_string(server->port), "--loss",
                                            "0.05", "--seed", "5"}));
    carry(std::min<size_t>(GetParam(), 128 * 1024), lossy.port);
}

void P2pMessageServer::carry(size_t size, uint16_t senderPort)
{
    auto a = std::make_unique<Clerk>(11, senderPort);
    auto b = clerk(12);
    ASSERT_EQ(a->signIn(), 0);
    ASSERT_EQ(b->signIn(), 0);
    TagFilter filter;
    filter.dropped = {"TRANSFER", "RECVFILE"};
    a->session.addHandler(&filter);
    p2ptest::OfferCatcher catcher;
    b->session.addHandler(&catcher);
    p2ptest::Events sent, received;
    QTemporaryDir dir;
    const std::string from = dir.path().toStdString() + "/chunks.bin";
    const std::string to = dir.path().toStdString() + "/got.bin";
    p2ptest::writeFile(from, size);

    {
        CVZFileSender sender;
        ASSERT_TRUE(sender.open(from));
        sender.setPeer(b->session.self());
        sender.setSelf(a->session.self());
        sender.setSession(&a->session, &filter);
        sender.setEvents(&sent);
        ASSERT_TRUE(sender.offer());
        ASSERT_TRUE(vztest::pumpUntil([&] { return !catcher.offers.empty(); }));

        CVZFileReceiver receiver;
        receiver.initFromSendFile(catcher.offers.back());
        EXPECT_EQ(receiver.path(), "chunks.bin");
        receiver.setSession(&b->session);
        receiver.setEvents(&received);
        receiver.setLocalAddress("127.0.0.1");
        ASSERT_TRUE(receiver.start(to));
        sender.setPaused(false);
        sender.sendProxyChunk();
        ASSERT_TRUE(vztest::pumpUntil([&] { return sent.ended() && received.ended(); }, p2ptest::kHangMs))
            << "sent " << sender.doneSize() << " received " << receiver.doneSize() << " in flight "
            << sender.proxyChunksInFlight() << " states " << sender.state() << "/" << receiver.state()
            << " codes " << [&] {
                   std::string codes;
                   for (const auto& r : a->events.results) {
                       if (r.code != 0) {
                           codes += std::to_string(r.code) + " ";
                       }
                   }
                   return codes + "sign-ins " + std::to_string(a->events.signIns.size()) + " sign-outs " +
                          std::to_string(a->events.signOuts.size());
               }();
        EXPECT_EQ(sent.finished, 1);
        EXPECT_EQ(received.finished, 1);
        EXPECT_EQ(receiver.doneSize(), size);
        EXPECT_EQ(p2ptest::md5Of(from), p2ptest::md5Of(to));
    }
    b->session.removeHandler(&catcher);
    a->session.removeHandler(&filter);
}

INSTANTIATE_TEST_SUITE_P(Sizes, P2pMessageServer,
                         ::testing::Values(size_t(0), size_t(1), size_t(1024 * 1024)),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return std::to_string(info.param) + "_bytes";
                         });

} // namespace
