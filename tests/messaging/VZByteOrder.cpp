#include "VZByteOrder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

template <typename T> std::vector<uint8_t> storedBytes(T value)
{
    std::vector<uint8_t> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

} // namespace

TEST(ByteOrder, HostToNetworkStoresMostSignificantFirst)
{
    const uint64_t v64 = 0x0102030405060708ULL;
    EXPECT_EQ(storedBytes(hton64(&v64)), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    const uint32_t v32 = 0x0A0B0C0DU;
    EXPECT_EQ(storedBytes(hton32(&v32)), (std::vector<uint8_t>{0x0A, 0x0B, 0x0C, 0x0D}));
    const uint16_t v16 = 0x1234;
    EXPECT_EQ(storedBytes(hton16(&v16)), (std::vector<uint8_t>{0x12, 0x34}));
}

TEST(ByteOrder, NetworkToHostReadsUnalignedBytes)
{
    // Odd offsets: the readers must not assume alignment.
    const uint8_t wire[] = {0xFF, 1, 2, 3, 4, 5, 6, 7, 8, 0xFF};
    EXPECT_EQ(ntoh64(wire + 1), 0x0102030405060708ULL);
    EXPECT_EQ(ntoh32(wire + 1), 0x01020304U);
    EXPECT_EQ(ntoh16(wire + 1), 0x0102);
}

TEST(ByteOrder, RoundTripsThroughBothDirections)
{
    for (uint64_t v : {0ULL, 1ULL, 0x8000000000000000ULL, 0xFFFFFFFF00000001ULL, 0x00000001FFFFFFFFULL}) {
        const uint64_t net = hton64(&v);
        EXPECT_EQ(ntoh64(&net), v);
        const auto v32 = static_cast<uint32_t>(v >> 16);
        const uint32_t net32 = hton32(&v32);
        EXPECT_EQ(ntoh32(&net32), v32);
    }
}

TEST(ByteOrder, PutAndGetHelpersAgree)
{
    uint8_t buf[9] = {};
    putBE64(buf + 1, 0x1122334455667788ULL);
    EXPECT_EQ(buf[1], 0x11);
    EXPECT_EQ(buf[8], 0x88);
    EXPECT_EQ(getBE64(buf + 1), 0x1122334455667788ULL);
    putBE32(buf + 1, 0xDEADBEEFU);
    EXPECT_EQ(getBE32(buf + 1), 0xDEADBEEFU);
    EXPECT_EQ(buf[1], 0xDE);
    putBE16(buf + 1, 0xCAFE);
    EXPECT_EQ(getBE16(buf + 1), 0xCAFE);
    EXPECT_EQ(buf[2], 0xFE);
}
