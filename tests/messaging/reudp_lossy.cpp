// Two reliable-UDP sockets talking through the lossy relay (tests/service/
// lossy_relay.py) on real sockets: under loss, duplication and reordering
// every package ends in exactly one report at the sender, is delivered at most
// once and intact, and onSent always means delivered.
//
// The sockets run on virtual time, and the test moves it on by one timer tick
// only once nothing is on the way: the relay has read every datagram sent to
// it and holds none back, and the sockets have read all it forwarded. Resends
// therefore answer only real loss, however slowly a loaded machine runs the
// relay.
//
// A package can be delivered and still be reported failed when every
// acknowledgement of one of its blocks is lost: no acknowledgement scheme can
// tell the sender otherwise. With the return path clean (loss only towards
// the receiver) that cannot happen, and there the test asks for it too.
#include "reudp_test_util.h"
#include "vztest_process.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <sys/ioctl.h>

#include <cstdio>
#include <map>
#include <ostream>

using namespace reudptest;

namespace {

struct Faults
{
    const char* name;
    double lossUp;
    double lossDown;
};

void PrintTo(const Faults& faults, std::ostream* out)
{
    *out << faults.name;
}

class LossyRelay
{
public:
    LossyRelay(uint16_t target, const Faults& f, int seed)
    {
        const QString script = QStringLiteral(KWZKF_SOURCE_DIR "/tests/service/lossy_relay.py");
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QString::fromStdString(vztest::python3()),
                        {script, "--target", QString("127.0.0.1:%1").arg(target), "--loss-up",
                         QString::number(f.lossUp), "--loss-down", QString::number(f.lossDown), "--dup",
                         "0.05", "--reorder", "0.1", "--max-delay-ms", "20", "--seed", QString::number(seed),
                         "--stdin-control"});
        m_port = uint16_t(vztest::startLine(m_process, "the lossy relay").toUInt());
    }
    ~LossyRelay()
    {
        m_process.closeWriteChannel(); // the relay ends when its stdin closes
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    uint16_t port() const { return m_port; }

    // The relay's counters ("up", "down", "queued", ...); empty when it does
    // not answer.
    std::map<std::string, long> stats()
    {
        std::map<std::string, long> counters;
        m_process.write("stats\n");
        QElapsedTimer waited;
        waited.start();
        while (!m_process.canReadLine() && waited.elapsed() < vztest::kStartTimeoutMs &&
               m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(1000);
        }
        const QList<QByteArray> words = m_process.readLine().trimmed().split(' ');
        if (words.value(0) != "stats") {
            ADD_FAILURE() << "the lossy relay did not answer: " << vztest::describe(m_process);
            return counters;
        }
        for (const QByteArray& word : words.mid(1)) {
            const QList<QByteArray> pair = word.split('=');
            counters[pair.value(0).toStdString()] = pair.value(1).toLong();
        }
        return counters;
    }

private:
    QProcess m_process;
    uint16_t m_port = 0;
};

// Counts the datagrams it handed to the kernel.
class CountingSocket : public RecordingSocket
{
public:
    size_t handedOver = 0;

    bool open()
    {
        if (!create(0, L"127.0.0.1")) {
            return false;
        }
        // Room for a tick's resends while the test thread is busy elsewhere:
        // a kernel drop here would be loss that the relay's seed did not decide.
        const int size = 4 << 20;
        return setSockOpt(SO_RCVBUF, &size, sizeof size);
    }

protected:
    int transmitDatagram(const uint8_t* bytes, int length, const sockaddr_in* address,
                         int addressLength) override
    {
        const int result = RecordingSocket::transmitDatagram(bytes, length, address, addressLength);
        if (result > 0) {
            ++handedOver;
        }
        return result;
    }
};

bool unread(CVZKFAsyncSocket& s)
{
    int bytes = 0;
    return ::ioctl(s.socketHandle(), FIONREAD, &bytes) == 0 && bytes > 0;
}

// Lets the sockets and the relay run until nothing is on the way between them.
bool quiet(LossyRelay& relay, CountingSocket& a, CountingSocket& b)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < vztest::kStartTimeoutMs) {
        settle(1);
        const size_t handedOver = a.handedOver + b.handedOver;
        std::map<std::string, long> counters = relay.stats();
        if (counters.empty()) {
            return false;
        }
        // Whatever the relay forwarded before it answered is in the sockets'
        // queues by now.
        if (size_t(counters["up"] + counters["down"]) == handedOver && counters["queued"] == 0 &&
            !unread(a) && !unread(b) && a.handedOver + b.handedOver == handedOver) {
            return true;
        }
        if (counters["queued"] > 0) {
            settle(5); // held back for up to 20 ms of real time
        }
    }
    ADD_FAILURE() << "the relay and the sockets did not come to rest";
    return false;
}

uint32_t tagOf(const Bytes& data)
{
    return data.size() >= 4 ? getBE32(data.data()) : 0xFFFFFFFF;
}

Bytes message(uint32_t tag)
{
    static const size_t kSizes[] = {100, 1024, 3000, 9000}; // 1, 1, 3 and 9 blocks
    Bytes data = pattern(kSizes[tag % 4], uint8_t(tag));
    putBE32(data.data(), tag);
    return data;
}

class ReUdpLossy : public ::testing::TestWithParam<Faults>
{
protected:
    static void SetUpTestSuite() { ASSERT_EQ(registerAsyncSocketWindowClass(), 0); }
};

} // namespace

TEST_P(ReUdpLossy, EveryPackageEndsInOneReportAndArrivesAtMostOnce)
{
    const Faults faults = GetParam();
    constexpr uint32_t kMessages = 80;

    vzplat::ManualTimerClock clock;
    CountingSocket a;
    CountingSocket b;
    ASSERT_TRUE(a.open());
    ASSERT_TRUE(b.open());
    LossyRelay relay(portOf(b), faults, 1234);
    ASSERT_NE(relay.port(), 0);
    const sockaddr_in toRelay = loopback(relay.port());

    for (uint32_t tag = 0; tag < kMessages; ++tag) {
        a.sendData(message(tag), &toRelay, sizeof toRelay);
        ASSERT_TRUE(quiet(relay, a, b));
    }
    // A package ends within five resend periods; then a few more ticks give
    // late duplicates, if any, the time to arrive.
    const int64_t kTicksToEnd =
        (a.maxResendCount() + 2) * CVZReUdpSocket::kResendPeriodMs / CVZReUdpSocket::kTickMs;
    for (int64_t tick = 0; tick < kTicksToEnd + 5; ++tick) {
        clock.advance(CVZReUdpSocket::kTickMs);
        ASSERT_TRUE(quiet(relay, a, b));
    }
    ASSERT_EQ(a.sent.size() + a.failed.size(), kMessages);

    std::map<uint32_t, int> reports;
    std::map<uint32_t, bool> sentOk;
    for (const Bytes& d : a.sent) {
        ++reports[tagOf(d)];
        sentOk[tagOf(d)] = true;
    }
    for (const Bytes& d : a.failed) {
        ++reports[tagOf(d)];
    }
    std::map<uint32_t, int> deliveries;
    for (const Received& r : b.packages) {
        const uint32_t tag = tagOf(r.data);
        ASSERT_LT(tag, kMessages);
        EXPECT_EQ(r.data, message(tag)) << tag;
        ++deliveries[tag];
    }
    int failedButDelivered = 0;
    for (uint32_t tag = 0; tag < kMessages; ++tag) {
        EXPECT_EQ(reports[tag], 1) << "message " << tag;
        EXPECT_LE(deliveries[tag], 1) << "message " << tag;
        if (sentOk[tag]) {
            EXPECT_EQ(deliveries[tag], 1) << "reported sent, never delivered: " << tag;
        } else if (deliveries[tag] == 1) {
            ++failedButDelivered;
        }
    }
    if (faults.lossDown == 0.0) {
        EXPECT_EQ(failedButDelivered, 0);
    }
    EXPECT_EQ(a.outgoingCount(), 0u);
    std::printf("[ %s ] delivered %zu of %u, failed %zu (of which delivered %d)\n", faults.name,
                b.packages.size(), kMessages, a.failed.size(), failedButDelivered);
}

INSTANTIATE_TEST_SUITE_P(Loss, ReUdpLossy,
                         ::testing::Values(Faults{"loss1", 0.01, 0.01}, Faults{"loss5", 0.05, 0.05},
                                           Faults{"loss20", 0.20, 0.20}, Faults{"loss20up", 0.20, 0.0},
                                           Faults{"loss50up", 0.50, 0.0}),
                         [](const ::testing::TestParamInfo<Faults>& info) { return info.param.name; });
