#pragma once
// Text that an XML 1.0 document may hold. XML forbids the control characters
// U+0000-U+001F other than TAB, LF and CR, the surrogates and U+FFFE/U+FFFF,
// and a document in UTF-8 may hold no byte that is not UTF-8: a parser that
// conforms refuses the whole document for one of them. Every writer of XML
// puts its texts through here; what cannot be written becomes U+FFFD, the
// rest of the text stays as it is. Free functions, no state: any thread.

#include <cstddef>
#include <string>

class TiXmlNode;

namespace vzxml {

// U+FFFD in UTF-8: what stands for a character that cannot be written.
constexpr const char kReplacement[] = "\xef\xbf\xbd";
constexpr size_t kReplacementLength = 3;

// Whether byte c cannot be copied to XML on its own: a forbidden control
// character, or a byte of a multi-byte sequence that has to be checked.
constexpr bool needsCheck(unsigned char c)
{
    return c >= 0x80 || (c < 0x20 && c != '\t' && c != '\n' && c != '\r');
}

// The bytes of the one character at data[0] (length > 0) when XML may hold
// it; else 0, and *invalid gets the bytes that stand for one U+FFFD (the
// longest start of a UTF-8 sequence found there, at least 1).
size_t validCharLength(const char* data, size_t length, size_t* invalid);

// The text with each character XML cannot hold replaced by U+FFFD.
void appendXmlText(std::string& out, const char* data, size_t length);
std::string xmlText(const std::string& text);

// True when xmlText would give the text back unchanged.
bool isXmlText(const std::string& text);

// A text as a peer's XML parser delivers it after one of our writers wrote
// it: what the writer replaces replaced, and the line ends an XML parser
// normalises (CR LF and a lone CR) as LF. Two texts a peer cannot tell apart
// once carried give the same result.
std::string asDelivered(const std::string& text);

// Makes every text and attribute value under node writable, for TinyXML's
// printer: the characters XML cannot hold replaced, and, where the printer
// copies an "&#x" up to the next ";" as it stands (TinyXML as released),
// each "&#x" written so that it reads back as those three characters.
// Names are left alone.
void prepareForPrinter(TiXmlNode& node);

// Whether every element and attribute name under node (node included when
// it is an element) is an ASCII XML name, and node holds nothing but
// elements and text: what the printer writes back well formed.
bool printsWellFormed(const TiXmlNode& node);

} // namespace vzxml
