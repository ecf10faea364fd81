#include "XmlRpcUtil.h"

#include "VZLogText.h"
#include "XmlRpcScan.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace XmlRpc {

namespace {

// Messages carry the service's replies: written escaped, they cannot forge a
// line of the client's log or reach a terminal as an escape sequence.
class DefaultLogHandler : public XmlRpcLogHandler
{
public:
    void log(int level, const char* message) override
    {
        if (level <= getVerbosity())
            std::cout << escapedForLog(message) << std::endl;
    }
};

class DefaultErrorHandler : public XmlRpcErrorHandler
{
public:
    void error(const char* message) override { std::cerr << escapedForLog(message) << std::endl; }
};

DefaultLogHandler defaultLogHandler;
DefaultErrorHandler defaultErrorHandler;
XmlRpcLogHandler* logHandler = &defaultLogHandler;
XmlRpcErrorHandler* errorHandler = &defaultErrorHandler;
int verbosity = 0;

// Offsets are ints in this interface; anything outside the text finds nothing.
bool offsetInside(const std::string& text, const int* offset)
{
    return offset && *offset >= 0 && static_cast<size_t>(*offset) <= text.size() && text.size() <= INT_MAX;
}

} // namespace

XmlRpcLogHandler* XmlRpcLogHandler::getLogHandler()
{
    return logHandler;
}

void XmlRpcLogHandler::setLogHandler(XmlRpcLogHandler* handler)
{
    logHandler = handler ? handler : &defaultLogHandler;
}

int XmlRpcLogHandler::getVerbosity()
{
    return verbosity;
}

void XmlRpcLogHandler::setVerbosity(int level)
{
    verbosity = level;
}

XmlRpcErrorHandler* XmlRpcErrorHandler::getErrorHandler()
{
    return errorHandler;
}

void XmlRpcErrorHandler::setErrorHandler(XmlRpcErrorHandler* handler)
{
    errorHandler = handler ? handler : &defaultErrorHandler;
}

int getVerbosity()
{
    return verbosity;
}

void setVerbosity(int level)
{
    verbosity = level;
}

void XmlRpcUtil::log(int level, const char* format, ...)
{
    if (level > verbosity)
        return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    logHandler->log(level, buffer);
}

void XmlRpcUtil::error(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    errorHandler->error(buffer);
}

bool XmlRpcUtil::findTag(const char* tag, const std::string& text, int* offset)
{
    if (!offsetInside(text, offset) || static_cast<size_t>(*offset) >= text.size())
        return false;
    const size_t at = text.find(tag, static_cast<size_t>(*offset));
    if (at == std::string::npos)
        return false;
    *offset = static_cast<int>(at + std::strlen(tag));
    return true;
}

bool XmlRpcUtil::nextTagIs(const char* tag, const std::string& text, int* offset)
{
    if (!offsetInside(text, offset))
        return false;
    const size_t at = scan::skipSpace(text, static_cast<size_t>(*offset));
    const size_t length = std::strlen(tag);
    if (text.compare(at, length, tag) != 0)
        return false;
    *offset = static_cast<int>(at + length);
    return true;
}

std::string XmlRpcUtil::getNextTag(const std::string& text, int* offset)
{
    if (!offsetInside(text, offset))
        return std::string();
    const size_t at = scan::skipSpace(text, static_cast<size_t>(*offset));
    if (at >= text.size() || text[at] != '<')
        return std::string();
    const size_t close = text.find('>', at);
    if (close == std::string::npos)
        return std::string();
    *offset = static_cast<int>(close + 1);
    return text.substr(at, close + 1 - at);
}

std::string XmlRpcUtil::parseTag(const char* tag, const std::string& text, int* offset)
{
    if (!offsetInside(text, offset) || static_cast<size_t>(*offset) >= text.size())
        return std::string();
    const size_t open = text.find(tag, static_cast<size_t>(*offset));
    if (open == std::string::npos)
        return std::string();
    const size_t start = open + std::strlen(tag);
    const std::string endTag = scan::endTagOf(tag);
    const size_t close = text.find(endTag, start);
    if (close == std::string::npos)
        return std::string();
    *offset = static_cast<int>(close + endTag.size());
    return text.substr(start, close - start);
}

std::string XmlRpcUtil::xmlEncode(const std::string& raw)
{
    std::string out;
    appendXmlEncoded(out, raw);
    return out;
}

void XmlRpcUtil::appendXmlEncoded(std::string& out, const std::string& raw)
{
    scan::appendEncoded(out, raw.data(), raw.size());
}

std::string XmlRpcUtil::xmlDecode(const std::string& encoded)
{
    if (encoded.find('&') == std::string::npos)
        return encoded;
    std::string out;
    scan::appendDecoded(out, encoded.data(), encoded.size());
    return out;
}

} // namespace XmlRpc
