#pragma once
// Registry of event handlers of interface H, and the one way to call them.
//
// Handlers may add or remove handlers (themselves included) from inside a
// call. While a fire runs, additions wait until the end of that fire, where
// each new handler is registered and receives the event being fired; removals
// wait until the outermost fire ends, and a removed handler gets no further
// call of the fires still running. The registry does not own the handlers.

#include <set>

template <typename H> class CVZTriggerController
{
public:
    CVZTriggerController() = default;
    CVZTriggerController(const CVZTriggerController&) = delete;
    CVZTriggerController& operator=(const CVZTriggerController&) = delete;
    virtual ~CVZTriggerController() = default;

    void addHandler(H* handler)
    {
        if (!handler) {
            return; // a null handler would be called by the next fire
        }
        if (m_firingDepth == 0) {
            m_handlers.insert(handler);
        } else {
            m_addedWhileFiring.insert(handler);
        }
    }

    void removeHandler(H* handler)
    {
        if (!handler) {
            return;
        }
        if (m_firingDepth > 0) {
            m_removedWhileFiring.insert(handler);
        } else {
            m_handlers.erase(handler);
        }
    }

    bool hasHandler(H* handler) const { return m_handlers.count(handler) != 0; }
    size_t handlerCount() const { return m_handlers.size(); }

protected:
    // Calls call(H&) on every handler, with the deferrals described above.
    template <typename Call> void fire(Call&& call)
    {
        ++m_firingDepth;
        // Set iterators survive insertions, and nothing is erased from the
        // handler set while any fire runs.
        for (auto it = m_handlers.begin(); it != m_handlers.end();) {
            H* handler = *it;
            ++it;
            if (!m_removedWhileFiring.count(handler)) {
                call(*handler);
            }
        }
        while (!m_addedWhileFiring.empty()) {
            H* handler = *m_addedWhileFiring.begin();
            m_addedWhileFiring.erase(m_addedWhileFiring.begin());
            if (m_handlers.insert(handler).second && !m_removedWhileFiring.count(handler)) {
                call(*handler);
            }
        }
        if (--m_firingDepth == 0) {
            for (H* handler : m_removedWhileFiring) {
                m_handlers.erase(handler);
            }
            m_removedWhileFiring.clear();
        }
    }

    int firingDepth() const { return m_firingDepth; }

private:
    std::set<H*> m_handlers;
    std::set<H*> m_addedWhileFiring;
    std::set<H*> m_removedWhileFiring;
    int m_firingDepth = 0;
};
