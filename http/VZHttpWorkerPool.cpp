#include "VZHttpWorkerPool.h"

#include <system_error>

void CVZHttpWorkerJob::waitEnded()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_ended.wait(lock, [this] { return m_done; });
}

thread_local bool CVZHttpWorkerJob::t_endedByJob = false;

void CVZHttpWorkerJob::runAndEnd()
{
    t_endedByJob = false;
    runOnWorker();
    if (t_endedByJob)
        return; // the job may be gone already
    // Notified under the lock: the owner may destroy the job as soon as its
    // wait returns.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_done = true;
    m_ended.notify_all();
}

CVZHttpWorkerPool::CVZHttpWorkerPool(std::size_t maxWorkers) : m_maxWorkers(maxWorkers)
{
}

CVZHttpWorkerPool::~CVZHttpWorkerPool()
{
    stop();
}

bool CVZHttpWorkerPool::post(CVZHttpWorkerJob& job)
{
    {
        std::lock_guard<std::mutex> jobLock(job.m_mutex);
        job.m_done = false;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    bool taken = !m_stopping && !m_workers.empty();
    if (!m_stopping) {
        m_jobs.push_back(&job);
        if (m_jobs.size() > m_idle && m_workers.size() < m_maxWorkers) {
            try {
                m_workers.emplace_back([this] { workerLoop(); });
                taken = true;
            } catch (const std::system_error&) {
                // The workers already there take the job in turn.
            }
        }
        if (!taken)
            m_jobs.pop_back();
    }
    lock.unlock();
    if (!taken) {
        std::lock_guard<std::mutex> jobLock(job.m_mutex);
        job.m_done = true;
        return false;
    }
    m_wake.notify_one();
    return true;
}

void CVZHttpWorkerPool::stop()
{
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        workers.swap(m_workers);
    }
    m_wake.notify_all();
    for (std::thread& worker : workers)
        worker.join();
}

std::size_t CVZHttpWorkerPool::workerCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_workers.size();
}

void CVZHttpWorkerPool::workerLoop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        ++m_idle;
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        --m_idle;
        if (m_jobs.empty())
            return; // stopping, and nothing posted is left
        CVZHttpWorkerJob* job = m_jobs.front();
        m_jobs.pop_front();
        lock.unlock();
        job->runAndEnd(); // the job may be gone once this returns
        lock.lock();
    }
}
