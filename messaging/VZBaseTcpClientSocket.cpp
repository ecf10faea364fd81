#include "VZBaseTcpClientSocket.h"

#include "VZByteOrder.h"

#include <algorithm>
#include <cstring>

namespace {

// Reads per read event before the socket layer's next event takes over, so
// that one busy relay cannot starve the other windows.
constexpr int kReadsPerEvent = 64;

} // namespace

// ---------------------------------------------------------------- head

CVZBaseTcpRequestHead::~CVZBaseTcpRequestHead() = default;

int CVZBaseTcpRequestHead::parse(const uint8_t* bytes, int count)
{
    if (!bytes || count < kSize)
        return -1;
    m_kind = static_cast<int32_t>(getBE32(bytes));
    m_connectionId = static_cast<int32_t>(getBE32(bytes + 4));
    m_length = static_cast<int32_t>(getBE32(bytes + 8));
    m_target = static_cast<int32_t>(getBE32(bytes + 12));
    return kSize;
}

int CVZBaseTcpRequestHead::serialize(uint8_t* out) const
{
    putBE32(out, static_cast<uint32_t>(m_kind));
    putBE32(out + 4, static_cast<uint32_t>(m_connectionId));
    putBE32(out + 8, static_cast<uint32_t>(m_length));
    putBE32(out + 12, static_cast<uint32_t>(m_target));
    return kSize;
}

// ---------------------------------------------------------------- socket

CVZBaseTcpClientSocket::CVZBaseTcpClientSocket() : m_alive(std::make_shared<bool>(true))
{
}

CVZBaseTcpClientSocket::~CVZBaseTcpClientSocket()
{
    *m_alive = false;
}

void CVZBaseTcpClientSocket::onFrame(const char*, int)
{
}

void CVZBaseTcpClientSocket::onHello()
{
}

bool CVZBaseTcpClientSocket::connectToRelay(const std::string& host, unsigned port)
{
    if (!create(0, SOCK_STREAM, kAllEvents))
        return false;
    if (connect(host.c_str(), port))
        return true;
    return vzplat::WSAGetLastError() == vzplat::WSAEWOULDBLOCK;
}

int CVZBaseTcpClientSocket::transmit(const char* data, int length)
{
    return send(data, length);
}

int CVZBaseTcpClientSocket::receiveSome(char* buffer, int size)
{
    return receive(buffer, size);
}

void CVZBaseTcpClientSocket::setExpectedPeer(int32_t connectionId)
{
    m_peerSet = true;
    m_expectedPeer = connectionId;
}

void CVZBaseTcpClientSocket::resetReceive()
{
    m_receiveState = kStateBetweenFrames;
    m_headRead = 0;
    m_bodyLength = 0;
    m_bodyRead = 0;
    std::vector<char>().swap(m_body);
    m_deliverBody = false;
}

// ---------------------------------------------------------------- sending

int CVZBaseTcpClientSocket::sendFrame(int32_t target, const char* data, int length)
{
    if (!canSend() || length < 0 || (length > 0 && !data))
        return 0;
    CVZBaseTcpRequestHead head;
    head.setKind(CVZBaseTcpRequestHead::kKindData);
    head.setConnectionId(m_connectionId);
    head.setLength(length);
    head.setTarget(target);
    uint8_t bytes[CVZBaseTcpRequestHead::kSize];
    head.serialize(bytes);

    const int headSent =
        std::max(0, transmit(reinterpret_cast<const char*>(bytes), CVZBaseTcpRequestHead::kSize));
    if (headSent >= CVZBaseTcpRequestHead::kSize) {
        const int bodySent = length > 0 ? std::max(0, transmit(data, length)) : 0;
        if (bodySent >= length)
            return length;
        m_pendingBody.assign(data + bodySent, data + length);
        m_pendingBodyOffset = 0;
        m_bodySent = false;
        return bodySent;
    }
    m_pendingHead.assign(bytes + headSent, bytes + CVZBaseTcpRequestHead::kSize);
    m_pendingHeadOffset = 0;
    m_headSent = false;
    m_pendingBody.assign(data, data + length);
    m_pendingBodyOffset = 0;
    // An empty body has nothing left to wait for once the head is out.
    m_bodySent = length == 0;
    return 0;
}

int CVZBaseTcpClientSocket::flushPending()
{
    if (!m_headSent) {
        const int rest = static_cast<int>(m_pendingHead.size() - m_pendingHeadOffset);
        const int n =
            transmit(reinterpret_cast<const char*>(m_pendingHead.data() + m_pendingHeadOffset), rest);
        if (n <= 0)
            return 0;
        if (n < rest) {
            m_pendingHeadOffset += static_cast<size_t>(n);
            return 0;
        }
        m_pendingHead.clear();
        m_pendingHeadOffset = 0;
        m_headSent = true;
    }
    if (!m_bodySent) {
        const int rest = static_cast<int>(m_pendingBody.size() - m_pendingBodyOffset);
        const int n = transmit(m_pendingBody.data() + m_pendingBodyOffset, rest);
        if (n <= 0)
            return 0;
        if (n >= rest) {
            m_pendingBody.clear();
            m_pendingBodyOffset = 0;
            m_bodySent = true;
            return rest;
        }
        m_pendingBodyOffset += static_cast<size_t>(n);
        return n;
    }
    return 0;
}

// ---------------------------------------------------------------- receiving

void CVZBaseTcpClientSocket::onReceive(int)
{
    const std::weak_ptr<bool> alive = m_alive;
    for (int round = 0; round < kReadsPerEvent; ++round) {
        if (m_headRead < m_headSize) {
            const int n =
                receiveSome(reinterpret_cast<char*>(m_headBuffer) + m_headRead, m_headSize - m_headRead);
            if (n <= 0)
                return;
            m_headRead += n;
            if (m_headRead < m_headSize)
                continue;
            if (!headComplete(alive))
                return;
            continue;
        }
        if (m_receiveState != kStateBody) {
            // A complete head with nothing due: start over with a new head.
            m_headRead = 0;
            m_bodyLength = 0;
            m_bodyRead = 0;
            continue;
        }
        // The body grows with the bytes that arrive, never by more than one
        // read ahead of them: an announced length costs nothing by itself.
        const int want = std::min(m_bodyLength - m_bodyRead, kBodyReadSize);
        m_body.resize(static_cast<size_t>(m_bodyRead) + static_cast<size_t>(want));
        const int n = receiveSome(m_body.data() + m_bodyRead, want);
        m_body.resize(static_cast<size_t>(m_bodyRead) + static_cast<size_t>(std::max(0, std::min(n, want))));
        if (n <= 0)
            return;
        m_bodyRead += std::min(n, want);
        if (m_bodyRead == m_bodyLength && !bodyComplete(alive))
            return;
    }
}

bool CVZBaseTcpClientSocket::headComplete(const std::weak_ptr<bool>& alive)
{
    m_head.parse(m_headBuffer, m_headSize);
    const int32_t kind = m_head.kind();
    if (kind == CVZBaseTcpRequestHead::kKindHello) {
        m_connectionId = m_head.connectionId();
        resetReceive();
        onHello();
        return !alive.expired();
    }
    const int32_t length = m_head.length();
    if (length < 0 || length > kMaxFrameLength) {
        dropConnection();
        return false;
    }
    m_receiveState = kStateBody;
    m_receivedTarget = m_head.target();
    m_receivedSender = m_head.connectionId();
    m_bodyLength = length;
    m_bodyRead = 0;
    // Kinds other than data are read past, never delivered.
    m_deliverBody = kind == CVZBaseTcpRequestHead::kKindData;
    if (m_deliverBody && m_peerSet &&
        (m_receivedSender != m_expectedPeer || m_receivedTarget != m_connectionId)) {
        m_deliverBody = false;
        ++m_droppedFrames;
    }
    if (length == 0) {
        // Nothing to deliver and no body to wait for.
        resetReceive();
        return true;
    }
    m_body.clear();
    return true;
}

bool CVZBaseTcpClientSocket::bodyComplete(const std::weak_ptr<bool>& alive)
{
    std::vector<char> body;
    body.swap(m_body);
    const bool deliver = m_deliverBody;
    const int length = m_bodyLength;
    m_headRead = 0;
    m_bodyLength = 0;
    m_bodyRead = 0;
    m_deliverBody = false;
    m_receiveState = kStateBetweenFrames;
    if (deliver) {
        onFrame(body.data(), length);
        return !alive.expired();
    }
    return true;
}

// The stream is not one a relay writes: close it, and tell the owner as if
// the connection had been cut.
void CVZBaseTcpClientSocket::dropConnection()
{
    resetReceive();
    close();
    onClose(vzplat::WSAECONNABORTED);
}
