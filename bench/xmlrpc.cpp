// The XML-RPC codec on a reply holding 1000 visitor records of 30 members and
// on a call carrying them, beside CPython's xmlrpc.client on the same texts
// (timed by bench/xmlrpc_python.py in a child process of this run).
//
// Each benchmark reports best_ms (our best iteration), python_ms (CPython's
// best run) and speedup (the one over the other).
//
// A warm loop hides what a real call pays: the client encodes one call in a
// process whose allocator has not yet mapped a buffer of that size. So the
// encode is also timed once per fresh process (this program run again with
// --encode-once, and CPython's dumps-once), each side in the same way: the
// records are read from the fixture first, then one encode is timed, with the
// minor page faults it took. --fresh-runs=N sets the number of such runs.
#include "XmlRpc.h"

#include <benchmark/benchmark.h>

#include "xmlrpc_python_side.h"

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

void report(benchmark::State& state, std::chrono::steady_clock::duration best, const char* pythonName,
            size_t bytes)
{
    fixture.python.report(state, best, pythonName, bytes);
}

void decode(benchmark::State& state, const std::string& text, const char* pythonName)
{
    if (!fixture.ready) {
        state.SkipWithError("fixture not built (python3 missing?)");
        return;
    }
    vzbench::CBestLap lap;
    for (auto _ : state) {
        lap.start();
        { // what the iteration makes is freed inside the lap, as on CPython's side
            CBodyOnlyClient client;
            client.setResponse(text);
            XmlRpc::XmlRpcValue result;
            if (!client.parseResponse(result) || result["VisitorList"].size() != 1000)
                state.SkipWithError("reply not read");
            benchmark::DoNotOptimize(result);
        }
        lap.stop();
    }
    report(state, lap.best(), pythonName, text.size());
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
    vzbench::CBestLap lap;
    for (auto _ : state) {
        lap.start();
        { // what the iteration makes is freed inside the lap, as on CPython's side
            CBodyOnlyClient client;
            client.generateRequest("CVZBaseWebSite__bulksAddVisitor", fixture.callParams);
            bytes = client.getRequest().size();
            benchmark::DoNotOptimize(client.getRequest().data());
        }
        lap.stop();
    }
    report(state, lap.best(), "dumps_call", bytes);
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
    double seconds = 0;
    double cpu = 0;
    long faults = 0;
};

// Runs command once as a fresh process that prints
// "<name> seconds cpu-seconds faults bytes"; false if it printed nothing usable.
bool runOnce(const std::string& command, SOnce& once)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return false;
    char name[64];
    size_t bytes = 0;
    const bool ok =
        std::fscanf(pipe, "%63s %lf %lf %ld %zu", name, &once.seconds, &once.cpu, &once.faults, &bytes) == 5;
    return pclose(pipe) == 0 && ok;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double worst(const std::vector<double>& values, bool highest)
{
    return highest ? *std::max_element(values.begin(), values.end())
                   : *std::min_element(values.begin(), values.end());
}

// Our encode and CPython's dumps, each once per fresh process, in pairs run
// back to back: a machine whose load changes during the run then weighs on
// both sides alike, and each pair gives a speedup of its own. Medians and
// worst cases, of the times and of the pairs' speedups.
void reportFresh(const char* self, int runs)
{
    const std::string folder = fixture.python.path("");
    const std::string oursCommand = std::string("'") + self + "' --encode-once '" + folder + "'";
    const std::string pythonCommand =
        "python3 '" + std::string(KWZKF_SOURCE_DIR) + "/bench/xmlrpc_python.py' dumps-once '" + folder + "'";
    std::vector<double> oursWall, oursCpu, pythonWall, pythonCpu, wallSpeedup, cpuSpeedup;
    long oursFaults = 0, pythonFaults = 0;
    for (int i = 0; i < runs; ++i) {
        SOnce ours, python;
        if (!runOnce(oursCommand, ours) || !runOnce(pythonCommand, python))
            continue;
        oursWall.push_back(ours.seconds * 1000);
        oursCpu.push_back(ours.cpu * 1000);
        pythonWall.push_back(python.seconds * 1000);
        pythonCpu.push_back(python.cpu * 1000);
        wallSpeedup.push_back(python.seconds / ours.seconds);
        cpuSpeedup.push_back(python.cpu / ours.cpu);
        oursFaults = std::max(oursFaults, ours.faults);
        pythonFaults = std::max(pythonFaults, python.faults);
    }
    if (oursWall.empty()) {
        std::printf("encode in a fresh process: not measured\n");
        return;
    }
    std::printf("encode of the call, once in each of %zu fresh processes per side (median / worst):\n"
                "  ours    wall %7.3f / %7.3f ms  cpu %7.3f / %7.3f ms  page faults <= %ld\n"
                "  CPython wall %7.3f / %7.3f ms  cpu %7.3f / %7.3f ms  page faults <= %ld"
                " (xmlrpc.client.dumps)\n"
                "  speedup of medians: wall %.1f, cpu %.1f\n"
                "  speedup per pair (median / worst): wall %.1f / %.1f, cpu %.1f / %.1f\n",
                oursWall.size(), median(oursWall), worst(oursWall, true), median(oursCpu),
                worst(oursCpu, true), oursFaults, median(pythonWall), worst(pythonWall, true),
                median(pythonCpu), worst(pythonCpu, true), pythonFaults,
                median(pythonWall) / median(oursWall), median(pythonCpu) / median(oursCpu),
                median(wallSpeedup), worst(wallSpeedup, false), median(cpuSpeedup), worst(cpuSpeedup, false));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--encode-once") == 0)
        return encodeOnce(argv[2]);
    // --fresh-runs=N: how many fresh processes per side (20 by default).
    int freshRuns = 20;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--fresh-runs=", 13) == 0) {
            freshRuns = std::max(1, std::atoi(argv[i] + 13));
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            break;
        }
    }
    if (!prepare())
        std::fprintf(stderr, "bench_xmlrpc: could not build the fixture with python3\n");
    else
        std::printf("reply as Python writes it: %zu bytes; as this codec writes it: %zu bytes\n",
                    fixture.pythonReply.size(), fixture.compactReply.size());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (fixture.ready)
        reportFresh(argv[0], freshRuns);
    return 0;
}
