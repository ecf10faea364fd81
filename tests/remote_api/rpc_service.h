#pragma once
// The simulated remote API (tests/service/remote_api.py) as a child process:
// started on a loopback port, driven by one JSON command per line on its
// stdin, stopped at the end. Every wait has a time-out. Also the scaffolding
// of the operation tests: calls on heap entities that their reply deletes,
// and one runner for a table of wire cases.

#include "common/VZWebSiteClerkModule.h"
#include "vztest_json_service.h"
#include "vztest_pump.h"
#include "vztest_shared_server.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace vztest {

// How long a test waits for the reply of one call: generous, as CI machines
// are loaded and the service answers from another process.
constexpr int kRpcReplyWaitMs = 60000;

class RpcService : public JsonLineService
{
public:
    // Starts the server and points the global client at it.
    bool start()
    {
        if (!JsonLineService::start("service.remote_api"))
            return false;
        vzrpc::setServerUrl(baseUrl() + "vzwebsiteclerkserver");
        return true;
    }

    // The KefuRPCServer form of the address: the RPC name is appended to it.
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port()) + "/cgi-bin/"; }

    void script(const QString& method, const QJsonArray& actions)
    {
        command({{"cmd", "script"}, {"method", method}, {"actions", actions}});
    }
    void scriptAll(const QJsonArray& actions) { script("*", actions); }

    QJsonArray calls() { return command({{"cmd", "calls"}}).value("calls").toArray(); }
    // The raw POST body of call i.
    QByteArray body(int i)
    {
        return QByteArray::fromBase64(calls().at(i).toObject().value("body").toString().toLatin1());
    }
    // The struct parameter of the last call, as xmlrpc.client parsed it.
    QJsonObject lastParams()
    {
        const QJsonArray all = calls();
        if (all.isEmpty())
            return {};
        return all.last().toObject().value("params").toArray().at(0).toObject();
    }
    void reset() { command({{"cmd", "reset"}}); }

    // Waits until the server holds `count` calls, running the event loop
    // meanwhile: when the requests to hold queue behind others, the next one
    // starts only in a turn of the GUI thread, so a blocking wait would starve
    // it. Returns the held call indexes.
    QJsonArray heldWhileRunning(int count, int timeoutMs = kRpcReplyWaitMs)
    {
        QJsonArray held;
        pumpUntil(
            [&] {
                held = command({{"cmd", "held"}, {"count", count}, {"timeout", 0}}).value("held").toArray();
                return held.size() >= count;
            },
            timeoutMs);
        return held;
    }
};

// A suite against the simulated remote API: every test starts with a fresh
// script and ends with nothing in flight (held calls are released first).
class RpcServiceTest : public SharedServerTest<RpcService>
{
protected:
    void SetUp() override
    {
        ASSERT_NE(s_server, nullptr);
        s_server->reset();
        vzrpc::setServerUrl(s_server->baseUrl() + "vzwebsiteclerkserver");
    }
    void TearDown() override
    {
        // Nothing may be left for the next test (or for the leak check).
        s_server->command({{"cmd", "release_all"}});
        EXPECT_TRUE(pumpUntil([] { return vzrpc::g_webSiteClerkModule.pendingCount() == 0; }, 60000));
        pumpFor(20); // completions posted by the last transfers
    }

    RpcService& service() { return *s_server; }
};

// Top-level member names of a call's parameter struct, in body order.
inline std::vector<std::string> topLevelKeys(const QByteArray& body)
{
    // Nested structs sit inside member values; only names at depth 1 count.
    std::vector<std::string> keys;
    int depth = 0;
    for (int at = 0; at < body.size();) {
        if (body.mid(at, 8) == "<struct>") {
            ++depth;
            at += 8;
        } else if (body.mid(at, 9) == "</struct>") {
            --depth;
            at += 9;
        } else if (depth == 1 && body.mid(at, 6) == "<name>") {
            const int end = body.indexOf("</name>", at);
            keys.push_back(body.mid(at + 6, end - at - 6).toStdString());
            at = end + 7;
        } else {
            ++at;
        }
    }
    return keys;
}

// Connects to a heap entity's reply signal a slot that deletes the entity,
// as the client's callers do, and then passes the reply's outputs (those
// after the entity) to `report`.
template <class Entity, class Signal, class Base, class Report>
void deleteOnReply(Entity* entity, Signal Base::*signal, Report report)
{
    (entity->*signal).connect([entity, report](auto&, auto&... outputs) {
        delete entity;
        report(outputs...);
    });
}

// An operation called on a new heap entity that its reply deletes; `done`
// runs once the reply came.
template <class Entity, class Signal, class Base, class Call>
std::function<bool(std::function<void()> done)> heapCall(Signal Base::*signal, Call call)
{
    return [signal, call](std::function<void()> done) {
        auto* entity = new Entity;
        deleteOnReply(entity, signal, [done](auto&...) { done(); });
        return call(*entity);
    };
}

// The same with the reply's err, the output at ErrAt, passed to `done`.
template <class Entity, std::size_t ErrAt, class Signal, class Base, class Call>
std::function<bool(std::function<void(int)> done)> heapCallWithErr(Signal Base::*signal, Call call)
{
    return [signal, call](std::function<void(int)> done) {
        auto* entity = new Entity;
        deleteOnReply(entity, signal,
                      [done](auto&... outputs) { done(std::get<ErrAt>(std::tie(outputs...))); });
        return call(*entity);
    };
}

// One operation as it goes on the wire.
struct WireCase
{
    std::string name;
    const char* method;
    // Calls the operation and connects `done` to its signal; returns its result.
    std::function<bool(std::function<void()> done)> call;
    QJsonObject params;                // as xmlrpc.client reads them
    std::vector<const char*> wireKeys; // top-level members as they stand in the body
};

// Each case alone: the one call the service got names the method, and its
// parameters and their order in the body are the expected ones.
inline void expectWireCases(RpcService& service, const std::vector<WireCase>& cases)
{
    for (const WireCase& c : cases) {
        SCOPED_TRACE(c.name);
        service.reset();
        int fired = 0;
        ASSERT_TRUE(c.call([&fired] { ++fired; }));
        ASSERT_TRUE(pumpUntil([&] { return fired == 1; }, kRpcReplyWaitMs));
        const QJsonArray calls = service.calls();
        ASSERT_EQ(calls.size(), 1);
        const QJsonObject call = calls[0].toObject();
        EXPECT_EQ(call.value("method").toString(), c.method);
        const QJsonObject params = call.value("params").toArray().at(0).toObject();
        EXPECT_EQ(params, c.params) << QJsonDocument(params).toJson().toStdString();
        EXPECT_EQ(topLevelKeys(service.body(0)),
                  std::vector<std::string>(c.wireKeys.begin(), c.wireKeys.end()));
    }
}

} // namespace vztest
