// The remote-API layer on top of the codec: a reply holding 1000 visitor
// records read into std::vector<CVZBaseVisitorInfo> the way a reply handler
// does it, and a call carrying 1000 visitor cards built from entities, beside
// CPython's xmlrpc.client on the same reply (bench/xmlrpc_python.py, run as a
// child process of this run).
//
// Each benchmark reports best_ms (our best iteration), python_ms (CPython's
// best run) and speedup.
#include "clerks/VZBaseVisitorInfo.h"
#include "common/VZRpcRequest.h"
#include "sites/VZBaseWebSite.h"

#include <benchmark/benchmark.h>

#include "xmlrpc_python_side.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using vzbench::CBodyOnlyClient;

struct SFixture
{
    vzbench::CPythonSide python;
    std::string reply; // as Python's xmlrpc.server writes it
    std::vector<vzrpc::CVZBaseVisitorInfo> visitors;
    bool ready = false;
};

SFixture fixture;

bool prepare()
{
    if (!fixture.python.generate("bench_remote_api"))
        return false;
    fixture.reply = fixture.python.read("reply.xml");
    // The timing script also reads the compact form; the same text serves.
    fixture.python.write("compact.xml", fixture.reply);

    CBodyOnlyClient client;
    XmlRpc::XmlRpcValue result;
    if (vzrpc::parseReply(client, CVZHttpResponse("HTTP/1.1 200 OK\r\n", fixture.reply), result) != 0)
        return false;
    fixture.visitors = vzrpc::CVZBaseVisitorInfo::listFromXml(result["VisitorList"]);

    fixture.python.time();
    fixture.ready = fixture.visitors.size() == 1000;
    return fixture.ready;
}

void report(benchmark::State& state, std::chrono::steady_clock::duration best, const char* pythonName,
            std::size_t bytes)
{
    fixture.python.report(state, best, pythonName, bytes);
}

// Status, parse, "this" into the owner, then the list into entities.
void BM_ReplyToVisitorEntities(benchmark::State& state)
{
    if (!fixture.ready) {
        state.SkipWithError("fixture not built (python3 missing?)");
        return;
    }
    const CVZHttpResponse response("HTTP/1.1 200 OK\r\n", fixture.reply);
    vzrpc::CVZBaseWebSite owner;
    vzbench::CBestLap lap;
    for (auto _ : state) {
        lap.start();
        { // what the iteration makes is freed inside the lap, as on CPython's side
            CBodyOnlyClient client;
            XmlRpc::XmlRpcValue result;
            if (vzrpc::parseReply(client, response, result) != 0)
                state.SkipWithError("reply not read");
            owner.fromXml(result["this"]);
            std::vector<vzrpc::CVZBaseVisitorInfo> visitors =
                vzrpc::CVZBaseVisitorInfo::listFromXml(result["VisitorList"]);
            if (visitors.size() != 1000)
                state.SkipWithError("list not read");
            benchmark::DoNotOptimize(visitors.data());
        }
        lap.stop();
    }
    report(state, lap.best(), "loads_reply", fixture.reply.size());
}
BENCHMARK(BM_ReplyToVisitorEntities)->Unit(benchmark::kMillisecond);

// "this", the token and the list as an operation method builds them, then the
// body. CPython's dumps is handed its dicts ready-made, so only the body is set
// beside it; the building of the values is reported apart (build_ms).
void BM_CallFromVisitorEntities(benchmark::State& state)
{
    if (!fixture.ready) {
        state.SkipWithError("fixture not built (python3 missing?)");
        return;
    }
    vzrpc::CVZBaseWebSite site;
    site.id = 12;
    site.name = "Shop";
    std::size_t bytes = 0;
    vzbench::CBestLap build, encode;
    for (auto _ : state) {
        build.start();
        XmlRpc::XmlRpcValue params;
        site.toXml(params["this"]);
        vzrpc::putParams(params, "tokenkey", std::string(32, 'a'), "VisitorList", fixture.visitors);
        build.stop();
        encode.start();
        { // the body is freed inside the lap, as on CPython's side
            CBodyOnlyClient client;
            client.generateRequest("CVZBaseWebSite__bulksAddVisitor", params);
            bytes = client.getRequest().size();
            benchmark::DoNotOptimize(client.getRequest().data());
        }
        encode.stop();
    }
    state.counters["build_ms"] = std::chrono::duration<double, std::milli>(build.best()).count();
    report(state, encode.best(), "dumps_call", bytes);
}
BENCHMARK(BM_CallFromVisitorEntities)->Unit(benchmark::kMillisecond);

void BM_VisitorListToXml(benchmark::State& state)
{
    for (auto _ : state) {
        XmlRpc::XmlRpcValue list;
        vzrpc::CVZBaseVisitorInfo::listToXml(fixture.visitors, list);
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(BM_VisitorListToXml)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (!prepare())
        std::fprintf(stderr, "bench_remote_api: could not build the fixture with python3\n");
    else
        std::printf("reply: %zu bytes, 1000 visitor records of 30 members (20 of them known to the entity)\n",
                    fixture.reply.size());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
