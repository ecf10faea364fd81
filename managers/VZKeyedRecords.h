#pragma once
// Records by contact key, for the stores that a refresh looks up thousands of
// times but whose key order still reaches the windows (a site's departures,
// the sign-out): an ordered map for iteration beside a hash index for
// lookups. The index points at the map's values, which a std::map never
// moves; every change goes through here so that the two stay one.
// GUI thread only, like its owners.

#include "VZContact.h"

#include <map>
#include <unordered_map>
#include <utility>

template <class Value> class TVZKeyedRecords
{
public:
    using Key = CVZContact::SVZContactKey;
    using Ordered = std::map<Key, Value>;
    using const_iterator = typename Ordered::const_iterator;

    TVZKeyedRecords() = default;
    // A copy would point into the other's map.
    TVZKeyedRecords(const TVZKeyedRecords&) = delete;
    TVZKeyedRecords& operator=(const TVZKeyedRecords&) = delete;

    // Null when the key is not held.
    Value* find(const Key& key) const
    {
        auto it = m_index.find(key);
        return it == m_index.end() ? nullptr : it->second;
    }
    bool contains(const Key& key) const { return m_index.count(key) > 0; }

    // Inserts or replaces the key's value.
    void assign(const Key& key, Value value)
    {
        auto placed = m_ordered.insert_or_assign(key, std::move(value));
        if (placed.second) {
            m_index.emplace(key, &placed.first->second);
        }
    }
    // Inserts unless the key is held; true when inserted.
    bool insert(const Key& key, Value value)
    {
        auto placed = m_ordered.emplace(key, std::move(value));
        if (placed.second) {
            m_index.emplace(key, &placed.first->second);
        }
        return placed.second;
    }
    bool erase(const Key& key)
    {
        if (m_index.erase(key) == 0) {
            return false;
        }
        m_ordered.erase(key);
        return true;
    }
    void clear()
    {
        m_index.clear();
        m_ordered.clear();
    }

    std::size_t size() const { return m_ordered.size(); }
    bool empty() const { return m_ordered.empty(); }
    // In key order.
    const_iterator begin() const { return m_ordered.begin(); }
    const_iterator end() const { return m_ordered.end(); }
    const Ordered& ordered() const { return m_ordered; }

private:
    Ordered m_ordered;
    std::unordered_map<Key, Value*, CVZContact::SVZContactKeyHash> m_index;
};
