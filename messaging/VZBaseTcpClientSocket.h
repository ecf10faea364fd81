#pragma once
// TCP client of the relay server. The relay greets each connection with a
// hello frame carrying the connection's id and then forwards every data frame
// to the connection the frame names as its target.
//
// Frame: 16-byte head of four big-endian u32 (kind: 1 data, 0 hello;
// connection id: the sender's own id, or in a hello the id given; body length;
// target id), then the body of a data frame.
//
// Outgoing frames: what a non-blocking send leaves unsent is kept, and no new
// frame goes out until flushPending has sent it all. Incoming frames are
// reassembled across reads and handed whole to onFrame.

#include "VZKFAsyncSocket.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CVZBaseTcpRequestHead
{
public:
    static constexpr int kSize = 16;
    static constexpr int32_t kKindHello = 0;
    static constexpr int32_t kKindData = 1;

    virtual ~CVZBaseTcpRequestHead();

    static int size() { return kSize; }
    // -1 when fewer than 16 bytes are given, else 16.
    int parse(const uint8_t* bytes, int count);
    // Writes the 16 bytes in wire order; returns 16.
    int serialize(uint8_t* out) const;

    int32_t length() const { return m_length; }
    void setLength(int32_t length) { m_length = length; }
    int32_t kind() const { return m_kind; }
    void setKind(int32_t kind) { m_kind = kind; }
    int32_t connectionId() const { return m_connectionId; }
    void setConnectionId(int32_t id) { m_connectionId = id; }
    int32_t target() const { return m_target; }
    void setTarget(int32_t target) { m_target = target; }

private:
    int32_t m_length = 0;
    int32_t m_kind = kKindData;
    int32_t m_connectionId = 0;
    int32_t m_target = 0;
};

class CVZBaseTcpClientSocket : public CVZKFAsyncSocket
{
public:
    // Far above any frame a relay peer sends (file chunks of 15 KB, single
    // datagrams); a head announcing more, or a negative length, means the
    // stream is not a relay's, and the connection is dropped.
    static constexpr int32_t kMaxFrameLength = 4 * 1024 * 1024;
    // A body is read in pieces of at most this size, and its buffer grows only
    // with the bytes that arrived.
    static constexpr int kBodyReadSize = 64 * 1024;
    static constexpr long kAllEvents = vzplat::FD_READ | vzplat::FD_WRITE | vzplat::FD_OOB |
                                       vzplat::FD_ACCEPT | vzplat::FD_CONNECT | vzplat::FD_CLOSE;

    CVZBaseTcpClientSocket();
    ~CVZBaseTcpClientSocket() override;

    void onReceive(int error) override;
    // Every complete data frame from an accepted sender; the body lives for the call.
    virtual void onFrame(const char* body, int length);
    // The relay's hello arrived; getConnectionId() is known from now on.
    virtual void onHello();

    // Stream socket on any local port with all six events, then connect. False
    // when the socket cannot be created or the connection failed at once;
    // otherwise onConnect brings the outcome.
    bool connectToRelay(const std::string& host, unsigned port);

    // Sends one data frame to `target`; returns the body bytes taken now (0
    // when none were, or when an earlier frame is still pending).
    int sendFrame(int32_t target, const char* data, int length);
    // Sends what is pending of the last frame; returns the body bytes sent now.
    int flushPending();
    bool canSend() const { return m_headSent && m_bodySent; }
    int32_t getConnectionId() const { return m_connectionId; }
    void resetReceive();

    // Data frames are taken only from this peer's connection id and only when
    // addressed to our own id; frames of anyone else are read and dropped.
    // Until a peer is set, every data frame is taken.
    void setExpectedPeer(int32_t connectionId);
    void clearExpectedPeer() { m_peerSet = false; }
    bool hasExpectedPeer() const { return m_peerSet; }
    int32_t expectedPeer() const { return m_expectedPeer; }

    // Head fields of the last data frame.
    int32_t receivedTarget() const { return m_receivedTarget; }
    int32_t receivedSender() const { return m_receivedSender; }
    // Data frames dropped because they came from someone else.
    uint64_t droppedFrames() const { return m_droppedFrames; }
    // Bytes held allocated for the body being received (for tests and fuzzing).
    size_t bodyCapacity() const { return m_body.capacity(); }

protected:
    // The raw send and receive; tests replace them to split or refuse transfers.
    virtual int transmit(const char* data, int length);
    virtual int receiveSome(char* buffer, int size);

private:
    enum EVZReceiveState : int32_t
    {
        kStateHello = 0,
        kStateBody = 1,
        kStateBetweenFrames = 2,
    };

    // False when the socket went away under a handler (or was dropped).
    bool headComplete(const std::weak_ptr<bool>& alive);
    bool bodyComplete(const std::weak_ptr<bool>& alive);
    void dropConnection();

    CVZBaseTcpRequestHead m_head;
    uint8_t m_headBuffer[CVZBaseTcpRequestHead::kSize] = {};
    int32_t m_headSize = CVZBaseTcpRequestHead::kSize;
    int32_t m_headRead = 0;
    std::vector<char> m_body;
    int32_t m_bodyLength = 0;
    int32_t m_bodyRead = 0;
    int32_t m_connectionId = 0;
    int32_t m_receiveState = kStateBetweenFrames;
    int32_t m_receivedTarget = 0;
    int32_t m_receivedSender = 0;
    bool m_deliverBody = false;
    bool m_headSent = true;
    bool m_bodySent = true;
    std::vector<uint8_t> m_pendingHead;
    size_t m_pendingHeadOffset = 0;
    std::vector<char> m_pendingBody;
    size_t m_pendingBodyOffset = 0;

    bool m_peerSet = false;
    int32_t m_expectedPeer = 0;
    uint64_t m_droppedFrames = 0;
    // Cleared by the destructor: handlers may delete the socket.
    std::shared_ptr<bool> m_alive;
};
