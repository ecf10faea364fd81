// The chat-record document of a 1,000-line conversation: writing it from the
// queued lines (as an upload does), reading it back into lines (as the
// history of a transferred visitor does), and, on the same bytes in the same
// run, TinyXML's bare parse, the floor under both. Each benchmark reports the
// document's size and lines per second.
#include "VZChatMessageFormat.h"
#include "VZChatRecordXml.h"
#include "VZClerkCommands.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <deque>
#include <string>
#include <vector>

namespace {

constexpr int kLines = 1000;

// A conversation as the client keeps it: visitor and clerk take turns; every
// line is chat-message XML with its font, every tenth with an emoticon.
const std::deque<CVZCMDSendTextMessage>& conversation()
{
    static const std::deque<CVZCMDSendTextMessage> lines = [] {
        std::deque<CVZCMDSendTextMessage> made;
        const CVZContact::SVZContactKey visitor(1, 70002), clerk(0, 5001);
        SVZChatFont font;
        font.faceName = "宋体";
        font.height = 200;
        font.weight = 400;
        font.charSet = 134;
        for (int i = 0; i < kLines; ++i) {
            CVZChatMessageFormat format;
            QString text =
                QStringLiteral("第%1句：请问这款智能手表 <防水> 吗？价格 & 发货时间 \"多久\"").arg(i);
            if (i % 10 == 0) {
                SVZChatImageItem emoticon;
                emoticon.setPosition(0);
                emoticon.setContent(QStringLiteral("/wx"));
                emoticon.setIsEmotion(true);
                format.addItem(emoticon);
                text.prepend(QLatin1Char(' '));
            }
            CVZCMDSendTextMessage message(format.toXmlText(text, font));
            const bool fromVisitor = i % 2 == 0;
            message.setFrom(fromVisitor ? visitor : clerk);
            message.setTo(fromVisitor ? clerk : visitor);
            message.setTime(1700000000 + i * 7);
            made.push_back(message);
        }
        return made;
    }();
    return lines;
}

const std::string& document()
{
    static const std::string text = vzchatrecord::writeChatRecord(conversation(), "李女士", "华华");
    return text;
}

void finish(benchmark::State& state)
{
    state.counters["bytes"] = static_cast<double>(document().size());
    state.counters["lines_per_s"] =
        benchmark::Counter(static_cast<double>(kLines) * state.iterations(), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<int64_t>(document().size()) * state.iterations());
}

void BM_WriteChatRecord(benchmark::State& state)
{
    const auto& lines = conversation();
    for (auto _ : state) {
        std::string text = vzchatrecord::writeChatRecord(lines, "李女士", "华华");
        benchmark::DoNotOptimize(text);
    }
    finish(state);
}

void BM_ReadChatRecord(benchmark::State& state)
{
    const std::string& text = document();
    std::vector<vzchatrecord::SVZChatRecordLine> lines;
    for (auto _ : state) {
        if (!vzchatrecord::readChatRecord(text, lines) || lines.size() != kLines) {
            state.SkipWithError("the document did not read back");
            return;
        }
        benchmark::DoNotOptimize(lines.data());
    }
    finish(state);
}

void BM_TinyXmlParseSameBytes(benchmark::State& state)
{
    const std::string& text = document();
    for (auto _ : state) {
        TiXmlDocument parsed;
        parsed.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
        if (parsed.Error()) {
            state.SkipWithError("TinyXML refused the document");
            return;
        }
        benchmark::DoNotOptimize(parsed.RootElement());
    }
    finish(state);
}

} // namespace

BENCHMARK(BM_WriteChatRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadChatRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TinyXmlParseSameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
