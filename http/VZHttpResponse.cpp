#include "VZHttpResponse.h"

#include <cctype>
#include <cstring>

int httpStatusCode(const std::string& headerText)
{
    const std::size_t http = headerText.find("HTTP");
    if (http == std::string::npos)
        return 0;
    std::size_t i = headerText.find(' ', http);
    if (i == std::string::npos)
        return 0;
    while (i < headerText.size() && headerText[i] == ' ')
        ++i;
    long value = 0;
    for (; i < headerText.size() && std::isdigit(static_cast<unsigned char>(headerText[i])); ++i) {
        value = value * 10 + (headerText[i] - '0');
        if (value > 99999)
            return 0; // not a status
    }
    return int(value);
}

CVZHttpResponse::CVZHttpResponse(std::string headerText, std::string body)
    : m_body(std::move(body)), m_headerText(std::move(headerText))
{
}

int CVZHttpResponse::statusCode() const
{
    return httpStatusCode(m_headerText);
}

int CVZHttpResponse::bodyLength() const
{
    return int(m_body.size());
}

int CVZHttpResponse::copyBody(char* buffer) const
{
    std::memcpy(buffer, m_body.data(), m_body.size());
    buffer[m_body.size()] = '\0';
    return int(m_body.size());
}

int CVZHttpResponse::headerLength() const
{
    return int(m_headerText.size());
}

int CVZHttpResponse::copyHeaders(char* buffer) const
{
    std::memcpy(buffer, m_headerText.data(), m_headerText.size());
    buffer[m_headerText.size()] = '\0';
    return int(m_headerText.size());
}
