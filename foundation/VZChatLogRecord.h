#pragma once
// One row of the chattinglog table of the per-user local database: a chat
// line with sender, receiver, send time, content and read flag.

#include "VZContact.h"

#include <string>

struct sqlite3;

class CVZChatLogRecord
{
public:
    // The database the row is written to; not owned.
    void setDatabase(sqlite3* database) { m_database = database; }
    sqlite3* database() const { return m_database; }

    // Marks the row dirty when the contact (key or name) differs.
    void setSender(CVZContact sender);
    const CVZContact& sender() const { return m_sender; }
    void setReceiver(CVZContact receiver);
    const CVZContact& receiver() const { return m_receiver; }
    // Content and send time alone do not mark the row dirty.
    void setSendTime(int sendTime) { m_sendTime = sendTime; }
    int sendTime() const { return m_sendTime; }
    void setContent(std::string content);
    const std::string& content() const { return m_content; }
    void setReadFlag(bool readFlag);
    bool readFlag() const { return m_readFlag; }
    void setDirty(bool dirty) { m_dirty = dirty; }
    bool isDirty() const { return m_dirty; }
    // 0 until the row was stored.
    int logId() const { return m_logId; }

    // Inserts a new row (log id 0, always read) or replaces the stored one.
    // False without a database, when the row is not dirty, or when the engine
    // refuses. Dirty is left as it was.
    bool toSql();
    // Fills the row from a query result, by column name. Null texts: numbers
    // count as 0, names and content become "NULL"; an absent id or kind column
    // leaves -1 in that part of the key.
    void fromRow(int columnCount, const char* const* columnNames, const char* const* values);
    // The same for a database of the earlier layout, which stored each kind
    // one higher.
    void fromOldRow(int columnCount, const char* const* columnNames, const char* const* values);

private:
    void readRow(int columnCount, const char* const* columnNames, const char* const* values, int kindOffset);

    sqlite3* m_database = nullptr;
    CVZContact m_sender;
    CVZContact m_receiver;
    int m_sendTime = 0;
    int m_logId = 0;
    std::string m_content;
    bool m_readFlag = false;
    bool m_dirty = false;
};
