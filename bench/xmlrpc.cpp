// The XML-RPC codec on a reply holding 1000 visitor records of 30 members and
// on a call carrying them, beside CPython's xmlrpc.client on the same texts
// (timed by bench/xmlrpc_python.py in a child process of this run).
//
// Each benchmark reports python_ms (CPython's best run) and speedup (CPython's
// time over ours).
#include "XmlRpc.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

class CBodyOnlyClient : public XmlRpc::XmlRpcClient
{
public:
    CBodyOnlyClient() : XmlRpc::XmlRpcClient("", 0) {}
    std::string generateHeader(const std::string&) override { return std::string(); }
};

struct SFixture
{
    std::string folder;
    std::string pythonReply;  // as Python's xmlrpc.server writes it
    std::string compactReply; // as this codec writes values
    XmlRpc::XmlRpcValue callParams;
    std::map<std::string, double> python; // seconds per run, by name
    bool ready = false;
};

SFixture fixture;

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string script()
{
    return std::string(KWZKF_SOURCE_DIR) + "/bench/xmlrpc_python.py";
}

bool prepare()
{
    char pattern[] = "/tmp/bench_xmlrpc_XXXXXX";
    if (!mkdtemp(pattern))
        return false;
    fixture.folder = pattern;
    const std::string generate = "python3 '" + script() + "' generate '" + fixture.folder + "'";
    if (std::system(generate.c_str()) != 0)
        return false;
    fixture.pythonReply = readFile(fixture.folder + "/reply.xml");

    CBodyOnlyClient client;
    client.setResponse(fixture.pythonReply);
    XmlRpc::XmlRpcValue result;
    if (!client.parseResponse(result))
        return false;
    fixture.compactReply = "<?xml version=\"1.0\"?>\r\n<methodResponse><params><param>" + result.toXml() +
                           "</param></params></methodResponse>\r\n";
    std::ofstream(fixture.folder + "/compact.xml", std::ios::binary) << fixture.compactReply;

    fixture.callParams["this"] = result["this"];
    fixture.callParams["tokenkey"] = std::string(32, 'a');
    fixture.callParams["VisitorList"] = result["VisitorList"];

    const std::string time = "python3 '" + script() + "' time '" + fixture.folder + "'";
    if (FILE* pipe = popen(time.c_str(), "r")) {
        char name[64];
        double seconds = 0;
        while (std::fscanf(pipe, "%63s %lf", name, &seconds) == 2)
            fixture.python[name] = seconds;
        pclose(pipe);
    }
    fixture.ready = true;
    return true;
}

void report(benchmark::State& state, std::chrono::steady_clock::duration elapsed, const char* pythonName,
            size_t bytes)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    const auto it = fixture.python.find(pythonName);
    if (it == fixture.python.end() || state.iterations() == 0)
        return;
    const double ours =
        std::chrono::duration<double>(elapsed).count() / static_cast<double>(state.iterations());
    state.counters["python_ms"] = it->second * 1000.0;
    state.counters["speedup"] = it->second / ours;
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

} // namespace

int main(int argc, char** argv)
{
    if (!prepare())
        std::fprintf(stderr, "bench_xmlrpc: could not build the fixture with python3\n");
    else
        std::printf("reply as Python writes it: %zu bytes; as this codec writes it: %zu bytes\n",
                    fixture.pythonReply.size(), fixture.compactReply.size());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!fixture.folder.empty()) {
        std::remove((fixture.folder + "/reply.xml").c_str());
        std::remove((fixture.folder + "/compact.xml").c_str());
        rmdir(fixture.folder.c_str());
    }
    return 0;
}
