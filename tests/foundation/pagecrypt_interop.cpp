// Files checked both ways against the independent Python reader/writer:
// ours decrypt there, theirs open here, journal images are encrypted.
#include "pagecrypt_support.h"

using namespace pagecrypt_test;

namespace {

class PageCryptInterop : public CPageCryptTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(PageCryptInterop, KeyedFileWrittenHereReadsInPython)
{
    const int pageSize = GetParam();
    const int rows = pageSize * 4 / 50; // about four pages
    const std::string file = path("keyed.db");
    {
        DbPtr db = openDb(file, "7h5k9m2p");
        ASSERT_EQ(exec(db.get(), "PRAGMA page_size=" + std::to_string(pageSize)), SQLITE_OK);
        fillTable(db.get(), "row", rows);
        EXPECT_EQ(first(db.get(), "PRAGMA page_size"), std::to_string(pageSize));
    }
    const std::string bytes = readFile(file);
    ASSERT_GT(bytes.size(), size_t(pageSize) * 3);
    EXPECT_EQ(bytes.size() % pageSize, 0u);
    EXPECT_FALSE(hasPlainHeader(bytes));
    EXPECT_EQ(bytes.find("row 17 "), std::string::npos);
    EXPECT_EQ(pythonDump(file, "7h5k9m2p"), expectedDump("row", rows));
}

TEST_P(PageCryptInterop, FileEncryptedInPythonOpensHere)
{
    const int pageSize = GetParam();
    const std::string plainFile = path("plain.db");
    const std::string keyedFile = path("from-python.db");
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(
            sqlite3_open_v2(plainFile.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, "unix"),
            SQLITE_OK);
        DbPtr db(raw);
        ASSERT_EQ(exec(db.get(), "PRAGMA page_size=" + std::to_string(pageSize)), SQLITE_OK);
        fillTable(db.get(), "py", 250);
    }
    const SPython r = runPagecrypt({"encrypt", QString::fromStdString(plainFile),
                                    QString::fromStdString(keyedFile), "pass phrase \xe4\xb8\xad"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_FALSE(hasPlainHeader(readFile(keyedFile)));

    DbPtr db = openDb(keyedFile, "pass phrase \xe4\xb8\xad");
    EXPECT_EQ(first(db.get(), "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(first(db.get(), "SELECT count(*) FROM t"), "250");
    EXPECT_EQ(first(db.get(), "SELECT v FROM t WHERE id=123"), "py 122 " + std::string(40, 'x'));
    // Written here afterwards, still readable there.
    ASSERT_EQ(exec(db.get(), "UPDATE t SET v='changed' WHERE id=5"), SQLITE_OK);
    db.reset();
    EXPECT_NE(pythonDump(keyedFile, "pass phrase \xe4\xb8\xad").find("\nt|5|changed\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(PageSizes, PageCryptInterop, ::testing::Values(512, 1024, 4096, 65536));

// A journal copied in the middle of a transaction: its images are the old
// pages encrypted under the key, with checksums over the encrypted bytes.
TEST_F(CPageCryptTest, JournalImagesAreEncryptedUnderTheKey)
{
    const std::string file = path("journaled.db");
    DbPtr db = openDb(file, "jk");
    fillTable(db.get(), "old", 200);
    ASSERT_EQ(exec(db.get(), "PRAGMA cache_size=2"), SQLITE_OK); // spills: the journal is synced
    ASSERT_EQ(exec(db.get(), "BEGIN"), SQLITE_OK);
    ASSERT_EQ(exec(db.get(), "UPDATE t SET v='new value for every row'"), SQLITE_OK);
    ASSERT_EQ(exec(db.get(), "CREATE TABLE u(x)"), SQLITE_OK); // journals page 1 as well
    const std::string journal = readFile(file + "-journal");
    ASSERT_EQ(exec(db.get(), "COMMIT"), SQLITE_OK);
    db.reset();

    ASSERT_GT(journal.size(), 4096u);
    EXPECT_EQ(journal.find("old 1"), std::string::npos);
    EXPECT_EQ(journal.find(kPlainHeader), std::string::npos);
    const std::string copy = path("journal-copy");
    writeFile(copy, journal);
    const SPython r = runPagecrypt({"journal", QString::fromStdString(copy), "jk", "old 1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("1 ok header"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" marker"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("bad-checksum"), std::string::npos) << r.out;
}

} // namespace
