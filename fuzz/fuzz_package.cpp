// Packages and socket addresses from untrusted bytes.
#include "VZPackage.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int length = static_cast<int>(size);
    CVZPackage package;
    const int used = package.parse(data, length);
    if (used >= 0) {
        if (used > length || !package.isValid())
            std::abort();
        for (uint16_t i = 0; i <= package.count(); ++i)
            (void)package.paramAt(i);
        const std::vector<uint8_t> out = package.serialize();
        CVZPackage again;
        if (again.parse(out.data(), static_cast<int>(out.size())) != static_cast<int>(out.size()))
            std::abort();
        if (again.count() != package.count() || again.serialize() != out)
            std::abort();
    } else if (package.isValid() || package.paramAt(0) != nullptr) {
        std::abort();
    }

    CVZSockAddrIn address;
    (void)address.parse(data, length);

    // The stream form, fed in two arbitrary pieces.
    CVZPackage stream;
    size_t offset = 0;
    const size_t split = size ? data[0] % (size + 1) : 0;
    auto feed = [&](size_t limit) {
        return [&, limit](void* buffer, int wanted) -> int {
            const size_t left = limit - offset;
            if (left == 0)
                return 0;
            const size_t n = left < static_cast<size_t>(wanted) ? left : static_cast<size_t>(wanted);
            std::copy(data + offset, data + offset + n, static_cast<uint8_t*>(buffer));
            offset += n;
            return static_cast<int>(n);
        };
    };
    (void)stream.receiveWith(feed(split));
    (void)stream.receiveWith(feed(size));
    return 0;
}
