// A writer killed (SIGKILL) in the middle of a write transaction, after it
// has already overwritten pages of the file: the file and its hot journal
// open intact under the key, with the old content.
#include "pagecrypt_support.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

#include <chrono>
#include <cstdio>
#include <thread>

using namespace pagecrypt_test;

namespace {

const char kChildFileVariable[] = "VZ_PAGECRYPT_CHILD_DB";
const char kReady[] = "PAGECRYPT-CHILD-READY";
const char kKey[] = "crash key";

// Runs only as the child process of the test below.
TEST(PageCryptCrashChild, WriteUntilKilled)
{
    const std::string file = qEnvironmentVariable(kChildFileVariable).toStdString();
    if (file.empty())
        GTEST_SKIP() << "runs as the child of KilledWriterLeavesARecoverableFile";
    const std::string before = readFile(file);
    DbPtr db = openDb(file, kKey);
    ASSERT_EQ(exec(db.get(), "PRAGMA cache_size=5"), SQLITE_OK); // dirty pages spill into the file
    ASSERT_EQ(exec(db.get(), "BEGIN"), SQLITE_OK);
    bool changed = false;
    for (int round = 0; round < 50 && !changed; ++round) {
        ASSERT_EQ(exec(db.get(), "UPDATE t SET v = 'new ' || id || ' ' || hex(randomblob(30))"), SQLITE_OK);
        ASSERT_EQ(exec(db.get(), "INSERT INTO t(v) SELECT 'added ' || hex(randomblob(60)) FROM t LIMIT 50"),
                  SQLITE_OK);
        changed = readFile(file) != before;
    }
    ASSERT_TRUE(changed);
    std::printf("%s\n", kReady);
    std::fflush(stdout);
    for (int i = 0; i < 600; ++i) // killed long before this ends
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    FAIL() << "not killed";
}

class PageCryptCrash : public CPageCryptTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(PageCryptCrash, KilledWriterLeavesARecoverableFile)
{
    const int pageSize = GetParam();
    const std::string file = path("crash.db");
    {
        DbPtr db = openDb(file, kKey);
        ASSERT_EQ(exec(db.get(), "PRAGMA page_size=" + std::to_string(pageSize)), SQLITE_OK);
        fillTable(db.get(), "old", 300);
    }
    const std::string before = readFile(file);

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kChildFileVariable, QString::fromStdString(file));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=PageCryptCrashChild.WriteUntilKilled"});
    ASSERT_TRUE(child.waitForStarted(10000));
    QByteArray output;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!output.contains(kReady) && child.state() == QProcess::Running &&
           std::chrono::steady_clock::now() < deadline) {
        child.waitForReadyRead(500);
        output += child.readAllStandardOutput();
    }
    child.kill();
    child.waitForFinished(10000);
    ASSERT_TRUE(output.contains(kReady))
        << output.toStdString() << child.readAllStandardError().toStdString();

    // The crash really left a changed file and a hot journal behind.
    const std::string journal = readFile(file + "-journal");
    ASSERT_GT(journal.size(), size_t(pageSize));
    ASSERT_NE(readFile(file), before);
    const std::string wrongCopy = path("wrong.db");
    writeFile(wrongCopy, readFile(file));
    writeFile(wrongCopy + "-journal", journal);

    {
        DbPtr db = openDb(file, kKey);
        EXPECT_EQ(first(db.get(), "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(first(db.get(), "SELECT count(*) FROM t"), "300");
        EXPECT_EQ(first(db.get(), "SELECT count(*) FROM t WHERE v LIKE 'old %'"), "300");
    }
    EXPECT_FALSE(fileExists(file + "-journal"));
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(pythonDump(file, kKey), expectedDump("old", 300));

    // Rolled back by a reader with the wrong passphrase, the file still comes
    // back byte for byte: the journal restores the encrypted pages as they were.
    {
        DbPtr db = openDb(wrongCopy, "not the key");
        EXPECT_EQ(exec(db.get(), "SELECT count(*) FROM t"), SQLITE_NOTADB);
    }
    EXPECT_EQ(readFile(wrongCopy), before);
}

INSTANTIATE_TEST_SUITE_P(PageSizes, PageCryptCrash, ::testing::Values(1024, 4096));

} // namespace
