#pragma once
// perf record of one thread of a benchmark's child while it lives, for the
// benchmarks that take KWZKF_BENCH_PERF=FILE; stopped with SIGINT so that
// perf writes its file out. Nothing happens without a file name.
// KWZKF_BENCH_PERF_HZ sets the sampling rate (default 2000 a second; a
// lower one keeps the file of a long phase small). Sample times are on
// CLOCK_MONOTONIC, the clock a child can note its own moments on.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vzbench {

class PerfRecord
{
public:
    PerfRecord(long long tid, const char* output)
    {
        if (output == nullptr || *output == '\0')
            return;
        const std::string thread = std::to_string(tid);
        const char* hz = std::getenv("KWZKF_BENCH_PERF_HZ");
        const std::string frequency = hz != nullptr && *hz != '\0' ? hz : "2000";
        m_pid = ::fork();
        if (m_pid == 0) {
            ::execlp("perf", "perf", "record", "-q", "-F", frequency.c_str(), "--call-graph", "dwarf,16384",
                     "-k", "CLOCK_MONOTONIC", "-t", thread.c_str(), "-o", output,
                     static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        // perf needs a moment to attach before the measured work starts.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    ~PerfRecord()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGINT);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    PerfRecord(const PerfRecord&) = delete;
    PerfRecord& operator=(const PerfRecord&) = delete;

private:
    pid_t m_pid = -1;
};

} // namespace vzbench
