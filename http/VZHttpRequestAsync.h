#pragma once
// An HTTP transfer on a worker thread, completed on the GUI thread.
//
// Transfers go in three lanes. Calls (every transfer that carries no file): at
// most four run at once in the process, on four worker threads kept for the
// process's life; further calls wait in one first-in, first-out queue. File
// transfers (downloads into a file, uploads of a file) have a lane of their
// own, with four slots, four workers and a queue, so that downloads that
// stall or take long never hold up a call. The file transfers of one party
// (a visitor's files, say) take at most two of those slots at once: a later
// transfer of another party starts before the rest of them, the first of a
// party with none running before any other. While such a party waits, a
// running file transfer that has been slow gives way to it (CVZHttpGiveWay,
// VZHttpRequest.h), so the slow files of however many parties (one person's
// two browser sessions, say) never hold every file worker. Urgent calls (setUrgent: the
// logout of the way out) have one slot and one worker of their own, so that
// four calls hanging on a service that does not answer never hold them up.
// Each request that hears its progress owns a hidden message
// window from the start of its transfer (its progress messages arrive there; a
// waiting request, and one that hears no progress, has none). A worker whose
// transfer has ended adds it to the
// pool's list of finished transfers and posts WM_HTTPREQ_DONE to the pool's
// window unless a post is pending already; one turn of the GUI thread then
// takes every transfer that had ended, in the order they ended, and for each
// waits for the worker to let go of the request, calls onFinished, gives the
// slot back (waiting requests start), and calls onComplete. Between the
// transfer and the post, the worker runs onTransferEnded, where a subclass may
// prepare its result.
//
// Each worker keeps the connections and TLS sessions of its transfers
// (VZHttpConnectionShare.h), so calls to the same host skip both handshakes.
//
// Requests are created, started and completed on the GUI thread. A started
// request must live until its onComplete runs; it may delete itself there.

#include "VZHttpRequest.h"
#include "VZHttpWorkerPool.h"
#include "VZMessageWindow.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

constexpr vzplat::UINT WM_HTTPREQ_DONE = vzplat::WM_USER + 1;     // to the pool's window: transfers ended
constexpr vzplat::UINT WM_HTTPREQ_PROGRESS = vzplat::WM_USER + 2; // new progress counters
constexpr int HTTPREQ_ERR_THREAD = 10000;
constexpr int HTTPREQ_SLOTS = 4;                // calls at once
constexpr int HTTPREQ_FILE_SLOTS = 4;           // file transfers at once
constexpr int HTTPREQ_FILE_SLOTS_PER_PARTY = 2; // file transfers of one party at once
constexpr int HTTPREQ_URGENT_SLOTS = 1;         // urgent calls at once

enum class EVZHttpLane
{
    Calls,
    Files,
    Urgent,
};
extern const char* const HTTPREQ_WINDOW_CLASS; // "VZZJKFHTTPREQWND"
extern const char* const HTTPREQ_WINDOW_TITLE; // "vzzjkfhttpreqwnd"

class CVZHttpRequestAsync : public CVZHttpRequest
{
public:
    CVZHttpRequestAsync();
    // Destroying a request that is still running waits for its transfer and
    // gives its slot back; a waiting request leaves the queue.
    ~CVZHttpRequestAsync() override;

    // GUI thread, after the worker is done with the request and before the slot
    // comes back.
    virtual void onFinished();

    // The party a file transfer serves, before the start; "" (the default)
    // for none. A party's transfers take at most HTTPREQ_FILE_SLOTS_PER_PARTY
    // file slots at once; meanwhile the queue serves the next of another party.
    void setTransferParty(std::string party) { m_party = std::move(party); }
    const std::string& transferParty() const { return m_party; }

    // Into the queue; runs at once when a slot is free. When no worker can be
    // started, onFinished and onComplete(HTTPREQ_ERR_THREAD, empty response)
    // run before start returns and the slot comes back.
    void start();

    // 0 until the transfer has started, and for a request that hears no
    // progress.
    vzplat::HWND window() const { return m_window; }
    bool isRunning() const { return m_running; }

    // Procedure of the request's window: WM_HTTPREQ_PROGRESS whose lParam is
    // this request; WM_HTTPREQ_DONE changes nothing here; anything else is
    // left to the default.
    vzplat::LRESULT windowProc(vzplat::HWND window, vzplat::UINT message, vzplat::WPARAM wParam,
                               vzplat::LPARAM lParam);

    // Pool state (GUI thread): slots free now, requests waiting, in a lane.
    static int freeSlots(EVZHttpLane lane = EVZHttpLane::Calls);
    static std::size_t waitingCount(EVZHttpLane lane = EVZHttpLane::Calls);
    // The way out (GUI thread): stops every file transfer that runs or
    // waits (CVZHttpTransferStop::stop), so that no partly received file
    // stays behind, whatever ends the program. Their completions still come.
    // Returns how many there were.
    static std::size_t stopFileTransfers();
    // Any thread: transfers ended whose completion the GUI thread has not yet
    // taken.
    static std::size_t finishedCount();
    // Posts message to window once, as soon as fewer than count requests
    // wait (at once when that is so already). For callers that hold back
    // requests of their own while the queue of calls is long.
    static void postWhenWaitingBelow(std::size_t count, vzplat::HWND window, vzplat::UINT message);

    // Threads of the pool (GUI thread); they live until the process's exit.
    static std::size_t workerCount(EVZHttpLane lane = EVZHttpLane::Calls);

    // Test seam: asked before each transfer goes to a worker; false makes the
    // start fail as if no worker could take it. An empty function removes the seam.
    static void setThreadStartHook(std::function<bool()> hook);
    // How long one turn of the GUI thread may go on completing transfers
    // that ended meanwhile; a test seam sets another share.
    static constexpr std::chrono::milliseconds kTurnShare{4};
    static void setTurnShare(std::chrono::milliseconds share);
    // How long a transfer that ends while others run may wait for them before
    // it wakes the GUI thread (at most this much later than it could have);
    // a test seam sets another share.
    static constexpr std::chrono::milliseconds kGatherShare{2};
    static void setGatherShare(std::chrono::milliseconds share);

protected:
    void progressAvailable() override;
    // False for a request that never follows its transfer's progress (a
    // remote call): it runs without a window of its own, which would be made
    // and destroyed on the GUI thread for every call and never hear a message.
    virtual bool hearsProgress() const { return true; }
    // GUI thread, as the transfer goes to a worker (within start when a slot
    // is free, else when one comes free): makes what only a running transfer
    // needs, so that a waiting one has made nothing yet (a download creates its
    // file here). The worker may still fail to start after it: the request
    // then completes as failed, and what it made goes with it.
    virtual void onTransferGoing();
    // GUI thread, by message, once the transfer has gone to a worker: before
    // any of its progress and before its completion. Only for a request that
    // hears progress and asked for it (setReportsStart, before the start).
    virtual void onTransferStarted();
    void setReportsStart() { m_reportsStart = true; }
    // On the worker, just before the transfer: builds what it sends from the
    // request's own fields, so that the GUI thread need not. Not called when
    // no worker could be started.
    virtual void onTransferStarting();
    // On the worker, after the transfer and before its completion is posted:
    // work on the result that need not hold up the GUI thread. Touches only
    // the request's own fields (never an owner or a GUI object). Not called
    // when no worker could be started.
    virtual void onTransferEnded(int code);
    // From onTransferEnded: the request has read its reply texts itself, so
    // onComplete gets an empty response instead of copies of them (a large
    // reply is then not copied on the GUI thread). The texts stay as they
    // are unless the request releases them (releaseReplyTexts).
    void setReplyTextsConsumed() { m_replyTextsConsumed = true; }

private:
    friend class CVZHttpRequestQueue;
    bool startThread();
    void failStart();
    void onRequestDone(int code);
    void onProgressMessage();

    // The request's turn on a worker.
    class CTransfer : public CVZHttpWorkerJob
    {
    public:
        explicit CTransfer(CVZHttpRequestAsync& request) : m_request(request) {}

    protected:
        void runOnWorker() override;

    private:
        friend class CVZHttpRequestAsync;
        CVZHttpRequestAsync& m_request;
        bool m_reuseConnections = true; // set before the post, read on the worker
        bool m_counted = true;          // a call, counted by the gathering of completions
    };

    vzplat::HWND m_window = 0;
    CTransfer m_transfer{*this};
    bool m_running = false;                  // handed to a worker, not yet reaped (GUI thread)
    int m_waiting = 0;                       // times it is in the queue (GUI thread)
    EVZHttpLane m_lane = EVZHttpLane::Calls; // set when it is started
    std::string m_party;
    bool m_holdsPartySlot = false;            // counted among its party's running transfers (GUI thread)
    bool m_reportsStart = false;              // onTransferStarted is wanted
    std::atomic<bool> m_startToReport{false}; // onTransferStarted is still due
    bool m_replyTextsConsumed = false;        // set on the worker, read after the join
    std::atomic<bool> m_progressPosted{false};
};

// Fire-and-forget transfer: its completion is ignored and the request deletes
// itself. Allocate with new; the object owns itself once started.
class CVZHttpRequestAsyncClient : public CVZHttpRequestAsync
{
public:
    void onComplete(int code, CVZHttpResponse response) override;
};
