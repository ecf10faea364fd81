// The session's handling of complete packages from the server endpoint, with a
// request of every kind waiting for its reply; no network is touched.
//
// Input: a sequence of packages, each as one flag byte, a 16-bit length and
// that many bytes. Flag bit 0 set: the package's sequence (bytes 8 to 11) is
// replaced by that of the pending request numbered by the upper bits, so that
// replies reach every reply handler.
#include "VZByteOrder.h"
#include "VZMessageDispatchClient.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

class FuzzSession : public CVZMessageDispatchClient
{
protected:
    int transmitDatagram(const uint8_t*, int length, const sockaddr_in*, int) override { return length; }
};

// Reads every byte and element handed to a handler, so that the sanitizers see
// any that lie outside what was given.
class Sink : public CVZMessageDispatchClientDefaultHandler
{
public:
    void onReSign(std::string host) override { touch(host.data(), host.size()); }
    void onOfflineMessages(const std::vector<CVZMessageInfo>& list) override
    {
        for (const CVZMessageInfo& info : list) {
            touch(info.bytes(), size_t(info.length()));
        }
    }
    void onMessage(const VZContactKey& sender, bool, int, bool, const uint8_t* bytes, int length) override
    {
        sum += uint32_t(sender.id);
        touch(bytes, size_t(length));
        if (length > 0 && sender.id == 3) {
            session->sendMessageTo(sender, 1, true, bytes, length); // re-entry from a handler
        }
    }
    void onMessageResult(int, const VZContactKey&, bool, bool, const uint8_t* bytes, int length) override
    {
        touch(bytes, size_t(length));
    }
    void onGroupMessageResult(int, const std::vector<VZContactKey>& keys, bool, bool, const uint8_t* bytes,
                              int length) override
    {
        sum += uint32_t(keys.size());
        touch(bytes, size_t(length));
    }
    void onKeyValueListResult(int, int, const std::map<VZContactKey, int>& values, std::string a,
                              std::string b, const VZContactKey&) override
    {
        sum += uint32_t(values.size() + a.size() + b.size());
    }
    void OnSignIn(int code, int64_t) override
    {
        if (code == 0) {
            session->pulse();
        }
    }

    CVZMessageDispatchClient* session = nullptr;
    volatile uint32_t sum = 0;

private:
    void touch(const void* bytes, size_t length)
    {
        if (length > 0 && !bytes) {
            std::abort();
        }
        const auto* p = static_cast<const uint8_t*>(bytes);
        for (size_t i = 0; i < length; ++i) {
            sum += p[i];
        }
    }
};

void sendOneOfEach(CVZMessageDispatchClient& session)
{
    const std::vector<VZContactKey> keys{VZContactKey(0, 2), VZContactKey(1, 3)};
    const uint8_t text[] = {'h', 'i'};
    session.signIn();
    session.setSessionId(77);
    session.signOut();
    session.sendMessageTo(VZContactKey(1, 3), 1, true, text, 2);
    session.checkOutOfflineMessage();
    session.sendMessageReceipt(VZContactKey(1, 3), 12345678901LL);
    session.pulse();
    session.sendGroupMessage(keys, false, text, 2);
    session.sendKeyList(keys);
    session.sendKeyList2(keys);
    session.sendNumber(9);
    session.sendKeyValueRequest(4, keys, "a", "b", VZContactKey(0, 2));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;

    FuzzSession session;
    Sink sink;
    sink.session = &session;
    session.setServerHost("127.0.0.1");
    session.setServerPort(9);
    session.setSelf(VZContactKey(0, 2));
    session.addHandler(&sink);
    sendOneOfEach(session);

    size_t at = 0;
    while (size - at >= 3) {
        const uint8_t flags = data[at];
        const size_t length = std::min<size_t>(getBE16(data + at + 1), size - at - 3);
        at += 3;
        std::vector<uint8_t> package(data + at, data + at + length);
        at += length;
        const std::vector<uint32_t> pending = session.pendingSequences();
        if ((flags & 1) && package.size() >= 12 && !pending.empty()) {
            putBE32(package.data() + 8, pending[(flags >> 1) % pending.size()]);
        }
        session.processPackage(package.data(), static_cast<int>(package.size()), "127.0.0.1", 9);
    }
    session.resendFailedMessages();
    session.removeHandler(&sink);
    return 0;
}
