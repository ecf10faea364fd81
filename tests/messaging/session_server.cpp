// The session against the Python message server over loopback: sign-in and
// its answers, pulses, messages both ways with receipts and duplicate
// suppression, the stored messages in batches, the re-sign notice, sign-out,
// the list requests, malformed packages and packages from a foreign address.
#include "session_fixture.h"

#include "VZTextUtil.h"

#include <algorithm>
#include <functional>
#include <set>

using namespace sessiontest;
using vztest::pumpFor;
using vztest::pumpUntil;

namespace {

class SessionServer : public SessionTest
{
protected:
    // A signed-in clerk.
    std::unique_ptr<Clerk> online(int id)
    {
        auto c = clerk(id);
        EXPECT_EQ(c->signIn(), 0);
        return c;
    }

    QJsonObject inject(int clerkId, QJsonObject args)
    {
        args.insert("to", key(0, clerkId));
        return server->call("inject", args);
    }
};

} // namespace

TEST_F(SessionServer, SignInReportsEachAnswerOfTheServer)
{
    struct Case
    {
        const char* what;
        QJsonObject config;
        int code;
        bool withSession;
    };
    const Case cases[] = {
        {"accepted", {{"signin", QJsonObject{{"status", 0}, {"session", true}}}}, 0, true},
        {"status with session", {{"signin", QJsonObject{{"status", 7}, {"session", true}}}}, 7, true},
        {"no session item", {{"signin", QJsonObject{{"status", 12}, {"session", false}}}}, 1, false},
        {"wrong sign-in text", {{"accounts", QJsonObject{{"0:11", "other"}}}}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server->call("reset");
        server->call("config", c.config);
        auto a = clerk(11);
        ASSERT_EQ(a->signIn(), c.code);
        const int64_t session = a->events.signIns.back().second;
        EXPECT_EQ(session != 0, c.withSession);
        EXPECT_EQ(a->session.getSessionId(), session);
        EXPECT_FALSE(a->session.isSignInPending());
        EXPECT_EQ(a->session.pendingCount(), 0u);
    }
}

TEST_F(SessionServer, SignInSendsKeyTextAndValueAndLaterRequestsCarryTheSession)
{
    auto a = clerk(12);
    a->session.setSignInValue(5);
    ASSERT_EQ(a->signIn(), 0);
    const QJsonArray signIns = server->received(1);
    ASSERT_EQ(signIns.size(), 1);
    const QJsonArray items = signIns[0].toObject().value("items").toArray();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].toObject().value("v").toArray(), key(0, 12));
    EXPECT_EQ(items[1].toObject().value("v").toString(), "token-12");
    EXPECT_EQ(items[2].toObject().value("v").toInt(), 5);

    server->call("config", {{"pulse", QJsonObject{{"status", 0}, {"number", 17}}}});
    a->session.pulse();
    ASSERT_TRUE(pumpUntil([&] { return !a->events.pulses.empty(); }));
    const QJsonArray pulses = server->received(8);
    ASSERT_EQ(pulses.size(), 1);
    const QJsonArray pulseItems = pulses[0].toObject().value("items").toArray();
    EXPECT_EQ(pulseItems[1].toObject().value("v").toVariant().toLongLong(), a->session.getSessionId());
}

TEST_F(SessionServer, ASecondSignInWhileOneIsPendingIsRefusedWithoutSending)
{
    server->call("config", {{"signin", QJsonObject{{"mode", "silent"}}}});
    auto a = clerk(13);
    a->session.signIn();
    a->session.signIn();
    ASSERT_EQ(a->events.signIns.size(), 1u);
    EXPECT_EQ(a->events.signIns[0], std::make_pair(3, int64_t(0)));
    EXPECT_FALSE(a->session.isSignInPending());
    a->session.signIn(); // the report cleared the pending flag
    ASSERT_TRUE(pumpUntil([&] { return server->received(1).size() == 2; }));
    pumpFor(50);
    EXPECT_EQ(server->received(1).size(), 2);
}

TEST_F(SessionServer, EveryThirdSignInStartsFromAFreshSocket)
{
    auto a = clerk(14);
    std::vector<bool> renewed;
    uint16_t port = localPort(a->session);
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(a->signIn(), 0) << "sign-in " << i + 1;
        const uint16_t now = localPort(a->session);
        renewed.push_back(now != port);
        port = now;
    }
    EXPECT_EQ(renewed, (std::vector<bool>{false, false, true, false, false, true}));
    // The fresh socket still talks to the server.
    server->call("config", {{"pulse", QJsonObject{{"status", 0}, {"number", 1}}}});
    a->session.pulse();
    ASSERT_TRUE(pumpUntil([&] { return !a->events.pulses.empty(); }));
}

TEST_F(SessionServer, PulseReportsTheServersAnswer)
{
    struct Case
    {
        int status;
        QJsonValue number;
        bool fired;
    };
    const Case cases[] = {{0, 17, true}, {5, 0, true}, {6, 3, true}, {0, QJsonValue::Null, false}};
    auto a = online(15);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        server->call("config", {{"pulse", QJsonObject{{"status", c.status}, {"number", c.number}}}});
        a->events.pulses.clear();
        const size_t replies = server->received(8).size();
        a->session.pulse();
        ASSERT_TRUE(pumpUntil([&] { return a->session.pendingCount() == 0; }));
        EXPECT_EQ(server->received(8).size(), replies + 1);
        if (c.fired) {
            ASSERT_EQ(a->events.pulses.size(), 1u);
            EXPECT_EQ(a->events.pulses[0], std::make_pair(c.status, c.number.toInt()));
        } else {
            EXPECT_TRUE(a->events.pulses.empty());
        }
    }
}

TEST_F(SessionServer, PulseWithoutSessionSendsNothing)
{
    auto a = clerk(16);
    a->session.pulse();
    pumpFor(30);
    EXPECT_EQ(server->received(8).size(), 0);
    EXPECT_TRUE(a->events.pulses.empty());
}

TEST_F(SessionServer, MessagesToAVisitorAreEncipheredUnderTheOwnIdAndReported)
{
    auto a = online(21);
    const std::string text = "您好，有什么可以帮您？";
    ASSERT_TRUE(a->say(kVisitor, text));
    ASSERT_TRUE(pumpUntil([&] { return !a->events.results.empty(); }));
    const Recorder::Result& result = a->events.results[0];
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.receiver, kVisitor);
    EXPECT_FALSE(result.receiptWanted);
    EXPECT_FALSE(result.resend);
    EXPECT_EQ(chatText(result.plain), text);

    const QJsonArray inbox = server->inbox(7001);
    ASSERT_EQ(inbox.size(), 1);
    const QJsonObject command = inbox[0].toObject().value("command").toObject();
    EXPECT_EQ(command.value("tag").toString(), "SDTXTMSG");
    EXPECT_EQ(command.value("text").toString().toStdString(), text);
    // The message id is the counter followed by the time in seconds.
    const qint64 id = inbox[0].toObject().value("message_id").toVariant().toLongLong();
    EXPECT_GT(id, CVZMessageDispatchClient::kUniqueMessageIdFloor);
    const QJsonArray items = server->received(3)[0].toObject().value("items").toArray();
    ASSERT_EQ(items.size(), 7);
    EXPECT_EQ(items[2].toObject().value("v").toArray(), key(1, 7001));
    EXPECT_FALSE(items[3].toObject().value("v").toBool()); // no receipt asked for
}

TEST_F(SessionServer, WithoutSessionSendMessageSendsNothingAndReportsFailure)
{
    auto a = clerk(22);
    EXPECT_FALSE(a->say(kVisitor, "lost"));
    pumpFor(30);
    EXPECT_EQ(server->received(3).size(), 0);
    EXPECT_EQ(a->session.pendingCount(), 0u);
}

TEST_F(SessionServer, AScriptedVisitorSignsInToAWebSiteAndWrites)
{
    auto a = online(23);
    server->call("visitor_script", {{"visitor", 7001}, {"to", key(0, 23)}, {"website", 4}, {"text", "在吗"}});
    ASSERT_TRUE(pumpUntil([&] { return a->events.messages.size() == 2; }));
    const auto& signIn = a->events.messages[0];
    EXPECT_EQ(signIn.sender, kVisitor);
    CVZVisitorSignInNotifyCommand notice(signIn.plain.data(), static_cast<int>(signIn.plain.size()));
    ASSERT_TRUE(notice.isParsed());
    EXPECT_EQ(notice.visitorId(), 7001);
    EXPECT_EQ(notice.webSiteId(), 4u);
    EXPECT_EQ(notice.to(), VZContactKey(0, 23));
    EXPECT_EQ(chatText(a->events.messages[1].plain), "在吗");
}

TEST_F(SessionServer, ClerksReachEachOtherThroughTheServer)
{
    auto a = online(24);
    auto b = online(25);
    ASSERT_TRUE(a->say(VZContactKey(0, 25), "from a"));
    ASSERT_TRUE(b->say(VZContactKey(0, 24), "from b"));
    ASSERT_TRUE(pumpUntil([&] { return a->events.messages.size() == 1 && b->events.messages.size() == 1; }));
    EXPECT_EQ(b->events.messages[0].sender, VZContactKey(0, 24));
    EXPECT_EQ(chatText(b->events.messages[0].plain), "from a");
    EXPECT_EQ(chatText(a->events.messages[0].plain), "from b");
}

TEST_F(SessionServer, AReceiptGoesBackOnlyWhenTheMessageAsksForIt)
{
    auto a = online(26);
    const qint64 asked = inject(26, {{"receipt", true}, {"number", 9}, {"flag", true}})
                             .value("message_id")
                             .toVariant()
                             .toLongLong();
    inject(26, {{"receipt", false}});
    ASSERT_TRUE(pumpUntil([&] { return a->events.messages.size() == 2; }));
    EXPECT_TRUE(a->events.messages[0].receiptWanted);
    EXPECT_EQ(a->events.messages[0].value, 9);
    EXPECT_TRUE(a->events.messages[0].flag);
    ASSERT_TRUE(pumpUntil([&] { return !server->call("receipts").value("receipts").toArray().isEmpty(); }));
    pumpFor(50);
    const QJsonArray receipts = server->call("receipts").value("receipts").toArray();
    ASSERT_EQ(receipts.size(), 1);
    EXPECT_EQ(receipts[0].toObject().value("from").toArray(), key(0, 26));
    EXPECT_EQ(receipts[0].toObject().value("to").toArray(), key(1, 7001));
    EXPECT_EQ(receipts[0].toObject().value("message_id").toVariant().toLongLong(), asked);
}

TEST_F(SessionServer, RepeatedMessageIdsAboveTenMillionAreDeliveredOncePerSender)
{
    struct Case
    {
        const char* what;
        QJsonArray from;
        qint64 id;
        int times;
        size_t delivered; // in total so far
    };
    auto a = online(27);
    const Case cases[] = {
        {"unique id repeated", key(1, 42), 10000001, 3, 1},
        {"same id, another sender", key(1, 43), 10000001, 2, 2},
        {"same id and sender id, other kind", key(0, 42), 10000001, 1, 2},
        {"ids up to ten million are not remembered", key(1, 42), 10000000, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        inject(27, {{"from", c.from}, {"message_id", c.id}, {"times", c.times}, {"receipt", true}});
        inject(27, {{"from", key(1, 99)}, {"fields", QJsonObject{{"text", "marker"}}}});
        ASSERT_TRUE(pumpUntil([&] {
            return !a->events.messages.empty() && chatText(a->events.messages.back().plain) == "marker";
        }));
        a->events.messages.pop_back();
        EXPECT_EQ(a->events.messages.size(), c.delivered);
    }
    // One receipt per delivered message: repeats are dropped before the receipt.
    ASSERT_TRUE(pumpUntil([&] { return server->call("receipts").value("receipts").toArray().size() >= 4; }));
    pumpFor(50);
    EXPECT_EQ(server->call("receipts").value("receipts").toArray().size(), 4);
}

TEST_F(SessionServer, AMessageForAnotherReceiverIsDropped)
{
    auto a = online(28);
    inject(28, {{"receiver", key(1, 28)}, {"receipt", true}}); // own id, other kind
    inject(28, {{"receiver", key(0, 29)}, {"receipt", true}}); // another clerk
    inject(28, {{"fields", QJsonObject{{"text", "marker"}}}}); // for us
    ASSERT_TRUE(pumpUntil([&] { return !a->events.messages.empty(); }));
    pumpFor(30);
    ASSERT_EQ(a->events.messages.size(), 1u);
    EXPECT_EQ(chatText(a->events.messages[0].plain), "marker");
    EXPECT_TRUE(server->call("receipts").value("receipts").toArray().isEmpty());
}

TEST_F(SessionServer, StoredMessagesArriveInTheServersBatches)
{
    server->call("config", {{"offline_batch", 10}});
    server->call("store_offline", {{"to", key(0, 31)}, {"from", key(1, 7002)}, {"count", 25}});
    auto a = online(31);
    a->session.checkOutOfflineMessage();
    ASSERT_TRUE(
        pumpUntil([&] { return a->events.offline.size() == 3 && !a->events.offlineResults.empty(); }));
    EXPECT_EQ(a->events.offlineResults, std::vector<int>{0});
    std::vector<size_t> sizes;
    std::vector<uint32_t> numbers;
    for (const auto& batch : a->events.offline) {
        sizes.push_back(batch.size());
        for (const CVZMessageInfo& info : batch) {
            numbers.push_back(info.number());
            EXPECT_TRUE(info.isValid());
            EXPECT_EQ(info.contactKey(), VZContactKey(1, 7002));
            EXPECT_TRUE(info.firstFlag());
            EXPECT_FALSE(info.secondFlag());
        }
    }
    EXPECT_EQ(sizes, (std::vector<size_t>{10, 10, 5}));
    std::vector<uint32_t> expected(25);
    for (uint32_t i = 0; i < 25; ++i) {
        expected[i] = i;
    }
    EXPECT_EQ(numbers, expected);
    // The record's bytes are the body as the visitor enciphered it.
    const CVZMessageInfo& first = a->events.offline[0][0];
    const std::string body(reinterpret_cast<const char*>(first.bytes()), size_t(first.length()));
    EXPECT_EQ(chatText(textCipher(body, false, "7002")), "offline 0");
}

TEST_F(SessionServer, AMessageToAnAbsentClerkWaitsForItsNextFetch)
{
    auto a = online(32);
    ASSERT_TRUE(a->say(VZContactKey(0, 33), "while you were away"));
    ASSERT_TRUE(pumpUntil([&] { return !a->events.results.empty(); }));
    auto b = online(33);
    b->session.checkOutOfflineMessage();
    ASSERT_TRUE(pumpUntil([&] { return !b->events.offline.empty(); }));
    ASSERT_EQ(b->events.offline[0].size(), 1u);
    const CVZMessageInfo& info = b->events.offline[0][0];
    EXPECT_EQ(info.contactKey(), VZContactKey(0, 32));
    const std::string body(reinterpret_cast<const char*>(info.bytes()), size_t(info.length()));
    EXPECT_EQ(chatText(textCipher(body, false, "32")), "while you were away");
}

TEST_F(SessionServer, SigningInElsewhereBringsTheReSignNotice)
{
    auto first = online(34);
    const int64_t firstSession = first->session.getSessionId();
    // A notice naming another session is not for this one.
    server->call("resign", {{"to", key(0, 34)}, {"session", QJsonValue(qint64(firstSession + 1))}});
    auto second = online(34);
    ASSERT_TRUE(pumpUntil([&] { return !first->events.reSigns.empty(); }));
    pumpFor(30);
    EXPECT_EQ(first->events.reSigns, std::vector<std::string>{"127.0.0.1"});
    EXPECT_TRUE(second->events.reSigns.empty());
    // The notice leaves the session number alone: the core signs out.
    EXPECT_EQ(first->session.getSessionId(), firstSession);
}

TEST_F(SessionServer, SignOutIsAnsweredAndEndsTheServersSession)
{
    auto a = online(35);
    a->session.signOut();
    ASSERT_TRUE(pumpUntil([&] { return !a->events.signOuts.empty(); }));
    EXPECT_EQ(a->events.signOuts, std::vector<int>{0});
    EXPECT_TRUE(server->call("parties").value("parties").toArray().isEmpty());
    a->session.signOut(); // a second one names a session the server no longer has
    ASSERT_TRUE(pumpUntil([&] { return a->events.signOuts.size() == 2; }));
    EXPECT_EQ(a->events.signOuts[1], 5);
}

TEST_F(SessionServer, ContactNoticeNamesOneKey)
{
    auto a = online(36);
    server->call("contact_notice", {{"to", key(0, 36)}, {"key", key(1, 555)}});
    ASSERT_TRUE(pumpUntil([&] { return !a->events.contacts.empty(); }));
    EXPECT_EQ(a->events.contacts[0], VZContactKey(1, 555));
}

TEST_F(SessionServer, PackagesFromAForeignAddressAreIgnored)
{
    auto a = online(37);
    // Another host: the server's socket on another loopback address.
    inject(37, {{"foreign", true}, {"fields", QJsonObject{{"text", "foreign"}}}});
    server->call("send_package", {{"to", key(0, 37)},
                                  {"type", 12},
                                  {"foreign", true},
                                  {"items", QJsonArray{QJsonObject{{"t", "key"}, {"v", key(1, 1)}}}}});
    pumpFor(100);
    inject(37, {{"fields", QJsonObject{{"text", "genuine"}}}});
    ASSERT_TRUE(pumpUntil([&] { return !a->events.messages.empty(); }));
    pumpFor(50);
    ASSERT_EQ(a->events.messages.size(), 1u);
    EXPECT_EQ(chatText(a->events.messages[0].plain), "genuine");
    EXPECT_TRUE(a->events.contacts.empty());

    // A datagram from a socket of the test on another host is not even acknowledged.
    const uint16_t clientPort = localPort(a->session);
    vzplat::SOCKET probe = vzplat::socketRaw(SOCK_DGRAM);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(0x7F000002);
    ASSERT_EQ(::bind(probe, reinterpret_cast<const sockaddr*>(&local), sizeof local), 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(clientPort);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    CVZPackage package;
    package.setValid(true);
    package.setType(CVZMessageDispatchClient::kContactNotify);
    package.addParam(VZContactKey(1, 2).toPackParam());
    const std::vector<uint8_t> bytes = package.serialize();
    CVZUdpBlock block(77, 0, CVZUdpBlock::KindData, bytes.data(), static_cast<int>(bytes.size()), 1, true);
    const std::vector<uint8_t> datagram = block.serialize();
    ASSERT_EQ(vzplat::sendToRaw(probe, datagram.data(), static_cast<int>(datagram.size()), 0,
                                reinterpret_cast<const sockaddr*>(&to), sizeof to),
              static_cast<int>(datagram.size()));
    pumpFor(100);
    uint8_t answer[64];
    vzplat::setNonBlocking(probe, true);
    EXPECT_LT(vzplat::recvRaw(probe, answer, sizeof answer, 0), 0);
    vzplat::closeSocket(probe);
    EXPECT_TRUE(a->events.contacts.empty());
}

TEST_F(SessionServer, MalformedPackagesAreDroppedAndTheSessionGoesOn)
{
    auto a = online(38);
    const QJsonObject shortKey{{"t", "raw"}, {"type", 25}, {"hex", "00000001"}};
    const QJsonObject wrongType{{"t", "int"}, {"v", 1}};
    const QJsonArray packages{
        QJsonObject{{"type", 12}, {"items", QJsonArray{shortKey}}},                    // cut key
        QJsonObject{{"type", 12}, {"items", QJsonArray{}}},                            // missing key
        QJsonObject{{"type", 3}, {"items", QJsonArray{wrongType, wrongType}}},         // message items
        QJsonObject{{"type", 7}, {"items", QJsonArray{wrongType}}},                    // re-sign items
        QJsonObject{{"type", 18}, {"items", QJsonArray{wrongType}}},                   // no list
        QJsonObject{{"type", 5}, {"sequence", 4000000000LL}, {"items", QJsonArray{}}}, // no request
        QJsonObject{{"type", 99}, {"items", QJsonArray{}}},                            // unknown type
    };
    for (const QJsonValue& p : packages) {
        QJsonObject args = p.toObject();
        args.insert("to", key(0, 38));
        server->call("send_package", args);
    }
    // A pulse reply whose number item is missing fires nothing either.
    server->call("config", {{"pulse", QJsonObject{{"status", 0}, {"number", QJsonValue::Null}}}});
    a->session.pulse();
    inject(38, {{"fields", QJsonObject{{"text", "still here"}}}});
    ASSERT_TRUE(pumpUntil([&] { return !a->events.messages.empty() && a->session.pendingCount() == 0; }));
    pumpFor(30);
    EXPECT_EQ(a->events.messages.size(), 1u);
    EXPECT_TRUE(a->events.contacts.empty());
    EXPECT_TRUE(a->events.reSigns.empty());
    EXPECT_TRUE(a->events.offline.empty());
    EXPECT_TRUE(a->events.pulses.empty());
}

TEST_F(SessionServer, GroupAndListRequestsGoOutInTheirBatches)
{
    auto a = online(39);
    std::vector<VZContactKey> receivers;
    for (int i = 1; i <= 31; ++i) {
        receivers.push_back(VZContactKey(1, 8000 + i));
    }
    const std::string plain = "group";
    EXPECT_FALSE(a->session.sendGroupMessage({}, false, nullptr, 0));
    EXPECT_TRUE(a->session.sendGroupMessage(receivers, false, reinterpret_cast<const uint8_t*>(plain.data()),
                                            static_cast<int>(plain.size())));
    std::vector<VZContactKey> keys;
    for (int i = 1; i <= 250; ++i) {
        keys.push_back(VZContactKey(0, i));
    }
    EXPECT_FALSE(a->session.sendKeyList({}));
    EXPECT_TRUE(a->session.sendKeyList(keys));
    EXPECT_TRUE(a->session.sendKeyList2(keys));
    EXPECT_TRUE(a->session.sendNumber(77));
    EXPECT_TRUE(a->session.sendKeyValueRequest(3, {VZContactKey(0, 39), VZContactKey(0, 40)}, "one", "two",
                                               VZContactKey(1, 5)));
    ASSERT_TRUE(pumpUntil([&] {
        return a->events.groupResults.size() == 2 && a->events.keyLists.size() == 3 &&
               a->events.keyLists2.size() == 1 && !a->events.intResults.empty() &&
               !a->events.keyValues.empty();
    }));

    auto listSizes = [&](int type) {
        std::vector<int> sizes;
        for (const QJsonValue& r : server->received(type)) {
            sizes.push_back(r.toObject().value("items").toArray()[2].toObject().value("v").toArray().size());
        }
        return sizes;
    };
    EXPECT_EQ(listSizes(9), (std::vector<int>{29, 2}));
    EXPECT_EQ(listSizes(10), (std::vector<int>{99, 100, 51}));
    EXPECT_EQ(listSizes(11), (std::vector<int>{250}));
    const QJsonArray groups = server->received(9);
    EXPECT_NE(
        groups[0].toObject().value("items").toArray()[6].toObject().value("v").toVariant().toLongLong(),
        groups[1].toObject().value("items").toArray()[6].toObject().value("v").toVariant().toLongLong());
    // Each package carries the body enciphered under the own id.
    EXPECT_EQ(groups[1].toObject().value("plain_hex").toString(), QString(QByteArray("group").toHex()));

    std::multiset<size_t> groupSizes;
    for (const auto& r : a->events.groupResults) {
        groupSizes.insert(r.second.size());
        EXPECT_EQ(r.first, 0);
    }
    EXPECT_EQ(groupSizes, (std::multiset<size_t>{29, 2}));
    EXPECT_EQ(a->events.intResults[0], std::make_pair(0, 77));
    const Recorder::KeyValue& kv = a->events.keyValues[0];
    EXPECT_EQ(kv.value, 3);
    EXPECT_EQ(kv.text1, "one");
    EXPECT_EQ(kv.text2, "two");
    EXPECT_EQ(kv.key, VZContactKey(1, 5));
    // The server answers 1 for a signed-in clerk, 0 otherwise.
    EXPECT_EQ(kv.values, (std::map<VZContactKey, int>{{VZContactKey(0, 39), 1}, {VZContactKey(0, 40), 0}}));
}

// The application signs in again from inside OnSignIn; every third attempt
// closes and re-creates the socket under the running event.
TEST_F(SessionServer, SigningInAgainFromInsideTheEventWorksAndRenewsTheSocket)
{
    struct Retrier : CVZMessageDispatchClientDefaultHandler
    {
        CVZMessageDispatchClient* session = nullptr;
        ServerProcess* server = nullptr;
        std::vector<int> codes;
        std::vector<uint16_t> ports; // the socket each outcome arrived on
        void OnSignIn(int code, int64_t) override
        {
            codes.push_back(code);
            ports.push_back(localPort(*session));
            if (code != 0 && codes.size() < 5) {
                if (codes.size() == 3) {
                    server->call("config", {{"signin", QJsonObject{{"status", 0}, {"session", true}}}});
                }
                session->signIn();
            }
        }
    };
    server->call("config", {{"signin", QJsonObject{{"status", 12}, {"session", false}}}});
    auto a = clerk(41);
    Retrier retrier;
    retrier.session = &a->session;
    retrier.server = server;
    a->session.addHandler(&retrier);
    a->session.signIn();
    ASSERT_TRUE(pumpUntil([&] { return retrier.codes.size() == 4; }));
    pumpFor(30);
    EXPECT_EQ(retrier.codes, (std::vector<int>{1, 1, 1, 0}));
    EXPECT_EQ(retrier.ports[1], retrier.ports[0]);
    EXPECT_NE(retrier.ports[2], retrier.ports[1]); // the third attempt went out on a fresh socket
    EXPECT_EQ(retrier.ports[3], retrier.ports[2]);
    EXPECT_NE(a->session.getSessionId(), 0);
    EXPECT_EQ(server->received(1).size(), 4);
    a->session.removeHandler(&retrier);
}

TEST_F(SessionServer, TheServerNameIsResolvedAtSignInAndOnlyItsEndpointIsHeard)
{
    auto a = std::make_unique<Clerk>(42, server->port, "localhost");
    ASSERT_EQ(a->signIn(), 0);
    EXPECT_EQ(a->session.serverAddress().sin_addr.s_addr, htonl(INADDR_LOOPBACK));

    // A new host takes effect at the next sign-in; until then requests and
    // answers still use the endpoint resolved before.
    a->session.setServerHost("127.0.0.2");
    server->call("config", {{"pulse", QJsonObject{{"status", 0}, {"number", 2}}}});
    a->session.pulse();
    ASSERT_TRUE(pumpUntil([&] { return !a->events.pulses.empty(); }));

    // Signed in towards 127.0.0.2, the server at 127.0.0.1 is foreign.
    a->session.signIn();
    EXPECT_EQ(a->session.serverAddress().sin_addr.s_addr, htonl(0x7F000002));
    inject(42, {{"fields", QJsonObject{{"text", "from the old server"}}}});
    pumpFor(100);
    EXPECT_TRUE(a->events.messages.empty());
}
