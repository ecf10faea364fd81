#pragma once
// Body and header text of a finished HTTP transfer.

#include <string>

// Status of the first status line of a header text ("HTTP/1.1 200 OK" -> 200);
// 0 when there is none.
int httpStatusCode(const std::string& headerText);

class CVZHttpResponse
{
public:
    CVZHttpResponse() = default;
    CVZHttpResponse(std::string headerText, std::string body);

    int statusCode() const;
    int bodyLength() const;
    // The buffer must hold length + 1 bytes; a NUL is appended. Returns the length.
    int copyBody(char* buffer) const;
    int headerLength() const;
    int copyHeaders(char* buffer) const;

    const std::string& body() const { return m_body; }
    const std::string& headers() const { return m_headerText; }

private:
    std::string m_body;
    std::string m_headerText;
};
