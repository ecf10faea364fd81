// The value texts of a visitor sign-in notice come from the message server:
// decoding never reads outside a text, never throws, and never yields an
// entity without a visitor.
#include "common/VZVisitorSignInTexts.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

template <class E> void decodeOne(const std::string& text)
{
    std::optional<E> out;
    std::string why;
    const bool usable = vzrpc::decodeSignInText(text, out, &why);
    if ((out && (!usable || out->visitorid <= 0)) || (!usable && why.empty()))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    decodeOne<vzrpc::CVZBaseVisitorInfo>(text);
    decodeOne<vzrpc::CVZBaseVisitorState>(text);
    decodeOne<vzrpc::CVZBaseWebRecord>(text);
    decodeOne<vzrpc::CVZBaseVisitCount>(text);
    return 0;
}
