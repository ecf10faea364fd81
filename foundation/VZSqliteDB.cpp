#include "VZSqliteDB.h"

#include "VZAppFolders.h"
#include "VZConfigText.h"

#include <QString>
#include <fcntl.h>
#include <initializer_list>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kCreateConfig[] = "CREATE TABLE TConfig (ConfigName text NOT NULL PRIMARY KEY, ConfigValue text)";
const char kCreateLoginList[] =
    "CREATE TABLE TUserLoginInfoList (UserName varchar(50) NOT NULL PRIMARY KEY, Password "
    "varchar(33),RememberPassword boolean NOT NULL DEFAULT 0,AutoLogin boolean NOT NULL DEFAULT "
    "0,LoginStatus integer NOT NULL DEFAULT 1,LastLoginTime timestamp)";
const char kCreateVersion[] = "CREATE TABLE TVersion(Version integer)";

// One prepared statement whose parameters are bound as text, the form the
// values would take as quoted literals (column affinity converts them alike).
class CVZStatement
{
public:
    CVZStatement(sqlite3* db, const char* sql)
    {
        if (db != nullptr && sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
        }
    }
    ~CVZStatement() { sqlite3_finalize(m_stmt); }
    CVZStatement(const CVZStatement&) = delete;
    CVZStatement& operator=(const CVZStatement&) = delete;

    bool bind(std::initializer_list<std::string> values)
    {
        if (m_stmt == nullptr)
            return false;
        int index = 1;
        for (const std::string& value : values) {
            if (sqlite3_bind_text(m_stmt, index++, value.data(), static_cast<int>(value.size()),
                                  SQLITE_TRANSIENT) != SQLITE_OK)
                return false;
        }
        return true;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return m_stmt != nullptr ? sqlite3_step(m_stmt) : SQLITE_ERROR; }
    // Text of a column of the current row; false for SQL NULL.
    bool columnText(int column, std::string& out)
    {
        if (sqlite3_column_type(m_stmt, column) == SQLITE_NULL)
            return false;
        const unsigned char* text = sqlite3_column_text(m_stmt, column);
        const int length = sqlite3_column_bytes(m_stmt, column);
        out.assign(text != nullptr ? reinterpret_cast<const char*>(text) : "", static_cast<size_t>(length));
        return true;
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

// The file holds remembered accounts (or the user's settings): create it
// private, and narrow a wider mode left by an earlier version.
bool preparePrivateFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat st
    {
    };
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 0177) != 0)
        ::fchmod(fd, st.st_mode & 0600);
    ::close(fd);
    return true;
}

} // namespace

CVZSqliteDB::~CVZSqliteDB()
{
    close();
}

bool CVZSqliteDB::openFile(const std::string& folder, const std::string& fileName)
{
    if (m_db != nullptr)
        return true;
    // Without its folder the file would land in the working directory.
    if (folder.empty())
        return false;
    const std::string path = folder + fileName;
    if (!preparePrivateFile(path))
        return false;
    // The UTF-16 open makes a new file store its texts as UTF-16, as the
    // files of other installations do.
    const QString widePath = QString::fromUtf8(path.data(), static_cast<int>(path.size()));
    const int rc = sqlite3_open16(widePath.utf16(), &m_db);
    std::string error;
    exec("BEGIN;", error);
    return rc == SQLITE_OK;
}

std::string CVZSqliteDB::getValue(const std::string& key)
{
    std::string value;
    if (m_db == nullptr)
        return value;
    CVZStatement stmt(m_db, "SELECT ConfigValue FROM TConfig WHERE ConfigName = ?");
    if (stmt.bind({key}) && stmt.step() == SQLITE_ROW)
        stmt.columnText(0, value);
    return value;
}

void CVZSqliteDB::getInt(const std::string& key, int* out)
{
    const std::string text = getValue(key);
    if (!text.empty() && out != nullptr)
        *out = vzconfig::atoiText(text);
}

void CVZSqliteDB::getBool(const std::string& key, bool* out)
{
    const std::string text = getValue(key);
    if (!text.empty() && out != nullptr)
        *out = vzconfig::atoiText(text) != 0;
}

std::string CVZSqliteDB::queryFirst(const char* sql)
{
    std::string value;
    if (m_db == nullptr)
        return value;
    CVZStatement stmt(m_db, sql);
    if (stmt.step() == SQLITE_ROW)
        stmt.columnText(0, value);
    return value;
}

bool CVZSqliteDB::exec(const char* sql, std::string& error)
{
    if (m_db == nullptr) {
        error = "数据库没打开";
        return false;
    }
    char* message = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
    if (message != nullptr) {
        error = message;
        sqlite3_free(message);
    }
    return rc == SQLITE_OK;
}

void CVZSqliteDB::close()
{
    if (m_db == nullptr)
        return;
    std::string error;
    exec("COMMIT;", error);
    sqlite3_close(m_db);
    m_db = nullptr;
}

bool CVZSqliteDB::tableExists(const char* name)
{
    if (m_db == nullptr || name == nullptr)
        return false;
    CVZStatement stmt(m_db, "SELECT  COUNT(*) FROM sqlite_master where type='table' and name=?; ");
    std::string count;
    if (stmt.bind({name}) && stmt.step() == SQLITE_ROW)
        stmt.columnText(0, count);
    return !count.empty() && vzconfig::atoiText(count) > 0;
}

void CVZSqliteDB::setValue(const std::string& key, const std::string& value)
{
    if (m_db == nullptr)
        return;
    CVZStatement remove(m_db, "DELETE FROM TConfig WHERE ConfigName = ?");
    if (remove.bind({key}))
        remove.step();
    CVZStatement insert(m_db, "INSERT INTO TConfig(ConfigName, ConfigValue) VALUES(?, ?)");
    if (insert.bind({key, value}))
        insert.step();
}

void CVZSqliteDB::setInt(const std::string& key, int value)
{
    setValue(key, vzconfig::decimal(value));
}

int CVZSqliteDB::loadLoginList(RowCallback callback, void* argument)
{
    if (m_db == nullptr)
        return SQLITE_MISUSE;
    return sqlite3_exec(m_db, "SELECT * FROM TUserLoginInfoList ORDER BY LastLoginTime DESC", callback,
                        argument, nullptr);
}

void CVZSqliteDB::deleteLoginUser(const std::string& userName)
{
    CVZStatement stmt(m_db, "DELETE FROM TUserLoginInfoList WHERE UserName = ?");
    if (stmt.bind({userName}))
        stmt.step();
}

void CVZSqliteDB::saveLoginList(const std::vector<SVZUserLoginInfo>& list)
{
    if (m_db == nullptr)
        return;
    std::string error;
    exec("DELETE FROM TUserLoginInfoList", error);
    for (const SVZUserLoginInfo& info : list) {
        CVZStatement stmt(m_db, "INSERT INTO TUserLoginInfoList(UserName, Password, RememberPassword, "
                                "AutoLogin, LoginStatus, LastLoginTime) VALUES(?, ?, ?, ?, ?, ?)");
        // The time column holds a signed 32-bit decimal.
        const bool bound = stmt.bind({info.userName(), info.password(), info.rememberPassword() ? "1" : "0",
                                      info.autoLogin() ? "1" : "0", vzconfig::decimal(info.loginStatus()),
                                      vzconfig::decimal(static_cast<int32_t>(info.lastLoginTime()))});
        if (bound)
            stmt.step();
    }
}

void CVZSqliteDB::createSchemaTables(bool withLoginList)
{
    if (tableExists("TVersion")) {
        const std::string version = queryFirst("SELECT Version FROM TVersion");
        if (version.empty() || vzconfig::atoiText(version) >= 1)
            return;
    }
    std::string error;
    if (withLoginList)
        exec(kCreateLoginList, error);
    exec(kCreateConfig, error);
    exec("DROP TABLE TVersion", error);
    if (exec(kCreateVersion, error))
        exec("INSERT INTO TVersion(Version) VALUES('1')", error);
}

CVZGlobalConfigDB::~CVZGlobalConfigDB() = default;

bool CVZGlobalConfigDB::open()
{
    return openFile(publicFolder(), kFileName);
}

void CVZGlobalConfigDB::createSchema()
{
    createSchemaTables(true);
}

CVZUserConfigDB::~CVZUserConfigDB() = default;

bool CVZUserConfigDB::open()
{
    return openFile(userFolder(), kFileName);
}

void CVZUserConfigDB::createSchema()
{
    createSchemaTables(false);
}
