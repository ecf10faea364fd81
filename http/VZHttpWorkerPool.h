#pragma once
// Worker threads kept alive and reused for HTTP transfers.
//
// A job is handed to an idle worker, or to a new one while there are fewer
// than the pool's bound; otherwise it waits for the first worker to come free.
// The pool's owner keeps the number of unfinished jobs within the bound, so a
// job never waits behind another one.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

class CVZHttpWorkerJob
{
public:
    CVZHttpWorkerJob() = default;
    CVZHttpWorkerJob(const CVZHttpWorkerJob&) = delete;
    CVZHttpWorkerJob& operator=(const CVZHttpWorkerJob&) = delete;
    virtual ~CVZHttpWorkerJob() = default;

    // Blocks until the worker is done with the job; after it returns the
    // worker touches the job no more, and everything it wrote is visible.
    void waitEnded();

protected:
    virtual void runOnWorker() = 0;

    // From runOnWorker, as its last act: ends the job at once, with lastStep
    // run as part of the end, so that an owner who sees lastStep's effect
    // finds waitEnded returning without a wait. The job must not be touched
    // after this call.
    template <class F> void endNow(F&& lastStep)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
            lastStep();
            m_ended.notify_all();
        }
        t_endedByJob = true;
    }

private:
    friend class CVZHttpWorkerPool;
    void runAndEnd();

    static thread_local bool t_endedByJob;

    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = true;
};

class CVZHttpWorkerPool
{
public:
    explicit CVZHttpWorkerPool(std::size_t maxWorkers);
    CVZHttpWorkerPool(const CVZHttpWorkerPool&) = delete;
    CVZHttpWorkerPool& operator=(const CVZHttpWorkerPool&) = delete;
    // Same as stop().
    ~CVZHttpWorkerPool();

    // The job runs on a worker; false when no worker exists and none can be
    // started, or the pool has stopped. The job must live until waitEnded.
    bool post(CVZHttpWorkerJob& job);

    // Jobs already posted still run; then every worker ends and is joined.
    // Later posts fail.
    void stop();

    std::size_t workerCount() const;

private:
    void workerLoop();

    const std::size_t m_maxWorkers;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<CVZHttpWorkerJob*> m_jobs;
    std::vector<std::thread> m_workers;
    std::size_t m_idle = 0;
    bool m_stopping = false;
};
