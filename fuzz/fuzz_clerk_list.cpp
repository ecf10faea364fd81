// The web API's company clerk list on untrusted bytes: read without reading
// outside the reply or crashing, and what it gives keeps its promises (only
// clerks with a user id above 0, never more than the cap, nothing taken from
// a service error).
#include "VZCompanyClerkList.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    const SVZCompanyClerkList list = readCompanyClerkList(body);
    if (list.clerks.size() > kVZClerkListMaxClerks)
        std::abort();
    if (list.kind != SVZCompanyClerkList::Clerks && !list.clerks.empty())
        std::abort();
    for (const CVZClerk& clerk : list.clerks) {
        if (clerk.key().kind != CVZContact::KindClerk || clerk.key().id <= 0)
            std::abort();
    }
    return 0;
}
