// Base64 and the keyed text cipher on untrusted text: deciphering never fails
// loudly, and anything enciphered deciphers back with the same key.
#include "VZTextUtil.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string decoded = base64Decode(text);
    if (decoded.size() > (size / 4) * 3 + 2)
        std::abort();

    (void)textCipher(text, false, "");
    (void)textCipher(text, false, "10086");

    const std::string sealed = textCipher(text, true, "10086");
    if (sealed.find('=') != std::string::npos)
        std::abort();
    if (textCipher(sealed, false, "10086") != text)
        std::abort();
    (void)urlEncode(text);
    return 0;
}
