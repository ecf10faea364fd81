#pragma once
// The request/response pattern of every service call.
//
// CVZHttpAPIRequest splits completion into onResponse (the transfer ended) and
// onCancel (the request was cancelled while pending). Concrete requests are
// allocated with new and own themselves once started or submitted: each ends
// both onResponse and onCancel by deleting itself.
//
// CVZHttpAPIClient holds one server URL and the set of its pending requests.
// Completion order of a request on the GUI thread: worker reaped -> onFinished
// (leaves the client's set) -> slot freed, waiting transfers start ->
// onComplete -> onCancel(1) when cancelled, else onResponse -> delete. A
// handler may therefore submit a follow-up request through the same client.

#include "VZHttpRequestAsync.h"

#include <cstddef>
#include <string>
#include <vector>

class CVZHttpAPIClient;

class CVZHttpAPIRequest : public CVZHttpRequestAsync
{
public:
    CVZHttpAPIRequest() = default;
    // A request destroyed while pending leaves its client's set.
    ~CVZHttpAPIRequest() override;

    // Cancelled: onCancel(1); otherwise onResponse(code, response).
    void onComplete(int code, CVZHttpResponse response) override;
    // Leaves the client's pending set.
    void onFinished() override;
    virtual void onResponse(int code, CVZHttpResponse response) = 0;
    virtual void onCancel(int reason) = 0;

    // Clears the cancelled mark, then queues the transfer. Requests without a
    // client are started with it directly.
    void start();

    void setClient(CVZHttpAPIClient* client) { m_client = client; }
    CVZHttpAPIClient* client() const { return m_client; }
    void markCancelled() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }
    // A request that stands on its own (it does not depend on the caller's
    // session): cancelSessionRequests leaves it running.
    void setKeptAcrossSessions(bool kept) { m_keptAcrossSessions = kept; }
    bool isKeptAcrossSessions() const { return m_keptAcrossSessions; }

private:
    friend class CVZHttpAPIClient;
    static constexpr std::size_t kNotPending = std::size_t(-1);

    CVZHttpAPIClient* m_client = nullptr;
    std::size_t m_pendingAt = kNotPending; // its place in the client's set
    bool m_cancelled = false;
    bool m_keptAcrossSessions = false;
};

class CVZHttpAPIClient
{
public:
    CVZHttpAPIClient() = default;
    // Pending requests lose their client (they complete without one).
    virtual ~CVZHttpAPIClient();
    CVZHttpAPIClient(const CVZHttpAPIClient&) = delete;
    CVZHttpAPIClient& operator=(const CVZHttpAPIClient&) = delete;

    void setServerUrl(std::string url) { m_serverUrl = std::move(url); }
    const std::string& getUrl() const { return m_serverUrl; }

    // False (nothing changes, the caller still owns the request) when the
    // request is already pending; otherwise the request joins the set, is
    // started, and from here on deletes itself.
    bool submitRequest(CVZHttpAPIRequest* request);
    void removeRequest(CVZHttpAPIRequest* request);
    // Empties the set; each request is marked cancelled and loses its client.
    // Transfers are not stopped: each request later calls onCancel(1).
    void cancelAllRequests();
    // The same for every request not kept across sessions; those stay
    // pending and complete as they would have.
    void cancelSessionRequests();

    std::size_t pendingCount() const { return m_pending.size(); }
    bool isPending(const CVZHttpAPIRequest* request) const
    {
        return request && request->m_pendingAt < m_pending.size() &&
               m_pending[request->m_pendingAt] == request;
    }

private:
    // Thousands may be pending at once, one joining and one leaving per
    // call; nothing depends on their order. Each request knows its place, so
    // that it leaves without a search (the last one takes its place).
    std::vector<CVZHttpAPIRequest*> m_pending;
    std::string m_serverUrl;
};
