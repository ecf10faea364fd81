#pragma once
// The signed-in user's local database "VZ2Data.db": an SQLite file encrypted
// page by page under the local database key (vzcodec::localDatabaseKey, a
// setting). The controller owns the one object, opens it once per login and
// closes it at logout; the block list and the sentence store use the open
// connection directly. GUI thread only.

#include <string>

struct sqlite3;

class CVZLocalChatLogDB
{
public:
    enum
    {
        OpenedCurrentVersion = 1, // local_version holds "2.0"
        Opened = 0,
        CannotOpen = -2,
        // The key was refused, or the file does not read under it (another
        // key, or not a database). The connection stays as it is; its queries
        // fail, which its users take as "no table" or "no data".
        KeyDoesNotFit = -3
    };

    CVZLocalChatLogDB() = default;
    ~CVZLocalChatLogDB();
    CVZLocalChatLogDB(const CVZLocalChatLogDB&) = delete;
    CVZLocalChatLogDB& operator=(const CVZLocalChatLogDB&) = delete;

    // The owner is not used by the database; kept for the controller's wiring.
    void setOwner(void* owner) { m_owner = owner; }

    // path is UTF-8; the file is created when missing. A connection still
    // open from before is closed first. See the enum for the results.
    int open(const std::string& path);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    sqlite3* handle() const { return m_db; }
    std::string path() const { return m_path; }

    // Whether a table of that name exists (false without connection).
    bool isTableExist(const std::string& name);
    // Text of the first column of the first row, at most 1023 bytes; "" on
    // failure, without a row, or without connection.
    std::string queryValue(const std::string& sql);

    // The text of a failed open, for the log: reason + "FilePath:" + path.
    static std::string openFailureText(int result, const std::string& path);

private:
    sqlite3* m_db = nullptr;
    std::string m_path;
    void* m_owner = nullptr;
};
