// Socket addresses from text: every form inet_addr reads (short forms, octal,
// hex, a trailing blank) gives its address, everything else the all-ones
// address; the result travels in the type-18 wire form unchanged.
#include "VZPackage.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

namespace {

uint32_t hostOrder(const char* text)
{
    return ntohl(CVZSockAddrIn(text, 80).address());
}

} // namespace

TEST(SockAddrText, DottedTextIsReadAsInetAddrReadsIt)
{
    struct Case
    {
        const char* text;
        uint32_t address; // host order; 0xFFFFFFFF: not an address
    };
    const Case cases[] = {
        {"10.1.2.3", 0x0A010203},
        {"127.1", 0x7F000001},           // the last part fills the remaining bytes
        {"10.257", 0x0A000101},          // two parts: 8 + 24 bits
        {"10.1.515", 0x0A010203},        // three parts: 8 + 8 + 16 bits
        {"2130706433", 0x7F000001},      // one part: all 32 bits
        {"0x7f.0.0.1", 0x7F000001},      // hex parts
        {"0X7F.0x0.0.0x1", 0x7F000001},  // either case
        {"010.0.0.1", 0x08000001},       // a leading 0 is octal
        {"0.0.0.0", 0x00000000},         //
        {"10.1.2.3 ", 0x0A010203},       // a trailing blank ends the text
        {"10.1.2.3\tmore", 0x0A010203},  // and what follows it is not read
        {"255.255.255.255", 0xFFFFFFFF}, // the broadcast address is all ones as well
        {"256.1.1.1", 0xFFFFFFFF},       // a part too large for its bytes
        {"10.1.65536", 0xFFFFFFFF},      // the last part too large for 16 bits
        {"1.2.3.4.5", 0xFFFFFFFF},       // five parts
        {"08.0.0.1", 0xFFFFFFFF},        // not an octal digit
        {"0x.1.2.3", 0xFFFFFFFF},        // a hex prefix without digits
        {"10.1.2.3x", 0xFFFFFFFF},       // trailing garbage without a blank
        {" 10.1.2.3", 0xFFFFFFFF},       // a leading blank
        {"1..2.3", 0xFFFFFFFF},          // an empty part
        {"", 0xFFFFFFFF},                //
        {"localhost", 0xFFFFFFFF},       // names are not looked up here
        {"::1", 0xFFFFFFFF},             // nor IPv6 read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(hostOrder(c.text), c.address) << std::hex << hostOrder(c.text);
    }
    EXPECT_EQ(CVZSockAddrIn(nullptr, 1).address(), 0xFFFFFFFFU);
}

TEST(SockAddrText, AShortFormTravelsAsItsFullAddress)
{
    const CVZSockAddrIn address("127.1", 0x1234);
    uint8_t wire[CVZSockAddrIn::kPackedSize];
    ASSERT_EQ(address.serialize(wire), CVZSockAddrIn::kPackedSize);
    const uint8_t expected[] = {0x01, 0x00, 0x00, 0x7F, 0x12, 0x34}; // octets reversed, then the port
    EXPECT_EQ(std::vector<uint8_t>(wire, wire + 6), std::vector<uint8_t>(expected, expected + 6));
    EXPECT_EQ(CVZSockAddrIn(address.toPackParam()), CVZSockAddrIn("127.0.0.1", 0x1234));
    const sockaddr_in socketAddress = address.toSockAddr();
    EXPECT_EQ(socketAddress.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(ntohs(socketAddress.sin_port), 0x1234);
}
