// A burst of 10,000 visitor lines from 500 visitors through the clerk's
// command reception, the chatting management, the chat records' queue and
// the recording main window (the headless stand-in), on one thread as the
// GUI thread runs them. Reported: lines per second and the longest single
// line (the longest the GUI thread is held), beside a baseline measured in
// the same run: the same bytes only parsed as "SDTXTMSG" commands.
//
// The message server is left out: the lines enter where the dispatch client
// hands decoded bodies to its handlers.
//
// BM_VisitorLineBurstKept: the same with VZ2Data.db on disk, where every line
// of a conversation going on is kept against a kill; the lines arrive in
// reads of kLinesPerRead and the event loop turns after each read (its
// write included in the turn). Reported: lines per second and the longest
// turn.
#include "VZClerkCommands.h"
#include "VZClerkWorkManagerSet.h"
#include "VZHeadless.h"
#include "VZHeadlessMainWindow.h"
#include "VZHeadlessRecorder.h"
#include "VZOnlineClerkModule.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kVisitors = 500;
constexpr int kLines = 10000;
constexpr int kUserId = 5001;
constexpr int kLinesPerRead = 8;

using Clock = std::chrono::steady_clock;

// The session the message server names beside line i: its visitor (a line
// naming another visitor than its session is dropped as forged).
SVZContactKey sender(size_t i)
{
    return SVZContactKey(1, 100000 + static_cast<int>(i % kVisitors));
}

std::vector<std::vector<uint8_t>> burst()
{
    std::vector<std::vector<uint8_t>> lines;
    lines.reserve(kLines);
    for (int i = 0; i < kLines; ++i) {
        const int visitor = 100000 + i % kVisitors;
        CVZCMDSendTextMessage command(
            "<m type=\"0\" t=\"第" + std::to_string(i) +
            "行：请问这款手表有货吗？\" f=\"宋体\" w=\"400\" h=\"10\" c=\"000000\" cs=\"134\" />");
        command.setFrom(SVZContactKey(1, visitor));
        command.setTo(SVZContactKey(0, kUserId));
        command.setTime(1700000000 + i);
        lines.push_back(command.encoded());
    }
    return lines;
}

// One fresh clerk module with the real managers, its visitors listed and
// the recording window in front.
struct SClerk
{
    SClerk()
    {
        auto owned = std::make_unique<CVZClerkWorkManagers>(&module);
        managers = owned.get();
        module.setWorkManagers(std::move(owned));
        CVZUserInfo user;
        user.setKey(0, kUserId);
        module.setUserInfo(user);
        module.setMainDialog(&window);
        managers->setMainDialog(&window);
        for (int i = 0; i < kVisitors; ++i) {
            TVZVisitorRefer visitor;
            visitor->setKey(1, 100000 + i);
            visitor->setName("访客" + std::to_string(i));
            visitor->setState(1);
            managers->visitors().addVisitor(visitor);
        }
    }
    ~SClerk()
    {
        managers->setMainDialog(nullptr);
        module.setMainDialog(nullptr);
    }

    CVZOnlineClerkModule module;
    CVZClerkWorkManagers* managers = nullptr;
    CVZHeadlessMainWindow window;
};

void BM_ParseOnlyBaseline(benchmark::State& state)
{
    const auto lines = burst();
    for (auto _ : state) {
        int parsed = 0;
        for (const auto& bytes : lines) {
            const CVZCMDSendTextMessage command(bytes.data(), static_cast<int>(bytes.size()));
            parsed += command.isParsed() ? 1 : 0;
        }
        benchmark::DoNotOptimize(parsed);
    }
    state.counters["lines_per_s"] =
        benchmark::Counter(static_cast<double>(kLines) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_VisitorLineBurst(benchmark::State& state)
{
    const auto lines = burst();
    double longestUs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CVZHeadlessRecorder::instance().clear();
        auto clerk = std::make_unique<SClerk>();
        state.ResumeTiming();
        for (size_t i = 0; i < lines.size(); ++i) {
            const auto& bytes = lines[i];
            const auto start = Clock::now();
            clerk->module.commandReceiver().onMessage(sender(i), false, 0, false, bytes.data(),
                                                      static_cast<int>(bytes.size()));
            const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
            longestUs = std::max(longestUs, us);
        }
        state.PauseTiming();
        clerk.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["lines_per_s"] =
        benchmark::Counter(static_cast<double>(kLines) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["longest_line_us"] = longestUs;
    state.counters["window_calls"] = static_cast<double>(CVZHeadlessRecorder::instance().count());
}

void BM_VisitorLineBurstKept(benchmark::State& state)
{
    const auto lines = burst();
    double longestTurnUs = 0;
    int keptRows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        sqlite3* database = nullptr;
        sqlite3_open((folder.path() + "/VZ2Data.db").toUtf8().constData(), &database);
        auto clerk = std::make_unique<SClerk>();
        clerk->managers->chatRecords().setDatabase(database);
        state.ResumeTiming();
        for (size_t first = 0; first < lines.size(); first += kLinesPerRead) {
            const auto start = Clock::now();
            for (size_t i = first; i < std::min(lines.size(), first + kLinesPerRead); ++i) {
                clerk->module.commandReceiver().onMessage(sender(i), false, 0, false, lines[i].data(),
                                                          static_cast<int>(lines[i].size()));
            }
            QCoreApplication::processEvents();
            const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
            longestTurnUs = std::max(longestTurnUs, us);
        }
        state.PauseTiming();
        sqlite3_stmt* count = nullptr;
        sqlite3_prepare_v2(database, "select count(*) from ChatLineUnsent", -1, &count, nullptr);
        if (sqlite3_step(count) == SQLITE_ROW)
            keptRows = sqlite3_column_int(count, 0);
        sqlite3_finalize(count);
        clerk->managers->chatRecords().setDatabase(nullptr);
        clerk.reset();
        QCoreApplication::processEvents();
        sqlite3_close(database);
        state.ResumeTiming();
    }
    state.counters["lines_per_s"] =
        benchmark::Counter(static_cast<double>(kLines) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["longest_turn_us"] = longestTurnUs;
    state.counters["kept_lines"] = keptRows;
}

} // namespace

BENCHMARK(BM_ParseOnlyBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VisitorLineBurst)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_VisitorLineBurstKept)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
