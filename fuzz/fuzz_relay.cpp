// Relay frames from untrusted bytes, fed in chunks whose sizes the input also
// chooses: no read outside the input or a frame, and every delivered frame
// lies inside the stream.
#include "VZBaseTcpClientSocket.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

class CFeedClient : public CVZBaseTcpClientSocket
{
public:
    CFeedClient(const uint8_t* data, size_t size, uint8_t step) : m_data(data), m_size(size), m_step(step) {}

    void onFrame(const char* body, int length) override
    {
        if (length <= 0 || length > kMaxFrameLength)
            std::abort();
        volatile char sink = body[0] ^ body[length - 1];
        (void)sink;
        m_delivered += static_cast<size_t>(length);
        if (m_delivered > m_size)
            std::abort();
    }
    void onClose(int) override { m_closed = true; }

    bool done() const { return m_pos >= m_size || m_closed; }

protected:
    int receiveSome(char* buffer, int size) override
    {
        if (m_pos >= m_size || size <= 0)
            return -1;
        // Chunk sizes 1 .. step+1, cycling, so that heads and bodies split anywhere.
        const size_t chunk =
            std::min<size_t>({static_cast<size_t>(size), m_size - m_pos, 1u + (m_pos % (m_step + 1u))});
        std::memcpy(buffer, m_data + m_pos, chunk);
        m_pos += chunk;
        return static_cast<int>(chunk);
    }
    int transmit(const char*, int length) override { return length; }

private:
    const uint8_t* m_data;
    size_t m_size;
    uint8_t m_step;
    size_t m_pos = 0;
    size_t m_delivered = 0;
    bool m_closed = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    CFeedClient client(data + 2, size - 2, data[0]);
    if (data[1] & 1)
        client.setExpectedPeer(static_cast<int32_t>(data[1] >> 1));
    for (int event = 0; event < 100000 && !client.done(); ++event)
        client.onReceive(0);
    return 0;
}
