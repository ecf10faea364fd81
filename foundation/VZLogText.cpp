#include "VZLogText.h"

size_t controlCharacterLength(std::string_view text, size_t at)
{
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c < 0x20 || c == 0x7f)
        return 1;
    // U+0080..U+009F (NEL among them) count as line breaks to some readers.
    if (c == 0xc2 && at + 1 < text.size()) {
        const unsigned char next = static_cast<unsigned char>(text[at + 1]);
        if (next >= 0x80 && next <= 0x9f)
            return 2;
    }
    return 0;
}

bool hasControlCharacter(std::string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        if (controlCharacterLength(text, i) != 0)
            return true;
    }
    return false;
}

std::string escapedForLog(std::string_view text)
{
    std::string out;
    appendEscapedForLog(out, text);
    return out;
}

void appendEscapedForLog(std::string& out, std::string_view text)
{
    static const char kHex[] = "0123456789abcdef";
    if (out.capacity() < out.size() + text.size())
        out.reserve(out.size() + text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const size_t control = controlCharacterLength(text, i);
        if (control == 2) {
            const unsigned char low = static_cast<unsigned char>(text[i + 1]);
            out += "\\u00";
            out += kHex[low >> 4];
            out += kHex[low & 15];
            ++i;
        } else if (control == 1) {
            switch (c) {
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += "\\x";
                out += kHex[static_cast<unsigned char>(c) >> 4];
                out += kHex[c & 15];
            }
        } else if (c == '\\') {
            out += "\\\\";
        } else {
            out += c;
        }
    }
}
