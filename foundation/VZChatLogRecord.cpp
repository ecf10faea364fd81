#include "VZChatLogRecord.h"

#include "VZConfigText.h"

#include <climits>
#include <cstring>
#include <sqlite3.h>
#include <utility>
#include <vector>

namespace {

int withOffset(int value, int offset)
{
    const long long sum = static_cast<long long>(value) + offset;
    return sum < INT_MIN ? INT_MIN : sum > INT_MAX ? INT_MAX : static_cast<int>(sum);
}

} // namespace

void CVZChatLogRecord::setSender(CVZContact sender)
{
    if (sender != m_sender) {
        m_dirty = true;
        m_sender = sender;
    }
}

void CVZChatLogRecord::setReceiver(CVZContact receiver)
{
    if (receiver != m_receiver) {
        m_dirty = true;
        m_receiver = receiver;
    }
}

void CVZChatLogRecord::setContent(std::string content)
{
    m_content = std::move(content);
}

void CVZChatLogRecord::setReadFlag(bool readFlag)
{
    if (readFlag != m_readFlag) {
        m_dirty = true;
        m_readFlag = readFlag;
    }
}

bool CVZChatLogRecord::toSql()
{
    if (m_database == nullptr || !m_dirty)
        return false;
    // Every value is bound as the text it would have as a quoted literal; the
    // column affinities store it alike.
    std::vector<std::string> values;
    const char* sql;
    if (m_logId == 0) {
        sql = "insert into chattinglog(sender_id, sender_type, sender_name, receiver_id, receiver_type, "
              "receiver_name, send_time, content, readflag) values(?, ?, ?, ?, ?, ?, ?, ?, ?)";
    } else {
        sql = "replace into chattinglog(log_id, sender_id, sender_type, sender_name, receiver_id, "
              "receiver_type, "
              "receiver_name, send_time, content, readflag) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
        values.push_back(vzconfig::decimal(m_logId));
    }
    values.push_back(vzconfig::decimal(m_sender.key().id));
    values.push_back(vzconfig::decimal(m_sender.key().kind));
    values.push_back(m_sender.name());
    values.push_back(vzconfig::decimal(m_receiver.key().id));
    values.push_back(vzconfig::decimal(m_receiver.key().kind));
    values.push_back(m_receiver.name());
    values.push_back(vzconfig::decimal(m_sendTime));
    values.push_back(m_content);
    // A new row is always written as read.
    values.push_back(m_logId == 0 ? "1" : (m_readFlag ? "1" : "0"));

    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_database, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return false;
    }
    bool ok = true;
    for (size_t i = 0; ok && i < values.size(); ++i) {
        ok = sqlite3_bind_text(stmt, static_cast<int>(i + 1), values[i].data(),
                               static_cast<int>(values[i].size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    ok = ok && sqlite3_step(stmt) == SQLITE_DONE;
    sqlite3_finalize(stmt);
    return ok;
}

void CVZChatLogRecord::fromRow(int columnCount, const char* const* columnNames, const char* const* values)
{
    readRow(columnCount, columnNames, values, 0);
}

void CVZChatLogRecord::fromOldRow(int columnCount, const char* const* columnNames, const char* const* values)
{
    readRow(columnCount, columnNames, values, -1);
}

void CVZChatLogRecord::readRow(int columnCount, const char* const* columnNames, const char* const* values,
                               int kindOffset)
{
    if (columnNames == nullptr || values == nullptr)
        return;
    int senderId = -1;
    int senderKind = -1;
    int receiverId = -1;
    int receiverKind = -1;
    for (int i = 0; i < columnCount; ++i) {
        const char* name = columnNames[i];
        if (name == nullptr)
            continue;
        const char* value = values[i];
        const int number = vzconfig::atoiText(value != nullptr ? value : "0");
        const std::string text = value != nullptr ? value : "NULL";
        if (std::strcmp(name, "log_id") == 0)
            m_logId = number;
        else if (std::strcmp(name, "sender_id") == 0)
            senderId = number;
        else if (std::strcmp(name, "sender_type") == 0)
            senderKind = withOffset(number, kindOffset);
        else if (std::strcmp(name, "receiver_id") == 0)
            receiverId = number;
        else if (std::strcmp(name, "receiver_type") == 0)
            receiverKind = withOffset(number, kindOffset);
        else if (std::strcmp(name, "sender_name") == 0)
            m_sender.setName(text);
        else if (std::strcmp(name, "receiver_name") == 0)
            m_receiver.setName(text);
        else if (std::strcmp(name, "send_time") == 0)
            m_sendTime = number;
        else if (std::strcmp(name, "content") == 0)
            m_content = text;
        else if (std::strcmp(name, "readflag") == 0)
            m_readFlag = number != 0;
    }
    m_sender.setKey(senderKind, senderId);
    m_receiver.setKey(receiverKind, receiverId);
}
