#pragma once
// Two file-transfer endpoints in one process: an in-process stand-in for the
// message server that carries commands between two sessions (optionally
// dropping tags or failing deliveries), event recorders, the tunnel server and
// TCP relay of tests/service as child processes, and pumps on real or
// virtual time.

#include "../common/vztest_child.h"
#include "../common/vztest_pump.h"
#include "VZFileCommands.h"
#include "VZFileReceiver.h"
#include "VZFileSender.h"
#include "VZMD5.h"
#include "VZMessageDispatch.h"
#include "VZMessageWindow.h"
#include "VZTriggerController.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/ioctl.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace p2ptest {

using Key = CVZContact::SVZContactKey;

inline std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FakeHub;

// One party's session: sends go through the hub, events reach its handlers.
class FakeSession : public IVZMessageDispatch, public CVZTriggerController<IVZMessageDispatchClientHandler>
{
public:
    FakeSession(FakeHub& hub, Key key);
    ~FakeSession();

    const Key& key() const { return m_key; }

    void deliver(const Key& from, const std::vector<uint8_t>& bytes)
    {
        fire([&](IVZMessageDispatchClientHandler& h) {
            h.onMessage(from, false, 0, false, bytes.data(), static_cast<int>(bytes.size()));
        });
    }
    void result(int code, const Key& to, const std::vector<uint8_t>& bytes)
    {
        fire([&](IVZMessageDispatchClientHandler& h) {
            h.onMessageResult(code, to, false, false, bytes.data(), static_cast<int>(bytes.size()));
        });
    }

    bool sendMessageTo(const Key& receiver, int, bool, const uint8_t* bytes, int length) override;
    bool sendMessage(const Key&, const Key& receiver, int, bool resend, int, const uint8_t* bytes,
                     int length) override
    {
        return sendMessageTo(receiver, 1, resend, bytes, length);
    }
    void signIn() override {}
    void fireSignIn(int, int64_t) override {}
    void fireSignOut(int) override {}
    void signOut() override {}
    void reserved4() override {}
    void reserved6(uint32_t, uint32_t, uint32_t) override {}
    void fireMessage(const Key&, bool, int, bool, const uint8_t*, int) override {}
    void reserved8(uint32_t, uint32_t, uint32_t, uint32_t) override {}
    void reserved9(uint32_t, uint32_t, uint32_t, uint32_t) override {}
    void fireReSign(std::string) override {}
    void fireKeyValueListResult(int, int, const std::map<Key, int>&, std::string, std::string,
                                const Key&) override
    {
    }
    void fireIntResult(int, int) override {}
    void firePulse(int, int) override {}
    void fireOfflineMessages(const std::vector<CVZMessageInfo>&) override {}
    void fireKeyListResult(int, const std::vector<Key>&) override {}
    void fireKeyListResult2(int, const std::vector<Key>&) override {}
    void fireCheckOutOfflineMessageResult(int) override {}

private:
    FakeHub& m_hub;
    Key m_key;
};

// Carries every message on the next turn of the event loop, in order, and
// reports its delivery to the sender (code 0, or what `resultFor` says;
// a negative code loses the message without any report).
class FakeHub
{
public:
    void attach(FakeSession* session) { m_sessions[session->key()] = session; }
    void detach(FakeSession* session) { m_sessions.erase(session->key()); }

    void send(const Key& from, const Key& to, std::vector<uint8_t> bytes)
    {
        const CVZUserCommand frame(bytes.data(), static_cast<int>(bytes.size()));
        const std::string tag = frame.isParsed() ? frame.tag() : std::string();
        sentTags.push_back(tag);
        if (droppedTags.count(tag)) {
            return;
        }
        QTimer::singleShot(0, &m_context, [this, from, to, bytes, tag] {
            int code = resultFor ? resultFor(tag, bytes) : 0;
            if (code < 0) {
                return; // lost without a word, as a message the session gave up
            }
            auto target = m_sessions.find(to);
            if (code == 0 && target != m_sessions.end()) {
                target->second->deliver(from, bytes);
            }
            auto source = m_sessions.find(from);
            if (source != m_sessions.end()) {
                source->second->result(code, to, bytes);
            }
        });
    }

    std::set<std::string> droppedTags;
    std::vector<std::string> sentTags;
    std::function<int(const std::string& tag, const std::vector<uint8_t>& bytes)> resultFor;

private:
    std::map<Key, FakeSession*> m_sessions;
    QObject m_context; // deliveries still queued when the hub goes are dropped
};

inline FakeSession::FakeSession(FakeHub& hub, Key key) : m_hub(hub), m_key(key)
{
    m_hub.attach(this);
}

inline FakeSession::~FakeSession()
{
    m_hub.detach(this);
}

inline bool FakeSession::sendMessageTo(const Key& receiver, int, bool, const uint8_t* bytes, int length)
{
    m_hub.send(m_key, receiver, std::vector<uint8_t>(bytes, bytes + length));
    return true;
}

struct Events : IVZFileTransmitEvents
{
    void onTransmitFinished(const Key*, int32_t) override { ++finished; }
    void onTransmitCancelled(const Key*, int32_t) override { ++cancelled; }
    void onTransmitRefused(const Key*, int32_t) override { ++refused; }
    void onTransmitConnecting(const Key*, int32_t) override { ++connecting; }
    void onOfflineFile(const Key*, int32_t) override { ++offline; }
    void onTransmitProgress(const Key*, int32_t, int32_t done, int32_t) override
    {
        ++progress;
        lastDone = done;
    }
    int finished = 0, cancelled = 0, refused = 0, connecting = 0, offline = 0, progress = 0;
    int32_t lastDone = 0;
    bool ended() const { return finished + cancelled + refused > 0; }
};

// Catches the "SENDFILE" offers that reach a session.
struct OfferCatcher : CVZMessageDispatchClientDefaultHandler
{
    void onMessage(const Key&, bool, int, bool, const uint8_t* bytes, int length) override
    {
        CVZCMDSendFile offer(bytes, length);
        if (offer.isParsed()) {
            offers.push_back(std::move(offer));
        }
    }
    std::vector<CVZCMDSendFile> offers;
};

// A Python server of tests/service started with its port on the first line.
class ServiceProcess
{
public:
    bool start(const std::string& module, const std::vector<std::string>& args = {})
    {
        std::string code = "import sys, runpy; sys.path.insert(0, '" KWZKF_SOURCE_DIR
                           "/tests'); sys.argv = ['" +
                           module + "'";
        for (const std::string& a : args) {
            code += ", '" + a + "'";
        }
        code += "]; runpy.run_module('service." + module + "', run_name='__main__')";
        if (!m_child.start({vztest::python3(), "-c", code})) {
            return false;
        }
        const std::string line = m_child.startLine("service." + module);
        port = static_cast<uint16_t>(std::atoi(line.c_str()));
        return port != 0;
    }
    // Waits for nothing: asleep, with no datagram waiting on its UDP port.
    bool idle() const { return vztest::asleep(m_child.pid()) && vztest::udpQueueEmpty(port); }

    uint16_t port = 0;

private:
    vztest::ChildProcess m_child;
};

// One server of each kind (listening on a free port) for the whole test
// program, started on first use; port 0 when it would not start.
inline ServiceProcess& sharedService(const std::string& module)
{
    static std::map<std::string, std::unique_ptr<ServiceProcess>> services;
    std::unique_ptr<ServiceProcess>& service = services[module];
    if (!service) {
        service = std::make_unique<ServiceProcess>();
    }
    if (!service->port) {
        service->start(module, {"--port", "0"});
    }
    return *service;
}

inline void writeFile(const std::string& path, size_t size, unsigned seed = 1)
{
    std::mt19937 random(seed);
    std::vector<char> bytes(size);
    for (char& c : bytes) {
        c = static_cast<char>(random());
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (size) {
        std::fwrite(bytes.data(), 1, size, file);
    }
    std::fclose(file);
}

inline std::string md5Of(const std::string& path)
{
    return CVZMD5::fileHex(path);
}

// Runs the event loop while virtual time moves on by stepMs per turn, until
// done() or realTimeoutMs of real time. While gate() is false time stands
// still (a Python server between the endpoints has not caught up yet).
template <typename Pred, typename Gate>
bool pumpVirtual(vzplat::ManualTimerClock& clock, Pred done, int realTimeoutMs, int stepMs, Gate gate)
{
    QElapsedTimer real;
    real.start();
    QTimer tick; // wakes the wait below now and then
    tick.start(1);
    while (!done()) {
        if (real.elapsed() > realTimeoutMs) {
            return false;
        }
        if (!gate()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            continue;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        clock.advance(stepMs);
    }
    return true;
}

template <typename Pred>
bool pumpVirtual(vzplat::ManualTimerClock& clock, Pred done, int realTimeoutMs, int stepMs = 1)
{
    return pumpVirtual(clock, done, realTimeoutMs, stepMs, [] { return true; });
}

// True once everything the sender handed to the relay has reached the receiver.
template <class T> bool relayCaughtUp(const T& t)
{
    return !t.receiver || t.receiver->doneSize() >= t.sender->doneSize() ||
           t.receiver->state() != CVZFileTransmiter::kReceiving;
}

// Virtual time at `scale` times real time while fast() is false, then stepMs
// per turn of the event loop: for the benchmark, which times real transfers.
// Tests use inStep below, which does not depend on the machine's load.
template <typename Pred, typename Fast>
bool pumpScaled(vzplat::ManualTimerClock& clock, Pred done, Fast fast, int realTimeoutMs, int scale = 4,
                int stepMs = 1)
{
    QElapsedTimer real;
    real.start();
    QTimer tick; // wakes the wait below now and then
    tick.start(1);
    int64_t virtualMs = 0;
    while (!done()) {
        if (real.elapsed() > realTimeoutMs) {
            return false;
        }
        if (fast()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            clock.advance(stepMs);
            virtualMs += stepMs;
            continue;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const int64_t due = real.elapsed() * scale;
        if (due > virtualMs) {
            clock.advance(due - virtualMs);
            virtualMs = due;
        }
    }
    return true;
}

// True when a Python server between the endpoints and the endpoints are in
// step: the server has done all it was given and the endpoints have read all
// it sent. Virtual time that moves on only then cannot outrun the server,
// however slowly a loaded machine runs it.
template <class T> bool inStep(const ServiceProcess& server, const T& t)
{
    auto unread = [](const CVZKFAsyncSocket* s) {
        int bytes = 0;
        return s && ::ioctl(s->socketHandle(), FIONREAD, &bytes) == 0 && bytes > 0;
    };
    return server.idle() && !unread(t.sender.get()) && !unread(t.receiver.get());
}

// How long a transfer may take in real time before the test calls it hung.
constexpr int kHangMs = 240000;
// Virtual time per turn of the event loop while in step: far below the resend
// period (a reply is read within one step), coarse enough that a 3 s probe
// time-out passes in a few hundred turns.
constexpr int kInStepMs = 10;

// A sender and a receiver between the clerk 1 and the visitor 2, with files in
// a temporary folder.
template <class Sender = CVZFileSender, class Receiver = CVZFileReceiver> struct Transfer
{
    FakeHub hub;
    FakeSession clerk{hub, Key(0, 1)};
    FakeSession visitor{hub, Key(1, 2)};
    OfferCatcher catcher;
    Events sent, received;
    QTemporaryDir dir;
    std::unique_ptr<Sender> sender = std::make_unique<Sender>();
    std::unique_ptr<Receiver> receiver;
    std::string relayHost;
    uint16_t relayPort = 0;

    Transfer()
    {
        visitor.addHandler(&catcher);
        QDir(dir.path()).mkpath("in");
    }
    ~Transfer()
    {
        visitor.removeHandler(&catcher);
        receiver.reset();
        sender.reset();
    }

    std::string source(const std::string& name) const { return dir.path().toStdString() + "/" + name; }
    std::string target(const std::string& name) const { return dir.path().toStdString() + "/in/" + name; }

    // Writes the file and offers it; true once the offer reached the visitor.
    bool offer(const std::string& name, size_t size)
    {
        writeFile(source(name), size);
        return offerWritten(name);
    }
    // Offers a file already written under source(name).
    bool offerWritten(const std::string& name)
    {
        if (!sender->open(source(name))) {
            return false;
        }
        sender->setPeer(visitor.key());
        sender->setSelf(clerk.key());
        sender->setSession(&clerk);
        sender->setEvents(&sent);
        sender->setRelayHost(relayHost);
        sender->setRelayPort(relayPort);
        return sender->offer() && vztest::pumpUntil([&] { return !catcher.offers.empty(); }, 3000);
    }

    // The visitor takes the offer; false when start refuses.
    bool accept()
    {
        receiver = std::make_unique<Receiver>();
        receiver->initFromSendFile(catcher.offers.back());
        receiver->setSession(&visitor);
        receiver->setEvents(&received);
        receiver->setRelayHost(relayHost);
        receiver->setRelayPort(relayPort);
        receiver->setLocalAddress("127.0.0.1");
        return receiver->start(target(receiver->path()));
    }

    bool bothEnded() const { return sent.ended() && received.ended(); }
};

} // namespace p2ptest
