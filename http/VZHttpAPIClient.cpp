#include "VZHttpAPIClient.h"

void CVZHttpAPIRequest::onComplete(int code, CVZHttpResponse response)
{
    if (m_cancelled)
        onCancel(1);
    else
        onResponse(code, std::move(response));
}

void CVZHttpAPIRequest::onFinished()
{
    if (m_client)
        m_client->removeRequest(this);
}

void CVZHttpAPIRequest::start()
{
    m_cancelled = false;
    CVZHttpRequestAsync::start();
}

CVZHttpAPIClient::~CVZHttpAPIClient()
{
    // Owners cancel before they destroy a client; a request left behind must
    // not reach back into freed memory.
    for (CVZHttpAPIRequest* request : m_pending)
        request->setClient(nullptr);
}

bool CVZHttpAPIClient::submitRequest(CVZHttpAPIRequest* request)
{
    if (!request || m_pending.count(request))
        return false;
    request->setClient(this);
    m_pending.insert(request);
    request->start(); // may complete at once (no worker) and delete the request
    return true;
}

void CVZHttpAPIClient::removeRequest(CVZHttpAPIRequest* request)
{
    m_pending.erase(request);
}

void CVZHttpAPIClient::cancelAllRequests()
{
    std::unordered_set<CVZHttpAPIRequest*> cancelled;
    cancelled.swap(m_pending);
    for (CVZHttpAPIRequest* request : cancelled) {
        request->setClient(nullptr);
        request->markCancelled();
    }
}
