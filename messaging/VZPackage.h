#pragma once

// The protocol unit of the message channel: a 14-byte header (type, status,
// sequence, item count) followed by that many TLV items; and the IPv4
// address-and-port value carried as a type-18 item.

#include "VZPackParam.h"
#include "VZSocketApi.h"

#include <netinet/in.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CVZKFAsyncSocket;

class CVZPackage
{
public:
    static constexpr int kHeaderSize = 14;
    static constexpr int kPrefixSize = 4;
    // Largest body the stream form accepts from a peer; nothing in the
    // system comes near it, and it keeps a hostile prefix from costing memory.
    static constexpr int kMaxStreamLength = 16 * 1024 * 1024;
    // The stream body is read in pieces of at most this size, and its buffer
    // grows only with the bytes that arrived.
    static constexpr int kStreamReadSize = 64 * 1024;

    CVZPackage();
    CVZPackage(const CVZPackage&) = delete;
    CVZPackage& operator=(const CVZPackage&) = delete;
    CVZPackage(CVZPackage&&) noexcept = default;
    CVZPackage& operator=(CVZPackage&&) noexcept = default;
    virtual ~CVZPackage();

    void reset();

    bool isValid() const { return m_valid; }
    void setValid(bool valid) { m_valid = valid; }

    uint32_t type() const { return m_type; }
    uint32_t getType() const { return m_type; }
    void setType(uint32_t type) { m_type = type; }
    uint32_t getStatus() const { return m_status; }
    void setStatus(uint32_t status) { m_status = status; }
    uint32_t sequence() const { return m_sequence; }
    void setSequence(uint32_t sequence) { m_sequence = sequence; }
    uint16_t count() const { return m_count; }
    // Only the items actually held are ever read or written, whatever count says.
    void setCount(uint16_t count) { m_count = count; }

    // Appends a copy; false (nothing added) once the 16-bit count is full.
    bool addParam(const CVZPackParam& param);
    // The same, taking the item's value over.
    bool addParam(CVZPackParam&& param);
    void reserveParams(size_t n) { m_items.reserve(n); }
    // Item i, or null when i is not below count.
    const CVZPackParam* paramAt(uint16_t i) const;

    int size() const;
    // -1 when the package is not valid; otherwise writes size() bytes at out.
    int serialize(uint8_t* out) const;
    std::vector<uint8_t> serialize() const;
    // Reads one package from length bytes; returns the bytes used or -1,
    // leaving an invalid, empty package on failure. Trailing bytes are ignored.
    int parse(const uint8_t* bytes, int length);

    // Stream form: a 4-byte big-endian length, then the package. Two writes;
    // false when the package is not valid or a write fails.
    bool writeTo(CVZKFAsyncSocket& socket) const;
    bool sendTo(vzplat::SOCKET socket) const;

    // Incremental reader for a non-blocking stream. Each call reads what is
    // waiting (never past the current package) and returns the bytes it read;
    // once the body is complete the package is parsed and isValid() turns true.
    // -1 when the peer closed or failed, the announced length is above
    // kMaxStreamLength, or the body is not a package: drop the connection.
    int receiveFrom(vzplat::SOCKET socket);
    int receiveFrom(CVZKFAsyncSocket& socket);
    // The seam under both: receive(buffer, n) behaves like recv, reporting
    // "would block" through vzplat::WSAGetLastError().
    int receiveWith(const std::function<int(void*, int)>& receive);

    // True while a stream package is partly read.
    bool isReceiving() const { return m_bytesExpected >= 0; }
    // Bytes the stream form holds allocated right now (for tests and fuzzing).
    size_t streamCapacity() const { return m_streamBuffer.capacity(); }

private:
    size_t heldCount() const;
    void clearItems();
    void clearStream();

    bool m_valid = false;
    // Held by value: a package is built or parsed whole, and read only after.
    std::vector<CVZPackParam> m_items;
    int m_totalLength = -1;   // body length announced by the stream prefix
    int m_bytesExpected = -1; // bytes still missing in the current stream phase
    int m_writePos = 0;
    std::vector<uint8_t> m_streamBuffer;
    uint16_t m_count = 0;
    uint32_t m_sequence = 0;
    uint32_t m_type = 0;
    uint32_t m_status = 0;
};

class CVZSockAddrIn
{
public:
    static constexpr int kPackedSize = 6;

    CVZSockAddrIn() = default;
    // Dotted text as inet_addr reads it ("127.1", "0x7f.0.0.1", "010.0.0.1"
    // and a trailing blank included); anything else gives the all-ones address.
    CVZSockAddrIn(const char* dotted, uint16_t port);
    // address in network byte order, port in host order.
    CVZSockAddrIn(uint32_t address, uint16_t port);
    CVZSockAddrIn(const CVZSockAddrIn& other) = default;
    // Valid only when the item is of type 18 and its value could be read.
    explicit CVZSockAddrIn(const CVZPackParam& param);
    CVZSockAddrIn& operator=(const CVZSockAddrIn& other) = default;
    virtual ~CVZSockAddrIn() = default;

    virtual int parse(const uint8_t* bytes, int length);
    virtual int serialize(uint8_t* out) const;

    bool isValid() const { return m_valid; }
    uint32_t address() const { return m_address; }
    uint16_t port() const { return m_port; }

    CVZPackParam toPackParam() const;
    void toSockAddr(sockaddr_in& out) const;
    sockaddr_in toSockAddr() const;

    bool equals(const CVZSockAddrIn& other) const
    {
        return m_address == other.m_address && m_port == other.m_port;
    }
    bool operator==(const CVZSockAddrIn& other) const { return equals(other); }
    bool operator!=(const CVZSockAddrIn& other) const { return !equals(other); }

    static int packedSize() { return kPackedSize; }

private:
    bool m_valid = false;
    uint32_t m_address = 0; // network byte order in memory
    uint16_t m_port = 0;    // host byte order
};
