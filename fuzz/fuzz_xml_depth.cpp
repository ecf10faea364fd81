// Outside XML of any shape: the reader never lets TinyXML nest deeper than its
// limit, and its depth check agrees with the nesting TinyXML itself reaches.
// An input starting with 'R' is expanded (a unit repeated up to 256 KiB), so
// that short inputs reach the sizes and depths where TinyXML broke.
#include "VZXmlDocument.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

int treeDepth(const TiXmlNode* node, int depth)
{
    int deepest = depth;
    for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling())
        deepest = std::max(deepest, treeDepth(child, depth + (child->ToElement() ? 1 : 0)));
    return deepest;
}

std::string expand(const uint8_t* data, size_t size)
{
    constexpr size_t kMax = 256 * 1024;
    if (size < 4 || data[0] != 'R')
        return std::string(reinterpret_cast<const char*>(data), size);
    const size_t unitLength = std::min<size_t>(data[1] % 32 + 1, size - 2);
    const std::string unit(reinterpret_cast<const char*>(data) + 2, unitLength);
    const std::string rest(reinterpret_cast<const char*>(data) + 2 + unitLength, size - 2 - unitLength);
    std::string text;
    while (text.size() + unit.size() + rest.size() <= kMax)
        text += unit;
    return text + rest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = expand(data, size);
    for (TiXmlEncoding encoding : {TIXML_ENCODING_UNKNOWN, TIXML_ENCODING_UTF8, TIXML_ENCODING_LEGACY}) {
        const int counted = xmlNestingDepth(text, encoding);
        TiXmlDocument document;
        EVZXmlFault fault = EVZXmlFault::None;
        parseXmlText(document, text, encoding, 512 * 1024, &fault);
        if ((fault == EVZXmlFault::TooDeep) != (counted > kVZXmlMaxDepth))
            std::abort();
        // Where it parsed (or failed part way), TinyXML entered exactly as many
        // levels as the check counted.
        if (fault != EVZXmlFault::TooDeep && fault != EVZXmlFault::TooManyAttributes &&
            treeDepth(&document, 0) != counted)
            std::abort();
    }
    return 0;
}
