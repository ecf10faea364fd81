// 10 000 inserts and 10 000 point selects on a keyed database, beside the same
// work on a plain one through the codec's file system and on a plain one
// through the engine's own file system, for page sizes 1024 and 4096.
// Inserts go 100 to a transaction, without waiting for the disk to flush.
// "select" runs with the default page cache (pages are decrypted once);
// "select-small-cache" keeps 8 pages, so that nearly every select reads and
// decrypts pages again.
#include "VZSqliteCodec.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>

namespace {

constexpr int kRows = 10000;

enum class EMode
{
    keyed,
    plainCodec,
    plainEngine
};

const char* modeName(EMode mode)
{
    switch (mode) {
    case EMode::keyed:
        return "keyed";
    case EMode::plainCodec:
        return "plain";
    case EMode::plainEngine:
        return "plain-engine-vfs";
    }
    return "";
}

std::string benchFile(EMode mode, int pageSize)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/kwzkf-bench-pagecrypt-" + std::to_string(getpid()) +
           "-" + modeName(mode) + "-" + std::to_string(pageSize) + ".db";
}

void removeFile(const std::string& file)
{
    std::remove(file.c_str());
    std::remove((file + "-journal").c_str());
}

sqlite3* openFor(EMode mode, const std::string& file)
{
    sqlite3* db = nullptr;
    const char* vfs = mode == EMode::plainEngine ? "unix" : vzcodec::codecVfsName();
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs) != SQLITE_OK)
        std::abort();
    if (mode == EMode::keyed && sqlite3_key(db, "7h5k9m2p", 8) != SQLITE_OK)
        std::abort();
    return db;
}

void exec(sqlite3* db, const char* sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        std::abort();
}

// The rows, 100 to a transaction.
void insertRows(sqlite3* db)
{
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t(id, name, body) VALUES(?, ?, ?)", -1, &insert, nullptr);
    for (int i = 1; i <= kRows; ++i) {
        if (i % 100 == 1)
            exec(db, "BEGIN");
        const std::string name = "visitor-" + std::to_string(i);
        const std::string body = "<msg>line " + std::to_string(i) + " of a conversation with a visitor</msg>";
        sqlite3_bind_int(insert, 1, i);
        sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, body.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE)
            std::abort();
        sqlite3_reset(insert);
        if (i % 100 == 0)
            exec(db, "COMMIT");
    }
    sqlite3_finalize(insert);
}

sqlite3* createTable(EMode mode, const std::string& file, int pageSize)
{
    removeFile(file);
    sqlite3* db = openFor(mode, file);
    exec(db, ("PRAGMA page_size=" + std::to_string(pageSize)).c_str());
    exec(db, "PRAGMA synchronous=OFF"); // the disk's flush time is not the codec's cost
    exec(db, "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, body TEXT)");
    return db;
}

void benchInsert(benchmark::State& state, EMode mode, int pageSize)
{
    const std::string file = benchFile(mode, pageSize);
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3* db = createTable(mode, file, pageSize);
        state.ResumeTiming();
        insertRows(db);
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    removeFile(file);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void benchSelect(benchmark::State& state, EMode mode, int pageSize, int cachePages)
{
    const std::string file = benchFile(mode, pageSize);
    {
        sqlite3* db = createTable(mode, file, pageSize);
        insertRows(db);
        sqlite3_close(db);
    }
    std::mt19937 random(4711);
    std::uniform_int_distribution<int> ids(1, kRows);
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3* db = openFor(mode, file); // a cold page cache for every round
        if (cachePages)
            exec(db, ("PRAGMA cache_size=" + std::to_string(cachePages)).c_str());
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(db, "SELECT name, body FROM t WHERE id=?", -1, &select, nullptr);
        state.ResumeTiming();
        for (int i = 0; i < kRows; ++i) {
            sqlite3_bind_int(select, 1, ids(random));
            if (sqlite3_step(select) != SQLITE_ROW)
                std::abort();
            benchmark::DoNotOptimize(sqlite3_column_text(select, 1));
            sqlite3_reset(select);
        }
        state.PauseTiming();
        sqlite3_finalize(select);
        sqlite3_close(db);
        state.ResumeTiming();
    }
    removeFile(file);
    state.SetItemsProcessed(state.iterations() * kRows);
}

[[maybe_unused]] const bool g_registered = [] {
    vzcodec::installCodecVfs();
    for (int pageSize : {1024, 4096}) {
        for (EMode mode : {EMode::plainEngine, EMode::plainCodec, EMode::keyed}) {
            const std::string suffix = std::string("/") + modeName(mode) + "/" + std::to_string(pageSize);
            benchmark::RegisterBenchmark(("insert" + suffix).c_str(), benchInsert, mode, pageSize)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Repetitions(5)
                ->ReportAggregatesOnly(true);
            benchmark::RegisterBenchmark(("select" + suffix).c_str(), benchSelect, mode, pageSize, 0)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Repetitions(5)
                ->ReportAggregatesOnly(true);
            benchmark::RegisterBenchmark(("select-small-cache" + suffix).c_str(), benchSelect, mode, pageSize,
                                         8)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Repetitions(5)
                ->ReportAggregatesOnly(true);
        }
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
