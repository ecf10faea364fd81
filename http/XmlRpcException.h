#pragma once

// The one exception of the XML-RPC value type: wrong-type and out-of-range
// access. Parsing never throws; it reports failure by its result.

#include <exception>
#include <string>

namespace XmlRpc {

class XmlRpcException : public std::exception
{
public:
    explicit XmlRpcException(std::string message, int code = -1) : m_message(std::move(message)), m_code(code)
    {
    }

    const std::string& getMessage() const { return m_message; }
    int getCode() const { return m_code; }
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
    int m_code;
};

} // namespace XmlRpc
