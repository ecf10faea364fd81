// The receive path of the reliable-UDP socket fed with datagrams from fake
// peers, interleaved with sends of its own, acknowledgements and ticks on
// virtual time; no network is touched.
//
// Input: a sequence of operations, each starting with one byte:
//   0: datagram  - peer byte, 16-bit length, that many bytes
//   1: tick      - 16-bit milliseconds to move the clock, then one tick
//   2: send      - peer byte, 16-bit length: a reliable package of that size
//   3: send      - the same, unreliable
#include "VZByteOrder.h"
#include "VZReUdpSocket.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

class FuzzSocket : public CVZReUdpSocket
{
public:
    std::map<uint32_t, int> reports;
    uint32_t nextTag = 1;

    void onPackage() override
    {
        const int length = nextPackageLength();
        if (length < 0 || length > CVZUdpPackage::kMaxLength) {
            std::abort();
        }
        std::string host;
        uint16_t port = 0;
        std::vector<uint8_t> buffer(static_cast<size_t>(length) + 1);
        // Every block of a delivered package fits its announced length exactly.
        if (popPackage(buffer.data(), length, host, port) != length || host != "127.0.0.1") {
            std::abort();
        }
        if (nextPackageLength() >= 0) {
            std::abort(); // one package per event
        }
    }
    void onSent(std::vector<uint8_t> data) override { report(data); }
    void onSendFailed(std::vector<uint8_t> data) override { report(data); }

protected:
    int transmitDatagram(const uint8_t*, int length, const sockaddr_in*, int) override { return length; }

private:
    void report(const std::vector<uint8_t>& data)
    {
        const uint32_t tag = data.size() >= 4 ? getBE32(data.data()) : 0;
        if (tag != 0 && ++reports[tag] > 1) {
            std::abort(); // a reliable package reported twice
        }
    }
};

uint16_t portOf(uint8_t peer)
{
    return static_cast<uint16_t>(40000 + peer % 3);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static auto* clock = new vzplat::ManualTimerClock(int64_t(1700000000) * 1000);
    clock->advance(0);

    FuzzSocket socket;
    size_t at = 0;
    auto has = [&](size_t n) { return size - at >= n; };
    while (has(1)) {
        const uint8_t op = data[at++] % 4;
        if (op == 0 && has(3)) {
            const uint8_t peer = data[at];
            size_t length = getBE16(data + at + 1);
            at += 3;
            length = length < size - at ? length : size - at;
            socket.receiveProxyDatagram(data + at, static_cast<int>(length), "127.0.0.1", portOf(peer));
            at += length;
        } else if (op == 1 && has(2)) {
            clock->advance(getBE16(data + at));
            at += 2;
            socket.onTimer();
        } else if ((op == 2 || op == 3) && has(3)) {
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(portOf(data[at]));
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const size_t length = getBE16(data + at + 1) % 8192;
            at += 3;
            std::vector<uint8_t> bytes(length, 0x5A);
            if (length >= 4) {
                putBE32(bytes.data(), socket.nextTag++);
            }
            socket.sendData(std::move(bytes), &to, sizeof to, op == 3);
        } else {
            break;
        }
    }
    // Everything still in flight ends within the resend schedule.
    for (int i = 0; i < 40 && socket.outgoingCount() > 0; ++i) {
        clock->advance(100);
        socket.onTimer();
    }
    if (socket.outgoingCount() != 0) {
        std::abort();
    }
    return 0;
}
