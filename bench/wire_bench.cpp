// Throughput of the wire primitives, each beside a memcpy of the same bytes
// measured in the same run.
#include "VZClerkCommands.h"
#include "VZContact.h"
#include "VZPackParam.h"
#include "VZPackage.h"
#include "VZTextUtil.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const std::string kChatText =
    "<msg><font face=\"SimSun\" size=\"10\" color=\"000000\">您好，请问有什么可以帮您？ "
    "Hello, how can I help you today?</font></msg>";

std::vector<CVZPackParam> sampleItems()
{
    CVZContact::SVZContactKey key(1, 4711);
    std::vector<CVZPackParam> items;
    items.emplace_back(7);
    items.emplace_back(static_cast<int64_t>(1234567890123LL));
    items.emplace_back(kChatText);
    items.push_back(CVZPackParam::boolean(1));
    items.push_back(key.toPackParam());
    items.emplace_back(std::vector<CVZPackParam>{CVZPackParam(1), CVZPackParam(std::string("nested"))});
    return items;
}

std::vector<uint8_t> samplePackage()
{
    CVZPackage package;
    package.setValid(true);
    package.setType(8);
    package.setSequence(42);
    for (const CVZPackParam& item : sampleItems())
        package.addParam(item);
    return package.serialize();
}

void memcpyBaseline(benchmark::State& state, size_t bytes)
{
    std::vector<uint8_t> from(bytes, 0x5a), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_TlvItemsEncodeDecode(benchmark::State& state)
{
    const std::vector<CVZPackParam> items = sampleItems();
    const CVZPackParam list(items);
    std::vector<uint8_t> buffer(static_cast<size_t>(list.size()));
    for (auto _ : state) {
        const CVZPackParam encoded(items);
        encoded.serialize(buffer.data());
        CVZPackParam decoded;
        decoded.parse(buffer.data(), buffer.data() + buffer.size());
        benchmark::DoNotOptimize(decoded.toList());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buffer.size()));
}

void BM_PackageEncodeDecode(benchmark::State& state)
{
    const std::vector<CVZPackParam> items = sampleItems();
    size_t bytes = 0;
    for (auto _ : state) {
        CVZPackage package;
        package.setValid(true);
        package.setType(8);
        for (const CVZPackParam& item : items)
            package.addParam(item);
        const std::vector<uint8_t> wire = package.serialize();
        CVZPackage parsed;
        benchmark::DoNotOptimize(parsed.parse(wire.data(), static_cast<int>(wire.size())));
        bytes = wire.size();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_CommandFrameEncodeDecode(benchmark::State& state)
{
    size_t bytes = 0;
    for (auto _ : state) {
        CVZCMDSendTextMessage command(kChatText);
        command.setTo(CVZContact::SVZContactKey(1, 4711));
        command.setFrom(CVZContact::SVZContactKey(0, 815));
        const std::vector<uint8_t> wire = command.encoded();
        CVZCMDSendTextMessage parsed(wire.data(), static_cast<int>(wire.size()));
        benchmark::DoNotOptimize(parsed.isParsed());
        bytes = wire.size();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_TextCipherRoundTrip(benchmark::State& state)
{
    const std::string plain(static_cast<size_t>(state.range(0)), 'x');
    for (auto _ : state) {
        const std::string sealed = textCipher(plain, true, "4711");
        benchmark::DoNotOptimize(textCipher(sealed, false, "4711"));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plain.size()));
}

void BM_MemcpyTlvItems(benchmark::State& state)
{
    memcpyBaseline(state, static_cast<size_t>(CVZPackParam(sampleItems()).size()));
}
void BM_MemcpyPackage(benchmark::State& state)
{
    memcpyBaseline(state, samplePackage().size());
}
void BM_MemcpyCommand(benchmark::State& state)
{
    memcpyBaseline(state, static_cast<size_t>(CVZCMDSendTextMessage(kChatText).encodedSize()));
}
void BM_MemcpyCipherText(benchmark::State& state)
{
    memcpyBaseline(state, static_cast<size_t>(state.range(0)));
}

} // namespace

BENCHMARK(BM_TlvItemsEncodeDecode);
BENCHMARK(BM_MemcpyTlvItems);
BENCHMARK(BM_PackageEncodeDecode);
BENCHMARK(BM_MemcpyPackage);
BENCHMARK(BM_CommandFrameEncodeDecode);
BENCHMARK(BM_MemcpyCommand);
BENCHMARK(BM_TextCipherRoundTrip)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(BM_MemcpyCipherText)->Arg(64)->Arg(1024)->Arg(16384);

BENCHMARK_MAIN();
