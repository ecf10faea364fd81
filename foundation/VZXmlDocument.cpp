#include "VZXmlDocument.h"

#include <memory>

namespace {

constexpr size_t kSpareNuls = 16; // beyond the longest entity or UTF-8 sequence TinyXML may skip

// LoadFile's own rule: "\r\n" and a lone "\r" both become "\n".
std::string normaliseLineEnds(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out += text[i];
            continue;
        }
        out += '\n';
        if (i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
    }
    return out;
}

} // namespace

bool parseXmlText(TiXmlDocument& document, const std::string& text, TiXmlEncoding encoding)
{
    std::string padded;
    padded.reserve(text.size() + kSpareNuls);
    padded.append(text).append(kSpareNuls, '\0');
    document.Parse(padded.c_str(), nullptr, encoding);
    return !document.Error();
}

bool loadXmlStream(TiXmlDocument& document, std::FILE* file, TiXmlEncoding encoding)
{
    if (file == nullptr)
        return false;
    std::string text;
    char chunk[8192];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, n);
    if (std::ferror(file))
        return false;
    return parseXmlText(document, normaliseLineEnds(text), encoding);
}

bool loadXmlFile(TiXmlDocument& document, const std::string& path, TiXmlEncoding encoding)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    return file && loadXmlStream(document, file.get(), encoding);
}
