#include "VZRpcRequest.h"

#include <cstring>

namespace vzrpc {

int parseReply(XmlRpc::XmlRpcClient& client, const CVZHttpResponse& response, XmlRpc::XmlRpcValue& result)
{
    return parseReply(client, response.headers(), response.body(), result);
}

int parseReply(XmlRpc::XmlRpcClient& client, const std::string& headerText, const std::string& body,
               XmlRpc::XmlRpcValue& result)
{
    if (httpStatusCode(headerText) != 200 || body.empty())
        return VZRPC_ERR_HTTP;
    try {
        // The text ends at the first NUL, as a C string would.
        client.setResponse(std::string(body.data(), ::strnlen(body.data(), body.size())));
    } catch (const std::bad_alloc&) {
        return VZRPC_ERR_NOMEM;
    }
    if (!client.parseResponse(result))
        return VZRPC_ERR_PARSE;
    if (client.isFault())
        return VZRPC_ERR_FAULT;
    // Every reply is one struct; anything else cannot be read by key.
    if (result.getType() != XmlRpc::XmlRpcValue::TypeStruct)
        return VZRPC_ERR_PARSE;
    return 0;
}

} // namespace vzrpc
