#pragma once
// The one API client through which every remote operation is sent, and the
// local result codes of the remote API.

#include "VZHttpAPIClient.h"

#include <string>

// Codes the reply handlers produce themselves; every other non-zero err is the
// server's.
constexpr int VZRPC_ERR_HTTP = 5001;      // status other than 200 (0: transfer failed) or empty body
constexpr int VZRPC_ERR_NOMEM = 5002;     // no memory for the reply text
constexpr int VZRPC_ERR_PARSE = 5003;     // reply not a method response, or a value of the wrong type
constexpr int VZRPC_ERR_FAULT = 5004;     // the server answered with an XML-RPC fault
constexpr int VZRPC_ERR_CANCELLED = 5005; // cancelled by cancelAllRequests before its reply was handled

namespace vzrpc {

class WebSiteClerkModule : public CVZHttpAPIClient
{
public:
    ~WebSiteClerkModule() override;
};

// Constructed before main with an empty server URL by initWebSiteClerkModule,
// which every translation unit that includes this header runs during its own
// static initialisation, so the client outlives every static object that uses
// it; destroyed at process exit.
extern WebSiteClerkModule& g_webSiteClerkModule;
void initWebSiteClerkModule();

// The remote-API URL for requests created from now on.
void setServerUrl(const std::string& url);
bool submitRequest(CVZHttpAPIRequest* request);

// While one lives, the requests submitted are kept across sessions: the
// client's cancelSessionRequests leaves them to complete. For calls that
// store the clerk's work, which must not be lost with a message session.
class CVZKeptAcrossSessions
{
public:
    CVZKeptAcrossSessions();
    ~CVZKeptAcrossSessions();
    CVZKeptAcrossSessions(const CVZKeptAcrossSessions&) = delete;
    CVZKeptAcrossSessions& operator=(const CVZKeptAcrossSessions&) = delete;
};

namespace detail {
struct WebSiteClerkModuleInit
{
    WebSiteClerkModuleInit() { initWebSiteClerkModule(); }
};
static const WebSiteClerkModuleInit s_webSiteClerkModuleInit;
} // namespace detail

} // namespace vzrpc
