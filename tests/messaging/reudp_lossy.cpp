// Two reliable-UDP sockets talking through the lossy relay (tests/service/
// lossy_relay.py) on real sockets and the real clock: under loss, duplication
// and reordering every package ends in exactly one report at the sender, is
// delivered at most once and intact, and onSent always means delivered.
//
// A package can be delivered and still be reported failed when every
// acknowledgement of one of its blocks is lost: no acknowledgement scheme can
// tell the sender otherwise. With the return path clean (loss only towards
// the receiver) that cannot happen, and there the test asks for it too.
#include "reudp_test_util.h"

#include <QProcess>
#include <QStringList>

#include <cstdio>
#include <map>
#include <ostream>

using namespace reudptest;
using vztest::pumpUntil;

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
        m_process.start("python3", {script, "--target", QString("127.0.0.1:%1").arg(target), "--loss-up",
                                    QString::number(f.lossUp), "--loss-down", QString::number(f.lossDown),
                                    "--dup", "0.05", "--reorder", "0.1", "--max-delay-ms", "20", "--seed",
                                    QString::number(seed), "--stdin-control"});
        if (m_process.waitForStarted(5000) && m_process.waitForReadyRead(5000)) {
            m_port = uint16_t(m_process.readLine().trimmed().toUInt());
        }
    }
    ~LossyRelay()
    {
        m_process.closeWriteChannel(); // the relay ends when its stdin closes
        if (!m_process.waitForFinished(2000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    uint16_t port() const { return m_port; }

private:
    QProcess m_process;
    uint16_t m_port = 0;
};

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

    RecordingSocket a;
    RecordingSocket b;
    ASSERT_TRUE(a.create(0, L"127.0.0.1"));
    ASSERT_TRUE(b.create(0, L"127.0.0.1"));
    LossyRelay relay(portOf(b), faults, 1234);
    ASSERT_NE(relay.port(), 0) << "relay did not start";
    const sockaddr_in toRelay = loopback(relay.port());

    for (uint32_t tag = 0; tag < kMessages; ++tag) {
        a.sendData(message(tag), &toRelay, sizeof toRelay);
        settle(2);
    }
    // A package ends within five resend periods; everything else is slack.
    ASSERT_TRUE(pumpUntil([&] { return a.sent.size() + a.failed.size() >= kMessages; }, 10000));
    settle(300); // late duplicates, if any, would arrive now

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
