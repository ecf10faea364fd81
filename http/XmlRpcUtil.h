#pragma once

// The text scanner behind the XML-RPC codec: literal tags looked up at
// offsets of a string, the five XML escapes, and the codec's log and error
// outputs. A plain scanner, not an XML parser: no attributes, comments,
// CDATA or namespaces.
//
// Every offset is checked against the text; an offset outside it finds nothing.

#include <string>

namespace XmlRpc {

class XmlRpcLogHandler
{
public:
    virtual ~XmlRpcLogHandler() = default;
    static XmlRpcLogHandler* getLogHandler();
    // The handler is not owned; null restores the default one.
    static void setLogHandler(XmlRpcLogHandler* handler);
    static int getVerbosity();
    static void setVerbosity(int verbosity);
    virtual void log(int level, const char* message) = 0;
};

class XmlRpcErrorHandler
{
public:
    virtual ~XmlRpcErrorHandler() = default;
    static XmlRpcErrorHandler* getErrorHandler();
    // The handler is not owned; null restores the default one.
    static void setErrorHandler(XmlRpcErrorHandler* handler);
    virtual void error(const char* message) = 0;
};

int getVerbosity();
void setVerbosity(int level);

class XmlRpcUtil
{
public:
    // False when *offset is at or past the end or tag does not occur from
    // there; else *offset moves just past its first occurrence.
    static bool findTag(const char* tag, const std::string& text, int* offset);
    // Skips white space; true (and *offset past the tag) only if tag starts there.
    static bool nextTagIs(const char* tag, const std::string& text, int* offset);
    // Skips white space; the "<...>" that starts there (offset moves past it),
    // or "" with the offset left alone.
    static std::string getNextTag(const std::string& text, int* offset);
    // Raw text between tag (searched from *offset) and its end tag; offset moves
    // past the end tag. "" and offset unchanged when either is missing.
    static std::string parseTag(const char* tag, const std::string& text, int* offset);

    static std::string xmlEncode(const std::string& raw);
    static void appendXmlEncoded(std::string& out, const std::string& raw);
    // Named entities and decimal references; a reference above 127 gives the
    // UTF-8 bytes of that code point.
    static std::string xmlDecode(const std::string& encoded);

    // printf-style, at most 1023 characters; log only when level <= verbosity.
    static void log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void error(const char* format, ...) __attribute__((format(printf, 1, 2)));
};

} // namespace XmlRpc
