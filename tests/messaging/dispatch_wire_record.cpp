// The session's datagrams and events of one scripted morning, byte for byte
// and in order, against a recording: sign-in, status notices and chat lines
// (one of three blocks), replies good and bad, an acknowledgement, a line
// received twice with a receipt, a group message, a key list, a pulse, the
// reliable layer's resends and give-ups, and the 30-s tick's resend of a line
// that asked for it. Virtual time; nothing leaves the process.
//
// The counter of sequences and message ids is process-wide, so both are
// written relative to its value at the start. KWZKF_RECORD_WIRE=1 writes the
// recording anew (only after a change that means to alter the wire).
#include "VZByteOrder.h"
#include "VZMessageDispatchClient.h"
#include "VZMessageWindow.h"
#include "VZTextUtil.h"
#include "VZUdpPackage.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const kRecording = KWZKF_SOURCE_DIR "/tests/messaging/data/dispatch_wire.txt";
constexpr int64_t kStartUtcMs = int64_t(1765800000) * 1000 + 250; // mid-minute
constexpr uint16_t kServerPort = 9;
constexpr uint16_t kPushPort = 4100; // the server pushes from another socket

std::string hex(const uint8_t* bytes, size_t length)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

class WireSession : public CVZMessageDispatchClient
{
public:
    std::vector<std::string>* log = nullptr;
    uint64_t serialBase = 0;
    int64_t firstSecond = 0;

protected:
    int transmitDatagram(const uint8_t* bytes, int length, const sockaddr_in* address, int) override
    {
        std::vector<uint8_t> d(bytes, bytes + length);
        normalise(d);
        log->push_back("D " + std::to_string(address ? ntohs(address->sin_port) : 0) + " " +
                       hex(d.data(), d.size()));
        return length;
    }

private:
    // Sequences and message ids as if the counter had started at zero.
    void normalise(std::vector<uint8_t>& d) const
    {
        const size_t head = CVZUdpBlock::kHeaderSize;
        if (d.size() >= head + CVZPackage::kHeaderSize && d[12] == CVZUdpBlock::KindData && d[10] == 0 &&
            d[11] == 0) {
            const uint32_t sequence = getBE32(d.data() + head + 8);
            if (sequence > serialBase) {
                putBE32(d.data() + head + 8, static_cast<uint32_t>(sequence - serialBase));
            }
        }
        for (uint64_t k = 1; k <= 64; ++k) {
            for (int64_t second = firstSecond; second <= firstSecond + 40; ++second) {
                uint8_t id[8];
                putBE64(id, static_cast<uint64_t>(messageIdOf(serialBase + k, static_cast<int32_t>(second))));
                for (size_t at = head; at + 8 <= d.size(); ++at) {
                    if (std::memcmp(d.data() + at, id, 8) == 0) {
                        putBE64(d.data() + at,
                                static_cast<uint64_t>(messageIdOf(k, static_cast<int32_t>(second))));
                    }
                }
            }
        }
    }
};

std::string keyText(const VZContactKey& key)
{
    return std::to_string(key.kind) + ":" + std::to_string(key.id);
}

class Events : public CVZMessageDispatchClientDefaultHandler
{
public:
    explicit Events(std::vector<std::string>& log) : m_log(log) {}

    void OnSignIn(int code, int64_t session) override
    {
        m_log.push_back("E signin " + std::to_string(code) + " " + std::to_string(session));
    }
    void onPulse(int code, int value) override
    {
        m_log.push_back("E pulse " + std::to_string(code) + " " + std::to_string(value));
    }
    void onMessage(const VZContactKey& sender, bool receiptWanted, int value, bool flag, const uint8_t* bytes,
                   int length) override
    {
        m_log.push_back("E message " + keyText(sender) + " " + std::to_string(receiptWanted) + " " +
                        std::to_string(value) + " " + std::to_string(flag) + " " +
                        hex(bytes, size_t(length)));
    }
    void onMessageResult(int code, const VZContactKey& receiver, bool receiptWanted, bool resend,
                         const uint8_t* bytes, int length) override
    {
        m_log.push_back("E result " + std::to_string(code) + " " + keyText(receiver) + " " +
                        std::to_string(receiptWanted) + " " + std::to_string(resend) + " " +
                        hex(bytes, size_t(length)));
    }
    void onGroupMessageResult(int code, const std::vector<VZContactKey>& receivers, bool, bool,
                              const uint8_t* bytes, int length) override
    {
        std::string line = "E group " + std::to_string(code);
        for (const VZContactKey& key : receivers) {
            line += " " + keyText(key);
        }
        m_log.push_back(line + " " + hex(bytes, size_t(length)));
    }
    void onKeyListResult(int code, const std::vector<VZContactKey>& keys) override
    {
        m_log.push_back("E keylist " + std::to_string(code) + " " + std::to_string(keys.size()));
    }

private:
    std::vector<std::string>& m_log;
};

class DispatchWireRecord : public ::testing::Test
{
protected:
    vzplat::ManualTimerClock clock{kStartUtcMs};
    std::vector<std::string> log;
    Events events{log};
    WireSession session;
    const VZContactKey self{0, 42};
    uint16_t nextServerPackage = 5000;

    void SetUp() override
    {
        session.log = &log;
        session.serialBase = CVZMessageDispatchClient::nextSerial();
        session.firstSecond = kStartUtcMs / 1000;
        session.setSelf(self);
        session.setSignInText("token-42");
        ASSERT_TRUE(session.initialize("127.0.0.1", kServerPort));
        session.addHandler(&events);
    }
    void TearDown() override { session.removeHandler(&events); }

    uint32_t sequence(uint64_t k) const { return static_cast<uint32_t>(session.serialBase + k); }

    // One package from the server, cut into blocks that ask for acknowledgement.
    void fromServer(const CVZPackage& package, uint16_t port = kServerPort)
    {
        const std::vector<uint8_t> bytes = package.serialize();
        const int count =
            static_cast<int>((bytes.size() + CVZUdpBlock::kMaxPayload - 1) / CVZUdpBlock::kMaxPayload);
        const uint16_t id = ++nextServerPackage;
        for (int i = 0; i < count; ++i) {
            const size_t offset = size_t(i) * CVZUdpBlock::kMaxPayload;
            const int n = static_cast<int>(std::min<size_t>(CVZUdpBlock::kMaxPayload, bytes.size() - offset));
            CVZUdpBlock block(id, static_cast<int16_t>(i), CVZUdpBlock::KindData, bytes.data() + offset, n,
                              static_cast<int16_t>(count), true);
            const std::vector<uint8_t> datagram = block.serialize();
            session.receiveProxyDatagram(datagram.data(), static_cast<int>(datagram.size()), "127.0.0.1",
                                         port);
        }
    }

    void reply(uint64_t k, uint32_t status, std::vector<CVZPackParam> items)
    {
        CVZPackage package;
        package.setValid(true);
        package.setType(CVZMessageDispatchClient::kReply);
        package.setStatus(status);
        package.setSequence(sequence(k));
        for (const CVZPackParam& item : items) {
            package.addParam(item);
        }
        fromServer(package);
    }

    void ack(uint64_t packageId, int16_t index, int16_t count)
    {
        CVZUdpBlock block(packageId, index, CVZUdpBlock::KindAck, nullptr, 0, count, false);
        const std::vector<uint8_t> datagram = block.serialize();
        session.receiveProxyDatagram(datagram.data(), static_cast<int>(datagram.size()), "127.0.0.1",
                                     kServerPort);
    }

    void notice(int32_t to, int state)
    {
        // A status notice's size and shape, not its command.
        std::string bytes = "STATUSNOTIFY to=" + std::to_string(to) + " state=" + std::to_string(state);
        session.sendMessageTo(VZContactKey(0, to), 1, false, reinterpret_cast<const uint8_t*>(bytes.data()),
                              static_cast<int>(bytes.size()));
    }

    void line(const VZContactKey& to, const std::string& text, bool resend)
    {
        session.sendMessageTo(to, 1, resend, reinterpret_cast<const uint8_t*>(text.data()),
                              static_cast<int>(text.size()));
    }

    void incoming(const VZContactKey& sender, const std::string& plain, int64_t messageId)
    {
        const std::string body = textCipher(plain, true, std::to_string(sender.id));
        CVZPackage package;
        package.setValid(true);
        package.setType(CVZMessageDispatchClient::kMessage);
        package.setSequence(900);
        package.addParam(sender.toPackParam());
        package.addParam(CVZPackParam(true));
        package.addParam(CVZPackParam(7));
        package.addParam(CVZPackParam(false));
        package.addParam(
            CVZMessage(reinterpret_cast<const uint8_t*>(body.data()), int(body.size())).toPackParam());
        package.addParam(self.toPackParam());
        package.addParam(CVZPackParam(messageId));
        fromServer(package, kPushPort);
    }
};

TEST_F(DispatchWireRecord, MorningMatchesTheRecording)
{
    const VZContactKey visitor(1, 7001);
    // Counter values k: the sign-in's sequence 1; each line takes an id, then
    // a sequence (notices 2/3 .. 8/9, lines 10/11, 12/13, 14/15). Reliable
    // package ids: the sign-in 1, the notices 2..5, the lines 6..8.
    session.signIn();
    reply(1, 0, {CVZPackParam(int64_t(777))});
    for (int32_t colleague = 100; colleague < 104; ++colleague) {
        notice(colleague, 2);
    }
    line(visitor, std::string(2500, 'x') + "\xe4\xbd\xa0\xe5\xa5\xbd", false);
    line(visitor, "kept for the next session", true);
    line(VZContactKey(1, 7002), "no reply to this one", false);
    ack(2, 0, 1);
    ack(3, 0, 1);
    ack(6, 1, 3);
    reply(3, 0, {});
    reply(5, 2, {});
    reply(11, 0, {});
    reply(13, CVZMessageDispatchClient::kInvalidSessionCode, {});
    incoming(visitor, "hello there", int64_t(20000000001));
    incoming(visitor, "hello there", int64_t(20000000001)); // a repeat: acknowledged, not heard
    session.sendGroupMessage({VZContactKey(0, 100), VZContactKey(0, 101), VZContactKey(0, 102)}, false,
                             reinterpret_cast<const uint8_t*>("to all"), 6);
    session.sendKeyList({VZContactKey(1, 7001), VZContactKey(1, 7002)});
    session.pulse();
    log.push_back("T 550");
    clock.advance(550);
    log.push_back("T 2000");
    clock.advance(2000);
    log.push_back("T 31000");
    clock.advance(31000);

    std::ostringstream text;
    for (const std::string& entry : log) {
        text << entry << "\n";
    }
    if (const char* record = std::getenv("KWZKF_RECORD_WIRE"); record && std::strcmp(record, "1") == 0) {
        std::ofstream(kRecording, std::ios::binary) << text.str();
        GTEST_SKIP() << "recorded " << kRecording;
    }
    std::ifstream in(kRecording, std::ios::binary);
    ASSERT_TRUE(in.good()) << kRecording;
    std::vector<std::string> recorded;
    for (std::string entry; std::getline(in, entry);) {
        recorded.push_back(entry);
    }
    ASSERT_GT(recorded.size(), 40u);
    for (size_t i = 0; i < std::max(recorded.size(), log.size()); ++i) {
        ASSERT_EQ(i < log.size() ? log[i] : "(none)", i < recorded.size() ? recorded[i] : "(none)")
            << "entry " << i;
    }
}

} // namespace
