#include "VZPackage.h"

#include "VZByteOrder.h"
#include "VZKFAsyncSocket.h"
#include "pack_test_util.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

using namespace packtest;

namespace {

Bytes packageHeader(uint32_t type, uint32_t status, uint32_t sequence, uint16_t count)
{
    Bytes out(14);
    putBE32(out.data(), type);
    putBE32(out.data() + 4, status);
    putBE32(out.data() + 8, sequence);
    putBE16(out.data() + 12, count);
    return out;
}

// Parses from a heap copy of exactly the given bytes, so ASan sees any over-read.
int parseExact(CVZPackage& package, const Bytes& bytes)
{
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() + 1]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    return package.parse(copy.get(), static_cast<int>(bytes.size()));
}

void expectEmptyInvalid(const CVZPackage& package)
{
    EXPECT_FALSE(package.isValid());
    EXPECT_EQ(package.count(), 0);
    EXPECT_EQ(package.paramAt(0), nullptr);
    EXPECT_EQ(package.size(), 14);
}

CVZPackage samplePackage()
{
    CVZPackage package;
    package.setValid(true);
    package.setType(3);
    package.setSequence(77);
    package.setStatus(0x4E4F4552); // "NOER"
    package.addParam(CVZPackParam(7));
    package.addParam(CVZPackParam("text"));
    package.addParam(CVZPackParam(std::vector<CVZPackParam>{CVZPackParam(true), CVZPackParam(int64_t{9})}));
    return package;
}

} // namespace

TEST(Package, SerialisesHeaderAndItemsExactly)
{
    CVZPackage empty;
    empty.setValid(true);
    empty.setType(8);
    empty.setSequence(5);
    EXPECT_EQ(empty.size(), 14);
    EXPECT_EQ(empty.serialize(), packageHeader(8, 0, 5, 0));

    CVZPackage one;
    one.setValid(true);
    one.setType(8);
    one.setSequence(5);
    one.addParam(CVZPackParam(7));
    EXPECT_EQ(one.size(), 26);
    Bytes out(26);
    EXPECT_EQ(one.serialize(out.data()), 26);
    EXPECT_EQ(out, concat(packageHeader(8, 0, 5, 1), {0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 7}));
}

TEST(Package, InvalidPackageIsNotSerialised)
{
    CVZPackage package;
    package.addParam(CVZPackParam(1));
    Bytes out(32, 0xAB);
    EXPECT_EQ(package.serialize(out.data()), -1);
    EXPECT_EQ(out, Bytes(32, 0xAB));
    EXPECT_TRUE(package.serialize().empty());
}

TEST(Package, RoundTripKeepsHeaderAndItems)
{
    const CVZPackage original = samplePackage();
    const Bytes wire = original.serialize();
    ASSERT_EQ(static_cast<int>(wire.size()), original.size());

    CVZPackage parsed;
    ASSERT_EQ(parseExact(parsed, concat(wire, {0xEE, 0xEE, 0xEE})),
              original.size()); // trailing bytes ignored
    EXPECT_TRUE(parsed.isValid());
    EXPECT_EQ(parsed.type(), 3U);
    EXPECT_EQ(parsed.getType(), 3U);
    EXPECT_EQ(parsed.getStatus(), 0x4E4F4552U);
    EXPECT_EQ(parsed.sequence(), 77U);
    ASSERT_EQ(parsed.count(), 3);
    EXPECT_EQ(parsed.paramAt(0)->toInt(), 7);
    EXPECT_EQ(parsed.paramAt(1)->toString(), "text");
    EXPECT_EQ(parsed.paramAt(2)->toList().size(), 2U);
    EXPECT_EQ(parsed.paramAt(3), nullptr);
    EXPECT_EQ(parsed.serialize(), wire);
}

TEST(Package, ParseFailuresLeaveAnEmptyInvalidPackage)
{
    const Bytes item7 = serialized(CVZPackParam(7));
    const Bytes truncatedItem = {0, 0, 0, 1, 0, 0, 0, 4, 0, 0};
    const Bytes hugeItem = {0, 0, 0, 2, 0x7F, 0xFF, 0xFF, 0xFF, 'a'};
    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"no bytes", {}},
        {"3 bytes", {0, 0, 0}},
        {"13 bytes", Bytes(13, 0)},
        {"count 2, one item", concat(packageHeader(1, 0, 1, 2), item7)},
        {"count 1, truncated item", concat(packageHeader(1, 0, 1, 1), truncatedItem)},
        {"count 2, second item huge", concat(concat(packageHeader(1, 0, 1, 2), item7), hugeItem)},
        {"count 65535, one item", concat(packageHeader(1, 0, 1, 0xFFFF), item7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CVZPackage package = samplePackage(); // holds items before: parse must drop them too
        EXPECT_EQ(parseExact(package, c.bytes), -1);
        expectEmptyInvalid(package);
    }
    CVZPackage package;
    EXPECT_EQ(package.parse(nullptr, 20), -1);
    expectEmptyInvalid(package);
}

TEST(Package, CountZeroIsValidAndUsesTheHeader)
{
    CVZPackage package;
    EXPECT_EQ(parseExact(package, concat(packageHeader(9, 1, 2, 0), {1, 2, 3})), 14);
    EXPECT_TRUE(package.isValid());
    EXPECT_EQ(package.type(), 9U);
    EXPECT_EQ(package.count(), 0);
}

TEST(Package, ParamAtAndSizeStayWithinTheHeldItems)
{
    CVZPackage package = samplePackage();
    EXPECT_NE(package.paramAt(2), nullptr);
    EXPECT_EQ(package.paramAt(3), nullptr);
    EXPECT_EQ(package.paramAt(0xFFFF), nullptr);

    // A count set above the items held must not reach past them.
    const int fullSize = package.size();
    package.setCount(10);
    EXPECT_EQ(package.paramAt(5), nullptr);
    EXPECT_EQ(package.size(), fullSize);
    const Bytes wire = package.serialize();
    EXPECT_EQ(static_cast<int>(wire.size()), fullSize);
    EXPECT_EQ(getBE16(wire.data() + 12), 3);

    // A lower count sends only the first items.
    package.setCount(1);
    EXPECT_EQ(package.paramAt(1), nullptr);
    EXPECT_EQ(package.size(), 26);
    EXPECT_EQ(package.serialize().size(), 26U);
}

TEST(Package, AddParamStoresACopyAndResetEmpties)
{
    CVZPackage package;
    {
        CVZPackParam param("temp");
        package.addParam(param);
        param.setValue("changed", 8);
    }
    EXPECT_EQ(package.paramAt(0)->toString(), "temp");
    EXPECT_FALSE(package.isValid()); // addParam leaves the flag alone

    package.setValid(true);
    package.setType(4);
    package.reset();
    expectEmptyInvalid(package);
    EXPECT_EQ(package.type(), 0U);
    EXPECT_FALSE(package.isReceiving());
}

// ---------------------------------------------------------------------------

TEST(SockAddrIn, WireFormReversesTheNetworkOrderOctets)
{
    struct Case
    {
        const char* dotted;
        uint16_t port;
        Bytes wire;
    };
    const Case cases[] = {
        {"192.168.0.10", 9009, {0x0A, 0x00, 0xA8, 0xC0, 0x23, 0x31}},
        {"10.1.2.3", 80, {0x03, 0x02, 0x01, 0x0A, 0x00, 0x50}},
        {"127.0.0.1", 65535, {0x01, 0x00, 0x00, 0x7F, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dotted);
        const CVZSockAddrIn address(c.dotted, c.port);
        EXPECT_EQ(address.address(), ::inet_addr(c.dotted));
        const CVZPackParam param = address.toPackParam();
        EXPECT_EQ(param.type(), uint32_t(CVZPackParam::kTypeSockAddr));
        ASSERT_EQ(param.length(), 6);
        EXPECT_EQ(Bytes(param.value(), param.value() + 6), c.wire);

        const CVZSockAddrIn back(param);
        EXPECT_TRUE(back.isValid());
        EXPECT_EQ(back.address(), address.address());
        EXPECT_EQ(back.port(), c.port);
        EXPECT_EQ(back, address);

        const sockaddr_in sa = back.toSockAddr();
        EXPECT_EQ(sa.sin_family, AF_INET);
        EXPECT_EQ(ntohs(sa.sin_port), c.port);
        char text[INET_ADDRSTRLEN] = {};
        ASSERT_NE(::inet_ntop(AF_INET, &sa.sin_addr, text, sizeof text), nullptr);
        EXPECT_STREQ(text, c.dotted);
    }
}

TEST(SockAddrIn, ItemsThatCannotBeReadGiveInvalidAddresses)
{
    CVZPackParam shortItem;
    const uint8_t five[] = {1, 2, 3, 4, 5};
    shortItem.setValue(five, 5);
    shortItem.setType(CVZPackParam::kTypeSockAddr);
    EXPECT_FALSE(CVZSockAddrIn(shortItem).isValid());

    CVZPackParam emptyItem;
    emptyItem.setType(CVZPackParam::kTypeSockAddr);
    EXPECT_FALSE(CVZSockAddrIn(emptyItem).isValid());

    CVZPackParam wrongType;
    const uint8_t six[] = {1, 2, 3, 4, 5, 6};
    wrongType.setValue(six, 6);
    wrongType.setType(CVZPackParam::kTypeMessageBody);
    EXPECT_FALSE(CVZSockAddrIn(wrongType).isValid());

    CVZSockAddrIn address;
    EXPECT_EQ(address.parse(six, 3), -1);
    EXPECT_EQ(address.parse(six, 5), -1);
    EXPECT_EQ(address.parse(six, 6), 6);
    EXPECT_EQ(address.port(), 0x0506);
    EXPECT_EQ(CVZSockAddrIn::packedSize(), 6);
}

TEST(SockAddrIn, ConstructorsAndEquality)
{
    EXPECT_EQ(CVZSockAddrIn("not an address", 1).address(), 0xFFFFFFFFU);
    EXPECT_EQ(CVZSockAddrIn(nullptr, 1).address(), 0xFFFFFFFFU);
    const CVZSockAddrIn a("10.0.0.1", 5000);
    const CVZSockAddrIn b(::inet_addr("10.0.0.1"), 5000);
    const CVZSockAddrIn c(a);
    EXPECT_TRUE(a.equals(b));
    EXPECT_TRUE(a == c);
    EXPECT_FALSE(a != b);
    EXPECT_TRUE(a != CVZSockAddrIn("10.0.0.1", 5001));
    EXPECT_TRUE(a != CVZSockAddrIn("10.0.0.2", 5000));
    EXPECT_FALSE(a.isValid()); // only an address read from an item is marked valid

    sockaddr_in sa;
    std::memset(&sa, 0xFF, sizeof sa);
    a.toSockAddr(sa);
    EXPECT_EQ(sa.sin_addr.s_addr, ::inet_addr("10.0.0.1"));
    EXPECT_EQ(sa.sin_port, htons(5000));
}

// ---------------------------------------------------------------------------

namespace {

// A connected loopback TCP pair; the reading end is non-blocking.
class LoopbackPair : public testing::Test
{
protected:
    void SetUp() override
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(listener, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        socklen_t len = sizeof addr;
        ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
        ASSERT_EQ(::listen(listener, 1), 0);
        m_writer = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_EQ(::connect(m_writer, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        m_reader = ::accept(listener, nullptr, nullptr);
        ::close(listener);
        ASSERT_GE(m_reader, 0);
        ASSERT_EQ(::fcntl(m_reader, F_SETFL, ::fcntl(m_reader, F_GETFL) | O_NONBLOCK), 0);
    }

    void TearDown() override
    {
        closeWriter();
        if (m_reader >= 0)
            ::close(m_reader);
    }

    void closeWriter()
    {
        if (m_writer >= 0)
            ::close(m_writer);
        m_writer = -1;
    }

    void writeBytes(const Bytes& bytes)
    {
        ASSERT_EQ(::send(m_writer, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
        waitReadable();
    }

    void waitReadable()
    {
        pollfd p{m_reader, POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 5000), 1);
    }

    // Bytes still queued at the reader (the reader must not take the next package's).
    Bytes drain()
    {
        Bytes out(256);
        const ssize_t n = ::recv(m_reader, out.data(), out.size(), 0);
        out.resize(n > 0 ? size_t(n) : 0);
        return out;
    }

    int m_writer = -1;
    int m_reader = -1;
};

Bytes streamForm(const CVZPackage& package)
{
    const Bytes body = package.serialize();
    Bytes out(4);
    putBE32(out.data(), static_cast<uint32_t>(body.size()));
    return concat(out, body);
}

} // namespace

TEST_F(LoopbackPair, StreamReaderCollectsOneByteAtATime)
{
    const CVZPackage original = samplePackage();
    const Bytes stream = streamForm(original);
    const Bytes next = {0xAA, 0xBB};

    CVZPackage received;
    for (size_t i = 0; i < stream.size(); ++i) {
        EXPECT_FALSE(received.isValid()) << "complete after " << i << " bytes";
        writeBytes({stream[i]});
        if (i + 1 == stream.size())
            writeBytes(next); // the start of another package is already waiting
        ASSERT_EQ(received.receiveFrom(m_reader), 1) << "byte " << i;
    }
    EXPECT_TRUE(received.isValid());
    EXPECT_FALSE(received.isReceiving());
    EXPECT_EQ(received.serialize(), original.serialize());
    EXPECT_EQ(drain(), next);
}

TEST_F(LoopbackPair, StreamWriterAndReaderAgreeInOneCall)
{
    const CVZPackage original = samplePackage();
    ASSERT_TRUE(original.sendTo(m_writer));
    waitReadable();
    CVZPackage received;
    int total = 0;
    for (int tries = 0; tries < 100 && !received.isValid(); ++tries) {
        const int n = received.receiveFrom(m_reader);
        ASSERT_GE(n, 0);
        total += n;
        if (!received.isValid())
            waitReadable();
    }
    EXPECT_EQ(total, 4 + original.size());
    EXPECT_EQ(received.serialize(), original.serialize());

    CVZPackage invalid;
    EXPECT_FALSE(invalid.sendTo(m_writer));
}

TEST_F(LoopbackPair, StreamReaderReturnsZeroWhenNothingWaits)
{
    CVZPackage received;
    EXPECT_EQ(received.receiveFrom(m_reader), 0);
    EXPECT_TRUE(received.isReceiving());
    EXPECT_FALSE(received.isValid());
}

TEST_F(LoopbackPair, StreamReaderRefusesOversizedAndMalformedBodies)
{
    struct Case
    {
        const char* name;
        uint32_t announced;
    };
    const Case cases[] = {
        {"above the maximum", uint32_t(CVZPackage::kMaxStreamLength) + 1},
        {"top bit set", 0x80000010U},
        {"too short for a header", 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes prefix(4);
        putBE32(prefix.data(), c.announced);
        writeBytes(prefix);
        CVZPackage received;
        EXPECT_EQ(received.receiveFrom(m_reader), -1);
        EXPECT_FALSE(received.isValid());
        EXPECT_FALSE(received.isReceiving());
    }

    // A body of the announced size that does not parse as a package.
    Bytes bad(4);
    putBE32(bad.data(), 16);
    bad = concat(bad, concat(packageHeader(1, 0, 1, 1), {0, 0}));
    writeBytes(bad);
    CVZPackage received;
    EXPECT_EQ(received.receiveFrom(m_reader), -1);
    EXPECT_FALSE(received.isValid());
}

TEST_F(LoopbackPair, StreamReaderReportsThePeerClosing)
{
    const Bytes stream = streamForm(samplePackage());
    writeBytes(Bytes(stream.begin(), stream.begin() + 6));
    CVZPackage received;
    EXPECT_EQ(received.receiveFrom(m_reader), 6);
    closeWriter();
    waitReadable();
    EXPECT_EQ(received.receiveFrom(m_reader), -1);
    EXPECT_FALSE(received.isValid());
    EXPECT_FALSE(received.isReceiving());
}

TEST(PackageStream, ReaderSeamNeverAsksForMoreThanTheCurrentPhase)
{
    const Bytes stream = streamForm(samplePackage());
    size_t pos = 0;
    CVZPackage received;
    const int n = received.receiveWith([&](void* buffer, int want) {
        EXPECT_LE(pos + size_t(want), stream.size());
        const size_t take = std::min<size_t>(size_t(want), stream.size() - pos);
        std::memcpy(buffer, stream.data() + pos, take);
        pos += take;
        return static_cast<int>(take);
    });
    EXPECT_EQ(n, static_cast<int>(stream.size()));
    EXPECT_TRUE(received.isValid());
}

// Both directions through the window-message socket: the item and package
// writers, and the incremental reader fed one byte at a time.
TEST(PackageStream, AsyncSocketWritersAndReader)
{
    ASSERT_EQ(registerAsyncSocketWindowClass(), 0);
    CVZKFAsyncSocket listener;
    ASSERT_TRUE(listener.create(0, SOCK_STREAM, vzplat::FD_ACCEPT, L"127.0.0.1"));
    ASSERT_TRUE(listener.listen(1));
    sockaddr_in addr{};
    int addrLen = sizeof addr;
    ASSERT_TRUE(listener.getSockName(&addr, &addrLen));

    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(client, 0);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    pollfd p{listener.socketHandle(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    CVZKFAsyncSocket server;
    ASSERT_TRUE(listener.accept(server));

    const CVZPackage original = samplePackage();
    const CVZPackParam item("via window socket");
    ASSERT_TRUE(item.writeTo(server));
    ASSERT_TRUE(original.writeTo(server));
    EXPECT_FALSE(CVZPackage().writeTo(server));

    const Bytes expected = concat(serialized(item), streamForm(original));
    Bytes got;
    while (got.size() < expected.size()) {
        Bytes chunk(expected.size() - got.size());
        const ssize_t n = ::recv(client, chunk.data(), chunk.size(), 0);
        ASSERT_GT(n, 0);
        got.insert(got.end(), chunk.begin(), chunk.begin() + n);
    }
    EXPECT_EQ(got, expected);

    const Bytes stream = streamForm(original);
    CVZPackage received;
    for (uint8_t byte : stream) {
        ASSERT_EQ(::send(client, &byte, 1, MSG_NOSIGNAL), 1);
        pollfd r{server.socketHandle(), POLLIN, 0};
        ASSERT_EQ(::poll(&r, 1, 5000), 1);
        ASSERT_EQ(received.receiveFrom(server), 1);
    }
    EXPECT_TRUE(received.isValid());
    EXPECT_EQ(received.serialize(), original.serialize());
    ::close(client);
}
