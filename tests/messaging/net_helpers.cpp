// Host texts to socket addresses, the hour clock, local addresses and the
// code-page conversions.
#include "VZMessageWindow.h"
#include "VZNetHelpers.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <clocale>
#include <cstring>

TEST(ResolveSockAddr, DottedLoopbackFillsFamilyPortAndAddress)
{
    sockaddr_in a;
    std::memset(&a, 0xAB, sizeof a);
    ASSERT_TRUE(resolveSockAddr("127.0.0.1", 80, &a));
    EXPECT_EQ(a.sin_family, AF_INET);
    const auto* port = reinterpret_cast<const uint8_t*>(&a.sin_port);
    EXPECT_EQ(port[0], 0x00);
    EXPECT_EQ(port[1], 0x50);
    EXPECT_EQ(a.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(std::memcmp(a.sin_zero, "\0\0\0\0\0\0\0\0", 8), 0);
}

TEST(ResolveSockAddr, NamesBroadcastAndFailures)
{
    struct Case
    {
        const char* host;
        bool ok;
        uint32_t address; // host order, when ok
    } cases[] = {
        {"localhost", true, INADDR_LOOPBACK}, {"10.1.2.3", true, 0x0A010203},     {"0.0.0.0", true, 0},
        {"255.255.255.255", false, 0},        {"no-such-host.invalid", false, 0}, {"", false, 0},
    };
    for (const Case& c : cases) {
        sockaddr_in a{};
        EXPECT_EQ(resolveSockAddr(c.host, 65535, &a), c.ok) << c.host;
        if (c.ok) {
            EXPECT_EQ(ntohl(a.sin_addr.s_addr), c.address) << c.host;
            EXPECT_EQ(ntohs(a.sin_port), 65535) << c.host;
        }
    }
}

TEST(MillisecondsOfHour, WrapsAtTheHourAndAgesAcrossIt)
{
    // 2024-05-01 10:59:59.999 UTC
    vzplat::ManualTimerClock clock(1714561199999);
    EXPECT_EQ(millisecondsOfHour(), 3599999);
    clock.advance(1);
    EXPECT_EQ(millisecondsOfHour(), 0);
    EXPECT_EQ(hourAge(50, 3599900), 150);
    EXPECT_EQ(hourAge(3599900, 50), 3599850);
    clock.setUtc(1714561200000 + 12 * 60000 + 34 * 1000 + 567);
    EXPECT_EQ(millisecondsOfHour(), (12 * 60 + 34) * 1000 + 567);
}

TEST(MillisecondsOfHour, RealClockStaysInRange)
{
    const int now = millisecondsOfHour();
    EXPECT_GE(now, 0);
    EXPECT_LT(now, 3600000);
}

TEST(LocalIpList, AppendsAndCountsEarlierElementsToo)
{
    std::vector<uint32_t> list{1, 2};
    const int count = getLocalIpList(list);
    ASSERT_GE(count, 3);
    EXPECT_EQ(count, int(list.size()));
    EXPECT_EQ(list[0], 1u);
    EXPECT_EQ(list[1], 2u);
    EXPECT_NE(std::find(list.begin() + 2, list.end(), htonl(INADDR_LOOPBACK)), list.end());
}

TEST(CodePageText, RoundTripsInTheCurrentLocale)
{
    EXPECT_EQ(wideToLocal(L"server.example"), "server.example");
    EXPECT_EQ(localToWide("server.example"), L"server.example");
    EXPECT_EQ(wideToLocal(L""), "");

    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    if (std::setlocale(LC_CTYPE, "C.UTF-8")) {
        EXPECT_EQ(wideToLocal(L"\u5ba2\u670d"), "\xe5\xae\xa2\xe6\x9c\x8d");
        EXPECT_EQ(localToWide("\xe5\xae\xa2\xe6\x9c\x8d"), L"\u5ba2\u670d");
        EXPECT_EQ(localToWide("\xff\xfe"), L""); // not text in this code page
    }
    std::setlocale(LC_CTYPE, previous.c_str());
}
