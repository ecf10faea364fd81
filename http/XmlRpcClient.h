#pragma once

// The XML-RPC method-call builder and response parser. Only the text side is
// here: requests are handed to the HTTP layer by the caller, which stores the
// reply body with setResponse before calling parseResponse. No socket
// transport exists.

#include "XmlRpcValue.h"

#include <string>

namespace XmlRpc {

class XmlRpcClient
{
public:
    static const char REQUEST_BEGIN[];
    static const char REQUEST_END_METHODNAME[];
    static const char PARAMS_TAG[];
    static const char PARAMS_ETAG[];
    static const char PARAM_TAG[];
    static const char PARAM_ETAG[];
    static const char REQUEST_END[];
    static const char METHODRESPONSE_TAG[];
    static const char FAULT_TAG[];

    // A null uri means "/RPC2".
    XmlRpcClient(const char* host, int port, const char* uri = nullptr);
    XmlRpcClient(const XmlRpcClient&) = delete;
    XmlRpcClient& operator=(const XmlRpcClient&) = delete;
    virtual ~XmlRpcClient() = default;

    // Request text = generateHeader(body) + body. Always true.
    virtual bool generateRequest(const char* methodName, const XmlRpcValue& params);
    // An HTTP/1.1 POST header for the host, port and URI; callers that hand the
    // body to their own transport override it to return "".
    virtual std::string generateHeader(const std::string& body);
    // Parses the response text into result (a fault's struct too, with
    // isFault() set); clears the response text. True when result is valid.
    virtual bool parseResponse(XmlRpcValue& result);

    const std::string& getRequest() const { return m_request; }
    const std::string& getResponse() const { return m_response; }
    void setResponse(std::string response) { m_response = std::move(response); }
    bool isFault() const { return m_isFault; }

    const std::string& getHost() const { return m_host; }
    int getPort() const { return m_port; }
    const std::string& getUri() const { return m_uri; }

protected:
    std::string m_host;
    int m_port;
    std::string m_uri;
    std::string m_request;
    std::string m_response;
    bool m_isFault = false;
};

} // namespace XmlRpc
