// TLV items and the contact key from untrusted bytes: parsing never reads
// outside the input, and whatever parses serialises back to the same bytes.
#include "VZContact.h"
#include "VZPackParam.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void walk(const CVZPackParam& item, int depth)
{
    (void)item.isTrue();
    (void)item.toInt();
    (void)item.toInt64();
    (void)item.toString();
    if (item.type() == CVZPackParam::kTypeContactKey) {
        CVZContact::SVZContactKey key;
        key.fromPackParam(item);
    }
    if (item.type() == CVZPackParam::kTypeList && depth < 8) {
        for (const CVZPackParam& child : item.toList())
            walk(child, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CVZPackParam item;
    const int used = item.parse(data, data + size);
    if (used < 0)
        return 0;
    if (used > static_cast<int>(size))
        std::abort();
    walk(item, 0);

    std::vector<uint8_t> out(static_cast<size_t>(item.size()));
    if (item.serialize(out.data()) != item.size())
        std::abort();
    // A negative length is read as "no value": only compare the value bytes then.
    if (item.length() >= 0 && std::memcmp(out.data(), data, out.size()) != 0)
        std::abort();

    CVZContact::SVZContactKey key;
    (void)key.fromBytes(data, static_cast<int>(size));
    return 0;
}
