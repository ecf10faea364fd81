#include "XmlRpcClient.h"

#include "XmlRpcScan.h"
#include "XmlRpcUtil.h"

#include <cstring>
#include <string>

namespace XmlRpc {

const char XmlRpcClient::REQUEST_BEGIN[] = "<?xml version=\"1.0\"?>\r\n<methodCall><methodName>";
const char XmlRpcClient::REQUEST_END_METHODNAME[] = "</methodName>\r\n";
const char XmlRpcClient::PARAMS_TAG[] = "<params>";
const char XmlRpcClient::PARAMS_ETAG[] = "</params>";
const char XmlRpcClient::PARAM_TAG[] = "<param>";
const char XmlRpcClient::PARAM_ETAG[] = "</param>";
const char XmlRpcClient::REQUEST_END[] = "</methodCall>\r\n";
const char XmlRpcClient::METHODRESPONSE_TAG[] = "<methodResponse>";
const char XmlRpcClient::FAULT_TAG[] = "<fault>";

XmlRpcClient::XmlRpcClient(const char* host, int port, const char* uri)
    : m_host(host ? host : ""), m_port(port), m_uri(uri ? uri : "/RPC2")
{
}

bool XmlRpcClient::generateRequest(const char* methodName, const XmlRpcValue& params)
{
    // Sized once from an estimate: a call with a thousand records is a couple
    // of megabytes, and growing it from empty copies it and maps fresh pages at
    // every step. Measuring it exactly would walk all its values twice.
    const char* name = methodName ? methodName : "";
    size_t length = sizeof REQUEST_BEGIN + std::strlen(name) + sizeof REQUEST_END_METHODNAME +
                    sizeof PARAMS_TAG + sizeof PARAMS_ETAG + sizeof REQUEST_END;
    if (params.getType() == XmlRpcValue::TypeArray) {
        for (int i = 0; i < params.size(); ++i)
            length += sizeof PARAM_TAG + sizeof PARAM_ETAG + params[i].xmlLengthEstimate();
    } else {
        length += sizeof PARAM_TAG + sizeof PARAM_ETAG + params.xmlLengthEstimate();
    }
    std::string body;
    {
        XmlRpcWriter out(body, length);
        out.put(REQUEST_BEGIN, sizeof REQUEST_BEGIN - 1);
        out.put(name, std::strlen(name));
        out.put(REQUEST_END_METHODNAME, sizeof REQUEST_END_METHODNAME - 1);
        if (params.valid()) {
            out.put(PARAMS_TAG, sizeof PARAMS_TAG - 1);
            if (params.getType() == XmlRpcValue::TypeArray) {
                for (int i = 0; i < params.size(); ++i) {
                    out.put(PARAM_TAG, sizeof PARAM_TAG - 1);
                    params[i].writeXml(out);
                    out.put(PARAM_ETAG, sizeof PARAM_ETAG - 1);
                }
            } else {
                out.put(PARAM_TAG, sizeof PARAM_TAG - 1);
                params.writeXml(out);
                out.put(PARAM_ETAG, sizeof PARAM_ETAG - 1);
            }
            out.put(PARAMS_ETAG, sizeof PARAMS_ETAG - 1);
        }
        out.put(REQUEST_END, sizeof REQUEST_END - 1);
    }

    std::string header = generateHeader(body);
    XmlRpcUtil::log(4, "XmlRpcClient::generateRequest: header is %d bytes, content-length is %d.",
                    static_cast<int>(header.size()), static_cast<int>(body.size()));
    if (header.empty())
        m_request = std::move(body);
    else
        m_request = header + body;
    return true;
}

std::string XmlRpcClient::generateHeader(const std::string& body)
{
    std::string header = "POST " + m_uri + " HTTP/1.1\r\nUser-Agent: XmlRpc\r\nHost: " + m_host;
    header += ":" + std::to_string(m_port) + "\r\n";
    header += "Content-Type: text/xml\r\nContent-length: " + std::to_string(body.size()) + "\r\n\r\n";
    return header;
}

bool XmlRpcClient::parseResponse(XmlRpcValue& result)
{
    m_isFault = false;
    int offset = 0;
    if (!XmlRpcUtil::findTag(METHODRESPONSE_TAG, m_response, &offset)) {
        XmlRpcUtil::error(
            "Error in XmlRpcClient::parseResponse: Invalid response - no methodResponse. Response:\n%s",
            m_response.c_str());
        return false;
    }
    if (XmlRpcUtil::nextTagIs(PARAMS_TAG, m_response, &offset) &&
        XmlRpcUtil::nextTagIs(PARAM_TAG, m_response, &offset)) {
        // an ordinary reply
    } else if (XmlRpcUtil::nextTagIs(FAULT_TAG, m_response, &offset)) {
        m_isFault = true;
    } else {
        XmlRpcUtil::error("Error in XmlRpcClient::parseResponse: Invalid response - no param or fault tag. "
                          "Response:\n%s",
                          m_response.c_str());
        m_response.clear();
        return false;
    }
    if (!result.fromXml(m_response, &offset)) {
        XmlRpcUtil::error("Error in XmlRpcClient::parseResponse: Invalid response value. Response:\n%s",
                          m_response.c_str());
        m_response.clear();
        return false;
    }
    m_response.clear();
    return result.valid();
}

} // namespace XmlRpc
