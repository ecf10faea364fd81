#pragma once
// The keys seen within a sliding window of time, for a repeat check whose
// memory must stay bounded however long the process runs.
//
// A key is remembered from its first arrival for the window's length; a
// repeat within the window is reported as such and does not lengthen it.
// Keys leave in arrival order, at each insert and at each prune, so the set
// holds no more than the keys of one window. Times are seconds of one clock;
// a clock set back by more than the window lets go of everything it holds.
// Not thread-safe.

#include <cstddef>
#include <deque>
#include <set>
#include <utility>

template <class Key> class CVZRecentSet
{
public:
    explicit CVZRecentSet(int windowSeconds) : m_window(windowSeconds) {}

    // True when key was not seen within the window; it is remembered from now.
    bool insert(const Key& key, int now)
    {
        prune(now);
        const auto [it, added] = m_keys.insert(key);
        if (added)
            m_order.emplace_back(now, it);
        return added;
    }

    // Forgets the keys whose window has passed.
    void prune(int now)
    {
        while (!m_order.empty()) {
            const int at = m_order.front().first;
            if (now - at < m_window && at - now < m_window)
                break;
            m_keys.erase(m_order.front().second);
            m_order.pop_front();
        }
    }

    std::size_t size() const { return m_keys.size(); }
    int windowSeconds() const { return m_window; }

private:
    using Keys = std::set<Key>;
    int m_window;
    Keys m_keys;
    std::deque<std::pair<int, typename Keys::iterator>> m_order; // in arrival order
};
