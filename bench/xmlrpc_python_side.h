#pragma once
// Shared by the XML-RPC benchmarks: a client that only encodes and decodes
// bodies, and CPython's side (bench/xmlrpc_python.py, run as a child process)
// that writes the reply fixture into a temporary folder and times
// xmlrpc.client on it.

#include "XmlRpc.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

namespace vzbench {

class CBodyOnlyClient : public XmlRpc::XmlRpcClient
{
public:
    CBodyOnlyClient() : XmlRpc::XmlRpcClient("", 0) {}
    std::string generateHeader(const std::string&) override { return std::string(); }
};

class CPythonSide
{
public:
    CPythonSide() = default;
    CPythonSide(const CPythonSide&) = delete;
    CPythonSide& operator=(const CPythonSide&) = delete;
    ~CPythonSide()
    {
        if (!m_folder.empty()) {
            std::remove(path("reply.xml").c_str());
            std::remove(path("compact.xml").c_str());
            rmdir(m_folder.c_str());
        }
    }

    // Makes /tmp/<prefix>_XXXXXX and has the script write reply.xml into it.
    bool generate(const std::string& prefix)
    {
        std::string pattern = "/tmp/" + prefix + "_XXXXXX";
        if (!mkdtemp(pattern.data()))
            return false;
        m_folder = pattern;
        return std::system(("python3 '" + script() + "' generate '" + m_folder + "'").c_str()) == 0;
    }

    std::string path(const char* name) const { return m_folder + "/" + name; }
    std::string read(const char* name) const
    {
        std::ifstream in(path(name), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void write(const char* name, const std::string& text) const
    {
        std::ofstream(path(name), std::ios::binary) << text;
    }

    // CPython's best run per name, once reply.xml and compact.xml are there.
    void time()
    {
        if (FILE* pipe = popen(("python3 '" + script() + "' time '" + m_folder + "'").c_str(), "r")) {
            char name[64];
            double seconds = 0;
            while (std::fscanf(pipe, "%63s %lf", name, &seconds) == 2)
                m_seconds[name] = seconds;
            pclose(pipe);
        }
    }

    // Bytes per second, and python_ms / speedup where CPython ran pythonName.
    // CPython's figure is its best run, so ours is our best iteration too
    // (not the mean, which carries every pause of a loaded machine).
    void report(benchmark::State& state, std::chrono::steady_clock::duration bestIteration,
                const char* pythonName, std::size_t bytes) const
    {
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
        const auto it = m_seconds.find(pythonName);
        if (it == m_seconds.end() || state.iterations() == 0)
            return;
        const double ours = std::chrono::duration<double>(bestIteration).count();
        state.counters["best_ms"] = ours * 1000.0;
        state.counters["python_ms"] = it->second * 1000.0;
        state.counters["speedup"] = it->second / ours;
    }

private:
    static std::string script() { return std::string(KWZKF_SOURCE_DIR) + "/bench/xmlrpc_python.py"; }

    std::string m_folder;
    std::map<std::string, double> m_seconds;
};

// The shortest of the laps between start() and stop().
class CBestLap
{
public:
    void start() { m_start = std::chrono::steady_clock::now(); }
    void stop() { m_best = std::min(m_best, std::chrono::steady_clock::now() - m_start); }
    std::chrono::steady_clock::duration best() const { return m_best; }

private:
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::duration m_best = std::chrono::steady_clock::duration::max();
};

} // namespace vzbench
