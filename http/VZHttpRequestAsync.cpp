#include "VZHttpRequestAsync.h"

#include "VZHttpConnectionShare.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

const char* const HTTPREQ_WINDOW_CLASS = "VZZJKFHTTPREQWND";
const char* const HTTPREQ_WINDOW_TITLE = "vzzjkfhttpreqwnd";

// The process-wide slots and waiting queues, one of each per lane. GUI thread
// only, so no locks.
class CVZHttpRequestQueue
{
public:
    static void enqueue(CVZHttpRequestAsync* request)
    {
        const EVZHttpLane lane = request->isFileTransfer() ? EVZHttpLane::Files
                                 : request->isUrgent()     ? EVZHttpLane::Urgent
                                                           : EVZHttpLane::Calls;
        request->m_lane = lane;
        if (lane == EVZHttpLane::Files) {
            request->transferStop(); // the way out may stop it
            fileTransfers().push_back(request);
        }
        queue(lane).push_back(request);
        ++request->m_waiting;
        startWaiting(lane);
    }

    // A running transfer has ended: its slot comes back.
    static void runPending(CVZHttpRequestAsync* request)
    {
        const EVZHttpLane lane = request->m_lane;
        leaveParty(request);
        ++freeSlotCount(lane);
        startWaiting(lane);
        // Only once the party it gave way to has the slot (and the waiting
        // count says so): before that, another slow file would give way too.
        if (request->gaveWay())
            CVZHttpGiveWay::reaped();
        if (lane == EVZHttpLane::Calls && !shortQueueWatchers().empty())
            postShortQueueWatchers();
    }

    // The file transfers started and not yet completed, for the way out.
    static std::vector<CVZHttpRequestAsync*>& fileTransfers()
    {
        static auto* instance = new std::vector<CVZHttpRequestAsync*>;
        return *instance;
    }
    static void forgetFileTransfer(CVZHttpRequestAsync* request)
    {
        if (request->m_lane != EVZHttpLane::Files)
            return;
        auto& all = fileTransfers();
        all.erase(std::remove(all.begin(), all.end(), request), all.end());
    }

    struct SShortQueueWatcher
    {
        std::size_t below;
        vzplat::HWND window;
        vzplat::UINT message;
    };
    static std::vector<SShortQueueWatcher>& shortQueueWatchers()
    {
        static auto* instance = new std::vector<SShortQueueWatcher>;
        return *instance;
    }
    static void postShortQueueWatchers()
    {
        auto& watchers = shortQueueWatchers();
        const std::size_t waiting = queue(EVZHttpLane::Calls).size();
        for (auto it = watchers.begin(); it != watchers.end();) {
            if (waiting < it->below) {
                vzplat::postMessage(it->window, it->message, 0, 0);
                it = watchers.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Only a request that still waits is looked for: every finished request
    // comes here from its destructor, while thousands may be waiting.
    static void remove(CVZHttpRequestAsync* request)
    {
        if (request->m_waiting == 0)
            return;
        auto& q = queue(request->m_lane);
        q.erase(std::remove(q.begin(), q.end(), request), q.end());
        request->m_waiting = 0;
    }

    static int& freeSlotCount(EVZHttpLane lane)
    {
        static int calls = HTTPREQ_SLOTS;
        static int files = HTTPREQ_FILE_SLOTS;
        static int urgent = HTTPREQ_URGENT_SLOTS;
        return lane == EVZHttpLane::Files ? files : lane == EVZHttpLane::Urgent ? urgent : calls;
    }

    // Running file transfers of each party that has any.
    static std::map<std::string, int>& partyRunning()
    {
        static auto* instance = new std::map<std::string, int>;
        return *instance;
    }
    static void joinParty(CVZHttpRequestAsync* request)
    {
        if (request->m_lane != EVZHttpLane::Files || request->m_party.empty() || request->m_holdsPartySlot)
            return;
        ++partyRunning()[request->m_party];
        request->m_holdsPartySlot = true;
    }
    static void leaveParty(CVZHttpRequestAsync* request)
    {
        if (!request->m_holdsPartySlot)
            return;
        request->m_holdsPartySlot = false;
        auto& running = partyRunning();
        const auto it = running.find(request->m_party);
        if (it != running.end() && --it->second <= 0)
            running.erase(it);
    }
    // Nothing of the file transfer's party runs (a transfer of no party is
    // alone in its own).
    static bool partyIdle(const CVZHttpRequestAsync* request)
    {
        return request->m_party.empty() || partyRunning().count(request->m_party) == 0;
    }
    // The request to start next: the oldest, except that among file
    // transfers the oldest of a party with none running goes first (a slot
    // that a slow transfer gave up goes to the party it gave way to), then
    // the oldest of a party below its share.
    static std::deque<CVZHttpRequestAsync*>::iterator nextToStart(EVZHttpLane lane)
    {
        std::deque<CVZHttpRequestAsync*>& waiting = queue(lane);
        if (lane != EVZHttpLane::Files || partyRunning().empty())
            return waiting.begin();
        const auto idle = std::find_if(waiting.begin(), waiting.end(), partyIdle);
        if (idle != waiting.end())
            return idle;
        return std::find_if(waiting.begin(), waiting.end(), [](const CVZHttpRequestAsync* request) {
            const auto it = partyRunning().find(request->m_party);
            return it == partyRunning().end() || it->second < HTTPREQ_FILE_SLOTS_PER_PARTY;
        });
    }
    // Tells the running file transfers how many parties wait with none of
    // theirs running: as many slow ones give way (CVZHttpGiveWay).
    static void updateGiveWay()
    {
        std::set<std::string> parties;
        int partyless = 0;
        for (const CVZHttpRequestAsync* request : queue(EVZHttpLane::Files)) {
            if (request->isStopped() || !partyIdle(request))
                continue;
            if (request->m_party.empty())
                ++partyless;
            else
                parties.insert(request->m_party);
        }
        CVZHttpGiveWay::setWaitingParties(partyless + int(parties.size()));
    }

    static std::deque<CVZHttpRequestAsync*>& queue(EVZHttpLane lane)
    {
        // Never destroyed: requests of static objects may finish during exit.
        static auto* calls = new std::deque<CVZHttpRequestAsync*>;
        static auto* files = new std::deque<CVZHttpRequestAsync*>;
        static auto* urgent = new std::deque<CVZHttpRequestAsync*>;
        return lane == EVZHttpLane::Files ? *files : lane == EVZHttpLane::Urgent ? *urgent : *calls;
    }

    // Never destroyed: a request of a static object may start or end during
    // exit. Its workers are stopped and joined at exit; jobs posted later fail.
    // File transfers have workers of their own, so that however long they
    // take, a call never waits behind them.
    static CVZHttpWorkerPool& pool(EVZHttpLane lane)
    {
        static auto* calls = new CVZHttpWorkerPool(HTTPREQ_SLOTS);
        static auto* files = new CVZHttpWorkerPool(HTTPREQ_FILE_SLOTS);
        static auto* urgent = new CVZHttpWorkerPool(HTTPREQ_URGENT_SLOTS);
        static const struct SStopAtExit
        {
            ~SStopAtExit()
            {
                urgent->stop();
                files->stop();
                calls->stop();
            }
        } stopAtExit;
        return lane == EVZHttpLane::Files ? *files : lane == EVZHttpLane::Urgent ? *urgent : *calls;
    }

    // Read once, on the GUI thread: workers never read the environment.
    static bool reuseConnections()
    {
        static const bool reuse = CVZHttpConnectionShare::reuseEnabled();
        return reuse;
    }

    // How long one turn may go on completing transfers before it leaves the
    // rest to the next.
    static std::chrono::milliseconds& turnShare()
    {
        static std::chrono::milliseconds share = CVZHttpRequestAsync::kTurnShare;
        return share;
    }

    static std::function<bool()>& startHook()
    {
        static auto* hook = new std::function<bool()>;
        return *hook;
    }

    // GUI thread, before a transfer is handed to a worker: the pool's window,
    // made once and kept for the process's life.
    static bool prepareFinishedWindow()
    {
        SFinished& f = finished();
        if (!f.window) {
            const vzplat::HWND window = vzplat::createWindow(
                [](vzplat::HWND w, vzplat::UINT message, vzplat::WPARAM wParam, vzplat::LPARAM lParam) {
                    if (message != WM_HTTPREQ_DONE)
                        return vzplat::defWindowProc(w, message, wParam, lParam);
                    takeFinished();
                    return vzplat::LRESULT(0);
                },
                HTTPREQ_WINDOW_TITLE);
            std::lock_guard<std::mutex> lock(f.mutex);
            f.window = window;
        }
        return f.window != 0;
    }

    // GUI thread: a call goes to a worker (given up again when the pool
    // turns it down). File transfers are not counted: a completion gathers
    // only the calls that end within its share, never a download that runs on.
    static void transferGoes(int change)
    {
        SFinished& f = finished();
        std::lock_guard<std::mutex> lock(f.mutex);
        f.onWorkers += change;
    }

    // Worker: the transfer has ended; true when a message must be posted.
    // Only the first of the completions that pile up while the GUI thread is
    // busy posts one; its turn takes them all.
    static bool listFinished(CVZHttpRequestAsync* request, int code, bool counted)
    {
        SFinished& f = finished();
        bool post = false;
        bool noneRuns = false;
        {
            std::lock_guard<std::mutex> lock(f.mutex);
            f.items.push_back({request, code});
            post = !f.wakePosted;
            f.wakePosted = true;
            noneRuns = counted && --f.onWorkers <= 0;
        }
        if (noneRuns)
            f.othersEnded.notify_all();
        return post;
    }

    // Worker, before it posts: while other transfers still run, it waits up
    // to the gather share for them, so that the GUI thread is woken once for
    // the completions of a busy spell rather than once for each. The wait
    // ends as soon as no transfer runs.
    static void gatherOthers()
    {
        SFinished& f = finished();
        std::unique_lock<std::mutex> lock(f.mutex);
        if (f.gatherShare.count() > 0 && f.onWorkers > 0)
            f.othersEnded.wait_for(lock, f.gatherShare, [&f] { return f.onWorkers <= 0; });
    }

    static void setGatherShare(std::chrono::milliseconds share)
    {
        SFinished& f = finished();
        std::lock_guard<std::mutex> lock(f.mutex);
        f.gatherShare = share;
    }

    static void postFinished()
    {
        SFinished& f = finished();
        if (!vzplat::postMessage(f.window, WM_HTTPREQ_DONE, 0, 0)) {
            // No event loop (the program is ending): the next one tries again.
            std::lock_guard<std::mutex> lock(f.mutex);
            f.wakePosted = false;
        }
    }

    // A request destroyed after its transfer ended but before the GUI thread
    // took the completion.
    static void dropFinished(CVZHttpRequestAsync* request)
    {
        SFinished& f = finished();
        std::lock_guard<std::mutex> lock(f.mutex);
        f.items.erase(
            std::remove_if(f.items.begin(), f.items.end(),
                           [request](const SFinishedItem& item) { return item.request == request; }),
            f.items.end());
    }

    static std::size_t finishedCount()
    {
        SFinished& f = finished();
        std::lock_guard<std::mutex> lock(f.mutex);
        return f.items.size();
    }

private:
    struct SFinishedItem
    {
        CVZHttpRequestAsync* request;
        int code;
    };
    struct SFinished
    {
        std::mutex mutex;
        std::deque<SFinishedItem> items; // in the order the transfers ended
        bool wakePosted = false;
        int onWorkers = 0; // calls handed to a worker and not yet listed
        std::condition_variable othersEnded;
        std::chrono::milliseconds gatherShare = CVZHttpRequestAsync::kGatherShare;
        vzplat::HWND window = 0; // set on the GUI thread before any worker runs
    };

    // Never destroyed: workers of static requests may finish during exit.
    static SFinished& finished()
    {
        static auto* instance = new SFinished;
        return *instance;
    }

    // GUI thread. Completes, one by one in the order they ended, the transfers
    // that had ended when the turn began; those that end meanwhile get a turn
    // of their own, so a turn stays short while the workers keep finishing.
    // Completions whose handlers weigh (a visitor's change told to hundreds
    // of colleagues) stop the turn after turnShare(); the rest take the next.
    // One at a time, so that a completion that runs a nested event loop keeps
    // the order too.
    static void takeFinished()
    {
        const std::chrono::milliseconds share = turnShare();
        SFinished& f = finished();
        std::size_t count = 0;
        {
            std::lock_guard<std::mutex> lock(f.mutex);
            count = f.items.size();
        }
        // Most turns take one completion: the clock is read only when there
        // are more.
        std::chrono::steady_clock::time_point start;
        if (count > 1)
            start = std::chrono::steady_clock::now();
        for (bool first = true; count > 0; --count, first = false) {
            if (!first && std::chrono::steady_clock::now() - start >= share)
                break;
            SFinishedItem item{};
            {
                std::lock_guard<std::mutex> lock(f.mutex);
                if (f.items.empty())
                    break;
                item = f.items.front();
                f.items.pop_front();
            }
            item.request->onRequestDone(item.code); // may delete the request
        }
        {
            std::lock_guard<std::mutex> lock(f.mutex);
            if (f.items.empty()) {
                f.wakePosted = false;
                return;
            }
        }
        postFinished();
    }

    // Starts waiting requests, oldest first, while slots are free. A request
    // whose worker cannot start gives its slot back and completes at once; its
    // handlers may queue further requests, which this loop then serves in turn.
    static void startWaiting(EVZHttpLane lane)
    {
        std::deque<CVZHttpRequestAsync*>& waiting = queue(lane);
        while (freeSlotCount(lane) > 0 && !waiting.empty()) {
            const auto next = nextToStart(lane);
            if (next == waiting.end())
                break; // every waiting transfer's party has its share running
            CVZHttpRequestAsync* request = *next;
            waiting.erase(next);
            --request->m_waiting;
            --freeSlotCount(lane);
            joinParty(request);
            if (!request->startThread()) {
                leaveParty(request);
                ++freeSlotCount(lane);
                forgetFileTransfer(request);
                request->failStart();
            }
        }
        if (lane == EVZHttpLane::Files)
            updateGiveWay();
    }
};

CVZHttpRequestAsync::CVZHttpRequestAsync() = default;

CVZHttpRequestAsync::~CVZHttpRequestAsync()
{
    // Callers must not destroy a started request before its completion; if one
    // does, the pool must not keep a dangling pointer or lose a slot.
    CVZHttpRequestQueue::remove(this);
    CVZHttpRequestQueue::forgetFileTransfer(this);
    const bool wasRunning = m_running;
    if (wasRunning) {
        m_transfer.waitEnded();
        CVZHttpRequestQueue::dropFinished(this);
    }
    if (m_window) {
        vzplat::destroyWindow(m_window);
        m_window = 0;
    }
    if (wasRunning)
        CVZHttpRequestQueue::runPending(this);
    else
        CVZHttpRequestQueue::leaveParty(this);
    if (m_lane == EVZHttpLane::Files)
        CVZHttpRequestQueue::updateGiveWay();
}

void CVZHttpRequestAsync::onFinished()
{
}

void CVZHttpRequestAsync::onTransferGoing()
{
}

void CVZHttpRequestAsync::onTransferStarted()
{
}

void CVZHttpRequestAsync::onTransferStarting()
{
}

void CVZHttpRequestAsync::onTransferEnded(int)
{
}

void CVZHttpRequestAsync::start()
{
    CVZHttpRequestQueue::enqueue(this);
}

int CVZHttpRequestAsync::freeSlots(EVZHttpLane lane)
{
    return CVZHttpRequestQueue::freeSlotCount(lane);
}

std::size_t CVZHttpRequestAsync::waitingCount(EVZHttpLane lane)
{
    return CVZHttpRequestQueue::queue(lane).size();
}

std::size_t CVZHttpRequestAsync::stopFileTransfers()
{
    // A copy: a stop changes nothing in the list, but keeps the loop plain.
    const std::vector<CVZHttpRequestAsync*> all = CVZHttpRequestQueue::fileTransfers();
    for (CVZHttpRequestAsync* request : all) {
        if (const std::shared_ptr<CVZHttpTransferStop> stop = request->transferStop())
            stop->stop();
    }
    return all.size();
}

void CVZHttpRequestAsync::postWhenWaitingBelow(std::size_t count, vzplat::HWND window, vzplat::UINT message)
{
    CVZHttpRequestQueue::shortQueueWatchers().push_back({count, window, message});
    CVZHttpRequestQueue::postShortQueueWatchers();
}

std::size_t CVZHttpRequestAsync::finishedCount()
{
    return CVZHttpRequestQueue::finishedCount();
}

std::size_t CVZHttpRequestAsync::workerCount(EVZHttpLane lane)
{
    return CVZHttpRequestQueue::pool(lane).workerCount();
}

void CVZHttpRequestAsync::setTurnShare(std::chrono::milliseconds share)
{
    CVZHttpRequestQueue::turnShare() = share;
}

void CVZHttpRequestAsync::setGatherShare(std::chrono::milliseconds share)
{
    CVZHttpRequestQueue::setGatherShare(share);
}

void CVZHttpRequestAsync::setThreadStartHook(std::function<bool()> hook)
{
    CVZHttpRequestQueue::startHook() = std::move(hook);
}

bool CVZHttpRequestAsync::startThread()
{
    // The request's window is made when its transfer starts: thousands of
    // requests may wait in the queue, and only a running one hears progress.
    // It is destroyed with the request, so the procedure never outlives it.
    const bool hears = hearsProgress();
    if (hears && !m_window) {
        m_window = vzplat::createWindow(
            [this](vzplat::HWND window, vzplat::UINT message, vzplat::WPARAM wParam, vzplat::LPARAM lParam) {
                return windowProc(window, message, wParam, lParam);
            },
            HTTPREQ_WINDOW_TITLE);
    }
    // Without the windows the completion (or the progress) could never reach
    // the GUI thread.
    if ((hears && !m_window) || m_running || !CVZHttpRequestQueue::prepareFinishedWindow())
        return false;
    const auto& hook = CVZHttpRequestQueue::startHook();
    if (hook && !hook())
        return false;
    onTransferGoing();
    m_transfer.m_reuseConnections = CVZHttpRequestQueue::reuseConnections();
    m_transfer.m_counted = m_lane == EVZHttpLane::Calls;
    if (m_transfer.m_counted)
        CVZHttpRequestQueue::transferGoes(+1);
    m_running = CVZHttpRequestQueue::pool(m_lane).post(m_transfer);
    if (!m_running && m_transfer.m_counted)
        CVZHttpRequestQueue::transferGoes(-1);
    if (m_running && hears && m_reportsStart) {
        // Told by message: the start may come from inside another request's
        // completion or destructor.
        m_startToReport.store(true);
        progressAvailable();
    }
    return m_running;
}

void CVZHttpRequestAsync::CTransfer::runOnWorker()
{
    // The worker's own cache of connections and TLS sessions. It ends with
    // the worker's thread, after every transfer the worker ran: perform lets
    // go of it before it returns.
    thread_local CVZHttpConnectionShare share;
    m_request.onTransferStarting();
    const int code = m_request.perform(m_reuseConnections ? share.handle() : nullptr);
    m_request.onTransferEnded(code);
    // Listed as finished while the job ends: the GUI thread that takes the
    // completion then does not wait for the worker. The request may be gone
    // once the job has ended.
    CVZHttpRequestAsync* request = &m_request;
    const bool counted = m_counted;
    bool post = false;
    endNow([request, code, counted, &post] {
        post = CVZHttpRequestQueue::listFinished(request, code, counted);
    });
    if (post) {
        CVZHttpRequestQueue::gatherOthers();
        CVZHttpRequestQueue::postFinished();
    }
}

void CVZHttpRequestAsync::failStart()
{
    // The same order as a finished transfer, so that an API request leaves its
    // client's pending set before it completes (and may delete itself).
    onFinished();
    onComplete(HTTPREQ_ERR_THREAD, CVZHttpResponse());
}

vzplat::LRESULT CVZHttpRequestAsync::windowProc(vzplat::HWND window, vzplat::UINT message,
                                                vzplat::WPARAM wParam, vzplat::LPARAM lParam)
{
    if (message != WM_HTTPREQ_DONE && message != WM_HTTPREQ_PROGRESS)
        return vzplat::defWindowProc(window, message, wParam, lParam);
    // Completions arrive through the pool's window, so WM_HTTPREQ_DONE here
    // changes nothing; nor does a message that names another request.
    if (message == WM_HTTPREQ_PROGRESS && lParam == reinterpret_cast<vzplat::LPARAM>(this))
        onProgressMessage();
    return 0;
}

void CVZHttpRequestAsync::progressAvailable()
{
    // One message in flight at a time; its handler reads the newest counters.
    if (m_window && !m_progressPosted.exchange(true))
        vzplat::postMessage(m_window, WM_HTTPREQ_PROGRESS, 0, reinterpret_cast<vzplat::LPARAM>(this));
}

void CVZHttpRequestAsync::onProgressMessage()
{
    m_progressPosted.store(false);
    if (m_startToReport.exchange(false))
        onTransferStarted();
    deliverProgress();
}

void CVZHttpRequestAsync::onRequestDone(int code)
{
    if (!m_running)
        return;
    m_transfer.waitEnded(); // the worker posted just before letting go
    m_running = false;
    CVZHttpRequestQueue::forgetFileTransfer(this);
    if (!boundStop().empty())
        writeHttpLog(boundStop());
    // The start and progress that arrived after the last progress message
    // was handled.
    if (m_startToReport.exchange(false))
        onTransferStarted();
    deliverProgress();
    onFinished();
    CVZHttpRequestQueue::runPending(this);
    CVZHttpResponse response =
        m_replyTextsConsumed ? CVZHttpResponse() : CVZHttpResponse(headerText(), body());
    onComplete(code, std::move(response)); // may delete this
}

void CVZHttpRequestAsyncClient::onComplete(int, CVZHttpResponse)
{
    delete this; // owns itself once started
}
