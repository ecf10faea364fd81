#pragma once
// Helpers shared by the page-encryption tests: files, connections and the
// independent Python reader/writer of the format (tests/service/pagecrypt.py).

#include "VZSqliteCodec.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace pagecrypt_test {

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline bool fileExists(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return in.good();
}

const char kPlainHeader[] = "SQLite format 3";

inline bool hasPlainHeader(const std::string& bytes)
{
    return bytes.compare(0, sizeof(kPlainHeader), std::string(kPlainHeader, sizeof(kPlainHeader))) == 0;
}

struct SDbCloser
{
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using DbPtr = std::unique_ptr<sqlite3, SDbCloser>;

// Opens through the default file system (the codec's) and keys; empty passphrase: plain.
inline DbPtr openDb(const std::string& path, const std::string& passphrase)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_key(db, passphrase.data(), static_cast<int>(passphrase.size())), SQLITE_OK);
    return DbPtr(db);
}

inline int exec(sqlite3* db, const std::string& sql)
{
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

// Rows as "a|b|c" lines, or "error <code> <message>".
inline std::vector<std::string> query(sqlite3* db, const std::string& sql)
{
    std::vector<std::string> rows;
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(statement)) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            if (i)
                row += '|';
            const unsigned char* text = sqlite3_column_text(statement, i);
            row += text ? reinterpret_cast<const char*>(text) : "NULL";
        }
        rows.push_back(row);
        rc = SQLITE_OK;
    }
    if (rc != SQLITE_DONE && rc != SQLITE_OK)
        rows.push_back("error " + std::to_string(rc) + " " + sqlite3_errmsg(db));
    sqlite3_finalize(statement);
    return rows;
}

inline std::string first(sqlite3* db, const std::string& sql)
{
    const std::vector<std::string> rows = query(db, sql);
    return rows.empty() ? std::string() : rows.front();
}

// A table t(id, v) with rows "<label> <i>" for i in [0, count).
inline void fillTable(sqlite3* db, const std::string& label, int count, int padding = 40)
{
    ASSERT_EQ(exec(db, "CREATE TABLE IF NOT EXISTS t(id INTEGER PRIMARY KEY, v TEXT)"), SQLITE_OK)
        << sqlite3_errmsg(db);
    ASSERT_EQ(exec(db, "BEGIN"), SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO t(v) VALUES(?)", -1, &insert, nullptr), SQLITE_OK);
    for (int i = 0; i < count; ++i) {
        const std::string value = label + " " + std::to_string(i) + " " + std::string(padding, 'x');
        sqlite3_bind_text(insert, 1, value.c_str(), -1, SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE) << sqlite3_errmsg(db);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    ASSERT_EQ(exec(db, "COMMIT"), SQLITE_OK) << sqlite3_errmsg(db);
}

// The dump lines pagecrypt.py prints for fillTable's rows.
inline std::string expectedDump(const std::string& label, int count, int padding = 40)
{
    std::string out = "integrity ok\n";
    for (int i = 0; i < count; ++i)
        out += "t|" + std::to_string(i + 1) + "|" + label + " " + std::to_string(i) + " " +
               std::string(padding, 'x') + "\n";
    return out;
}

struct SPython
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

inline SPython runPagecrypt(const QStringList& arguments)
{
    SPython result;
    QString python = QStandardPaths::findExecutable("python3");
    if (python.isEmpty()) {
        result.err = "python3 not found";
        return result;
    }
    QProcess process;
    process.start(python, QStringList() << KWZKF_SOURCE_DIR "/tests/service/pagecrypt.py" << arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        result.err = "timed out";
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput().toStdString();
    result.err = process.readAllStandardError().toStdString();
    return result;
}

// What the Python reader finds in a file under the passphrase ("" for plain).
inline std::string pythonDump(const std::string& path, const std::string& passphrase)
{
    const SPython r =
        runPagecrypt({"dump", QString::fromStdString(path), QString::fromStdString(passphrase)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

class CPageCryptTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    std::string path(const std::string& name) const
    {
        return m_dir.filePath(QString::fromStdString(name)).toStdString();
    }

    QTemporaryDir m_dir;
};

} // namespace pagecrypt_test
