// Messages in both directions over a link that loses, duplicates and reorders
// datagrams (the server's fault setting, applied to what it sends and what it
// receives). The loss is capped so that no datagram is lost twice in a row:
// the protocol's resends always get through, and so every message must arrive
// exactly once and be reported exactly once, with nothing left failed.
//
// Both sides run on virtual time, the sessions on the test's clock and the
// server on its own, and the test moves both on by one tick only while
// nothing is on the way: the server has done all it was given and the
// sessions have read all it sent. Resends then answer only the link's faults,
// however slowly a loaded machine runs either side.
#include "session_fixture.h"

#include <sys/ioctl.h>

#include <map>

using namespace sessiontest;
using vztest::pumpFor;
using vztest::pumpUntil;

namespace {

class SessionLoss : public SessionTest
{
};

std::map<std::string, int> countTexts(const std::vector<Recorder::Message>& messages)
{
    std::map<std::string, int> counts;
    for (const auto& m : messages) {
        ++counts[chatText(m.plain)];
    }
    return counts;
}

std::map<std::string, int> countTexts(const std::vector<Recorder::Result>& results)
{
    std::map<std::string, int> counts;
    for (const auto& r : results) {
        EXPECT_EQ(r.code, 0);
        ++counts[chatText(r.plain)];
    }
    return counts;
}

class InStep
{
public:
    InStep(vzplat::ManualTimerClock& clock, ServerProcess& server, std::vector<Clerk*> clerks)
        : m_clock(clock), m_server(server), m_clerks(std::move(clerks))
    {
    }

    // Ticks both clocks in step until done() or maxTicks have passed.
    template <typename Pred> bool until(Pred done, int maxTicks)
    {
        for (int tick = 0; tick < maxTicks; ++tick) {
            if (!quiet()) {
                return false;
            }
            if (done()) {
                return true;
            }
            m_clock.advance(kTickMs);
            m_server.call("clock", {{"advance", kTickMs}});
        }
        return quiet() && done();
    }

private:
    static constexpr int kTickMs = 100;

    bool quiet()
    {
        QElapsedTimer waited;
        waited.start();
        QTimer wake; // the server going to sleep sends us no event
        wake.start(1);
        while (waited.elapsed() < vztest::kStartTimeoutMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            bool unread = false;
            for (Clerk* c : m_clerks) {
                int bytes = 0;
                unread = unread || (::ioctl(c->session.socketHandle(), FIONREAD, &bytes) == 0 && bytes > 0);
            }
            if (!unread && m_server.idle()) {
                return true;
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        ADD_FAILURE() << "the sessions and the server did not come to rest";
        return false;
    }

    vzplat::ManualTimerClock& m_clock;
    ServerProcess& m_server;
    std::vector<Clerk*> m_clerks;
};

} // namespace

TEST_F(SessionLoss, EveryMessageArrivesOnceAndIsReportedOnce)
{
    constexpr int kCount = 40;
    vzplat::ManualTimerClock clock;
    auto a = clerk(101);
    auto b = clerk(102);
    ASSERT_EQ(a->signIn(), 0);
    ASSERT_EQ(b->signIn(), 0);
    server->call("config", {{"faults", QJsonObject{{"drop", 0.3},
                                                   {"duplicate", 0.15},
                                                   {"reorder", 0.2},
                                                   {"max_delay", 0.03},
                                                   {"max_run", 1},
                                                   {"seed", 20240614}}}});

    std::map<std::string, int> expectAtB;
    std::map<std::string, int> expectAtA;
    std::map<std::string, int> expectAtVisitor;
    for (int i = 0; i < kCount; ++i) {
        const std::string toB = "a->b " + std::to_string(i);
        const std::string toVisitor = "b->v " + std::to_string(i);
        const std::string toA = "v->a " + std::to_string(i);
        ASSERT_TRUE(a->say(VZContactKey(0, 102), toB, i % 2 == 0));
        ASSERT_TRUE(b->say(VZContactKey(1, 7003), toVisitor));
        server->call("inject", {{"to", key(0, 101)},
                                {"from", key(1, 7003)},
                                {"fields", QJsonObject{{"text", QString::fromStdString(toA)}}}});
        expectAtB[toB] = 1;
        expectAtA[toA] = 1;
        expectAtVisitor[toVisitor] = 1;
    }

    auto visitorTexts = [&] {
        std::map<std::string, int> counts;
        for (const QJsonValue& m : server->inbox(7003)) {
            if (!m.toObject().value("duplicate").toBool()) {
                ++counts[m.toObject().value("command").toObject().value("text").toString().toStdString()];
            }
        }
        return counts;
    };
    InStep inStep(clock, *server, {a.get(), b.get()});
    const bool done = inStep.until(
        [&] {
            return b->events.messages.size() >= size_t(kCount) &&
                   a->events.messages.size() >= size_t(kCount) &&
                   a->events.results.size() >= size_t(kCount) && b->events.results.size() >= size_t(kCount) &&
                   visitorTexts().size() >= size_t(kCount);
        },
        600);                              // a minute: far beyond any chain of resends
    inStep.until([] { return false; }, 5); // room for anything that would arrive twice
    EXPECT_TRUE(done);

    EXPECT_EQ(countTexts(b->events.messages), expectAtB);
    EXPECT_EQ(countTexts(a->events.messages), expectAtA);
    EXPECT_EQ(countTexts(a->events.results), expectAtB);
    EXPECT_EQ(countTexts(b->events.results), expectAtVisitor);
    EXPECT_EQ(visitorTexts(), expectAtVisitor);
    for (Clerk* c : {a.get(), b.get()}) {
        EXPECT_EQ(c->session.failedMessageCount(), 0u);
        EXPECT_EQ(c->session.pendingCount(), 0u);
        c->session.sessionTimer()->onTimer(); // a tick finds nothing to resend
    }
    pumpFor(100);
    EXPECT_EQ(countTexts(b->events.messages), expectAtB);

    // The link really was faulty, and the server gave nothing up.
    const QJsonObject faults = server->call("stats").value("faults").toObject();
    EXPECT_GT(faults.value("dropped").toInt(), 0);
    EXPECT_GT(faults.value("duplicated").toInt(), 0);
    EXPECT_GT(faults.value("delayed").toInt(), 0);
    const QJsonObject relays = server->call("relays").value("relays").toObject();
    for (const QString& id : relays.keys()) {
        EXPECT_EQ(relays.value(id).toObject().value("failed").toInt(), 0) << id.toStdString();
    }
}
