#pragma once
// The calls in flight of one remote entity object.
//
// A request (TVZRpcRequest) holds a plain pointer to the entity that made the
// call, and the entity's lifetime belongs to its callers: managers destroy
// entities when they clear, calls or not. Each entity therefore keeps this
// list of its requests in flight; when the entity goes away the list detaches
// them, and their replies are then dropped without touching the entity.
//
// It also holds the entity's reply hook: the handler of one operation's
// replies, set in place of a slot on that operation's signal. A slot costs
// four allocations and their frees per call (the signal's list, the slot, its
// node, and a node per emission); the hook costs none. It runs for every reply
// of its operation to this entity, before the signal's slots; it may delete
// the entity, and with it the hook itself, so it reads nothing of its own
// after its handler returned.
//
// Not a remote field: a copy or an assignment never takes over the source's
// calls or hook. GUI thread only, like the entities and the request
// completions.

#include "VZSigc.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace vzrpc {

class IVZRpcCall
{
public:
    // The owner is going away: forget it, never touch it again.
    virtual void detachOwner() = 0;

protected:
    ~IVZRpcCall() = default;
};

class CVZRpcCalls
{
public:
    CVZRpcCalls() = default;
    CVZRpcCalls(const CVZRpcCalls&) {}
    CVZRpcCalls& operator=(const CVZRpcCalls&) { return *this; }
    ~CVZRpcCalls()
    {
        // A detached request calls remove() no more, so the list stays put.
        if (m_first)
            m_first->detachOwner();
        for (IVZRpcCall* call : m_more)
            call->detachOwner();
        if (m_hook.destroy)
            m_hook.destroy(m_hook.handler);
    }

    // An entity has mostly one call in flight: it is held without a list.
    void add(IVZRpcCall* call)
    {
        if (!m_first)
            m_first = call;
        else
            m_more.push_back(call);
    }
    void remove(IVZRpcCall* call)
    {
        m_more.erase(std::remove(m_more.begin(), m_more.end(), call), m_more.end());
        if (m_first == call) {
            m_first = nullptr;
            if (!m_more.empty()) {
                m_first = m_more.back();
                m_more.pop_back();
            }
        }
    }
    std::size_t size() const { return (m_first ? 1 : 0) + m_more.size(); }

    static constexpr std::size_t kHookCapacity = 4 * sizeof(void*);

    // The hook of signal, a member of this entity whose slots take
    // (Entity&, Outputs&...). False, and nothing changes, when the entity
    // holds a hook already: the caller then connects a slot.
    template <class Entity, class... Outputs, class Signal, class Handler>
    bool setReplyHook(const Signal& signal, Handler handler)
    {
        static_assert(std::is_same_v<Signal, sigc::signal<void, Entity&, Outputs&...>>,
                      "the hook takes what the signal's slots take");
        static_assert(sizeof(Handler) <= kHookCapacity && alignof(Handler) <= alignof(void*),
                      "the handler fits the hook");
        if (m_hook.signal)
            return false;
        ::new (static_cast<void*>(m_hook.handler)) Handler(std::move(handler));
        m_hook.signal = &signal;
        m_hook.invoke = reinterpret_cast<void (*)()>(&invokeHook<Handler, Entity, Outputs...>);
        m_hook.destroy = &destroyHook<Handler>;
        return true;
    }

    // A reply of signal's operation: runs the hook when it is signal's, and
    // says whether it ran. The hook may destroy this object.
    template <class Entity, class... Outputs, class Signal>
    bool runReplyHook(const Signal& signal, Entity& entity, Outputs&... outputs)
    {
        static_assert(std::is_same_v<Signal, sigc::signal<void, Entity&, Outputs&...>>,
                      "the hook takes what the signal's slots take");
        if (m_hook.signal != &signal)
            return false;
        using Invoke = void (*)(void*, Entity&, Outputs&...);
        reinterpret_cast<Invoke>(m_hook.invoke)(m_hook.handler, entity, outputs...);
        return true;
    }

    bool hasReplyHook() const { return m_hook.signal != nullptr; }

    // The HTTP status of the last reply handled: 0 when none came (the
    // transfer failed or ran out of time, or the call was cancelled). It
    // tells a call the service refused from one that may have reached it.
    int lastReplyStatus() const { return m_lastReplyStatus; }
    void setLastReplyStatus(int status) { m_lastReplyStatus = status; }
    // Which values the last reply carried, bit i for the signal's value i
    // after the owner (a list only as an array): a value read as 0 or empty
    // may have been left out. 0 when the reply could not be used.
    bool lastReplyCarried(unsigned index) const { return index < 32 && (m_lastReplyValues >> index) & 1u; }
    void setLastReplyValues(unsigned carried) { m_lastReplyValues = carried; }
    // The code of the XML-RPC fault the last reply carried, under any HTTP
    // status; none when it carried no fault (or one without an int code).
    std::optional<int> lastFaultCode() const { return m_lastFaultCode; }
    void setLastFaultCode(std::optional<int> code) { m_lastFaultCode = code; }

private:
    template <class Handler, class Entity, class... Outputs>
    static void invokeHook(void* handler, Entity& entity, Outputs&... outputs)
    {
        (*static_cast<Handler*>(handler))(entity, outputs...);
    }
    template <class Handler> static void destroyHook(void* handler)
    {
        static_cast<Handler*>(handler)->~Handler();
    }

    struct SReplyHook
    {
        const void* signal = nullptr; // the operation's signal in this entity
        void (*invoke)() = nullptr;   // invokeHook, cast back to its own type to be called
        void (*destroy)(void*) = nullptr;
        alignas(void*) unsigned char handler[kHookCapacity];
    };

    IVZRpcCall* m_first = nullptr;
    std::vector<IVZRpcCall*> m_more;
    SReplyHook m_hook;
    int m_lastReplyStatus = 0;
    unsigned m_lastReplyValues = 0;
    std::optional<int> m_lastFaultCode;
};

} // namespace vzrpc
