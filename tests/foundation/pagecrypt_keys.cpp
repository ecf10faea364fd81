// Keying, wrong keys, re-keying in every direction, ATTACH keying, page size
// changes, WAL refusal and temporary files of keyed databases.
#include "pagecrypt_support.h"

#include <atomic>
#include <cstdio>
#include <ostream>
#include <thread>
#include <vector>

using namespace pagecrypt_test;

namespace {

const char kNotADatabase[] = "file is not a database";

int keyOf(sqlite3* db, const std::string& passphrase)
{
    return sqlite3_key(db, passphrase.data(), static_cast<int>(passphrase.size()));
}

int rekeyOf(sqlite3* db, const std::string& passphrase)
{
    return sqlite3_rekey(db, passphrase.data(), static_cast<int>(passphrase.size()));
}

class PageCryptKeys : public CPageCryptTest
{
protected:
    // A file with 150 rows under the passphrase ("" for plain).
    std::string makeFile(const std::string& name, const std::string& passphrase, int pageSize = 4096)
    {
        const std::string file = path(name);
        DbPtr db = openDb(file, passphrase);
        EXPECT_EQ(exec(db.get(), "PRAGMA page_size=" + std::to_string(pageSize)), SQLITE_OK);
        fillTable(db.get(), "row", 150);
        return file;
    }

    // The file opens under the passphrase and holds the rows; the wrong one is refused.
    void expectReadable(const std::string& file, const std::string& passphrase,
                        const std::string& label = "row", int count = 150)
    {
        DbPtr db = openDb(file, passphrase);
        EXPECT_EQ(first(db.get(), "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(first(db.get(), "SELECT count(*) FROM t"), std::to_string(count));
        EXPECT_EQ(first(db.get(), "SELECT v FROM t WHERE id=1"), label + " 0 " + std::string(40, 'x'));
        EXPECT_EQ(pythonDump(file, passphrase), expectedDump(label, count));
    }
};

TEST_F(PageCryptKeys, EmptyPassphraseLeavesTheFilePlain)
{
    const std::string file = makeFile("plain.db", "");
    EXPECT_TRUE(hasPlainHeader(readFile(file)));
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    DbPtr db(raw);
    EXPECT_EQ(sqlite3_key(db.get(), nullptr, 0), SQLITE_OK);
    EXPECT_EQ(sqlite3_key(db.get(), "x", 0), SQLITE_OK);
    EXPECT_EQ(first(db.get(), "SELECT count(*) FROM t"), "150");
}

TEST_F(PageCryptKeys, KeyedFileHidesItsHeaderAndRows)
{
    const std::string file = makeFile("keyed.db", "secret");
    const std::string bytes = readFile(file);
    EXPECT_FALSE(hasPlainHeader(bytes));
    EXPECT_EQ(bytes.find("row 1"), std::string::npos);
    expectReadable(file, "secret");
}

// A wrong passphrase gets the engine's own error and leaves every byte as it was.
TEST_F(PageCryptKeys, WrongPassphraseIsRefusedAndChangesNothing)
{
    const std::string file = makeFile("keyed.db", "right");
    const std::string before = readFile(file);
    for (const std::string wrong : {"wrong", "", "righ", "right "}) {
        DbPtr db = openDb(file, wrong);
        for (const char* sql : {"SELECT count(*) FROM t", "INSERT INTO t(v) VALUES('x')", "CREATE TABLE u(x)",
                                "PRAGMA user_version=5", "VACUUM"}) {
            EXPECT_EQ(exec(db.get(), sql), SQLITE_NOTADB) << wrong << ": " << sql;
            EXPECT_STREQ(sqlite3_errmsg(db.get()), kNotADatabase);
        }
        db.reset();
        EXPECT_EQ(readFile(file), before) << wrong;
        EXPECT_FALSE(fileExists(file + "-journal"));
    }
    expectReadable(file, "right");
}

// Giving the right passphrase after a wrong one on the same connection works.
TEST_F(PageCryptKeys, SecondTryOnTheSameConnection)
{
    const std::string file = makeFile("keyed.db", "right", 1024);
    DbPtr db = openDb(file, "wrong");
    EXPECT_EQ(exec(db.get(), "SELECT count(*) FROM t"), SQLITE_NOTADB);
    ASSERT_EQ(keyOf(db.get(), "right"), SQLITE_OK);
    EXPECT_EQ(first(db.get(), "SELECT count(*) FROM t"), "150");
    EXPECT_EQ(first(db.get(), "PRAGMA page_size"), "1024");
    ASSERT_EQ(exec(db.get(), "INSERT INTO t(v) VALUES('second try')"), SQLITE_OK);
    db.reset();
    DbPtr again = openDb(file, "right");
    EXPECT_EQ(first(again.get(), "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(first(again.get(), "SELECT count(*) FROM t"), "151");
}

TEST_F(PageCryptKeys, PragmaKeyKeysLikeTheCall)
{
    const std::string file = makeFile("keyed.db", "by call");
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    DbPtr db(raw);
    ASSERT_EQ(exec(db.get(), "PRAGMA key='by call'"), SQLITE_OK);
    EXPECT_EQ(first(db.get(), "SELECT count(*) FROM t"), "150");
}

struct SRekeyCase
{
    const char* name;
    const char* from;
    const char* to;
};

void PrintTo(const SRekeyCase& c, std::ostream* out)
{
    *out << c.name;
}

class PageCryptRekey : public PageCryptKeys, public ::testing::WithParamInterface<SRekeyCase>
{
};

// Every direction, checked on the bytes, by the Python reader, in the same
// connection and after reopening; the old passphrase no longer opens the file.
TEST_P(PageCryptRekey, RewritesEveryPageUnderTheNewKey)
{
    const std::string from = GetParam().from;
    const std::string to = GetParam().to;
    for (int pageSize : {1024, 4096}) {
        const std::string file = makeFile("rekey" + std::to_string(pageSize) + ".db", from, pageSize);
        {
            DbPtr db = openDb(file, from);
            ASSERT_EQ(exec(db.get(), "PRAGMA cache_size=4"), SQLITE_OK); // fewer than the file's pages
            ASSERT_EQ(rekeyOf(db.get(), to), SQLITE_OK) << sqlite3_errmsg(db.get());
            EXPECT_EQ(first(db.get(), "SELECT count(*) FROM t"), "150");
            ASSERT_EQ(exec(db.get(), "INSERT INTO t(v) VALUES('after')"), SQLITE_OK);
            ASSERT_EQ(exec(db.get(), "DELETE FROM t WHERE v='after'"), SQLITE_OK);
        }
        const std::string bytes = readFile(file);
        EXPECT_EQ(hasPlainHeader(bytes), to.empty());
        EXPECT_EQ(bytes.find("row 1") == std::string::npos, !to.empty());
        EXPECT_EQ(bytes.size() % pageSize, 0u);
        expectReadable(file, to);
        DbPtr old = openDb(file, from);
        EXPECT_EQ(exec(old.get(), "SELECT count(*) FROM t"), SQLITE_NOTADB);
    }
}

INSTANTIATE_TEST_SUITE_P(Directions, PageCryptRekey,
                         ::testing::Values(SRekeyCase{"PlainToKeyed", "", "new key"},
                                           SRekeyCase{"KeyedToOtherKey", "old key", "new key"},
                                           SRekeyCase{"KeyedToPlain", "old key", ""}),
                         [](const ::testing::TestParamInfo<SRekeyCase>& info) { return info.param.name; });

TEST_F(PageCryptKeys, RekeyOfAPlainFileToPlainDoesNothing)
{
    const std::string file = makeFile("plain.db", "");
    const std::string before = readFile(file);
    DbPtr db = openDb(file, "");
    EXPECT_EQ(sqlite3_rekey(db.get(), nullptr, 0), SQLITE_OK);
    db.reset();
    EXPECT_EQ(readFile(file), before);
}

// A re-key that cannot run leaves the file and the connection under the old key.
TEST_F(PageCryptKeys, FailedRekeyKeepsTheOldKey)
{
    const std::string file = makeFile("keyed.db", "old");
    const std::string before = readFile(file);
    {
        DbPtr db = openDb(file, "old");
        ASSERT_EQ(exec(db.get(), "BEGIN"), SQLITE_OK);
        ASSERT_EQ(exec(db.get(), "INSERT INTO t(v) VALUES('pending')"), SQLITE_OK);
        EXPECT_NE(rekeyOf(db.get(), "new"), SQLITE_OK);
        ASSERT_EQ(exec(db.get(), "ROLLBACK"), SQLITE_OK);

        sqlite3_stmt* reading = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db.get(), "SELECT v FROM t", -1, &reading, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(reading), SQLITE_ROW);
        EXPECT_NE(rekeyOf(db.get(), "new"), SQLITE_OK);
        sqlite3_finalize(reading);
        EXPECT_EQ(first(db.get(), "SELECT count(*) FROM t"), "150");
    }
    EXPECT_EQ(readFile(file), before);
    expectReadable(file, "old");

    // A wrong current key is refused before anything is written.
    {
        DbPtr db = openDb(file, "not the key");
        EXPECT_EQ(rekeyOf(db.get(), "new"), SQLITE_NOTADB);
    }
    EXPECT_EQ(readFile(file), before);
}

TEST_F(PageCryptKeys, AttachWithoutKeyTakesTheMainKey)
{
    const std::string mainFile = makeFile("main.db", "main key");
    const std::string other = path("attached.db");
    {
        DbPtr db = openDb(mainFile, "main key");
        ASSERT_EQ(exec(db.get(), "ATTACH '" + other + "' AS aux"), SQLITE_OK) << sqlite3_errmsg(db.get());
        ASSERT_EQ(exec(db.get(), "CREATE TABLE aux.t(id INTEGER PRIMARY KEY, v TEXT)"), SQLITE_OK);
        ASSERT_EQ(exec(db.get(), "INSERT INTO aux.t SELECT * FROM main.t"), SQLITE_OK);
        ASSERT_EQ(exec(db.get(), "DETACH aux"), SQLITE_OK);
        // Again, now reading the existing file, and with KEY NULL and KEY ''.
        for (const char* clause : {"", " KEY NULL", " KEY ''"}) {
            ASSERT_EQ(exec(db.get(), "ATTACH '" + other + "' AS aux" + clause), SQLITE_OK) << clause;
            EXPECT_EQ(first(db.get(), "SELECT count(*) FROM aux.t"), "150") << clause;
            ASSERT_EQ(exec(db.get(), "DETACH aux"), SQLITE_OK);
        }
    }
    EXPECT_FALSE(hasPlainHeader(readFile(other)));
    expectReadable(other, "main key");
}

TEST_F(PageCryptKeys, AttachWithKeyClause)
{
    for (const std::string mainKey : {"", "main key"}) {
        const std::string mainFile = makeFile("main" + std::to_string(mainKey.size()) + ".db", mainKey);
        const std::string other = path("keyed-attach" + std::to_string(mainKey.size()) + ".db");
        {
            DbPtr db = openDb(mainFile, mainKey);
            sqlite3_stmt* attach = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(db.get(), "ATTACH ?1 AS aux KEY ?2", -1, &attach, nullptr),
                      SQLITE_OK);
            sqlite3_bind_text(attach, 1, other.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(attach, 2, "it's other", -1, SQLITE_STATIC);
            ASSERT_EQ(sqlite3_step(attach), SQLITE_DONE) << sqlite3_errmsg(db.get());
            sqlite3_finalize(attach);
            ASSERT_EQ(exec(db.get(), "CREATE TABLE aux.t(id INTEGER PRIMARY KEY, v TEXT)"), SQLITE_OK);
            ASSERT_EQ(exec(db.get(), "INSERT INTO aux.t SELECT * FROM main.t"), SQLITE_OK);
        }
        expectReadable(other, "it's other");
        expectReadable(mainFile, mainKey);
    }
}

TEST_F(PageCryptKeys, AttachOfAPlainMainWithoutKeyStaysPlain)
{
    const std::string mainFile = makeFile("main.db", "");
    const std::string other = path("plain-attach.db");
    {
        DbPtr db = openDb(mainFile, "");
        ASSERT_EQ(exec(db.get(), "ATTACH '" + other + "' AS aux"), SQLITE_OK);
        ASSERT_EQ(exec(db.get(), "CREATE TABLE aux.t(x)"), SQLITE_OK);
    }
    EXPECT_TRUE(hasPlainHeader(readFile(other)));
}

TEST_F(PageCryptKeys, AttachWithAKeyThatIsNoTextIsRefused)
{
    const std::string mainFile = makeFile("main.db", "k");
    const std::string other = path("refused.db");
    DbPtr db = openDb(mainFile, "k");
    EXPECT_EQ(exec(db.get(), "ATTACH '" + other + "' AS aux KEY 42"), SQLITE_CANTOPEN);
    EXPECT_EQ(exec(db.get(), "ATTACH '" + other + "' AS aux KEY 'a' || 'b'"), SQLITE_CANTOPEN);
    EXPECT_FALSE(fileExists(other));
    // The refusal does not stick to the next open on this thread.
    ASSERT_EQ(exec(db.get(), "ATTACH '" + other + "' AS aux KEY 'fine'"), SQLITE_OK);
    ASSERT_EQ(exec(db.get(), "CREATE TABLE aux.t(x)"), SQLITE_OK);
}

// The engine passes ATTACH's key text in the database's encoding: a UTF-16
// main database keys with the UTF-16 bytes of the text.
TEST_F(PageCryptKeys, AttachKeyTextFollowsTheDatabaseEncoding)
{
    const std::string mainFile = path("utf16.db");
    const std::string other = path("utf16-attach.db");
    {
        sqlite3* raw = nullptr;
        const std::u16string name(mainFile.begin(), mainFile.end());
        ASSERT_EQ(sqlite3_open16(name.c_str(), &raw), SQLITE_OK);
        DbPtr db(raw);
        ASSERT_EQ(keyOf(db.get(), "m"), SQLITE_OK);
        ASSERT_EQ(exec(db.get(), "CREATE TABLE t(x)"), SQLITE_OK);
        ASSERT_EQ(first(db.get(), "PRAGMA encoding"), "UTF-16le");
        ASSERT_EQ(exec(db.get(), "ATTACH '" + other + "' AS aux KEY 'k1'"), SQLITE_OK);
        ASSERT_EQ(exec(db.get(), "CREATE TABLE aux.t(x); INSERT INTO aux.t VALUES('wide')"), SQLITE_OK);
    }
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(other.c_str(), &raw), SQLITE_OK);
    DbPtr db(raw);
    ASSERT_EQ(sqlite3_key(db.get(),
                          "k\0"
                          "1\0",
                          4),
              SQLITE_OK);
    EXPECT_EQ(first(db.get(), "SELECT x FROM t"), "wide");
}

TEST_F(PageCryptKeys, KeyingAFileOpenedOutsideTheCodecIsAnError)
{
    const std::string file = makeFile("plain.db", "");
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, "unix"), SQLITE_OK);
    DbPtr db(raw);
    EXPECT_EQ(keyOf(db.get(), "k"), SQLITE_ERROR);
    EXPECT_STREQ(sqlite3_errmsg(db.get()), "the database file was not opened through the page codec");
    EXPECT_EQ(rekeyOf(db.get(), "k"), SQLITE_ERROR);
    EXPECT_TRUE(hasPlainHeader(readFile(file)));
}

TEST_F(PageCryptKeys, OpenKeyedDatabaseHelper)
{
    const std::string file = makeFile("keyed.db", vzcodec::localDatabaseKey());
    sqlite3* raw = nullptr;
    ASSERT_EQ(vzcodec::openKeyedDatabase(file, vzcodec::localDatabaseKey(), &raw), SQLITE_OK);
    DbPtr db(raw);
    EXPECT_EQ(first(db.get(), "SELECT count(*) FROM t"), "150");
    EXPECT_EQ(vzcodec::openKeyedDatabase(path("missing/x.db"), "k", &raw), SQLITE_CANTOPEN);
    EXPECT_EQ(raw, nullptr);
}

// VACUUM with a new page size: the file is laid out and encrypted page by page
// in the new size.
TEST_F(PageCryptKeys, PageSizeChangeByVacuum)
{
    for (const auto& sizes : {std::pair<int, int>{4096, 1024}, std::pair<int, int>{1024, 4096}}) {
        const std::string file = makeFile("vacuum" + std::to_string(sizes.first) + ".db", "vk", sizes.first);
        {
            DbPtr db = openDb(file, "vk");
            ASSERT_EQ(exec(db.get(), "PRAGMA page_size=" + std::to_string(sizes.second)), SQLITE_OK);
            ASSERT_EQ(exec(db.get(), "VACUUM"), SQLITE_OK) << sqlite3_errmsg(db.get());
            EXPECT_EQ(first(db.get(), "PRAGMA page_size"), std::to_string(sizes.second));
            EXPECT_EQ(first(db.get(), "SELECT count(*) FROM t"), "150");
        }
        const std::string bytes = readFile(file);
        EXPECT_EQ(bytes.size() % sizes.second, 0u);
        EXPECT_FALSE(hasPlainHeader(bytes));
        expectReadable(file, "vk");
        // The engine learns the page size from the header at the first read:
        // before the key it could not read it.
        DbPtr db = openDb(file, "vk");
        EXPECT_EQ(first(db.get(), "SELECT count(*) FROM t"), "150");
        EXPECT_EQ(first(db.get(), "PRAGMA page_size"), std::to_string(sizes.second));
    }
}

TEST_F(PageCryptKeys, VacuumIntoKeepsTheKey)
{
    const std::string file = makeFile("source.db", "vk");
    const std::string copy = path("copy.db");
    {
        DbPtr db = openDb(file, "vk");
        ASSERT_EQ(exec(db.get(), "VACUUM INTO '" + copy + "'"), SQLITE_OK) << sqlite3_errmsg(db.get());
    }
    EXPECT_FALSE(hasPlainHeader(readFile(copy)));
    expectReadable(copy, "vk");
}

// The format has no WAL: a keyed file keeps its rollback journal.
TEST_F(PageCryptKeys, WalIsRefused)
{
    const std::string file = makeFile("keyed.db", "wk");
    {
        DbPtr db = openDb(file, "wk");
        EXPECT_EQ(first(db.get(), "PRAGMA journal_mode=WAL"), "delete");
        ASSERT_EQ(exec(db.get(), "INSERT INTO t(v) VALUES('more')"), SQLITE_OK);
        EXPECT_FALSE(fileExists(file + "-wal"));
    }
    {
        DbPtr db = openDb(file, "wk");
        ASSERT_EQ(exec(db.get(), "PRAGMA locking_mode=EXCLUSIVE"), SQLITE_OK);
        const std::vector<std::string> rows = query(db.get(), "PRAGMA journal_mode=WAL");
        ASSERT_FALSE(rows.empty());
        EXPECT_NE(rows.back(), "wal");
    }
    DbPtr db = openDb(file, "wk");
    EXPECT_EQ(first(db.get(), "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(first(db.get(), "SELECT count(*) FROM t"), "151");
    EXPECT_EQ(first(db.get(), "PRAGMA journal_mode"), "delete");
    EXPECT_FALSE(fileExists(file + "-wal"));
}

TEST_F(PageCryptKeys, JournalModesTruncateAndPersist)
{
    for (const char* mode : {"truncate", "persist"}) {
        const std::string file = makeFile(std::string(mode) + ".db", "jm");
        {
            DbPtr db = openDb(file, "jm");
            ASSERT_EQ(first(db.get(), std::string("PRAGMA journal_mode=") + mode), mode);
            ASSERT_EQ(exec(db.get(), "PRAGMA cache_size=2"), SQLITE_OK);
            for (int round = 0; round < 3; ++round) {
                ASSERT_EQ(exec(db.get(), "BEGIN"), SQLITE_OK);
                ASSERT_EQ(exec(db.get(), "UPDATE t SET v='temporary'"), SQLITE_OK);
                ASSERT_EQ(exec(db.get(), "ROLLBACK"), SQLITE_OK);
                ASSERT_EQ(exec(db.get(), "UPDATE t SET v=v WHERE id=1"), SQLITE_OK);
            }
        }
        expectReadable(file, "jm");
    }
}

// A second connection on the same keyed file sees what the first commits,
// also after a VACUUM that changed the page size under it.
TEST_F(PageCryptKeys, TwoConnectionsShareTheKeyedFile)
{
    const std::string file = makeFile("shared.db", "sk", 4096);
    DbPtr writer = openDb(file, "sk");
    DbPtr reader = openDb(file, "sk");
    EXPECT_EQ(first(reader.get(), "SELECT count(*) FROM t"), "150");
    ASSERT_EQ(exec(writer.get(), "INSERT INTO t(v) VALUES('one more')"), SQLITE_OK);
    EXPECT_EQ(first(reader.get(), "SELECT count(*) FROM t"), "151");
    ASSERT_EQ(exec(writer.get(), "PRAGMA page_size=1024; VACUUM"), SQLITE_OK) << sqlite3_errmsg(writer.get());
    EXPECT_EQ(first(reader.get(), "SELECT v FROM t WHERE id=151"), "one more");
    EXPECT_EQ(first(reader.get(), "PRAGMA page_size"), "1024");
    EXPECT_EQ(first(reader.get(), "PRAGMA integrity_check"), "ok");
}

TEST_F(PageCryptKeys, RekeyWhileAnotherConnectionReadsIsBusy)
{
    const std::string file = makeFile("busy.db", "old");
    const std::string before = readFile(file);
    DbPtr reader = openDb(file, "old");
    ASSERT_EQ(exec(reader.get(), "BEGIN; SELECT count(*) FROM t"), SQLITE_OK);
    {
        DbPtr db = openDb(file, "old");
        EXPECT_EQ(rekeyOf(db.get(), "new"), SQLITE_BUSY);
        EXPECT_EQ(first(db.get(), "SELECT count(*) FROM t"), "150");
    }
    ASSERT_EQ(exec(reader.get(), "COMMIT"), SQLITE_OK);
    reader.reset();
    EXPECT_EQ(readFile(file), before);
    expectReadable(file, "old");
}

// Rolling back to a savepoint after pages have spilled into the file reads
// the encrypted images back from the journals.
TEST_F(PageCryptKeys, SavepointRollbackAfterSpills)
{
    const std::string file = makeFile("savepoint.db", "sp", 1024);
    {
        DbPtr db = openDb(file, "sp");
        ASSERT_EQ(exec(db.get(), "PRAGMA cache_size=3"), SQLITE_OK);
        ASSERT_EQ(exec(db.get(), "BEGIN"), SQLITE_OK);
        ASSERT_EQ(exec(db.get(), "UPDATE t SET v = v || ' kept' WHERE id % 2 = 0"), SQLITE_OK);
        ASSERT_EQ(exec(db.get(), "SAVEPOINT s"), SQLITE_OK);
        ASSERT_EQ(exec(db.get(), "UPDATE t SET v = 'dropped ' || hex(randomblob(40))"), SQLITE_OK);
        ASSERT_EQ(exec(db.get(), "ROLLBACK TO s"), SQLITE_OK);
        ASSERT_EQ(exec(db.get(), "COMMIT"), SQLITE_OK);
    }
    DbPtr db = openDb(file, "sp");
    EXPECT_EQ(first(db.get(), "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(first(db.get(), "SELECT count(*) FROM t WHERE v LIKE '% kept'"), "75");
    EXPECT_EQ(first(db.get(), "SELECT count(*) FROM t WHERE v LIKE 'dropped%'"), "0");
}

TEST_F(PageCryptKeys, RekeyOfAFileWithAnAwkwardName)
{
    const std::string file = makeFile("\xe9\x85\x8d\xe7\xbd\xae #1?%20&x.db", "old");
    {
        DbPtr db = openDb(file, "old");
        ASSERT_EQ(rekeyOf(db.get(), "new"), SQLITE_OK) << sqlite3_errmsg(db.get());
    }
    expectReadable(file, "new");
}

TEST_F(PageCryptKeys, InMemoryDatabasesTakeKeysWithoutEffect)
{
    for (const char* name : {":memory:", ""}) {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(name, &raw), SQLITE_OK);
        DbPtr db(raw);
        EXPECT_EQ(keyOf(db.get(), "k"), SQLITE_OK) << name;
        fillTable(db.get(), "mem", 10);
        EXPECT_EQ(rekeyOf(db.get(), "k2"), SQLITE_OK) << name;
        EXPECT_EQ(first(db.get(), "SELECT count(*) FROM t"), "10") << name;
    }
    EXPECT_EQ(sqlite3_key(nullptr, "k", 1), SQLITE_MISUSE);
    EXPECT_EQ(sqlite3_rekey(nullptr, "k", 1), SQLITE_MISUSE);
}

// Keys and pending ATTACH keys belong to their connection and thread.
TEST_F(PageCryptKeys, ConnectionsOnSeveralThreads)
{
    constexpr int kThreads = 4;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int n = 0; n < kThreads; ++n) {
        threads.emplace_back([this, n, &failures] {
            const std::string id = std::to_string(n);
            DbPtr db = openDb(path("thread" + id + ".db"), "main " + id);
            for (int round = 0; round < 20; ++round) {
                const std::string sql =
                    "ATTACH '" + path("side" + id + ".db") + "' AS side KEY 'side " + id +
                    "'; CREATE TABLE IF NOT EXISTS side.t(x); INSERT INTO side.t VALUES(" +
                    std::to_string(round) + "); DETACH side";
                if (exec(db.get(), sql) != SQLITE_OK)
                    ++failures;
            }
            fillTable(db.get(), "thread " + id, 100);
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    for (int n = 0; n < kThreads; ++n) {
        const std::string id = std::to_string(n);
        expectReadable(path("thread" + id + ".db"), "main " + id, "thread " + id, 100);
        DbPtr side = openDb(path("side" + id + ".db"), "side " + id);
        EXPECT_EQ(first(side.get(), "SELECT count(*) FROM t"), "20");
    }
}

// The journal framing around the page images, written and read through the
// codec as the engine does: the header and the super-journal record stay in
// the clear (its name follows the lock-byte page number, even when it is
// exactly one page long), the image is encrypted under the database's key and
// its checksum is kept over the encrypted bytes.
TEST_F(PageCryptKeys, JournalFramingAroundThePageImages)
{
    const int pageSize = 512;
    const std::string file = path("framed.db");
    DbPtr db = openDb(file, "jk");
    ASSERT_EQ(exec(db.get(), "PRAGMA page_size=512; CREATE TABLE t(x)"), SQLITE_OK);
    sqlite3_vfs* vfs = sqlite3_vfs_find(vzcodec::codecVfsName());
    ASSERT_NE(vfs, nullptr);
    const char* journalName = sqlite3_filename_journal(sqlite3_db_filename(db.get(), "main"));
    std::vector<uint64_t> memory((vfs->szOsFile + 7) / 8);
    auto* journal = reinterpret_cast<sqlite3_file*>(memory.data());

    auto put32 = [](std::string& out, uint32_t v) {
        for (int shift : {24, 16, 8, 0})
            out += static_cast<char>((v >> shift) & 0xff);
    };
    auto get32 = [](const std::string& in, size_t at) {
        const auto* p = reinterpret_cast<const uint8_t*>(in.data() + at);
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    };
    auto checksum = [pageSize](const std::string& image, uint32_t seed) {
        for (int i = pageSize - 200; i > 0; i -= 200)
            seed += static_cast<uint8_t>(image[i]);
        return seed;
    };
    std::string header(8, '\0'); // no magic: never taken for a hot journal
    for (uint32_t field : {2u, 7u, 1u, 512u, uint32_t(pageSize)})
        put32(header, field);
    header.resize(512, '\0');
    std::string image;
    for (int i = 0; i < pageSize; ++i)
        image += static_cast<char>('A' + i % 26);
    const std::string name(pageSize, 'n'); // a super-journal name one page long
    std::string pageNumber, lockPage, sum, nameLength;
    put32(pageNumber, 2);
    put32(lockPage, 0x40000000u / pageSize + 1);
    put32(sum, checksum(image, 7));
    put32(nameLength, pageSize);

    int outFlags = 0;
    ASSERT_EQ(vfs->xOpen(vfs, journalName, journal,
                         SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &outFlags),
              SQLITE_OK);
    auto write = [journal](const std::string& bytes, sqlite3_int64 at) {
        EXPECT_EQ(journal->pMethods->xWrite(journal, bytes.data(), int(bytes.size()), at), SQLITE_OK);
    };
    write(header, 0);
    write(pageNumber, 512);
    write(image, 516);
    write(sum, 516 + pageSize);
    write(lockPage, 520 + pageSize);
    write(name, 524 + pageSize);
    write(nameLength, 524 + 2 * pageSize);

    // Read back through the codec as a playback would.
    std::string back(pageSize, '\0');
    std::string field(4, '\0');
    ASSERT_EQ(journal->pMethods->xRead(journal, &field[0], 4, 512), SQLITE_OK);
    ASSERT_EQ(journal->pMethods->xRead(journal, &back[0], pageSize, 516), SQLITE_OK);
    EXPECT_EQ(back, image);
    ASSERT_EQ(journal->pMethods->xRead(journal, &field[0], 4, 516 + pageSize), SQLITE_OK);
    EXPECT_EQ(get32(field, 0), checksum(image, 7));
    ASSERT_EQ(journal->pMethods->xRead(journal, &back[0], pageSize, 524 + pageSize), SQLITE_OK);
    EXPECT_EQ(back, name);
    ASSERT_EQ(journal->pMethods->xClose(journal), SQLITE_OK);

    const std::string raw = readFile(file + "-journal");
    std::remove((file + "-journal").c_str());
    ASSERT_EQ(raw.size(), size_t(528 + 2 * pageSize));
    EXPECT_EQ(raw.substr(0, 512), header);
    const std::string stored = raw.substr(516, pageSize);
    EXPECT_NE(stored, image);
    EXPECT_EQ(get32(raw, 516 + pageSize), checksum(stored, 7));
    EXPECT_EQ(raw.substr(520 + pageSize, 4), lockPage);
    EXPECT_EQ(raw.substr(524 + pageSize, pageSize), name);

    const std::string copy = path("framed-journal");
    writeFile(copy, raw);
    const SPython r = runPagecrypt({"journal", QString::fromStdString(copy), "jk", "ABCDEFGHIJ"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "2 ok page marker\n");
}

// Temporary tables, big sorts and statement journals of a keyed connection
// go through temporary files with keys of their own and read back intact.
TEST_F(PageCryptKeys, TemporaryFilesReadBack)
{
    const std::string file = makeFile("keyed.db", "tk");
    DbPtr db = openDb(file, "tk");
    ASSERT_EQ(exec(db.get(), "PRAGMA temp_store=FILE; PRAGMA cache_size=5"), SQLITE_OK);
    ASSERT_EQ(exec(db.get(), "CREATE TEMP TABLE big(id INTEGER PRIMARY KEY, v TEXT UNIQUE)"), SQLITE_OK);
    ASSERT_EQ(exec(db.get(),
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<4000) "
                   "INSERT INTO big(v) SELECT printf('%08d', (i*7919)%4001) || zeroblob(60) FROM n"),
              SQLITE_OK)
        << sqlite3_errmsg(db.get());
    EXPECT_EQ(first(db.get(), "SELECT count(*) FROM (SELECT v FROM big ORDER BY random())"), "4000");
    // A multi-row statement that fails half way is undone from its statement journal.
    ASSERT_EQ(exec(db.get(), "CREATE UNIQUE INDEX tv ON t(v)"), SQLITE_OK);
    EXPECT_EQ(exec(db.get(), "UPDATE t SET v = CASE WHEN id < 140 THEN v || ' changed' ELSE 'same' END"),
              SQLITE_CONSTRAINT);
    EXPECT_EQ(first(db.get(), "SELECT count(*) FROM t WHERE v LIKE '% changed'"), "0");
    EXPECT_EQ(first(db.get(), "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(first(db.get(), "PRAGMA temp.integrity_check"), "ok");
}

} // namespace
