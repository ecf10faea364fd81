// What the GUI thread pays for the one worker thread of every HTTP transfer:
// creating it (as CVZHttpRequestAsync::startThread does) and reaping it after
// its completion, with four workers in flight as in the transfer pool. "CPU"
// is the creating thread's own CPU time, the figure that adds up on the GUI
// thread when thousands of remote calls complete (a visitor-list refresh).
//
// The worker does a trifle of work and ends, like a transfer whose reply was
// read; the join mostly finds it gone.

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

} // namespace

BENCHMARK_MAIN();
