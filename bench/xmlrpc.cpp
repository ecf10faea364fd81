// The XML-RPC codec on a reply holding 1000 visitor records of 30 members and
// on a call carrying them, beside CPython's xmlrpc.client on the same texts
// (timed by bench/xmlrpc_python.py in a child process of this run).
//
// Each benchmark reports python_ms (CPython's best run) and speedup (CPython's
// time over ours).
//
// A warm loop hides what a real call pays: the client encodes one call in a
// process whose allocator has not yet mapped a buffer of that size. So the
// encode is also timed once per fresh process (this program run again with
// --encode-once, and CPython's dumps-once), each side in the same way: the
// records are read from the fixture first, then one encode is timed, with the
// minor page faults it took.
#include "XmlRpc.h"

#include <benchmark/benchmark.h>

#include "xmlrpc_python_side.h"

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using vzbench::CBodyOnlyClient;

struct SFixture
{
    vzbench::CPythonSide python;
    std::string pythonReply;  // as Python's xmlrpc.server writes it
    std::string compactReply; // as this codec writes values
    XmlRpc::XmlRpcValue callParams;
    bool ready = false;
};

SFixture fixture;

bool prepare()
{
    if (!fixture.python.generate("bench_xmlrpc"))
        return false;
    fixture.pythonReply = fixture.python.read("reply.xml");

    CBodyOnlyClient client;
    client.setResponse(fixture.pythonReply);
    XmlRpc::XmlRpcValue result;
    if (!client.parseResponse(result))
        return false;
    fixture.compactReply = "<?xml version=\"1.0\"?>\r\n<methodResponse><params><param>" + result.toXml() +
                           "</param></params></methodResponse>\r\n";
    fixture.python.write("compact.xml", fixture.compactReply);

    fixture.callParams["this"] = result["this"];
    fixture.callParams["tokenkey"] = std::string(32, 'a');
    fixture.callParams["VisitorList"] = result["VisitorList"];

    fixture.python.time();
    fixture.ready = true;
    return true;
}

void report(benchmark::State& state, std::chrono::steady_clock::duration elapsed, const char* pythonName,
            size_t bytes)
{
    fixture.python.report(state, elapsed, pythonName, bytes);
}

void decode(benchmark::State& state, const std::string& text, const char* pythonName)
{
    if (!fixture.ready) {
        state.SkipWithError("fixture not built (python3 missing?)");
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        CBodyOnlyClient client;
        client.setResponse(text);
        XmlRpc::XmlRpcValue result;
        if (!client.parseResponse(result) || result["VisitorList"].size() != 1000)
            state.SkipWithError("reply not read");
        benchmark::DoNotOptimize(result);
    }
    report(state, std::chrono::steady_clock::now() - start, pythonName, text.size());
}

void BM_DecodePythonReply(benchmark::State& state)
{
    decode(state, fixture.pythonReply, "loads_reply");
}
BENCHMARK(BM_DecodePythonReply)->Unit(benchmark::kMillisecond);

void BM_DecodeCompactReply(benchmark::State& state)
{
    decode(state, fixture.compactReply, "loads_compact");
}
BENCHMARK(BM_DecodeCompactReply)->Unit(benchmark::kMillisecond);

void BM_EncodeCall(benchmark::State& state)
{
    if (!fixture.ready) {
        state.SkipWithError("fixture not built (python3 missing?)");
        return;
    }
    size_t bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        CBodyOnlyClient client;
        client.generateRequest("CVZBaseWebSite__bulksAddVisitor", fixture.callParams);
        bytes = client.getRequest().size();
        benchmark::DoNotOptimize(client.getRequest().data());
    }
    report(state, std::chrono::steady_clock::now() - start, "dumps_call", bytes);
}
BENCHMARK(BM_EncodeCall)->Unit(benchmark::kMillisecond);

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The child: one encode of the call in this fresh process.
int encodeOnce(const char* folder)
{
    std::FILE* in = std::fopen((std::string(folder) + "/reply.xml").c_str(), "rb");
    if (!in)
        return 1;
    std::string text;
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0)
        text.append(chunk, n);
    std::fclose(in);
    CBodyOnlyClient reader;
    reader.setResponse(text);
    XmlRpc::XmlRpcValue result;
    if (!reader.parseResponse(result))
        return 1;
    XmlRpc::XmlRpcValue params;
    params["this"] = result["this"];
    params["tokenkey"] = std::string(32, 'a');
    params["VisitorList"] = result["VisitorList"];

    CBodyOnlyClient client;
    const long faults = minorFaults();
    const double cpu = cpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    client.generateRequest("CVZBaseWebSite__bulksAddVisitor", params);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpuTook = cpuSeconds() - cpu;
    const long took = minorFaults() - faults;
    std::printf("encode_once %.9f %.9f %ld %zu\n", seconds, cpuTook, took, client.getRequest().size());
    return 0;
}

struct SOnce
{
    double seconds;
    double cpu;
    long faults;
};

// Runs command `runs` times, each a fresh process printing
// "<name> seconds cpu-seconds faults bytes"; sorted by wall time.
std::vector<SOnce> runFresh(const std::string& command, int runs)
{
    std::vector<SOnce> out;
    for (int i = 0; i < runs; ++i) {
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char name[64];
            SOnce once{};
            size_t bytes = 0;
            if (std::fscanf(pipe, "%63s %lf %lf %ld %zu", name, &once.seconds, &once.cpu, &once.faults,
                            &bytes) == 5)
                out.push_back(once);
            pclose(pipe);
        }
    }
    std::sort(out.begin(), out.end(), [](const SOnce& a, const SOnce& b) { return a.seconds < b.seconds; });
    return out;
}

void reportFresh(const char* self)
{
    constexpr int kRuns = 15;
    const std::string folder = fixture.python.path("");
    const std::vector<SOnce> ours =
        runFresh(std::string("'") + self + "' --encode-once '" + folder + "'", kRuns);
    const std::vector<SOnce> python = runFresh("python3 '" + std::string(KWZKF_SOURCE_DIR) +
                                                   "/bench/xmlrpc_python.py' dumps-once '" + folder + "'",
                                               kRuns);
    if (ours.empty() || python.empty()) {
        std::printf("encode in a fresh process: not measured\n");
        return;
    }
    auto medianCpu = [](std::vector<SOnce> runs) {
        std::sort(runs.begin(), runs.end(), [](const SOnce& a, const SOnce& b) { return a.cpu < b.cpu; });
        return runs[runs.size() / 2].cpu;
    };
    const SOnce& a = ours[ours.size() / 2];
    const SOnce& b = python[python.size() / 2];
    std::printf("encode of the call, once in each of %d fresh processes (medians):\n"
                "  ours   %8.3f ms wall %8.3f ms cpu %6ld page faults\n"
                "  CPython%8.3f ms wall %8.3f ms cpu %6ld page faults (xmlrpc.client.dumps)\n"
                "  speedup %.1f wall, %.1f cpu\n",
                kRuns, a.seconds * 1000, medianCpu(ours) * 1000, a.faults, b.seconds * 1000,
                medianCpu(python) * 1000, b.faults, b.seconds / a.seconds,
                medianCpu(python) / medianCpu(ours));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--encode-once") == 0)
        return encodeOnce(argv[2]);
    if (!prepare())
        std::fprintf(stderr, "bench_xmlrpc: could not build the fixture with python3\n");
    else
        std::printf("reply as Python writes it: %zu bytes; as this codec writes it: %zu bytes\n",
                    fixture.pythonReply.size(), fixture.compactReply.size());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (fixture.ready)
        reportFresh(argv[0]);
    return 0;
}
