// What the GUI thread pays to start and reap one HTTP transfer's worker, with
// four in flight as in the transfer pool: a new thread per transfer, created
// and joined (the former way, kept as the reference), against a hand-off to
// one of the pool's four kept workers and the wait for it to let go. "CPU"
// is the starting thread's own CPU time, the figure that adds up on the GUI
// thread when thousands of remote calls complete (a visitor-list refresh).
//
// The worker does a trifle of work and ends, like a transfer whose reply was
// read; the join mostly finds it gone.

#include "VZHttpWorkerPool.h"

#include <benchmark/benchmark.h>

#include <array>
#include <thread>

namespace {

void workerBody()
{
    volatile int sum = 0;
    for (int i = 0; i < 1000; ++i)
        sum = sum + i;
}

void BM_WorkerStartAndReap(benchmark::State& state)
{
    constexpr std::size_t kInFlight = 4;
    std::array<std::thread, kInFlight> workers;
    std::size_t next = 0;
    for (auto _ : state) {
        std::thread& slot = workers[next];
        if (slot.joinable())
            slot.join();
        slot = std::thread(workerBody);
        next = (next + 1) % kInFlight;
    }
    for (std::thread& worker : workers) {
        if (worker.joinable())
            worker.join();
    }
}
BENCHMARK(BM_WorkerStartAndReap)->Unit(benchmark::kMicrosecond);

class CTrifleJob : public CVZHttpWorkerJob
{
protected:
    void runOnWorker() override { workerBody(); }
};

void BM_PoolHandOffAndReap(benchmark::State& state)
{
    constexpr std::size_t kInFlight = 4;
    CVZHttpWorkerPool pool(kInFlight);
    std::array<CTrifleJob, kInFlight> jobs;
    std::size_t next = 0;
    for (auto _ : state) {
        CTrifleJob& slot = jobs[next];
        slot.waitEnded();
        if (!pool.post(slot))
            state.SkipWithError("no worker took the job");
        next = (next + 1) % kInFlight;
    }
    for (CTrifleJob& job : jobs)
        job.waitEnded();
}
BENCHMARK(BM_PoolHandOffAndReap)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
