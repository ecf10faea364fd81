// The least the GUI thread pays per HTTP completion when it does nothing
// else: four kept workers each "transfer" (sleep as long as one call to the
// simulated service takes), post a message to a window of the GUI thread, and
// the GUI thread, woken by it, takes the worker back and hands it the next
// job, as the transfer pool does for each remote call. No reply is read, no
// log line written, no record touched.
//
// Printed: the GUI thread's CPU for all completions, per completion, its share
// in the kernel, and the times it slept and was woken. Beside the refresh of bench_loading (15,010
// calls) it tells which part of that refresh's GUI-thread CPU is the cost of
// waking the thread once per call on this machine, whatever the client does.
//
// Usage: bench_completion_floor [COMPLETIONS [TRANSFER_US]]
//   defaults: 15010 completions, 6300 us per transfer (four workers then
//   finish about 630 calls a second, the rate of the loading benchmark).

#include "VZHttpWorkerPool.h"
#include "VZMessageWindow.h"

#include <QCoreApplication>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <thread>

#include <sys/resource.h>

namespace {

constexpr vzplat::UINT kJobDone = vzplat::WM_USER + 77;

class CSleepJob : public CVZHttpWorkerJob
{
public:
    CSleepJob(vzplat::HWND window, std::size_t index, std::chrono::microseconds transfer)
        : m_window(window), m_index(index), m_transfer(transfer)
    {
    }

protected:
    void runOnWorker() override
    {
        std::this_thread::sleep_for(m_transfer);
        vzplat::postMessage(m_window, kJobDone, 0, static_cast<vzplat::LPARAM>(m_index));
    }

private:
    vzplat::HWND m_window;
    std::size_t m_index;
    std::chrono::microseconds m_transfer;
};

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double threadKernelMs()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_stime.tv_sec * 1e3 + usage.ru_stime.tv_usec / 1e3;
}

long threadWakes()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::size_t completions = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 15010;
    const std::chrono::microseconds transfer(argc > 2 ? std::strtol(argv[2], nullptr, 10) : 6300);
    constexpr std::size_t kWorkers = 4;

    CVZHttpWorkerPool pool(kWorkers);
    std::size_t started = 0;
    std::size_t done = 0;
    std::array<std::unique_ptr<CSleepJob>, kWorkers> jobs;
    vzplat::HWND window = 0;
    auto startNext = [&](std::size_t slot) {
        jobs[slot] = std::make_unique<CSleepJob>(window, slot, transfer);
        ++started;
        pool.post(*jobs[slot]);
    };
    window = vzplat::createWindow(
        [&](vzplat::HWND w, vzplat::UINT message, vzplat::WPARAM wParam, vzplat::LPARAM lParam) {
            if (message != kJobDone)
                return vzplat::defWindowProc(w, message, wParam, lParam);
            const auto slot = static_cast<std::size_t>(lParam);
            jobs[slot]->waitEnded();
            ++done;
            if (started < completions)
                startNext(slot);
            else if (done == completions)
                app.quit();
            return vzplat::LRESULT(0);
        });

    const double cpuBefore = threadCpuMs();
    const double kernelBefore = threadKernelMs();
    const long wakesBefore = threadWakes();
    const auto wallBefore = std::chrono::steady_clock::now();
    for (std::size_t slot = 0; slot < kWorkers && started < completions; ++slot)
        startNext(slot);
    app.exec();
    const double cpu = threadCpuMs() - cpuBefore;
    const double kernel = threadKernelMs() - kernelBefore;
    const long wakes = threadWakes() - wakesBefore;
    const double wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallBefore).count();
    pool.stop();
    vzplat::destroyWindow(window);

    std::printf("completions %zu  transfer %lld us  wall %.0f ms  gui cpu %.1f ms  (%.1f us per completion)  "
                "kernel %.1f ms  wakes %ld\n",
                completions, static_cast<long long>(transfer.count()), wallMs, cpu,
                cpu * 1000.0 / static_cast<double>(completions), kernel, wakes);
    return 0;
}
