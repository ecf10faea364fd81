#include "VZServerProbeHttp.h"

#include "VZGlobalConfig.h"

#include <utility>

void CVZCheckServerRequest::check(std::string host)
{
    m_host = std::move(host);
    setBodyBound(vzhttp::kServerCheckReplyBound);
    setUrl("http://" + m_host + "/api/api.action.php");
    start();
}

void CVZCheckServerRequest::onComplete(int code, CVZHttpResponse response)
{
    CVZGlobalConfig::onServerProbeResult(m_host, code, response.headers());
    delete this; // started requests own themselves
}

void CVZServerProbeHttp::probe(const std::string& host)
{
    (new CVZCheckServerRequest)->check(host);
}
