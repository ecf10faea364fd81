#include "VZHttpAPIClient.h"

CVZHttpAPIRequest::~CVZHttpAPIRequest()
{
    if (m_client)
        m_client->removeRequest(this);
}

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
    for (CVZHttpAPIRequest* request : m_pending) {
        request->setClient(nullptr);
        request->m_pendingAt = CVZHttpAPIRequest::kNotPending;
    }
}

bool CVZHttpAPIClient::submitRequest(CVZHttpAPIRequest* request)
{
    if (!request || isPending(request))
        return false;
    // One set at a time: its place is kept in the request.
    if (CVZHttpAPIClient* other = request->client())
        other->removeRequest(request);
    request->setClient(this);
    request->m_pendingAt = m_pending.size();
    m_pending.push_back(request);
    request->start(); // may complete at once (no worker) and delete the request
    return true;
}

void CVZHttpAPIClient::removeRequest(CVZHttpAPIRequest* request)
{
    if (!isPending(request))
        return;
    const std::size_t at = request->m_pendingAt;
    CVZHttpAPIRequest* last = m_pending.back();
    m_pending[at] = last;
    last->m_pendingAt = at;
    m_pending.pop_back();
    request->m_pendingAt = CVZHttpAPIRequest::kNotPending;
}

void CVZHttpAPIClient::cancelAllRequests()
{
    std::vector<CVZHttpAPIRequest*> cancelled;
    cancelled.swap(m_pending);
    for (CVZHttpAPIRequest* request : cancelled) {
        request->setClient(nullptr);
        request->m_pendingAt = CVZHttpAPIRequest::kNotPending;
        request->markCancelled();
    }
}

void CVZHttpAPIClient::cancelSessionRequests()
{
    std::vector<CVZHttpAPIRequest*> kept;
    std::vector<CVZHttpAPIRequest*> cancelled;
    for (CVZHttpAPIRequest* request : m_pending)
        (request->isKeptAcrossSessions() ? kept : cancelled).push_back(request);
    m_pending.swap(kept);
    for (std::size_t at = 0; at < m_pending.size(); ++at)
        m_pending[at]->m_pendingAt = at;
    for (CVZHttpAPIRequest* request : cancelled) {
        request->setClient(nullptr);
        request->m_pendingAt = CVZHttpAPIRequest::kNotPending;
        request->markCancelled();
    }
}
