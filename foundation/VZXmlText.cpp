#include "VZXmlText.h"

#include <tinyxml.h>

#include <cstring>

namespace vzxml {

namespace {

bool continuation(unsigned char c, unsigned char low = 0x80, unsigned char high = 0xbf)
{
    return c >= low && c <= high;
}

// TinyXML 2.6.2 as released copies an "&#x" and what follows up to the next
// ";" as it stands, which may be a reference XML forbids or none at all;
// builds that carry the fix write it as "&amp;#x" like any other "&". Which
// printer this is, is asked once.
bool printerCopiesReferences()
{
    static const bool copies = [] {
        TiXmlElement probe("p");
        probe.SetAttribute("v", "&#x41;");
        TiXmlPrinter printer;
        probe.Accept(&printer);
        return std::strstr(printer.CStr(), "&amp;") == nullptr;
    }();
    return copies;
}

// A value the printer writes back as it is, what XML cannot hold replaced.
// Where it copies references, each "&#x" is given as "&#x26;#x": "&#x26;" is
// such a reference, and stands for the "&" itself.
std::string printable(const std::string& text)
{
    std::string clean = xmlText(text);
    if (clean.find("&#x") == std::string::npos || !printerCopiesReferences())
        return clean;
    std::string out;
    out.reserve(clean.size() + 16);
    for (size_t i = 0; i < clean.size(); ++i) {
        if (clean[i] == '&' && clean.compare(i, 3, "&#x") == 0)
            out += "&#x26;";
        else
            out += clean[i];
    }
    return out;
}

bool asciiName(const char* name)
{
    const auto start = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
    };
    if (!name || !start(*name))
        return false;
    for (++name; *name; ++name) {
        if (!start(*name) && !(*name >= '0' && *name <= '9') && *name != '-' && *name != '.')
            return false;
    }
    return true;
}

} // namespace

size_t validCharLength(const char* data, size_t length, size_t* invalid)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const unsigned char lead = p[0];
    size_t need = 0;
    // The range of the second byte; the ones after it are plain continuations.
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (lead < 0x80) {
        if (!needsCheck(lead))
            return 1;
    } else if (lead >= 0xc2 && lead <= 0xdf) {
        need = 1;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        need = 2;
        if (lead == 0xe0)
            low = 0xa0; // no overlong forms
        else if (lead == 0xed)
            high = 0x9f; // no surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        need = 3;
        if (lead == 0xf0)
            low = 0x90;
        else if (lead == 0xf4)
            high = 0x8f; // nothing past U+10FFFF
    }
    size_t matched = 1;
    while (need > 0 && matched <= need && matched < length &&
           continuation(p[matched], matched == 1 ? low : 0x80, matched == 1 ? high : 0xbf))
        ++matched;
    if (need > 0 && matched == need + 1) {
        // U+FFFE and U+FFFF are UTF-8 but not characters XML allows.
        if (!(need == 2 && lead == 0xef && p[1] == 0xbf && (p[2] == 0xbe || p[2] == 0xbf)))
            return matched;
    }
    if (invalid)
        *invalid = matched;
    return 0;
}

void appendXmlText(std::string& out, const char* data, size_t length)
{
    size_t i = 0;
    size_t copied = 0;
    while (i < length) {
        if (!needsCheck(static_cast<unsigned char>(data[i]))) {
            ++i;
            continue;
        }
        size_t invalid = 1;
        const size_t valid = validCharLength(data + i, length - i, &invalid);
        if (valid > 0) {
            i += valid;
            continue;
        }
        out.append(data + copied, i - copied);
        out.append(kReplacement, kReplacementLength);
        i += invalid;
        copied = i;
    }
    out.append(data + copied, length - copied);
}

std::string xmlText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    appendXmlText(out, text.data(), text.size());
    return out;
}

bool isXmlText(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        if (!needsCheck(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        const size_t valid = validCharLength(text.data() + i, text.size() - i, nullptr);
        if (valid == 0)
            return false;
        i += valid;
    }
    return true;
}

std::string asDelivered(const std::string& text)
{
    const std::string clean = xmlText(text);
    std::string out;
    out.reserve(clean.size());
    for (size_t i = 0; i < clean.size(); ++i) {
        if (clean[i] != '\r') {
            out += clean[i];
            continue;
        }
        out += '\n';
        if (i + 1 < clean.size() && clean[i + 1] == '\n')
            ++i;
    }
    return out;
}

void prepareForPrinter(TiXmlNode& node)
{
    if (TiXmlElement* element = node.ToElement()) {
        for (TiXmlAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next())
            attribute->SetValue(printable(attribute->ValueStr()));
    } else if (TiXmlText* text = node.ToText()) {
        // CDATA is printed as it stands.
        text->SetValue(text->CDATA() ? xmlText(text->ValueStr()) : printable(text->ValueStr()));
    }
    for (TiXmlNode* child = node.FirstChild(); child; child = child->NextSibling())
        prepareForPrinter(*child);
}

bool printsWellFormed(const TiXmlNode& node)
{
    if (const TiXmlElement* element = node.ToElement()) {
        if (!asciiName(element->Value()))
            return false;
        for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute;
             attribute = attribute->Next()) {
            if (!asciiName(attribute->Name()))
                return false;
        }
    } else if (!node.ToText()) {
        return false;
    }
    for (const TiXmlNode* child = node.FirstChild(); child; child = child->NextSibling()) {
        if (!printsWellFormed(*child))
            return false;
    }
    return true;
}

} // namespace vzxml
