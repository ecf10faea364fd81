#include "VZClerkRpcDataQueue.h"

#include "common/VZWebSiteClerkModule.h"

#include <algorithm>
#include <string>

namespace {

bool isQueuedKind(int kind)
{
    const auto& kinds = CVZClerkRpcDataQueue::kQueuedKinds;
    return std::find(std::begin(kinds), std::end(kinds), kind) != std::end(kinds);
}

} // namespace

void CVZClerkRpcDataQueue::add(int websiteId, int kind)
{
    if (isQueuedKind(kind)) {
        m_sets[kind].insert(websiteId);
    }
}

bool CVZClerkRpcDataQueue::empty() const
{
    for (const auto& entry : m_sets) {
        if (!entry.second.empty()) {
            return false;
        }
    }
    return true;
}

std::set<int> CVZClerkRpcDataQueue::pending(int kind) const
{
    auto it = m_sets.find(kind);
    return it == m_sets.end() ? std::set<int>() : it->second;
}

void CVZClerkRpcDataQueue::runNext()
{
    if (!m_module || m_running || !m_starter) {
        return;
    }
    // A request that refuses to start is dropped, and the next one tried.
    for (;;) {
        int kind = -1;
        for (int candidate : kQueuedKinds) {
            auto it = m_sets.find(candidate);
            if (it != m_sets.end() && !it->second.empty()) {
                kind = candidate;
                break;
            }
        }
        if (kind < 0) {
            return;
        }
        const int id = *m_sets[kind].begin();
        m_running = true;
        m_runningKind = kind;
        m_runningId = id;
        if (m_starter(kind, id)) {
            return;
        }
        m_module->writeLog(-1, "queued load refused to start: kind " + std::to_string(kind) + " site " +
                                   std::to_string(id));
        m_sets[kind].erase(id);
        m_running = false;
        m_httpRetries = 0;
    }
}

void CVZClerkRpcDataQueue::onRetryTick()
{
    if (!m_module || !m_retryWaiting) {
        return;
    }
    m_retryWaiting = false;
    if (!m_starter(m_runningKind, m_runningId)) {
        m_module->writeLog(-1, "queued load refused to start: kind " + std::to_string(m_runningKind) +
                                   " site " + std::to_string(m_runningId));
        dropRunning();
        runNext();
    }
}

void CVZClerkRpcDataQueue::onResult(int websiteId, int kind, int code)
{
    if (!m_module || !m_running || m_retryWaiting || kind != m_runningKind || websiteId != m_runningId) {
        return;
    }
    if (code == VZRPC_ERR_HTTP && m_httpRetries < kMaxHttpRetries) {
        const int delay = std::min(kMaxRetryDelayMs, kFirstRetryDelayMs << std::min(m_httpRetries, 8));
        ++m_httpRetries;
        m_retryWaiting = true;
        m_module->clerkTimers().startRpcDataRetry(delay);
        return;
    }
    if (code == VZRPC_ERR_HTTP) {
        m_module->writeLog(code, "queued load given up: kind " + std::to_string(kind) + " site " +
                                     std::to_string(websiteId));
    }
    dropRunning();
    runNext();
}

void CVZClerkRpcDataQueue::dropRunning()
{
    auto it = m_sets.find(m_runningKind);
    if (it != m_sets.end()) {
        it->second.erase(m_runningId);
    }
    m_running = false;
    m_retryWaiting = false;
    m_runningKind = -1;
    m_runningId = 0;
    m_httpRetries = 0;
}

void CVZClerkRpcDataQueue::clear()
{
    m_sets.clear();
    m_running = false;
    m_retryWaiting = false;
    m_runningKind = -1;
    m_runningId = 0;
    m_httpRetries = 0;
}
