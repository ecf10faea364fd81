#pragma once
// A UDP socket that carries whole byte strings ("packages") with optional
// acknowledgement: blocks of 1024 bytes, acknowledgements keyed by the peer's
// host and port, resends every 400 ms up to a limit, a duplicate filter that
// remembers the blocks of the current and the previous minute, reassembly, and
// the drop of packages that stall for more than 2500 ms. A tick that finds
// more due than one turn of the GUI thread should take (thousands of packages
// waiting for a slow peer) goes on in the turns that follow, one slice each.
//
// Ownership of reliably sent byte strings: sendData takes the string by value
// (move it in); the socket owns it until exactly one onSent or onSendFailed
// hands the same vector back by value. Moving keeps the buffer, so data() is
// the pointer the caller filled. No caller needs the raw-array form, so there
// is none. A closed socket keeps its packages; the timer of the next create
// resends and reports them. Destroying the socket releases the strings of
// packages still in flight without an event. An unreliably sent string is only
// read during the call (either overload).
//
// Every event handler (onPackage, onSent, onSendFailed, onRawDatagram) may
// send, close, re-create or delete the socket; the socket touches nothing of
// itself after a handler that deleted it.
//
// Times come from millisecondsOfHour and the timer from CVZTimer, so both
// follow an installed vzplat::ManualTimerClock in tests.

#include "VZKFAsyncSocket.h"
#include "VZTimer.h"
#include "VZUdpPackage.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CVZReUdpSocket;

// A datagram whose transmission would have blocked, kept for the next write event.
struct SVZPendingDatagram
{
    std::vector<uint8_t> bytes;
    bool hasAddress = false;
    sockaddr_in address{};
    int addressLength = 0;
};

class CVZReUdpTimer : public CVZTimer
{
public:
    explicit CVZReUdpTimer(CVZReUdpSocket* owner) : m_owner(owner) {}
    ~CVZReUdpTimer() override = default;
    void onTimer() override;

private:
    CVZReUdpSocket* m_owner; // not owned: the socket owns this timer
};

class CVZReUdpSocket : public CVZKFAsyncSocket
{
public:
    static constexpr int kTickMs = 100;
    static constexpr int kResendPeriodMs = 400;
    static constexpr int kIncompleteTimeoutMs = 2500;
    static constexpr int kDefaultMaxResendCount = 4;
    // A tick's share of one turn: the datagrams resent and the packages looked
    // at, each about 15 and 0.5 microseconds; the rest of the walk follows in
    // the next turn, so the resends still leave as one burst.
    static constexpr int kResendsPerSlice = 64;
    static constexpr int kPackagesPerSlice = 1024;

    CVZReUdpSocket();
    ~CVZReUdpSocket() override;

    void close() override;
    void onReceive(int error) override;
    void onSend(int error) override;

    virtual void onTimer();
    virtual void onAck(const SVZUdpPackageKey& key, const CVZUdpBlock& ack);
    virtual int sendBlock(CVZUdpBlock& block, const sockaddr_in* address, int addressLength);
    // A complete package was queued: take it with nextPackageLength/popPackage.
    virtual void onPackage();
    // A reliable package was fully acknowledged; its byte string comes back.
    virtual void onSent(std::vector<uint8_t> data);
    // A reliable package was given up; its byte string comes back.
    virtual void onSendFailed(std::vector<uint8_t> data);
    virtual bool isProxyMode();
    virtual void onRawDatagram(const sockaddr_in* address, int addressLength, const uint8_t* bytes,
                               int length);
    virtual void proxySend(const uint8_t* bytes, int length);
    // The proxy path with the datagram's destination, so that an
    // acknowledgement can go back to the port its package came from; the
    // base leaves the destination to proxySend.
    virtual void proxySendTo(const uint8_t* bytes, int length, const sockaddr_in* address, int addressLength);

    // Datagram socket with read|write events; host null binds to any address,
    // port 0 lets the system choose. Starts the 100 ms timer.
    bool create(unsigned port = 0, const wchar_t* host = nullptr);

    // Sends one byte string as one new package and returns the sum of the
    // transmission results of its blocks. Reliable (unreliable false): the
    // string comes back through exactly one onSent or onSendFailed, never from
    // within this call. An empty string, or one longer than
    // CVZUdpPackage::kMaxLength, transmits nothing and is reported through
    // onSendFailed at the next tick.
    int sendData(std::vector<uint8_t> data, const sockaddr_in* address, int addressLength,
                 bool unreliable = false);
    // The same from a buffer that stays the caller's (copied when reliable).
    int sendData(const uint8_t* data, int length, const sockaddr_in* address, int addressLength,
                 bool unreliable);

    // Length of the oldest complete package, or -1.
    int nextPackageLength() const;
    // Removes the oldest complete package: copies the blocks that fit whole into
    // buffer, gives its sender's dotted host and port, returns the bytes copied;
    // 0 and nothing changed when there is none.
    int popPackage(uint8_t* buffer, int capacity, std::string& host, uint16_t& port);
    // The whole oldest package; false when there is none.
    bool popPackage(std::vector<uint8_t>& data, std::string& host, uint16_t& port);

    // A datagram that arrived through the UDP-over-TCP proxy, processed as if
    // it had been read from the socket from host:port.
    void receiveProxyDatagram(const uint8_t* bytes, int length, const char* host, unsigned port);

    void rotateReceivedWindow();

    int maxResendCount() const { return m_maxResendCount; }
    void setMaxResendCount(int count) { m_maxResendCount = count; }
    uint64_t lastPackageId() const { return m_lastPackageId; }

    // Introspection for tests and benchmarks.
    size_t outgoingCount() const { return m_outgoing.size(); }
    size_t incomingCount() const { return m_incoming.size(); }
    size_t completedCount() const { return m_completed.size(); }
    size_t wouldBlockCount() const { return m_wouldBlock.size(); }
    size_t receivedBlockCount() const { return m_receivedBlocks[0].size() + m_receivedBlocks[1].size(); }
    // Bytes held by the two generations of the duplicate filter.
    size_t receivedBlockMemory() const;

protected:
    // The one place a datagram leaves through the socket; tests and fuzzing
    // replace it to observe or refuse transmissions (WSAEWOULDBLOCK).
    virtual int transmitDatagram(const uint8_t* bytes, int length, const sockaddr_in* address,
                                 int addressLength);
    // Datagrams from peers this returns false for are dropped before anything
    // else happens (no acknowledgement, no reassembly). The base accepts all.
    virtual bool acceptsPeer(const sockaddr_in& from);

private:
    friend class CVZUdpBlock;

    // A received block as the duplicate filter remembers it.
    struct SVZSeenBlock
    {
        uint64_t packageId;
        uint32_t address; // network order
        uint16_t port;
        int16_t index;
        bool operator==(const SVZSeenBlock& other) const
        {
            return packageId == other.packageId && address == other.address && port == other.port &&
                   index == other.index;
        }
    };
    // The blocks one generation of the filter saw: open addressing over a
    // table of a power of two, at most half full; a slot whose index is -1 is
    // free (a data block's index is never negative when it gets here). Blocks
    // leave only with their whole generation; the table then shrinks to what
    // the generation held, so its memory follows the traffic of a minute.
    class CVZSeenBlocks
    {
    public:
        bool contains(const SVZSeenBlock& block) const;
        // False when the block was there already.
        bool insert(const SVZSeenBlock& block);
        void clear();
        size_t size() const { return m_count; }
        size_t memory() const { return m_slots.capacity() * sizeof(SVZSeenBlock); }

    private:
        size_t slotOf(const SVZSeenBlock& block) const;
        void rehash(size_t capacity);

        std::vector<SVZSeenBlock> m_slots;
        size_t m_count = 0;
    };
    // A package dropped while incomplete, remembered so that its late blocks
    // are not acknowledged.
    struct SVZDroppedPackage
    {
        uint64_t packageId;
        uint32_t address;
        uint16_t port;
        bool operator<(const SVZDroppedPackage& other) const;
    };

    // The dotted text of a peer's address: the last one is kept, as nearly
    // every datagram comes from or goes to the same server.
    const std::string& hostText(const sockaddr_in& address);
    void queueWouldBlock(const uint8_t* bytes, int length, const sockaddr_in* address, int addressLength);
    // Steps common to datagrams read from the socket and from the proxy.
    void processBlock(std::unique_ptr<CVZUdpBlock> block, const sockaddr_in& from, int fromLength);
    void giveUp(const SVZUdpPackageKey& key, bool& deleted);
    void dropStalledIncoming();
    // Asks for the next slice of a cut walk in the next turn.
    void postNextSlice();

    uint32_t m_hostTextAddress = 0;
    std::string m_hostText; // empty until the first address
    uint64_t m_lastPackageId = 0;
    int m_maxResendCount = kDefaultMaxResendCount;
    int m_generation = 0;
    int64_t m_minute = -1; // the minute m_generation stands for
    std::map<SVZUdpPackageKey, std::unique_ptr<CVZUdpPackage>> m_incoming;
    std::deque<std::unique_ptr<CVZUdpPackage>> m_completed;
    std::map<SVZUdpPackageKey, std::unique_ptr<CVZUdpPackage>> m_outgoing;
    std::deque<SVZPendingDatagram> m_wouldBlock;
    std::unique_ptr<CVZReUdpTimer> m_timer;
    CVZSeenBlocks m_receivedBlocks[2];
    std::set<SVZDroppedPackage> m_droppedPackages[2];
    // Cleared by the destructor; handlers that may delete the socket are
    // followed by a look at it.
    std::shared_ptr<bool> m_alive;
    // Changes with every create and close, so a tick stops when a handler
    // closed or re-created the socket under it.
    unsigned m_socketEpoch = 0;
    // A tick's walk of m_outgoing cut at the end of its slice: it goes on at
    // the first key not below m_walkFrom.
    bool m_walking = false;
    SVZUdpPackageKey m_walkFrom;
    vzplat::HWND m_sliceWindow = 0; // made at the first cut walk
};
