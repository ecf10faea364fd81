#pragma once
// Shared pieces of the session tests: the Python message server as a child
// process with its JSON control socket, a handler that records every event,
// and a fixture that hands out signed-in sessions.

#include "VZClerkCommands.h"
#include "VZMessageDispatchClient.h"
#include "VZMessageWindow.h"
#include "VZSocketApi.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

#include "vztest_message_server.h"
#include "vztest_process.h"
#include "vztest_pump.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace sessiontest {

// The visitor every session test talks to, and how long a step may take.
const VZContactKey kVisitor(1, 7001);
constexpr int kWaitMs = 20000;

inline uint16_t localPort(CVZMessageDispatchClient& session)
{
    sockaddr_in address{};
    int length = sizeof address;
    return session.getSockName(&address, &length) ? ntohs(address.sin_port) : 0;
}

// The server on a free loopback port.
class ServerProcess : public vztest::MessageServerProcess
{
public:
    bool start() { return MessageServerProcess::start({"--port", "0"}); }

    // Requests the server received, optionally of one type.
    QJsonArray received(int type = -1)
    {
        QJsonObject args;
        if (type >= 0) {
            args.insert("type", type);
        }
        return call("received", args).value("items").toArray();
    }

    QJsonArray inbox(int visitor)
    {
        return call("visitor_inbox", {{"visitor", visitor}}).value("inbox").toArray();
    }

    // Waits for nothing: asleep, with no datagram waiting on its UDP port.
    bool idle() const { return vztest::asleep(pid()) && vztest::udpQueueEmpty(port); }
};

inline QJsonArray key(int kind, int id)
{
    return QJsonArray{kind, id};
}

// Every event, copied out of the call.
class Recorder : public CVZMessageDispatchClientDefaultHandler
{
public:
    struct Message
    {
        VZContactKey sender;
        bool receiptWanted;
        int value;
        bool flag;
        std::string plain;
    };
    struct Result
    {
        int code;
        VZContactKey receiver;
        bool receiptWanted;
        bool resend;
        std::string plain;
    };

    void OnSignIn(int code, int64_t session) override { signIns.push_back({code, session}); }
    void onReSign(std::string host) override { reSigns.push_back(host); }
    void onSignOut(int code) override { signOuts.push_back(code); }
    void onContactNotify(const VZContactKey& key) override { contacts.push_back(key); }
    void onPulse(int code, int value) override { pulses.push_back({code, value}); }
    void onOfflineMessages(const std::vector<CVZMessageInfo>& list) override { offline.push_back(list); }
    void onMessage(const VZContactKey& sender, bool receiptWanted, int value, bool flag, const uint8_t* bytes,
                   int length) override
    {
        messages.push_back({sender, receiptWanted, value, flag, text(bytes, length)});
    }
    void onMessageResult(int code, const VZContactKey& receiver, bool receiptWanted, bool resend,
                         const uint8_t* bytes, int length) override
    {
        results.push_back({code, receiver, receiptWanted, resend, text(bytes, length)});
    }
    void onGroupMessageResult(int code, const std::vector<VZContactKey>& receivers, bool, bool,
                              const uint8_t*, int) override
    {
        groupResults.push_back({code, receivers});
    }
    void onKeyListResult(int code, const std::vector<VZContactKey>& keys) override
    {
        keyLists.push_back({code, keys});
    }
    void onKeyListResult2(int code, const std::vector<VZContactKey>& keys) override
    {
        keyLists2.push_back({code, keys});
    }
    void onCheckOutOfflineMessageResult(int code) override { offlineResults.push_back(code); }
    void onIntResult(int code, int value) override { intResults.push_back({code, value}); }
    void onKeyValueListResult(int code, int value, const std::map<VZContactKey, int>& values,
                              std::string text1, std::string text2, const VZContactKey& key) override
    {
        keyValues.push_back({code, value, values, text1, text2, key});
    }

    struct KeyValue
    {
        int code;
        int value;
        std::map<VZContactKey, int> values;
        std::string text1;
        std::string text2;
        VZContactKey key;
    };

    std::vector<std::pair<int, int64_t>> signIns;
    std::vector<std::string> reSigns;
    std::vector<int> signOuts;
    std::vector<VZContactKey> contacts;
    std::vector<std::pair<int, int>> pulses;
    std::vector<std::vector<CVZMessageInfo>> offline;
    std::vector<Message> messages;
    std::vector<Result> results;
    std::vector<std::pair<int, std::vector<VZContactKey>>> groupResults;
    std::vector<std::pair<int, std::vector<VZContactKey>>> keyLists;
    std::vector<std::pair<int, std::vector<VZContactKey>>> keyLists2;
    std::vector<int> offlineResults;
    std::vector<std::pair<int, int>> intResults;
    std::vector<KeyValue> keyValues;

private:
    static std::string text(const uint8_t* bytes, int length)
    {
        return bytes && length > 0 ? std::string(reinterpret_cast<const char*>(bytes), size_t(length))
                                   : std::string();
    }
};

// A session of the clerk `id` with its recorder.
struct Clerk
{
    Recorder events;
    CVZMessageDispatchClient session;

    Clerk(int id, uint16_t serverPort, const char* host = "127.0.0.1")
    {
        session.setSelf(VZContactKey(0, id));
        session.setSignInText("token-" + std::to_string(id));
        EXPECT_TRUE(session.initialize(host, serverPort));
        session.addHandler(&events);
    }
    ~Clerk() { session.removeHandler(&events); }

    // Signs in and waits for the outcome; returns its code (-1: none came).
    int signIn(int timeoutMs = vztest::kStartTimeoutMs)
    {
        const size_t before = events.signIns.size();
        session.signIn();
        if (!vztest::pumpUntil([&] { return events.signIns.size() > before; }, timeoutMs)) {
            return -1;
        }
        return events.signIns.back().first;
    }

    // A chat line as the application sends it: an encoded "SDTXTMSG".
    bool say(const VZContactKey& to, const std::string& text, bool resend = false)
    {
        CVZCMDSendTextMessageBase command(text);
        command.setTo(to);
        command.setFrom(session.self());
        const std::vector<uint8_t> bytes = command.encoded();
        return session.sendMessageTo(to, 1, resend, bytes.data(), static_cast<int>(bytes.size()));
    }
};

// Text of an encoded "SDTXTMSG", or "" when it is not one.
inline std::string chatText(const std::string& plain)
{
    CVZCMDSendTextMessageBase command(plain.data(), static_cast<int>(plain.size()));
    return command.isParsed() ? command.text() : std::string();
}

class SessionTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(registerAsyncSocketWindowClass(), 0);
        server = new ServerProcess;
        ASSERT_TRUE(server->start()) << "the message server did not start";
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(server, nullptr);
        server->call("reset");
    }

    std::unique_ptr<Clerk> clerk(int id) { return std::make_unique<Clerk>(id, server->port); }

    static ServerProcess* server; // owned by the suite
};

inline ServerProcess* SessionTest::server = nullptr;

// A session test on virtual time: the installed clock moves only when the test runs it.
class VirtualTimeSessionTest : public SessionTest
{
protected:
    // Virtual time in 100-ms steps, with the socket events of each step handled.
    void run(int ms)
    {
        for (int t = 0; t < ms; t += 100) {
            QCoreApplication::processEvents();
            clock.advance(100);
        }
        QCoreApplication::processEvents();
    }

    // Virtual time until the condition holds; false when maxMs ran out first.
    template <typename Pred> bool runUntil(Pred done, int maxMs)
    {
        for (int t = 0; t < maxMs && !done(); t += 100) {
            run(100);
        }
        return done();
    }

    vzplat::ManualTimerClock clock;
};

} // namespace sessiontest
