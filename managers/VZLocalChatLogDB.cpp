#include "VZLocalChatLogDB.h"

#include "VZSqliteCodec.h"

#include <sqlite3.h>

namespace {

constexpr size_t kValueCap = 1023;

// Files of earlier versions carry chattinglog; on a file without it these
// fail and change nothing.
const char* const kIndexStatements[] = {
    "CREATE INDEX IF NOT EXISTS idx_send_time ON chattinglog(send_time)",
    "CREATE INDEX IF NOT EXISTS idx_sender ON chattinglog(sender_id, sender_type)",
    "CREATE INDEX IF NOT EXISTS idx_receiver ON chattinglog(receiver_id, receiver_type)",
    ("CREATE INDEX IF NOT EXISTS idx_sender_receiver ON chattinglog(sender_id, sender_type, receiver_id, "
     "receiver_type)"),
};

} // namespace

CVZLocalChatLogDB::~CVZLocalChatLogDB()
{
    close();
}

int CVZLocalChatLogDB::open(const std::string& path)
{
    close();
    m_path = path;
    vzcodec::installCodecVfs();
    // A failed open may still leave a connection; it stays until close().
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
        return CannotOpen;
    const std::string key = vzcodec::localDatabaseKey();
    if (sqlite3_key(m_db, key.data(), static_cast<int>(key.size())) != SQLITE_OK)
        return KeyDoesNotFit;
    // The codec takes any key; a wrong one shows at the first read.
    if (sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
        return KeyDoesNotFit;

    int result = Opened;
    if (isTableExist("local_version") && queryValue("select version from local_version") == "2.0")
        result = OpenedCurrentVersion;
    for (const char* sql : kIndexStatements)
        sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    return result;
}

void CVZLocalChatLogDB::close()
{
    if (m_db != nullptr) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

bool CVZLocalChatLogDB::isTableExist(const std::string& name)
{
    if (m_db == nullptr)
        return false;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, "select count(*) from sqlite_master where type='table' and name=?1;", -1,
                           &statement, nullptr) != SQLITE_OK)
        return false;
    sqlite3_bind_text(statement, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    bool exists = false;
    if (sqlite3_step(statement) == SQLITE_ROW)
        exists = sqlite3_column_int64(statement, 0) > 0;
    sqlite3_finalize(statement);
    return exists;
}

std::string CVZLocalChatLogDB::queryValue(const std::string& sql)
{
    if (m_db == nullptr)
        return std::string();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK)
        return std::string();
    std::string value;
    if (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(statement, 0);
        if (text != nullptr)
            value.assign(reinterpret_cast<const char*>(text));
    }
    sqlite3_finalize(statement);
    if (value.size() > kValueCap)
        value.resize(kValueCap);
    return value;
}

std::string CVZLocalChatLogDB::openFailureText(int result, const std::string& path)
{
    std::string reason;
    if (result == CannotOpen)
        reason = "Fialed to open the db file!";
    else if (result == KeyDoesNotFit)
        reason = "Failed to decrypt database!";
    else
        reason = "UnKown!";
    return reason + "FilePath:" + path;
}
