#include "VZNetHelpers.h"

#include "VZMessageWindow.h"
#include "VZSocketApi.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

std::string wideToLocal(const std::wstring& text)
{
    const size_t length = std::wcstombs(nullptr, text.c_str(), 0);
    if (length == static_cast<size_t>(-1)) {
        return std::string();
    }
    std::string out(length + 1, '\0');
    std::wcstombs(&out[0], text.c_str(), length + 1);
    out.resize(length);
    return out;
}

std::wstring localToWide(const std::string& text)
{
    const size_t length = std::mbstowcs(nullptr, text.c_str(), 0);
    if (length == static_cast<size_t>(-1)) {
        return std::wstring();
    }
    std::wstring out(length + 1, L'\0');
    std::mbstowcs(&out[0], text.c_str(), length + 1);
    out.resize(length);
    return out;
}

bool resolveSockAddr(const char* host, unsigned port, sockaddr_in* address)
{
    std::memset(address, 0, sizeof *address);
    if (!vzplat::resolveIPv4(host, &address->sin_addr)) {
        return false;
    }
    if (address->sin_addr.s_addr == INADDR_BROADCAST) {
        return false;
    }
    address->sin_family = AF_INET;
    address->sin_port = htons(static_cast<uint16_t>(port));
    return true;
}

int millisecondsOfHour()
{
    return static_cast<int>(vzplat::utcMilliseconds() % 3600000);
}

int getLocalIpList(std::vector<uint32_t>& list)
{
    std::vector<uint32_t> found;
    if (vzplat::localIPv4Addresses(found) != 0) {
        return -1;
    }
    list.insert(list.end(), found.begin(), found.end());
    return static_cast<int>(list.size());
}

namespace {

bool isLoopback(in_addr address)
{
    return (ntohl(address.s_addr) >> 24) == IN_LOOPBACKNET;
}

std::string dotted(in_addr address)
{
    char text[INET_ADDRSTRLEN] = {};
    return inet_ntop(AF_INET, &address, text, sizeof text) ? std::string(text) : std::string();
}

} // namespace

bool routeSourceAddress(const sockaddr_in& destination, in_addr* source)
{
    if (destination.sin_family != AF_INET || destination.sin_addr.s_addr == INADDR_ANY) {
        return false;
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_in target = destination;
    if (target.sin_port == 0) {
        target.sin_port = htons(9); // any port will do: only the route is wanted
    }
    sockaddr_in local{};
    socklen_t length = sizeof local;
    const bool routed = ::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0 &&
                        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0 &&
                        local.sin_addr.s_addr != INADDR_ANY;
    ::close(fd);
    if (routed) {
        *source = local.sin_addr;
    }
    return routed;
}

std::string reachableLocalAddress(const std::vector<sockaddr_in>& references)
{
    for (const sockaddr_in& reference : references) {
        in_addr source{};
        if (routeSourceAddress(reference, &source) && !isLoopback(source)) {
            return dotted(source);
        }
    }
    std::vector<uint32_t> addresses;
    getLocalIpList(addresses);
    std::string loopback;
    for (const uint32_t address : addresses) {
        in_addr candidate{};
        candidate.s_addr = address;
        if (candidate.s_addr == INADDR_ANY) {
            continue;
        }
        if (!isLoopback(candidate)) {
            return dotted(candidate);
        }
        if (loopback.empty()) {
            loopback = dotted(candidate);
        }
    }
    return loopback;
}
