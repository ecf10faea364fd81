#pragma once
// Stateless helpers of the message channel: text in the local code page, host
// texts to IPv4 addresses, the hour clock of the time-outs and the machine's
// own addresses, including the one to announce to a peer.

#include <cstdint>
#include <netinet/in.h>
#include <string>
#include <vector>

// Wide text to the C runtime's current multibyte encoding, and back. Text that
// cannot be converted gives an empty string.
std::string wideToLocal(const std::wstring& text);
std::wstring localToWide(const std::string& text);

// Dotted text or a host name (first IPv4 address) plus a host-order port into
// an IPv4 socket address. False for a name that does not resolve and for
// 255.255.255.255; `address` must not be used then.
bool resolveSockAddr(const char* host, unsigned port, sockaddr_in* address);

// Milliseconds into the current UTC hour, 0 to 3 599 999. An age is now minus an
// earlier reading, plus 3 600 000 when negative (see hourAge).
int millisecondsOfHour();
inline int hourAge(int now, int earlier)
{
    const int age = now - earlier;
    return age < 0 ? age + 3600000 : age;
}

// Appends the local IPv4 addresses (network order, loopback included) and
// returns the list's new element count, or -1 with the list unchanged.
int getLocalIpList(std::vector<uint32_t>& list);

// The local IPv4 address this machine would send from towards destination:
// the routing table's choice, learnt from a UDP socket connected to it
// (nothing is sent). False when there is no route.
bool routeSourceAddress(const sockaddr_in& destination, in_addr* source);

// The dotted address under which a peer elsewhere can connect to this
// machine: the address of the interface that reaches the first reference
// with a route, unless that is a loopback address (a reference on this
// host); else the machine's first address that is not a loopback address.
// A loopback address only when the machine has no other (then no other host
// can reach it anyway); empty when it has none at all.
std::string reachableLocalAddress(const std::vector<sockaddr_in>& references);
