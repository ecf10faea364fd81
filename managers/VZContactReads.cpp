#include "VZContactReads.h"

bool CVZContactReads::begin(const SVZContactKey& key)
{
    auto [it, fresh] = m_again.emplace(key, false);
    if (!fresh) {
        it->second = true;
    }
    return fresh;
}

bool CVZContactReads::end(const SVZContactKey& key)
{
    auto it = m_again.find(key);
    if (it == m_again.end()) {
        return false;
    }
    if (it->second) {
        it->second = false;
        return true;
    }
    m_again.erase(it);
    return false;
}

std::optional<SVZContactKey> CVZContactReads::untag(const void* request)
{
    auto it = m_requests.find(request);
    if (it == m_requests.end()) {
        return std::nullopt;
    }
    const SVZContactKey key = it->second;
    m_requests.erase(it);
    return key;
}

std::optional<SVZContactKey> CVZContactReads::tagOf(const void* request) const
{
    auto it = m_requests.find(request);
    return it == m_requests.end() ? std::nullopt : std::optional<SVZContactKey>(it->second);
}

void CVZContactReads::clear()
{
    m_again.clear();
    m_requests.clear();
}
