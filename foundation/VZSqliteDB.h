#pragma once
// Key/value settings in a plain SQLite file, and the remembered accounts of
// the machine-wide file.
//
// Each use is one transaction: open() begins it, close() commits it, and the
// file is not held between uses. Reads give "" (or leave the caller's value)
// when the file is closed, the statement fails or nothing matches; writes
// ignore failures. Keys, values and account names are always bound as
// parameters. GUI thread only.

#include "VZUserLoginInfo.h"

#include <string>
#include <vector>

struct sqlite3;

class CVZSqliteDB
{
public:
    // sqlite3_exec row callback: argument, column count, values, column names;
    // returns 0 to go on.
    using RowCallback = int (*)(void* argument, int columnCount, char** values, char** columnNames);

    CVZSqliteDB() = default;
    CVZSqliteDB(const CVZSqliteDB&) = delete;
    CVZSqliteDB& operator=(const CVZSqliteDB&) = delete;
    virtual ~CVZSqliteDB();

    // Opens the subclass's file and begins a transaction; true at once when
    // already open.
    virtual bool open() = 0;
    // Creates the tables when they are missing or the schema is older than 1.
    virtual void createSchema() = 0;

    bool isOpen() const { return m_db != nullptr; }
    sqlite3* handle() const { return m_db; }

    std::string getValue(const std::string& key);
    // *out = atoi(value) when the key holds a non-empty value, else unchanged.
    void getInt(const std::string& key, int* out);
    void getBool(const std::string& key, bool* out);
    // First cell of the first row of a fixed statement, "" when none.
    std::string queryFirst(const char* sql);
    // Runs a fixed statement; the engine's message goes to error.
    bool exec(const char* sql, std::string& error);
    // Commits and closes; nothing when closed.
    void close();
    bool tableExists(const char* name);
    void setValue(const std::string& key, const std::string& value);
    void setInt(const std::string& key, int value);

    // Rows of the account table, newest LastLoginTime first; the engine's result.
    int loadLoginList(RowCallback callback, void* argument);
    // Exact (case-sensitive) match on UserName.
    void deleteLoginUser(const std::string& userName);
    // Rewrites the account table from the list, in list order.
    void saveLoginList(const std::vector<SVZUserLoginInfo>& list);

protected:
    // Opens (creating it 0600 when missing) and begins; false when the folder
    // is unknown or the engine cannot open the file.
    bool openFile(const std::string& folder, const std::string& fileName);
    void createSchemaTables(bool withLoginList);

private:
    sqlite3* m_db = nullptr;
};

// "全局配置.db" in the public folder: machine-wide settings and accounts.
class CVZGlobalConfigDB : public CVZSqliteDB
{
public:
    static constexpr const char* kFileName = "全局配置.db";
    ~CVZGlobalConfigDB() override;
    bool open() override;
    void createSchema() override;
};

// "配置.db" in the signed-in user's folder: that user's settings.
class CVZUserConfigDB : public CVZSqliteDB
{
public:
    static constexpr const char* kFileName = "配置.db";
    ~CVZUserConfigDB() override;
    bool open() override;
    void createSchema() override;
};
