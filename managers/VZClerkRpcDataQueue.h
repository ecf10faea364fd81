#pragma once
// The per-web-site loads after sign-in, one request at a time: invitation
// window (kind 0), clerk groups (1), online visitors (2), frequent-file groups
// (3), frequent files (4) and chat types (6). Each kind keeps an ordered set
// of web-site ids; the next request is the smallest id of the first kind that
// is not empty. A load that failed on the HTTP level (5001) is tried again
// after a delay that doubles from 500 ms, at most kMaxHttpRetries times; any
// other result drops the item and the next one starts.
//
// Owned by the work managers; the starter it is given starts the request of a
// kind (false when the request could not start). GUI thread only.

#include "VZClerkModuleContext.h"

#include <functional>
#include <map>
#include <set>

class CVZClerkRpcDataQueue
{
public:
    static constexpr int kFirstRetryDelayMs = 500;
    static constexpr int kMaxRetryDelayMs = 8000;
    static constexpr int kMaxHttpRetries = 8;

    // What a load fetches for a web site.
    enum EVZKind
    {
        KindInviteConfig = 0,
        KindClerkGroups = 1,
        KindOnlineVisitors = 2,
        KindFileGroups = 3,
        KindFiles = 4,
        KindRefresh = 5, // the periodic visitor refresh, never queued
        KindChatTypes = 6,
    };
    // The kinds the queue runs, in their order.
    static constexpr EVZKind kQueuedKinds[] = {KindInviteConfig, KindClerkGroups, KindOnlineVisitors,
                                               KindFileGroups,   KindFiles,       KindChatTypes};

    using TVZStarter = std::function<bool(int kind, int websiteId)>;

    void setModule(IVZClerkModuleContext* module) { m_module = module; }
    void setStarter(TVZStarter starter) { m_starter = std::move(starter); }

    void add(int websiteId, int kind);
    // Starts the next request unless one is running.
    void runNext();
    // The retry timer's tick: the running request once more.
    void onRetryTick();
    // A queued request ended; reports of requests the queue did not start
    // (the periodic refresh, kind 5) change nothing.
    void onResult(int websiteId, int kind, int code);
    void clear();

    bool empty() const;
    bool running() const { return m_running; }
    // The ids waiting under a kind, in the order they will run.
    std::set<int> pending(int kind) const;

private:
    void dropRunning();

    IVZClerkModuleContext* m_module = nullptr; // not owned
    TVZStarter m_starter;
    std::map<int, std::set<int>> m_sets;
    bool m_running = false;
    bool m_retryWaiting = false;
    int m_runningKind = -1;
    int m_runningId = 0;
    int m_httpRetries = 0;
};
