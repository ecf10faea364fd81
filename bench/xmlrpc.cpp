// The XML-RPC codec on a reply holding 1000 visitor records of 30 members and
// on a call carrying them, beside CPython's xmlrpc.client on the same texts
// (timed by bench/xmlrpc_python.py in a child process of this run).
//
// Each benchmark reports python_ms (CPython's best run) and speedup (CPython's
// time over ours).
#include "XmlRpc.h"

#include <benchmark/benchmark.h>

#include "xmlrpc_python_side.h"

#include <chrono>
#include <cstdio>
#include <string>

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
    return 0;
}
