#include "VZXmlDocument.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <vector>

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

// TinyXML's own scanning primitives (protected statics of TiXmlBase), so that
// the depth check steps through a text exactly as the parser will.
struct STinyXmlSteps : TiXmlBase
{
    using TiXmlBase::IsAlpha;
    using TiXmlBase::ReadName;
    using TiXmlBase::SkipWhiteSpace;
    using TiXmlBase::StringEqual;
};

// Follows TiXmlDocument::Parse, TiXmlNode::Identify, TiXmlElement::Parse and
// TiXmlElement::ReadValue step by step, with the recursion of the last two
// turned into a loop, and lets TinyXML's own node classes (none of which
// nests) read every declaration, comment, text, unknown tag and attribute.
// Thus each element counted is one TinyXML would enter, and the count stops
// wherever TinyXML would report an error.
class CNestingScan
{
public:
    CNestingScan(const char* text, TiXmlEncoding encoding, int limit)
        : m_p(text), m_encoding(encoding), m_limit(limit)
    {
    }

    int run()
    {
        scanDocument();
        return m_deepest;
    }

    bool tooManyAttributes() const { return m_tooManyAttributes; }

private:
    enum class EKind
    {
        None,
        Declaration,
        Comment,
        CData,
        Unknown,
        Element
    };

    using S = STinyXmlSteps;

    EKind identify(const char*& p) const
    {
        p = S::SkipWhiteSpace(p, m_encoding);
        if (!p || !*p || *p != '<')
            return EKind::None;
        if (S::StringEqual(p, "<?xml", true, m_encoding))
            return EKind::Declaration;
        if (S::StringEqual(p, "<!--", false, m_encoding))
            return EKind::Comment;
        if (S::StringEqual(p, "<![CDATA[", false, m_encoding))
            return EKind::CData;
        if (S::StringEqual(p, "<!", false, m_encoding))
            return EKind::Unknown;
        if (S::IsAlpha(static_cast<unsigned char>(p[1]), m_encoding) || p[1] == '_')
            return EKind::Element;
        return EKind::Unknown;
    }

    // Parses one node that holds no elements; returns where TinyXML goes on.
    const char* parseLeaf(EKind kind, const char* p, std::string* declaredEncoding = nullptr) const
    {
        switch (kind) {
        case EKind::Declaration: {
            TiXmlDeclaration node;
            p = node.Parse(p, nullptr, m_encoding);
            if (declaredEncoding)
                *declaredEncoding = node.Encoding();
            return p;
        }
        case EKind::Comment:
            return TiXmlComment().Parse(p, nullptr, m_encoding);
        case EKind::CData: {
            TiXmlText node("");
            node.SetCDATA(true);
            return node.Parse(p, nullptr, m_encoding);
        }
        case EKind::Unknown:
            return TiXmlUnknown().Parse(p, nullptr, m_encoding);
        case EKind::None:
        case EKind::Element:
            break;
        }
        return nullptr;
    }

    void scanDocument()
    {
        const char* p = m_p;
        if (!p || !*p)
            return;
        if (m_encoding == TIXML_ENCODING_UNKNOWN) {
            const auto* u = reinterpret_cast<const unsigned char*>(p);
            if (u[0] == 0xefU && u[1] == 0xbbU && u[2] == 0xbfU)
                m_encoding = TIXML_ENCODING_UTF8;
        }
        p = S::SkipWhiteSpace(p, m_encoding);
        while (p && *p && !tooDeep()) {
            const EKind kind = identify(p);
            if (kind == EKind::None)
                break;
            std::string declared;
            p = kind == EKind::Element ? parseElement(p) : parseLeaf(kind, p, &declared);
            if (m_encoding == TIXML_ENCODING_UNKNOWN && kind == EKind::Declaration) {
                // TiXmlDocument::Parse's rule: none, "UTF-8" or "UTF8" is UTF-8.
                if (declared.empty() ||
                    S::StringEqual(declared.c_str(), "UTF-8", true, TIXML_ENCODING_UNKNOWN) ||
                    S::StringEqual(declared.c_str(), "UTF8", true, TIXML_ENCODING_UNKNOWN))
                    m_encoding = TIXML_ENCODING_UTF8;
                else
                    m_encoding = TIXML_ENCODING_LEGACY;
            }
            p = S::SkipWhiteSpace(p, m_encoding);
        }
    }

    bool tooDeep() const { return m_deepest > m_limit; }

    // One element with everything inside it. Open elements are kept on a stack
    // of their end tags ("</name") in place of TinyXML's recursion.
    const char* parseElement(const char* p)
    {
        std::vector<std::string> open;
        for (;;) {
            // At the start of an element: TiXmlElement::Parse up to its '>'.
            p = S::SkipWhiteSpace(p, m_encoding);
            if (!p || !*p || *p != '<')
                return nullptr;
            // Entered, and counted, before its name is read.
            if (int(open.size()) + 1 > m_deepest)
                m_deepest = int(open.size()) + 1;
            if (tooDeep())
                return nullptr;
            std::string name;
            p = S::ReadName(S::SkipWhiteSpace(p + 1, m_encoding), &name, m_encoding);
            if (!p || !*p)
                return nullptr;
            open.push_back("</" + name);
            bool empty = false;
            p = parseAttributes(p, &empty);
            if (!p)
                return nullptr;
            // Content, then end tags, until a child element opens.
            for (;;) {
                if (!empty) {
                    bool childOpens = false;
                    p = readValue(p, &childOpens);
                    if (childOpens)
                        break;
                    if (!p || !*p)
                        return nullptr;
                    if (!S::StringEqual(p, open.back().c_str(), false, m_encoding))
                        return nullptr;
                    p = S::SkipWhiteSpace(p + open.back().size(), m_encoding);
                    if (!p || !*p || *p != '>')
                        return nullptr;
                    ++p;
                }
                empty = false;
                open.pop_back();
                if (open.empty())
                    return p;
                // Back in the parent's TiXmlElement::ReadValue loop.
            }
        }
    }

    // The attributes of a start tag; returns just past its '>' ("/>" sets
    // *empty), or null where TinyXML reports an error.
    const char* parseAttributes(const char* p, bool* empty)
    {
        std::unordered_set<std::string> names;
        while (p && *p) {
            p = S::SkipWhiteSpace(p, m_encoding);
            if (!p || !*p)
                return nullptr;
            if (*p == '/') {
                ++p;
                if (*p != '>')
                    return nullptr;
                *empty = true;
                return p + 1;
            }
            if (*p == '>')
                return p + 1;
            TiXmlAttribute attribute;
            p = attribute.Parse(p, nullptr, m_encoding);
            if (!p || !*p || !names.insert(attribute.NameTStr()).second)
                return nullptr;
            if (int(names.size()) > kVZXmlMaxAttributes) {
                m_tooManyAttributes = true;
                return nullptr;
            }
        }
        return p;
    }

    // TiXmlElement::ReadValue: text and leaf nodes up to the end tag (returns
    // at its "</"), or up to a child element (sets *childOpens, returns at its
    // '<'); null where TinyXML reports an error.
    const char* readValue(const char* p, bool* childOpens) const
    {
        const char* withWhiteSpace = p;
        p = S::SkipWhiteSpace(p, m_encoding);
        while (p && *p) {
            if (*p != '<') {
                TiXmlText text("");
                p = text.Parse(TiXmlBase::IsWhiteSpaceCondensed() ? p : withWhiteSpace, nullptr, m_encoding);
            } else if (S::StringEqual(p, "</", false, m_encoding)) {
                return p;
            } else {
                const EKind kind = identify(p);
                if (kind == EKind::None)
                    return nullptr;
                if (kind == EKind::Element) {
                    *childOpens = true;
                    return p;
                }
                p = parseLeaf(kind, p);
            }
            withWhiteSpace = p;
            p = S::SkipWhiteSpace(p, m_encoding);
        }
        return p;
    }

    const char* m_p;
    TiXmlEncoding m_encoding;
    const int m_limit;
    int m_deepest = 0;
    bool m_tooManyAttributes = false;
};

void refuse(TiXmlDocument& document, EVZXmlFault why, EVZXmlFault* fault)
{
    document.Clear();
    document.SetError(TiXmlBase::TIXML_ERROR, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
    if (fault)
        *fault = why;
}

} // namespace

const char* xmlFaultText(EVZXmlFault fault)
{
    switch (fault) {
    case EVZXmlFault::None:
        return "read";
    case EVZXmlFault::Unreadable:
        return "could not be read";
    case EVZXmlFault::TooLarge:
        return "larger than allowed";
    case EVZXmlFault::TooDeep:
        return "nested too deeply";
    case EVZXmlFault::TooManyAttributes:
        return "an element has too many attributes";
    case EVZXmlFault::Malformed:
        return "malformed";
    }
    return "malformed";
}

namespace {

// The text up to its first NUL, followed by spare NULs: TinyXML steps a few
// bytes past a cut-short character and must find only NULs there.
std::string paddedCopy(const std::string& text)
{
    const size_t length = std::strlen(text.c_str());
    std::string padded;
    padded.reserve(length + kSpareNuls);
    padded.append(text, 0, length).append(kSpareNuls, '\0');
    return padded;
}

} // namespace

int xmlNestingDepth(const std::string& text, TiXmlEncoding encoding, int limit)
{
    const std::string padded = paddedCopy(text);
    return CNestingScan(padded.c_str(), encoding, limit).run();
}

namespace {

// The checked parse of text; whole asks that TinyXML's reading end at the end
// of text (it stops without an error at anything that is not markup).
bool parseCheckedXmlText(TiXmlDocument& document, const std::string& text, TiXmlEncoding encoding,
                         size_t maxBytes, bool whole, EVZXmlFault* fault)
{
    if (text.size() > maxBytes) {
        refuse(document, EVZXmlFault::TooLarge, fault);
        return false;
    }
    const std::string padded = paddedCopy(text);
    CNestingScan scan(padded.c_str(), encoding, kVZXmlMaxDepth);
    if (scan.run() > kVZXmlMaxDepth) {
        refuse(document, EVZXmlFault::TooDeep, fault);
        return false;
    }
    if (scan.tooManyAttributes()) {
        refuse(document, EVZXmlFault::TooManyAttributes, fault);
        return false;
    }
    const char* end = document.Parse(padded.c_str(), nullptr, encoding);
    // TinyXML skips the white space behind the last node; it answers null when
    // that brought it to the first NUL. It takes any number of top-level
    // elements.
    if (!end)
        end = padded.c_str() + std::strlen(padded.c_str());
    if (whole && !document.Error() &&
        (end != padded.c_str() + text.size() || !document.RootElement() ||
         document.RootElement()->NextSiblingElement())) {
        document.Clear();
        document.SetError(TiXmlBase::TIXML_ERROR_PARSING_UNKNOWN, nullptr, nullptr, encoding);
    }
    if (fault)
        *fault = document.Error() ? EVZXmlFault::Malformed : EVZXmlFault::None;
    return !document.Error();
}

} // namespace

bool parseXmlText(TiXmlDocument& document, const std::string& text, TiXmlEncoding encoding, size_t maxBytes,
                  EVZXmlFault* fault)
{
    return parseCheckedXmlText(document, text, encoding, maxBytes, false, fault);
}

bool parseWholeXmlText(TiXmlDocument& document, const std::string& text, TiXmlEncoding encoding,
                       size_t maxBytes, EVZXmlFault* fault)
{
    return parseCheckedXmlText(document, text, encoding, maxBytes, true, fault);
}

bool loadXmlStream(TiXmlDocument& document, std::FILE* file, TiXmlEncoding encoding, size_t maxBytes,
                   EVZXmlFault* fault)
{
    if (file == nullptr) {
        refuse(document, EVZXmlFault::Unreadable, fault);
        return false;
    }
    std::string text;
    char chunk[8192];
    size_t n;
    // One byte past the cap is enough to know the stream is too large.
    while (text.size() <= maxBytes &&
           (n = std::fread(chunk, 1, std::min(sizeof chunk, maxBytes + 1 - text.size()), file)) > 0)
        text.append(chunk, n);
    if (std::ferror(file)) {
        refuse(document, EVZXmlFault::Unreadable, fault);
        return false;
    }
    if (text.size() > maxBytes) {
        refuse(document, EVZXmlFault::TooLarge, fault);
        return false;
    }
    return parseXmlText(document, normaliseLineEnds(text), encoding, maxBytes, fault);
}

bool loadXmlFile(TiXmlDocument& document, const std::string& path, TiXmlEncoding encoding, size_t maxBytes,
                 EVZXmlFault* fault)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        refuse(document, EVZXmlFault::Unreadable, fault);
        return false;
    }
    return loadXmlStream(document, file.get(), encoding, maxBytes, fault);
}
