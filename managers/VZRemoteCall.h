#pragma once
// How the work managers hold the entities of their remote calls.
//
// A remote call allocates an entity, attaches a reply handler (the entity's
// reply hook, or a slot on the operation's signal) and starts the operation;
// from then on the request owns the entity until its reply fires, and the
// handler deletes it. The handlers are built by TVZReplyGuard: while the
// manager lives they run its handler, afterwards they only free the entity,
// so a reply (or a cancelled request) that arrives after the manager is gone
// touches nothing else.
//
// TVZPendingRequests is the retry bookkeeping of one operation: entities
// whose request failed and was issued again, with their attempt counter. Every
// listed entity is in flight; clearing the list never deletes one, it only
// marks it so that its completion frees it. GUI thread only.

#include "common/VZWebSiteClerkModule.h"

#include <map>
#include <memory>
#include <set>

template <class Manager> class TVZReplyGuard
{
public:
    explicit TVZReplyGuard(Manager* manager) : m_self(std::make_shared<Manager*>(manager)) {}
    TVZReplyGuard(const TVZReplyGuard&) = delete;
    TVZReplyGuard& operator=(const TVZReplyGuard&) = delete;
    ~TVZReplyGuard() { *m_self = nullptr; }

    // A slot for an entity's signal: the handler while the manager lives.
    // Nothing of its own is read after the handler returned: as a reply hook
    // it is gone with the entity that the handler deletes.
    template <class Entity, class... Outputs> auto to(void (Manager::*handler)(Entity&, Outputs&...))
    {
        std::shared_ptr<Manager*> self = m_self;
        return [self, handler](Entity& entity, Outputs&... outputs) {
            if (*self) {
                ((*self)->*handler)(entity, outputs...);
            } else {
                delete &entity; // virtual destructor: the allocated subclass goes
            }
        };
    }

    // The handler for the entity's replies of signal's operation: as the
    // entity's reply hook, or as a slot when it holds a hook already.
    template <class Holder, class Signal, class Entity, class... Outputs>
    void attach(Holder& holder, Signal& signal, void (Manager::*handler)(Entity&, Outputs&...))
    {
        Entity& entity = holder;
        if (!entity.callsInFlight.template setReplyHook<Entity, Outputs...>(signal, to(handler)))
            signal.connect(to(handler));
    }

private:
    std::shared_ptr<Manager*> m_self;
};

// A reply code that no retry follows: the request was cancelled at logout.
inline bool isFinalReplyCode(int code)
{
    return code == VZRPC_ERR_CANCELLED;
}

// Whether a failed call certainly stored nothing: the service answered it
// with an error (its own err, an XML-RPC fault, or an HTTP status refusing
// the call). Without such an answer (none came, it ran out of time, it was
// cancelled, it could not be read) the call may have reached the service.
// replyStatus is the entity's CVZRpcCalls::lastReplyStatus.
inline bool refusedByService(int code, int replyStatus)
{
    switch (code) {
    case 0:
        return false;
    case VZRPC_ERR_FAULT:
        return true;
    case VZRPC_ERR_HTTP:
        // A gateway's 502 and 504 speak of a service that may have taken it.
        return replyStatus >= 400 && replyStatus != 502 && replyStatus != 504;
    case VZRPC_ERR_NOMEM:
    case VZRPC_ERR_PARSE:
    case VZRPC_ERR_CANCELLED:
        return false;
    default:
        return true;
    }
}

template <class Entity> class TVZPendingRequests
{
public:
    static constexpr int kMaxRetries = 3;

    TVZPendingRequests() = default;
    TVZPendingRequests(const TVZPendingRequests&) = delete;
    TVZPendingRequests& operator=(const TVZPendingRequests&) = delete;
    ~TVZPendingRequests() { forgetAll(); }

    // True when the entity's request was issued before the last clear: its
    // completion must only free it.
    bool takeOrphan(Entity* entity) { return m_orphans.erase(entity) > 0; }

    // Start of a completion: a listed entity that failed again counts one more
    // attempt; one that succeeded leaves the list.
    void report(Entity* entity, bool success)
    {
        auto it = m_listed.find(entity);
        if (it == m_listed.end()) {
            return;
        }
        if (success) {
            m_listed.erase(it);
        } else if (it->second < kMaxRetries) {
            ++it->second;
        }
    }

    // A failure: lists the entity (counter 0 on its first failure) and answers
    // whether it is to be issued again; when not, it left the list and the
    // caller deletes it.
    bool registerFailure(Entity* entity, int code)
    {
        auto it = m_listed.find(entity);
        if (isFinalReplyCode(code)) {
            if (it != m_listed.end()) {
                m_listed.erase(it);
            }
            return false;
        }
        if (it == m_listed.end()) {
            m_listed.emplace(entity, 0);
            return true;
        }
        if (it->second >= kMaxRetries) {
            m_listed.erase(it);
            return false;
        }
        return true;
    }

    // A re-issue that refused to start: the entity leaves the list.
    void remove(Entity* entity) { m_listed.erase(entity); }
    bool contains(Entity* entity) const { return m_listed.count(entity) > 0; }
    bool empty() const { return m_listed.empty(); }
    std::size_t size() const { return m_listed.size(); }
    int attempts(Entity* entity) const
    {
        auto it = m_listed.find(entity);
        return it == m_listed.end() ? -1 : it->second;
    }

    // Clear: the listed entities are all in flight; their completions free them.
    void forgetAll()
    {
        for (const auto& entry : m_listed) {
            m_orphans.insert(entry.first);
        }
        m_listed.clear();
    }

private:
    std::map<Entity*, int> m_listed;
    std::set<Entity*> m_orphans;
};
