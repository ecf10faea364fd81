#include "VZVisitorBlockList.h"

#include "VZDialogInterfaces.h"

#include <cstdlib>

namespace {

constexpr const char* kTable = "VisitorChatSettingRecord";
constexpr const char* kCreate =
    "create table VisitorChatSettingRecord (id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "visitorid int not null,state int default 0 )";
constexpr int kNoticeType = 3;

// Runs one statement with two bound integers; true when it completed.
bool runWithInts(sqlite3* database, const char* sql, int first, int second)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(database, sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return false;
    }
    sqlite3_bind_int(statement, 1, first);
    sqlite3_bind_int(statement, 2, second);
    const int result = sqlite3_step(statement);
    sqlite3_finalize(statement);
    return result == SQLITE_DONE;
}

} // namespace

bool CVZVisitorBlockList::tableExists() const
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_database, "select count(*) from sqlite_master where type='table' and name=?", -1,
                           &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return false;
    }
    sqlite3_bind_text(statement, 1, kTable, -1, SQLITE_STATIC);
    const bool exists = sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_int(statement, 0) > 0;
    sqlite3_finalize(statement);
    return exists;
}

void CVZVisitorBlockList::load()
{
    m_cache.clear();
    if (!m_database) {
        return;
    }
    if (!tableExists()) {
        sqlite3_exec(m_database, kCreate, nullptr, nullptr, nullptr);
        return;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_database, "select * from VisitorChatSettingRecord", -1, &statement, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(statement);
        return;
    }
    std::map<int, std::pair<int, int>> rows;
    int result = SQLITE_ROW;
    while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
        int id = 0, visitor = 0, state = 0;
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            const std::string name = sqlite3_column_name(statement, column);
            const unsigned char* text = sqlite3_column_text(statement, column);
            const int value = text ? std::atoi(reinterpret_cast<const char*>(text)) : 0;
            if (name == "id") {
                id = value;
            } else if (name == "visitorid") {
                visitor = value;
            } else if (name == "state") {
                state = value;
            }
        }
        if (id >= 1) {
            rows[id] = {visitor, state};
        }
    }
    sqlite3_finalize(statement);
    if (result == SQLITE_DONE) { // an unreadable table leaves the cache empty
        m_cache.swap(rows);
    }
}

int CVZVisitorBlockList::getBlockState(int visitorId) const
{
    if (visitorId <= 0) {
        return 0;
    }
    for (const auto& entry : m_cache) {
        if (entry.second.first == visitorId) {
            return entry.second.second;
        }
    }
    return 0;
}

bool CVZVisitorBlockList::updateRow(int rowId, int state)
{
    if (!m_database || !runWithInts(m_database, "UPDATE VisitorChatSettingRecord SET state = ? WHERE id = ?",
                                    state, rowId)) {
        return false;
    }
    m_cache[rowId].second = state;
    return true;
}

bool CVZVisitorBlockList::insertRow(int visitorId, int state)
{
    if (!m_database ||
        !runWithInts(m_database, "insert into VisitorChatSettingRecord(visitorid,state) values(?,?)",
                     visitorId, state)) {
        return false;
    }
    const sqlite3_int64 rowId = sqlite3_last_insert_rowid(m_database);
    if (rowId > 0) {
        m_cache[static_cast<int>(rowId)] = {visitorId, state};
    }
    return true;
}

bool CVZVisitorBlockList::setVisitorBlocked(int visitorId, int state)
{
    if (visitorId <= 0) {
        return false; // never blocked, so never stored
    }
    int rowId = -1;
    for (const auto& entry : m_cache) {
        if (entry.second.first == visitorId) {
            rowId = entry.first;
            break;
        }
    }
    bool stored = false;
    if (rowId >= 0) {
        stored = rowId != 0 && updateRow(rowId, state);
    } else {
        stored = insertRow(visitorId, state);
    }
    const SVZContactKey key(1, visitorId);
    if (stored && m_module && m_module->mainDialog() && m_isCurrentChat && m_isCurrentChat(key)) {
        m_module->mainDialog()->showChatNotice(1, visitorId, kNoticeType,
                                               state != 0 ? kBlockedNotice : kUnblockedNotice, std::string());
    }
    return stored;
}

int CVZTransferredVisitorList::countForClerk(const SVZContactKey& clerk) const
{
    int count = 0;
    for (const auto& entry : m_targets) {
        count += entry.second == clerk ? 1 : 0;
    }
    return count;
}

std::vector<SVZContactKey> CVZTransferredVisitorList::visitorsOf(const SVZContactKey& clerk) const
{
    std::vector<SVZContactKey> visitors;
    for (const auto& entry : m_targets) {
        if (entry.second == clerk) {
            visitors.push_back(entry.first);
        }
    }
    return visitors;
}
