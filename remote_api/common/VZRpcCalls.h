#pragma once
// The calls in flight of one remote entity object.
//
// A request (TVZRpcRequest) holds a plain pointer to the entity that made the
// call, and the entity's lifetime belongs to its callers: managers destroy
// entities when they clear, calls or not. Each entity therefore keeps this
// list of its requests in flight; when the entity goes away the list detaches
// them, and their replies are then dropped without touching the entity.
//
// Not a remote field: a copy or an assignment never takes over the source's
// calls. GUI thread only, like the entities and the request completions.

#include <algorithm>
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
        for (IVZRpcCall* call : m_calls)
            call->detachOwner();
    }

    void add(IVZRpcCall* call) { m_calls.push_back(call); }
    void remove(IVZRpcCall* call)
    {
        m_calls.erase(std::remove(m_calls.begin(), m_calls.end(), call), m_calls.end());
    }
    std::size_t size() const { return m_calls.size(); }

private:
    std::vector<IVZRpcCall*> m_calls;
};

} // namespace vzrpc
