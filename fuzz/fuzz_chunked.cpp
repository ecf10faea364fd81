// The chunked-body decoder and the status-line reader on arbitrary bytes: no
// crash, never more output than input, and the same output however the input
// is cut into pieces (the first two bytes choose the cuts).
#include "VZChunkDecoder.h"
#include "VZHttpResponse.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const unsigned step = data[0] % 17 + 1;
    const unsigned first = data[1];
    const char* stream = reinterpret_cast<const char*>(data + 2);
    const std::size_t length = size - 2;

    std::string whole;
    CVZChunkDecoder a;
    a.feed(stream, length, whole);

    std::string pieces;
    CVZChunkDecoder b;
    std::size_t pos = 0;
    std::size_t cut = first % (length + 1);
    while (pos < length) {
        const std::size_t n = cut == 0 ? step : cut;
        const std::size_t take = n < length - pos ? n : length - pos;
        b.feed(stream + pos, take, pieces);
        pos += take;
        cut = 0;
    }
    if (whole != pieces || whole.size() > length || a.finished() != b.finished())
        std::abort();

    (void)httpStatusCode(std::string(stream, length));
    return 0;
}
