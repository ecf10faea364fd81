#pragma once
// What the benchmarks that drive kwzkf_headless read of the simulated service:
// the remote-API calls it answered, the calls in flight, the packages the
// message servers received, and when the client and the service have gone
// quiet; and of the client, its peak memory, a thread's CPU times and its
// driver's watch.
// Benchmark thread only.

#include "vztest_headless_client.h"
#include "vztest_service.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

namespace vzbench {

// The client's peak resident memory (VmHWM), in KiB; -1 when unknown.
inline long peakRssKb(qint64 pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

// A thread's CPU ms so far in user space and in the kernel (system calls,
// wakes, the loopback's delivery of what it sends), at the clock tick's
// resolution; false when unknown.
inline bool threadTimesMs(qint64 pid, qint64 tid, double& userMs, double& kernelMs)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The fields after the command's closing parenthesis, from the state
    // (field 3) on: utime is field 14, stime field 15.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    double ticks[2] = {-1, -1};
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number >= 14)
            ticks[number - 14] = std::stod(field);
    }
    if (ticks[1] < 0)
        return false;
    const double msPerTick = 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
    userMs = ticks[0] * msPerTick;
    kernelMs = ticks[1] * msPerTick;
    return true;
}

// The driver's "ok stall=1.23 cpu=4.56 busy=0.78" -> the numbers: the
// longest stall, the thread's CPU ms, and the CPU ms the thread spent in the
// longest stall (the rest of it the thread waited for a processor).
inline bool readWatch(const QString& answer, double& stall, double& cpu, double* busy = nullptr)
{
    const QStringList words = answer.split(' ');
    if (words.size() < 3 || words[0] != "ok")
        return false;
    stall = words[1].section('=', 1).toDouble();
    cpu = words[2].section('=', 1).toDouble();
    if (busy != nullptr)
        *busy = words.size() > 3 ? words[3].section('=', 1).toDouble() : stall;
    return true;
}

class ServiceWatch
{
public:
    using Clock = std::chrono::steady_clock;
    // Quiet: nothing in flight and no count moved for this long.
    static constexpr int kQuietMs = 500;

    explicit ServiceWatch(vztest::SimulatedService& service) : m_service(service) {}

    int calls() { return remoteApi(QJsonObject{{"cmd", "stats"}}).value("calls").toInt(); }
    int inFlight() { return remoteApi(QJsonObject{{"cmd", "stats"}}).value("in_flight").toInt(); }

    // Packages the three message servers received so far.
    int packages()
    {
        const QJsonObject answer = m_service.call(QJsonObject{
            {"cmd", "message_server"}, {"command", QJsonObject{{"cmd", "received"}, {"since", 1 << 30}}}});
        int total = 0;
        for (const QJsonValue& v : answer.value("answers").toArray()) {
            const QJsonObject a = v.toObject();
            total += a.value("next").toInt(a.value("answer").toObject().value("next").toInt());
        }
        return total;
    }

    // Waits until nothing is in flight and neither count moved for kQuietMs;
    // the time of the last change.
    // The client's GUI thread answers the ping only once it is free again, so
    // a quiet service behind a busy client does not count as loaded.
    // keepPace: the client's virtual clock follows the real one meanwhile,
    // moved on at least every paceMs (each command to the driver costs the
    // client's GUI thread a turn of its own); otherwise it stands still.
    Clock::time_point waitQuiet(vztest::HeadlessClient& client, bool keepPace, int timeoutMs, int paceMs = 0)
    {
        const Clock::time_point start = Clock::now();
        Clock::time_point clockMoved = start;
        const auto movePace = [&](bool force) {
            if (!keepPace)
                return;
            const Clock::time_point now = Clock::now();
            const long long ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(now - clockMoved).count();
            if (ms <= 0 || (ms < paceMs && !force))
                return;
            clockMoved += std::chrono::milliseconds(ms);
            client.ask(QString("advance %1 %1").arg(ms));
        };
        int lastCalls = -1;
        int lastPackages = -1;
        Clock::time_point changed = Clock::now();
        for (;;) {
            movePace(false);
            const int c = calls();
            const int p = packages();
            const int f = inFlight();
            const Clock::time_point now = Clock::now();
            if (c != lastCalls || p != lastPackages || f != 0) {
                lastCalls = c;
                lastPackages = p;
                changed = now;
            } else if (now - changed >= std::chrono::milliseconds(kQuietMs)) {
                // Timers due meanwhile run before the client counts as quiet.
                movePace(true);
                // Requests the service has not accepted yet count as well: a
                // busy service leaves them in its listen queue, unseen.
                if (client.ask("http") == "ok running=0 waiting=0" && calls() == lastCalls &&
                    packages() == lastPackages && inFlight() == 0)
                    return changed;
                changed = Clock::now();
                continue;
            }
            if (now - start > std::chrono::milliseconds(timeoutMs))
                return changed;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

protected:
    vztest::SimulatedService& service() { return m_service; }

private:
    QJsonObject remoteApi(const QJsonObject& command)
    {
        return m_service.call(QJsonObject{{"cmd", "remote_api"}, {"command", command}})
            .value("answer")
            .toObject();
    }

    vztest::SimulatedService& m_service;
};

} // namespace vzbench
