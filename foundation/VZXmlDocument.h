#pragma once
// TinyXML entry points for text and files that come from outside.
//
// TinyXML 2.6 can step over the terminating NUL of its input: a multi-byte
// lead byte or an entity cut short at the very end makes it read a few bytes
// past the text. It is therefore always handed a copy followed by spare NULs.
//
// TinyXML also parses recursively, one stack frame chain per nesting level, and
// its time grows with the square of the depth: tens of thousands of nested
// elements overflow the stack. Every document is therefore checked for size
// (a cap chosen per kind of document) and nesting depth (kVZXmlMaxDepth) in
// one linear pass before TinyXML sees it. Free functions, no shared state:
// callable from any thread.

#include <tinyxml.h>

#include <cstddef>
#include <cstdio>
#include <string>

// Deepest element nesting accepted. The documents this program reads nest a
// dozen levels at most; TinyXML would only get into trouble in the thousands.
constexpr int kVZXmlMaxDepth = 256;

// Most attributes accepted on one element: TinyXML looks for a duplicate among
// the earlier ones for each attribute, so its time grows with their square.
constexpr int kVZXmlMaxAttributes = 256;

// Size caps, in bytes, per kind of document.
constexpr size_t kVZXmlSignInTextMaxBytes = 64 * 1024;         // one text of a visitor's sign-in notice
constexpr size_t kVZXmlUserCentreReplyMaxBytes = 1024 * 1024;  // a user-centre reply
constexpr size_t kVZXmlServiceReplyMaxBytes = 8 * 1024 * 1024; // a service (record list) reply
constexpr size_t kVZXmlUpdateDescriptionMaxBytes = 512 * 1024; // the update site's description
constexpr size_t kVZXmlLocalFileMaxBytes = 16 * 1024 * 1024;   // the program's own setting files

// Why a document was not read. None after a successful read.
enum class EVZXmlFault
{
    None,
    Unreadable,        // the file or stream could not be opened or read
    TooLarge,          // more bytes than the cap
    TooDeep,           // elements nested deeper than kVZXmlMaxDepth
    TooManyAttributes, // an element with more than kVZXmlMaxAttributes attributes
    Malformed,         // TinyXML's parse failed (document.ErrorDesc() says how)
};

// A short English phrase for logs, e.g. "larger than allowed".
const char* xmlFaultText(EVZXmlFault fault);

// Parses text (up to its first NUL, as TinyXML reads it); true when it parsed.
// A text longer than maxBytes, nested deeper than kVZXmlMaxDepth or with an
// element of more than kVZXmlMaxAttributes attributes is refused without
// parsing; the document is then left empty with Error() set.
bool parseXmlText(TiXmlDocument& document, const std::string& text,
                  TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING, size_t maxBytes = kVZXmlLocalFileMaxBytes,
                  EVZXmlFault* fault = nullptr);

// As parseXmlText, and refused as Malformed also when the text is not one
// whole document: anything but white space after its last node (a NUL
// included: TinyXML stops at text that is not markup without reporting an
// error), or not exactly one top-level element.
bool parseWholeXmlText(TiXmlDocument& document, const std::string& text,
                       TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING,
                       size_t maxBytes = kVZXmlLocalFileMaxBytes, EVZXmlFault* fault = nullptr);

// Reads a whole stream or file and parses it as TiXmlDocument::LoadFile does
// (line ends normalised to "\n"); false when it cannot be read or parsed.
// Reading stops after maxBytes + 1 bytes: a longer stream is refused as TooLarge.
bool loadXmlStream(TiXmlDocument& document, std::FILE* file, TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING,
                   size_t maxBytes = kVZXmlLocalFileMaxBytes, EVZXmlFault* fault = nullptr);
bool loadXmlFile(TiXmlDocument& document, const std::string& path,
                 TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING, size_t maxBytes = kVZXmlLocalFileMaxBytes,
                 EVZXmlFault* fault = nullptr);

// The deepest element nesting TinyXML would reach on text (up to its first
// NUL), as one linear pass that stops counting once limit is passed (it then
// returns limit + 1). Comments, CDATA, declarations and quoted attribute
// values are skipped as TinyXML skips them; where the text is malformed the
// count may come out deeper than TinyXML would go, never shallower.
// The encoding is the one TinyXML will be given: it decides how multi-byte
// characters are stepped over.
int xmlNestingDepth(const std::string& text, TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING,
                    int limit = kVZXmlMaxDepth);
