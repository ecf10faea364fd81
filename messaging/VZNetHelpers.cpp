#include "VZNetHelpers.h"

#include "VZMessageWindow.h"
#include "VZSocketApi.h"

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
