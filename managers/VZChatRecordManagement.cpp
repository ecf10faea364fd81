#include "VZChatRecordManagement.h"

#include "VZChatRecordXml.h"
#include "VZClerkRpcDataQueue.h"
#include "VZDialogInterfaces.h"
#include "VZMessageWindow.h"
#include "VZUserConfig.h"
#include "common/VZWebSiteClerkModule.h"
#include "records/VZBaseChatRecord.h"
#include "records/VZBaseChatType.h"
#include "records/VZBaseDealRecord.h"
#include "records/VZBaseRecordState.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace {

constexpr int kTipNoticeType = 4;
constexpr const char* kUnclassified = "未分类";
constexpr const char* kDealStored = "您已成功提交本次对话记录的处理结果！";

constexpr const char* kCreate =
    "create table if not exists ChatRecordUnsent (id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "websiteid int, clerkid int, visitorid int, employeeid int, starttime int, "
    "endtime int, date int, contentstr text)";
// A handling waits for the ChatRecordUnsent row of its record (recordrow);
// once the record is on the service, recordrow is 0 and recordid its id.
constexpr const char* kCreateHandlings =
    "create table if not exists ChatDealUnsent (id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "recordrow int, recordid int, clerkid int, dealstatus int, chattypename text, remark text)";
// Columns added after the tables' first release; files of earlier versions
// gain them, their rows kept.
struct SVZAddedColumn
{
    const char* table;
    const char* name;
    const char* definition;
};
constexpr SVZAddedColumn kAddedColumns[] = {
    // 1 while an upload of the row may have reached the service without its
    // answer seen here.
    {"ChatRecordUnsent", "sent", "sent int not null default 0"},
    {"ChatDealUnsent", "sent", "sent int not null default 0"},
    // Working seconds at the first look-up without a usable answer; null: none.
    {"ChatRecordUnsent", "refusedsince", "refusedsince int"},
    {"ChatDealUnsent", "refusedsince", "refusedsince int"},
    // Answers that called the upload a bad request; aside 1: not sent again.
    {"ChatRecordUnsent", "badrequests", "badrequests int not null default 0"},
    {"ChatDealUnsent", "badrequests", "badrequests int not null default 0"},
    {"ChatRecordUnsent", "aside", "aside int not null default 0"},
    {"ChatDealUnsent", "aside", "aside int not null default 0"},
    // 1 while the handling dialog is open for the ended conversation.
    {"ChatRecordUnsent", "held", "held int not null default 0"},
    // 1 from the moment the record is on the service until its state went.
    {"ChatDealUnsent", "stateowed", "stateowed int not null default 0"},
};
// The working time the bound of refused look-ups is counted in.
constexpr const char* kCreateClock =
    "create table if not exists ChatOutboxClock (id INTEGER PRIMARY KEY, worked int not null default 0)";
// The lines of conversations still going on.
constexpr const char* kCreateLines =
    "create table if not exists ChatLineUnsent (id INTEGER PRIMARY KEY AUTOINCREMENT, visitorkind int, "
    "visitorid int, websiteid int, visitorname text, clerkid int, clerkname text, fromkind int, fromid int, "
    "tokind int, toid int, sendtime int, texttype int, sequence int, content text)";
// What handlingAt reads, in its order.
constexpr const char* kHandlingColumns =
    "id, clerkid, dealstatus, chattypename, remark, sent, refusedsince, badrequests, stateowed";
constexpr int kHandlingColumnCount = 9;

// Fault codes of a service that cannot read the call: not well-formed, not
// a valid call, no such method, parameters it cannot take. Sent again as it
// is, the call is refused again.
bool unreadableCall(const std::optional<int>& fault)
{
    return fault && (*fault == -32700 || *fault == -32600 || *fault == -32601 || *fault == -32602);
}

// Answers that say the service will not take the call as it is.
bool badRequest(int code, int status, const std::optional<int>& fault)
{
    return unreadableCall(fault) || (code == VZRPC_ERR_HTTP && (status == 400 || status == 413));
}

// A refusal of the service, for the log.
std::string refusalText(int code, int status, const std::optional<int>& fault)
{
    std::string text;
    if (fault) {
        text = "fault " + std::to_string(*fault);
        if (unreadableCall(fault)) {
            text += ", the service cannot read the request";
        }
        if (code == VZRPC_ERR_HTTP) {
            text += ", HTTP " + std::to_string(status);
        }
        return text;
    }
    if (code == VZRPC_ERR_HTTP) {
        return "HTTP " + std::to_string(status);
    }
    if (code == VZRPC_ERR_FAULT) {
        return "a fault";
    }
    return "error " + std::to_string(code);
}

// Why a look-up's answer says nothing of where the upload is, for the log.
std::string unusableAnswer(int code, int status)
{
    if (code == 0) {
        return "an incomplete answer";
    }
    if (code == VZRPC_ERR_HTTP) {
        if (status == 200) {
            return "an empty answer";
        }
        return status == 0 ? std::string("no answer") : "HTTP " + std::to_string(status);
    }
    if (code == VZRPC_ERR_PARSE) {
        return "an unreadable answer";
    }
    if (code == VZRPC_ERR_FAULT) {
        return "a fault";
    }
    return "error " + std::to_string(code);
}

struct SVZStatement
{
    sqlite3_stmt* handle = nullptr;
    SVZStatement(sqlite3* database, const char* sql)
    {
        if (sqlite3_prepare_v2(database, sql, -1, &handle, nullptr) != SQLITE_OK) {
            sqlite3_finalize(handle);
            handle = nullptr;
        }
    }
    ~SVZStatement() { sqlite3_finalize(handle); }
    SVZStatement(const SVZStatement&) = delete;
    SVZStatement& operator=(const SVZStatement&) = delete;
};

std::string columnText(sqlite3_stmt* statement, int column)
{
    const unsigned char* text = sqlite3_column_text(statement, column);
    const int length = sqlite3_column_bytes(statement, column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(length))
                : std::string();
}

// Row 0 is a copy that was never stored; without a database nothing is.
void deleteRow(sqlite3* database, const char* sql, sqlite3_int64 row)
{
    if (row == 0 || !database) {
        return;
    }
    SVZStatement remove(database, sql);
    if (remove.handle) {
        sqlite3_bind_int64(remove.handle, 1, row);
        sqlite3_step(remove.handle);
    }
}

// The rows of VZ2Data.db that uploads of this session, or orphans of an
// earlier one still in flight, hold.
template <typename TUploads, typename TOrphans>
std::set<sqlite3_int64> heldRows(const TUploads& uploads, const TOrphans& orphans, int userId)
{
    std::set<sqlite3_int64> rows;
    for (const auto& entry : uploads) {
        rows.insert(entry.second.row);
    }
    // Another user's rows are of another file.
    for (const auto& entry : orphans) {
        if (entry.second.userId == userId) {
            rows.insert(entry.second.row);
        }
    }
    return rows;
}

// The rows of a query (its first column the row id) that no upload of this
// session owns, each read into an entity of its own.
template <typename TEntity, typename TRead>
std::vector<std::pair<sqlite3_int64, std::unique_ptr<TEntity>>>
readStored(sqlite3* database, const std::string& sql, const std::set<sqlite3_int64>& owned, TRead read)
{
    std::vector<std::pair<sqlite3_int64, std::unique_ptr<TEntity>>> stored;
    SVZStatement select(database, sql.c_str());
    while (select.handle && sqlite3_step(select.handle) == SQLITE_ROW) {
        const sqlite3_int64 row = sqlite3_column_int64(select.handle, 0);
        if (owned.count(row) == 0) {
            auto entity = std::make_unique<TEntity>();
            read(select.handle, *entity);
            stored.emplace_back(row, std::move(entity));
        }
    }
    return stored;
}

} // namespace

CVZChatRecordManagement::CVZChatRecordManagement()
    : m_monotonicMs([] { return vzplat::timerClock().now(); }), m_guard(this)
{
    m_sessionStartMs = m_monotonicMs();
}

void CVZChatRecordManagement::setDatabase(sqlite3* database)
{
    writeLines(); // into the database they arrived for
    const std::int64_t now = m_monotonicMs();
    m_workedMs += std::max<std::int64_t>(now - m_sessionStartMs, 0);
    m_sessionStartMs = now;
    m_database = database;
    m_tablesReady = false;
    if (database && ensureTables()) {
        SVZStatement select(database, "select worked from ChatOutboxClock where id = 1");
        if (select.handle && sqlite3_step(select.handle) == SQLITE_ROW) {
            m_workedMs = std::max<std::int64_t>(m_workedMs, sqlite3_column_int64(select.handle, 0) * 1000);
        }
    }
}

std::int64_t CVZChatRecordManagement::workingSeconds() const
{
    return (m_workedMs + std::max<std::int64_t>(m_monotonicMs() - m_sessionStartMs, 0)) / 1000;
}

void CVZChatRecordManagement::workingClockTick()
{
    if (m_uploads.empty() && m_dealUploads.empty()) {
        if (m_module) {
            m_module->clerkTimers().stopWorkingClock();
        }
        return;
    }
    saveWorkingTime();
}

void CVZChatRecordManagement::saveWorkingTime()
{
    if (!ensureTables()) {
        return;
    }
    SVZStatement save(m_database, "insert or replace into ChatOutboxClock (id, worked) values (1, ?)");
    if (save.handle) {
        sqlite3_bind_int64(save.handle, 1, workingSeconds());
        sqlite3_step(save.handle);
    }
}

CVZChatRecordManagement::~CVZChatRecordManagement()
{
    m_settled = nullptr;
    clear();
    if (m_lineWindow != 0) {
        vzplat::destroyWindow(m_lineWindow); // a write still posted is dropped with it
    }
}

// ---- the conversation ----

void CVZChatRecordManagement::queueChatMessage(TVZVisitorRefer visitor, const CVZCMDSendTextMessage& message)
{
    SVZPending& pending = m_pending[visitor->key()];
    pending.messages.push_back(message);
    if (visitor->websiteId() >= 0) {
        pending.websiteId = visitor->websiteId();
    }
    if (visitor->key().kind == CVZContact::KindVisitor) {
        pending.visitorName = visitor->name();
    }
    if (m_module && m_module->ownClerk().clerk().clerkId() > 0) {
        pending.clerkId = m_module->ownClerk().clerk().clerkId();
        pending.clerkName = clerkName();
    }
    if (m_database) {
        m_unwrittenLines.push_back(SVZUnwrittenLine{visitor->key(), pending.websiteId, pending.visitorName,
                                                    message, pending.clerkId, pending.clerkName});
        scheduleLineWrite();
    }
}

void CVZChatRecordManagement::unqueueChatMessage(const SVZContactKey& visitor,
                                                 const CVZCMDSendTextMessage& message)
{
    auto found = m_pending.find(visitor);
    if (found == m_pending.end()) {
        return;
    }
    std::deque<CVZCMDSendTextMessage>& messages = found->second.messages;
    const auto line =
        std::find_if(messages.begin(), messages.end(), [&](const CVZCMDSendTextMessage& queued) {
            return queued.sequence() == message.sequence() && queued.from() == message.from();
        });
    if (line == messages.end()) {
        return;
    }
    deleteLine(visitor, *line);
    messages.erase(line);
    if (messages.empty()) {
        m_pending.erase(found);
    }
}

bool CVZChatRecordManagement::hasPendingMessages(const SVZContactKey& visitor) const
{
    return m_pending.count(visitor) > 0;
}

void CVZChatRecordManagement::commitVisitorChat(TVZVisitorRefer visitor)
{
    if (!m_module) {
        return;
    }
    if (!hasPendingMessages(visitor->key())) {
        sendTransferToClerk(visitor->key());
        return;
    }
    if (g_userConfig.remindClassification() && m_module->mainDialog()) {
        if (!m_module->clerkAnswers()) {
            // Nobody is there to answer the dialog: the conversation goes up
            // without the clerk's handling, and the log says which.
            m_module->writeLog(0, "conversation with visitor " + std::to_string(visitor->key().id) +
                                      " not handled: the client left without its clerk");
        } else {
            // Kept before the dialog, which may stay open for hours: a
            // program that dies meanwhile uploads it at the next sign-in.
            std::unique_ptr<vzrpc::CVZChatRecord> record = takeConversation(visitor->key());
            sqlite3* heldIn = m_database;
            const sqlite3_int64 row = storeConversation(*record, visitor->key(), true);
            if (row != 0) {
                m_heldRows.insert(row);
            }
            // Modal: what the clerk enters reaches setDealInfo before the upload.
            // The dialog asks whose conversation it classifies: the one that
            // ends need not be the one shown. Another may end inside the dialog.
            const SVZContactKey outer = std::exchange(m_handling, visitor->key());
            m_module->mainDialog()->showConversationHandle(1);
            m_handling = outer;
            m_heldRows.erase(row);
            if (!m_module) {
                return;
            }
            if (row != 0 && m_database != heldIn) {
                // Signed out meanwhile: the kept copy goes up at the next sign-in.
                m_module->writeLog(0,
                                   "conversation with visitor " + std::to_string(visitor->key().id) +
                                       " kept for the next sign-in: the session ended while it was handled");
                return;
            }
            uploadEnded(std::move(record), row);
            return;
        }
    }
    uploadChatMessage(visitor);
}

std::string CVZChatRecordManagement::clerkName() const
{
    const CVZClerkInfo& own = m_module->ownClerk().clerk();
    if (own.key().id != -1) {
        if (!own.nickName().empty()) {
            return own.nickName();
        }
        if (!own.email().empty()) {
            return own.email();
        }
    }
    return "User" + std::to_string(m_module->userKey().id);
}

std::unique_ptr<vzrpc::CVZChatRecord> CVZChatRecordManagement::takeConversation(const SVZContactKey& key)
{
    TVZVisitorRefer known = m_findVisitor ? m_findVisitor(key) : TVZVisitorRefer();
    auto pending = m_pending.find(key);
    std::deque<CVZCMDSendTextMessage> messages;
    int websiteId = known->key().kind != CVZContact::KindNone ? known->websiteId() : -1;
    std::string visitorName = known->key().kind != CVZContact::KindNone ? known->name() : std::string();
    int clerkId = m_module->ownClerk().clerk().clerkId();
    std::string clerk = clerkName();
    if (pending != m_pending.end()) {
        messages = std::move(pending->second.messages);
        if (pending->second.clerkId > 0) {
            clerkId = pending->second.clerkId;
            clerk = pending->second.clerkName;
        }
        // A visitor no longer listed keeps the site and name it was last seen with.
        if (websiteId < 0) {
            websiteId = pending->second.websiteId;
        }
        if (visitorName.empty()) {
            visitorName = pending->second.visitorName;
        }
        m_pending.erase(pending);
    }
    if (visitorName.empty()) {
        visitorName = std::to_string(key.id);
    }
    auto record = std::make_unique<vzrpc::CVZChatRecord>();
    record->websiteid = websiteId;
    record->clerkid = clerkId;
    record->visitorid = key.id;
    record->contentstr =
        messages.empty() ? std::string() : vzchatrecord::writeChatRecord(messages, visitorName, clerk);
    record->starttime = messages.empty() ? 0 : static_cast<int>(messages.front().time());
    record->endtime = m_module->serverTime();
    record->date = m_module->serverTime();
    record->employeeid = 0;
    return record;
}

void CVZChatRecordManagement::uploadChatMessage(TVZVisitorRefer visitor)
{
    if (!m_module) {
        return;
    }
    uploadEnded(takeConversation(visitor->key()), 0);
}

void CVZChatRecordManagement::uploadEnded(std::unique_ptr<vzrpc::CVZChatRecord> owned, sqlite3_int64 row)
{
    vzrpc::CVZChatRecord* record = owned.release();
    const SVZContactKey visitor(CVZContact::KindVisitor, record->visitorid);
    SVZUpload& upload = m_uploads[record];
    // The record is let go by the dialog together with the handling the
    // clerk submitted: a kill between them would classify it as nobody's.
    const bool atomic = m_database && ensureTables() &&
                        sqlite3_exec(m_database, "savepoint ended", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (row != 0) {
        setRowColumn("ChatRecordUnsent", "held", row, 0);
        upload.row = row;
    } else {
        upload.row = storeConversation(*record, visitor, false);
    }
    upload.handling = takeHandling(visitor, *record);
    if (upload.handling && upload.row != 0) {
        upload.handling->row = storeHandling(upload.row, *upload.handling);
    }
    if (atomic) {
        sqlite3_exec(m_database, "release ended", nullptr, nullptr, nullptr);
    }
    startUpload(record);
}

void CVZChatRecordManagement::uploadAllChatMessages()
{
    if (!m_module) {
        return;
    }
    // Visitors that left the list keep their conversation: it is uploaded too.
    while (!m_pending.empty()) {
        const SVZContactKey key = m_pending.begin()->first;
        TVZVisitorRefer visitor;
        visitor->setKey(key);
        uploadChatMessage(visitor);
    }
}

void CVZChatRecordManagement::uploadAllChatMessages(IVZClerkWorkManagers::TVZChatUploadsSettled settled)
{
    m_settled = std::move(settled);
    uploadAllChatMessages();
    notifySettledIfIdle();
}

void CVZChatRecordManagement::notifySettledIfIdle()
{
    if (!m_settled) {
        return;
    }
    for (const auto& entry : m_uploads) {
        if (entry.second.inFlight) {
            return;
        }
    }
    // The handling of a record just stored follows it before the exit.
    for (const auto& entry : m_dealUploads) {
        if (entry.second.inFlight) {
            return;
        }
    }
    auto settled = std::move(m_settled);
    m_settled = nullptr;
    settled(unsentCount());
}

// ---- uploads ----

void CVZChatRecordManagement::startUpload(vzrpc::CVZBaseChatRecord* record)
{
    m_module->writeLog(0, "call uploadChatMessage");
    record->signal_Add.connect(m_guard.to(&CVZChatRecordManagement::onUploadChatMessage));
    sendUpload(record);
    updateTimer();
}

void CVZChatRecordManagement::sendUpload(vzrpc::CVZBaseChatRecord* record)
{
    auto it = m_uploads.find(record);
    if (it == m_uploads.end() || it->second.inFlight) {
        return;
    }
    it->second.inFlight = true;
    if (it->second.mayBeStored) {
        if (startRecordLookup(record, 1)) {
            return;
        }
    } else {
        // Before it goes: a call out when the program dies may still be stored.
        markRecordSent(it->second.row, true);
        record->id = 0;                          // only this answer's id counts
        const vzrpc::CVZKeptAcrossSessions kept; // a lost session does not cancel the clerk's work
        if (record->Add(m_module->tokenKey())) {
            return;
        }
        markRecordSent(it->second.row, false);
    }
    it->second.inFlight = false;
    if (it->second.attempts < 0) {
        // Never started: the entity goes; a stored copy waits for the next sign-in.
        m_module->writeLog(-1, "uploadChatMessage refused to start");
        m_uploads.erase(it);
        delete record;
    }
}

void CVZChatRecordManagement::onUploadChatMessage(vzrpc::CVZBaseChatRecord& record, int& code)
{
    auto orphan = m_orphans.find(&record);
    if (orphan != m_orphans.end()) {
        const SVZOrphan was = orphan->second;
        const int recordId = record.id;
        m_orphans.erase(orphan);
        delete &record;
        // Answered while its user is signed in again: settled now, its state
        // and handling (or the unclassified one) follow as at a sign-in; a
        // row without a usable answer is looked up. Signed out, or another
        // user in, its row waits for that user's next sign-in.
        if (!ownsRows(was)) {
            return;
        }
        if (code == 0 && usableRecordId(recordId)) {
            std::optional<SVZHandling> handling = loadStoredHandling(was.row);
            if (!handling) {
                handling.emplace();
                handling->chatTypeName = kUnclassified;
            }
            settleStoredRecord(was.row, recordId, *handling);
            m_takenRecordIds.insert(recordId);
        }
        uploadStoredRecords();
        return;
    }
    auto it = m_uploads.find(&record);
    if (it == m_uploads.end() || !m_module) {
        delete &record;
        return;
    }
    SVZUpload& upload = it->second;
    upload.inFlight = false;
    const int status = record.callsInFlight.lastReplyStatus();
    const std::optional<int> fault = record.callsInFlight.lastFaultCode();
    if (code != 0) {
        // Refused: the service has nothing, it goes again as it is. No
        // answer: it may have stored it, and is looked up first. A service
        // that could not read the call stored nothing, whatever the status.
        upload.mayBeStored = !refusedByService(code, status) && !unreadableCall(fault);
        if (!upload.mayBeStored) {
            markRecordSent(upload.row, false);
        }
    }
    m_module->writeLog(code, "onUploadChatMessage");
    sendTransferToClerk(SVZContactKey(CVZContact::KindVisitor, record.visitorid));
    if (code == 0 && !usableRecordId(record.id)) {
        // Stored or not, the answer does not say where: looked up as after
        // a lost answer; no state or handling names an id not given to it.
        m_module->writeLog(0, "chat record of visitor " + std::to_string(record.visitorid) +
                                  " answered without a usable record id (" + std::to_string(record.id) +
                                  "): looked up before it goes again");
        upload.mayBeStored = true;
        retryRecord(record, VZRPC_ERR_PARSE);
        return;
    }
    if (code != 0) {
        if (!upload.mayBeStored && badRequest(code, status, fault) &&
            keptAsideRecord(record, code, refusalText(code, status, fault))) {
            return;
        }
        if (!upload.mayBeStored) {
            m_module->writeLog(code, "chat record of visitor " + std::to_string(record.visitorid) +
                                         " refused by the service (" + refusalText(code, status, fault) +
                                         "): sent again");
        } else if (!isFinalReplyCode(code)) {
            // An id that is not a number fails the reading of the answer.
            m_module->writeLog(code, "chat record of visitor " + std::to_string(record.visitorid) + " got " +
                                         unusableAnswer(code, status) +
                                         " to its upload: looked up before it goes again");
        }
        retryRecord(record, code);
        return;
    }
    recordStored(record);
}

bool CVZChatRecordManagement::ownsRows(const SVZOrphan& orphan) const
{
    return orphan.row != 0 && m_module && m_database && m_module->userKey().id == orphan.userId;
}

bool CVZChatRecordManagement::usableRecordId(int id) const
{
    return id > 0 && recordIdsHeld().count(id) == 0;
}

bool CVZChatRecordManagement::keptAsideRecord(vzrpc::CVZBaseChatRecord& record, int code,
                                              const std::string& refusal)
{
    auto it = m_uploads.find(&record);
    if (it == m_uploads.end()) {
        return false;
    }
    SVZUpload& upload = it->second;
    ++upload.badRequests;
    setRowColumn("ChatRecordUnsent", "badrequests", upload.row, upload.badRequests);
    if (upload.badRequests < kBadRequestTries) {
        return false;
    }
    // The service will not take it as it is: kept in VZ2Data.db, never
    // sent again every minute.
    setRowColumn("ChatRecordUnsent", "aside", upload.row, 1);
    m_module->writeLog(
        code, "chat record of visitor " + std::to_string(record.visitorid) + " refused as a bad request (" +
                  refusal + ") " + std::to_string(upload.badRequests) + " times: " +
                  (upload.row != 0 ? "kept aside in the local database" : "dropped") + ", not sent again");
    m_uploads.erase(it);
    delete &record;
    updateTimer();
    notifySettledIfIdle();
    return true;
}

void CVZChatRecordManagement::retryRecord(vzrpc::CVZBaseChatRecord& record, int code)
{
    auto it = m_uploads.find(&record);
    if (it == m_uploads.end()) {
        return;
    }
    SVZUpload& upload = it->second;
    if (upload.attempts >= 0 && upload.attempts < kImmediateAttempts) {
        ++upload.attempts;
    }
    if (isFinalReplyCode(code)) {
        // Cancelled at sign-out: nothing retries it in this session; the
        // stored copy goes up at the next sign-in (looked up first when it
        // may have gone out).
        m_uploads.erase(it);
        delete &record;
        updateTimer();
        notifySettledIfIdle();
        return;
    }
    if (upload.attempts < 0) {
        upload.attempts = 0;
    }
    updateTimer();
    const int taken = upload.attempts;
    upload.attempts = taken + 1;
    if (taken < kImmediateAttempts) {
        sendUpload(&record);
    }
    notifySettledIfIdle();
}

bool CVZChatRecordManagement::startRecordLookup(vzrpc::CVZBaseChatRecord* record, int page)
{
    auto it = m_uploads.find(record);
    if (it == m_uploads.end()) {
        return false;
    }
    // The clerk's records that started in the record's time.
    auto* probe = new vzrpc::CVZChatRecord;
    probe->websiteid = record->websiteid;
    probe->clerkid = record->clerkid;
    probe->visitorid = record->visitorid;
    probe->starttime = record->starttime;
    probe->endtime = std::max(record->starttime, record->endtime);
    m_module->writeLog(0, "call checkRecordByTime");
    probe->signal_checkRecordByTime.connect(m_guard.to(&CVZChatRecordManagement::onCheckRecordByTime));
    m_recordLookups[probe] = SVZRecordLookup{record, page};
    const vzrpc::CVZKeptAcrossSessions kept;
    if (probe->checkRecordByTime(m_module->tokenKey(), std::to_string(record->clerkid), page,
                                 kLookupPageSize)) {
        it->second.lookingUp = true;
        return true;
    }
    m_recordLookups.erase(probe);
    delete probe;
    return false;
}

void CVZChatRecordManagement::onCheckRecordByTime(vzrpc::CVZBaseChatRecord& probe, int& code, int& count,
                                                  std::vector<vzrpc::CVZBaseChatRecord>& list)
{
    std::unique_ptr<vzrpc::CVZBaseChatRecord> owned(&probe);
    auto lookup = m_recordLookups.find(&probe);
    if (lookup == m_recordLookups.end()) {
        return;
    }
    const SVZRecordLookup asked = lookup->second;
    m_recordLookups.erase(lookup);
    auto it = asked.record ? m_uploads.find(asked.record) : m_uploads.end();
    if (it == m_uploads.end() || !m_module) {
        return; // cleared meanwhile: the stored row waits for the next sign-in
    }
    vzrpc::CVZBaseChatRecord& record = *asked.record;
    m_module->writeLog(code, "onCheckRecordByTime");
    it->second.inFlight = false;
    it->second.lookingUp = false;
    if (code == 0) {
        // Only a copy of what this conversation sent, and one no other
        // conversation took: one visitor may start two in one second.
        const std::set<int> held = recordIdsHeld();
        for (const vzrpc::CVZBaseChatRecord& stored : list) {
            if (stored.id > 0 && held.count(stored.id) == 0 && stored.visitorid == record.visitorid &&
                stored.clerkid == record.clerkid && stored.starttime == record.starttime &&
                stored.endtime == record.endtime &&
                vzchatrecord::sameAsStored(record.contentstr, stored.contentstr)) {
                record.id = stored.id;
                m_module->writeLog(0, "chat record of visitor " + std::to_string(record.visitorid) +
                                          " is on the service as " + std::to_string(stored.id) +
                                          ": not sent again");
                sendTransferToClerk(SVZContactKey(CVZContact::KindVisitor, record.visitorid));
                recordStored(record);
                return;
            }
        }
    }
    // The signal's values: err, DataCount, ChatRecordList.
    const bool complete = probe.callsInFlight.lastReplyCarried(1) && probe.callsInFlight.lastReplyCarried(2);
    const EVZLookupAnswer answer = readLookupAnswer(code, probe.callsInFlight.lastReplyStatus(), complete,
                                                    count, list.size(), asked.page);
    if (answer == EVZLookupAnswer::NextPage) {
        it->second.inFlight = true;
        if (startRecordLookup(&record, asked.page + 1)) {
            return;
        }
        it->second.inFlight = false;
        retryRecord(record, VZRPC_ERR_HTTP);
        return;
    }
    if (answer != EVZLookupAnswer::Absent) {
        if (answer == EVZLookupAnswer::Refused && code == 0) {
            m_module->writeLog(0, "look-up of the chat record of visitor " +
                                      std::to_string(record.visitorid) +
                                      " answered incompletely: asked again later");
        } else if (answer == EVZLookupAnswer::Refused) {
            m_module->writeLog(code, "look-up of the chat record of visitor " +
                                         std::to_string(record.visitorid) + " got " +
                                         unusableAnswer(code, probe.callsInFlight.lastReplyStatus()) +
                                         ": asked again later");
        }
        lookupUnsettled(record, answer, code);
        return;
    }
    // Not on the service: it goes again.
    it->second.mayBeStored = false;
    if (it->second.refusals.since) {
        it->second.refusals.since.reset();
        noteRefusedSince("ChatRecordUnsent", it->second.row, std::nullopt);
    }
    sendUpload(&record);
}

CVZChatRecordManagement::EVZLookupAnswer CVZChatRecordManagement::readLookupAnswer(int code, int replyStatus,
                                                                                   bool complete, int count,
                                                                                   std::size_t listed,
                                                                                   int page)
{
    (void)replyStatus;
    if (code != 0) {
        // A read changes nothing: every answer that does not say where the
        // upload is counts toward the bound, a gateway's error, a page that
        // is not the service's and silence as a refusal does. Only the end
        // of the session leaves it for the next one.
        return isFinalReplyCode(code) ? EVZLookupAnswer::Unsettled : EVZLookupAnswer::Refused;
    }
    // The page holds exactly what the count leaves for it, or the answer
    // contradicts itself: nothing may be concluded from it.
    const long long before = static_cast<long long>(page - 1) * kLookupPageSize;
    const long long due = std::min<long long>(std::max<long long>(count - before, 0), kLookupPageSize);
    if (!complete || count < 0 || static_cast<long long>(listed) != due) {
        return EVZLookupAnswer::Refused;
    }
    if (before + due < count) {
        return EVZLookupAnswer::NextPage;
    }
    return EVZLookupAnswer::Absent;
}

bool CVZChatRecordManagement::SVZLookupRefusals::giveUp(std::int64_t now)
{
    if (!since) {
        since = now;
    }
    if (now - *since < kLookupRefusedSeconds) {
        return false;
    }
    since.reset();
    return true;
}

void CVZChatRecordManagement::lookupUnsettled(vzrpc::CVZBaseChatRecord& record, EVZLookupAnswer answer,
                                              int code)
{
    auto it = m_uploads.find(&record);
    if (it == m_uploads.end()) {
        return;
    }
    if (answer == EVZLookupAnswer::Refused) {
        const bool first = !it->second.refusals.since;
        const bool giveUp = it->second.refusals.giveUp(workingSeconds());
        if (first || giveUp) {
            noteRefusedSince("ChatRecordUnsent", it->second.row, it->second.refusals.since);
        }
        saveWorkingTime();
        if (giveUp) {
            m_module->writeLog(code, "chat record of visitor " + std::to_string(record.visitorid) +
                                         ": its look-ups were refused or got no usable answer for " +
                                         std::to_string(kLookupRefusedSeconds) +
                                         " s: sent again, the service may hold it twice");
            it->second.mayBeStored = false;
            sendUpload(&record);
            return;
        }
    }
    // Kept, and looked up again later.
    retryRecord(record, code != 0 ? code : VZRPC_ERR_PARSE);
}

std::set<int> CVZChatRecordManagement::recordIdsHeld() const
{
    std::set<int> held = m_takenRecordIds;
    if (m_database && m_tablesReady) {
        SVZStatement select(m_database, "select recordid from ChatDealUnsent where recordrow = 0");
        while (select.handle && sqlite3_step(select.handle) == SQLITE_ROW) {
            held.insert(sqlite3_column_int(select.handle, 0));
        }
    }
    for (const auto& entry : m_dealUploads) {
        held.insert(entry.first->recordid);
    }
    return held;
}

void CVZChatRecordManagement::recordStored(vzrpc::CVZBaseChatRecord& record)
{
    auto it = m_uploads.find(&record);
    if (it == m_uploads.end()) {
        return;
    }
    SVZUpload& upload = it->second;
    const SVZContactKey visitor(CVZContact::KindVisitor, record.visitorid);
    if (record.id > 0) {
        m_takenRecordIds.insert(record.id);
    }
    if (!upload.handling) {
        // Nobody classified the conversation (the dialog off, cancelled or
        // never shown): it still gets its handling, the unclassified one.
        upload.handling.emplace();
        upload.handling->chatTypeName = kUnclassified;
    }
    SVZHandling handling = std::move(*upload.handling);
    upload.handling.reset();
    settleStoredRecord(upload.row, record.id, handling);
    // Noted as gone before it goes: a state goes at most once.
    setRowColumn("ChatDealUnsent", "stateowed", handling.row, 0);
    addRecordState(record.id, handling.dealStatus);
    uploadChatDeal(handling, record.id, visitor);
    forgetRecord(&record);
    notifySettledIfIdle();
}

void CVZChatRecordManagement::forgetRecord(vzrpc::CVZBaseChatRecord* record)
{
    auto it = m_uploads.find(record);
    if (it != m_uploads.end()) {
        deleteStoredRecord(it->second.row);
        m_uploads.erase(it);
    }
    delete record;
    updateTimer();
}

int CVZChatRecordManagement::failedCount() const
{
    int count = 0;
    for (const auto& entry : m_uploads) {
        count += entry.second.attempts >= 0 ? 1 : 0;
    }
    return count;
}

int CVZChatRecordManagement::attemptsOf(int visitorId) const
{
    for (const auto& entry : m_uploads) {
        if (entry.first->visitorid == visitorId) {
            return entry.second.attempts;
        }
    }
    return -1;
}

bool CVZChatRecordManagement::anyFailed() const
{
    for (const auto& entry : m_dealUploads) {
        if (entry.second.failures > 0) {
            return true;
        }
    }
    return failedCount() > 0;
}

void CVZChatRecordManagement::updateTimer()
{
    if (!m_module) {
        return;
    }
    if (anyFailed()) {
        m_module->clerkTimers().startUploadChatLog();
    } else {
        m_module->clerkTimers().stopUploadChatLog();
    }
    if (m_uploads.empty() && m_dealUploads.empty()) {
        m_module->clerkTimers().stopWorkingClock();
    } else {
        m_module->clerkTimers().startWorkingClock();
    }
}

void CVZChatRecordManagement::resendFailedChatRecord()
{
    if (!m_module) {
        return;
    }
    std::vector<vzrpc::CVZBaseChatRecord*> due;
    for (const auto& entry : m_uploads) {
        if (entry.second.attempts >= kImmediateAttempts && !entry.second.inFlight) {
            due.push_back(entry.first);
        }
    }
    for (vzrpc::CVZBaseChatRecord* record : due) {
        sendUpload(record);
    }
    std::vector<vzrpc::CVZBaseDealRecord*> deals;
    for (const auto& entry : m_dealUploads) {
        if (entry.second.failures >= kImmediateAttempts && !entry.second.inFlight) {
            deals.push_back(entry.first);
        }
    }
    for (vzrpc::CVZBaseDealRecord* deal : deals) {
        sendDeal(deal);
    }
    updateTimer(); // stopped with the session: it runs while anything failed
    saveWorkingTime();
}

void CVZChatRecordManagement::uploadStoredRecords()
{
    if (!m_module || !m_database || !ensureTables()) {
        return;
    }
    // Handlings whose records went up in an earlier session go first.
    uploadStoredHandlings();
    // Conversations a killed program was in become records.
    recoverCutConversations();
    std::set<vzrpc::CVZChatRecord*> sent; // an upload of an earlier run got no answer
    std::map<vzrpc::CVZChatRecord*, std::pair<std::optional<std::int64_t>, int>> counted;
    std::set<sqlite3_int64> owned = heldRows(m_uploads, m_orphans, m_module->userKey().id);
    owned.insert(m_heldRows.begin(), m_heldRows.end());
    auto stored = readStored<vzrpc::CVZChatRecord>(
        m_database,
        "select id, websiteid, clerkid, visitorid, employeeid, starttime, endtime, date, contentstr, sent, "
        "refusedsince, badrequests from ChatRecordUnsent where aside = 0 order by id",
        owned, [&sent, &counted](sqlite3_stmt* select, vzrpc::CVZChatRecord& record) {
            if (sqlite3_column_int(select, 9) != 0) {
                sent.insert(&record);
            }
            std::optional<std::int64_t> since;
            if (sqlite3_column_type(select, 10) != SQLITE_NULL) {
                since = sqlite3_column_int64(select, 10);
            }
            counted[&record] = {since, sqlite3_column_int(select, 11)};
            record.websiteid = sqlite3_column_int(select, 1);
            record.clerkid = sqlite3_column_int(select, 2);
            record.visitorid = sqlite3_column_int(select, 3);
            record.employeeid = sqlite3_column_int(select, 4);
            record.starttime = sqlite3_column_int(select, 5);
            record.endtime = sqlite3_column_int(select, 6);
            record.date = sqlite3_column_int(select, 7);
            record.contentstr = columnText(select, 8);
        });
    for (auto& entry : stored) {
        vzrpc::CVZChatRecord* record = entry.second.release();
        SVZUpload& upload = m_uploads[record];
        upload.row = entry.first;
        upload.mayBeStored = sent.count(record) > 0;
        upload.refusals.since = counted[record].first;
        upload.badRequests = counted[record].second;
        upload.handling = loadStoredHandling(entry.first);
        startUpload(record);
    }
}

void CVZChatRecordManagement::uploadStoredHandlings()
{
    // Each with the id of its record on the service.
    using TVZStoredHandling = std::pair<int, SVZHandling>;
    auto stored = readStored<TVZStoredHandling>(
        m_database,
        "select " + std::string(kHandlingColumns) +
            ", recordid from ChatDealUnsent where recordrow = 0 and aside = 0 order by id",
        heldRows(m_dealUploads, m_dealOrphans, m_module->userKey().id),
        [](sqlite3_stmt* select, TVZStoredHandling& entry) {
            entry.second = handlingAt(select);
            entry.first = sqlite3_column_int(select, kHandlingColumnCount);
        });
    for (const auto& entry : stored) {
        const SVZHandling& handling = entry.second->second;
        if (handling.stateOwed) {
            // Its record was stored after a sign-out: the state follows now, once.
            setRowColumn("ChatDealUnsent", "stateowed", handling.row, 0);
            addRecordState(entry.second->first, handling.dealStatus);
        }
        uploadChatDeal(handling, entry.second->first, SVZContactKey());
    }
}

// ---- the per-user database ----

bool CVZChatRecordManagement::ensureTables()
{
    if (!m_database) {
        return false;
    }
    if (m_tablesReady) {
        return true;
    }
    for (const char* create : {kCreate, kCreateHandlings, kCreateClock, kCreateLines}) {
        if (sqlite3_exec(m_database, create, nullptr, nullptr, nullptr) != SQLITE_OK) {
            return false;
        }
    }
    // Tables of an earlier version gain the columns; their defaults fit the
    // rows already there (written before any of these notes existed).
    for (const SVZAddedColumn& column : kAddedColumns) {
        const std::string probe = std::string("select ") + column.name + " from " + column.table + " limit 0";
        SVZStatement hasColumn(m_database, probe.c_str());
        if (hasColumn.handle) {
            continue;
        }
        const std::string alter =
            std::string("alter table ") + column.table + " add column " + column.definition;
        if (sqlite3_exec(m_database, alter.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            return false;
        }
    }
    m_tablesReady = true;
    return true;
}

void CVZChatRecordManagement::markSent(const char* table, const char* what, sqlite3_int64 row, bool sent)
{
    if (row == 0 || !ensureTables()) {
        return;
    }
    const std::string update = std::string("update ") + table + " set sent = ? where id = ?";
    SVZStatement mark(m_database, update.c_str());
    if (mark.handle) {
        sqlite3_bind_int(mark.handle, 1, sent ? 1 : 0);
        sqlite3_bind_int64(mark.handle, 2, row);
        if (sqlite3_step(mark.handle) == SQLITE_DONE) {
            return;
        }
    }
    m_module->writeLog(-1, std::string(what) + "'s upload not noted in the local database");
}

void CVZChatRecordManagement::markRecordSent(sqlite3_int64 row, bool sent)
{
    markSent("ChatRecordUnsent", "chat record", row, sent);
}

void CVZChatRecordManagement::markHandlingSent(sqlite3_int64 row, bool sent)
{
    markSent("ChatDealUnsent", "handling", row, sent);
}

sqlite3_int64 CVZChatRecordManagement::storeRecord(const vzrpc::CVZBaseChatRecord& record, bool held)
{
    if (!ensureTables()) {
        return 0;
    }
    SVZStatement insert(m_database,
                        "insert into ChatRecordUnsent (websiteid, clerkid, visitorid, employeeid, "
                        "starttime, endtime, date, held, contentstr) values (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!insert.handle) {
        return 0;
    }
    const int numbers[] = {record.websiteid, record.clerkid, record.visitorid, record.employeeid,
                           record.starttime, record.endtime, record.date,      held ? 1 : 0};
    int column = 1;
    for (int number : numbers) {
        sqlite3_bind_int(insert.handle, column++, number);
    }
    sqlite3_bind_text(insert.handle, column, record.contentstr.data(),
                      static_cast<int>(record.contentstr.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(insert.handle) != SQLITE_DONE) {
        m_module->writeLog(-1, "chat record not stored in the local database");
        return 0;
    }
    return sqlite3_last_insert_rowid(m_database);
}

void CVZChatRecordManagement::setRowColumn(const char* table, const char* column, sqlite3_int64 row,
                                           int value)
{
    if (row == 0 || !ensureTables()) {
        return;
    }
    // table and column are this file's own names.
    const std::string update = std::string("update ") + table + " set " + column + " = ? where id = ?";
    SVZStatement set(m_database, update.c_str());
    if (set.handle) {
        sqlite3_bind_int(set.handle, 1, value);
        sqlite3_bind_int64(set.handle, 2, row);
        if (sqlite3_step(set.handle) == SQLITE_DONE) {
            return;
        }
    }
    if (m_module) {
        m_module->writeLog(-1, std::string(table) + "." + column + " not noted in the local database");
    }
}

void CVZChatRecordManagement::noteRefusedSince(const char* table, sqlite3_int64 row,
                                               const std::optional<std::int64_t>& since)
{
    if (row == 0 || !ensureTables()) {
        return;
    }
    const std::string update = std::string("update ") + table + " set refusedsince = ? where id = ?";
    SVZStatement set(m_database, update.c_str());
    if (set.handle) {
        if (since) {
            sqlite3_bind_int64(set.handle, 1, *since);
        } else {
            sqlite3_bind_null(set.handle, 1);
        }
        sqlite3_bind_int64(set.handle, 2, row);
        sqlite3_step(set.handle);
    }
}

void CVZChatRecordManagement::scheduleLineWrite()
{
    if (m_lineWritePosted) {
        return;
    }
    constexpr vzplat::UINT kWriteLines = vzplat::WM_USER + 1;
    if (m_lineWindow == 0) {
        m_lineWindow = vzplat::createWindow(
            [this](vzplat::HWND, vzplat::UINT message, vzplat::WPARAM, vzplat::LPARAM) -> vzplat::LRESULT {
                if (message == kWriteLines) {
                    m_lineWritePosted = false;
                    writeLines();
                }
                return 0;
            });
    }
    m_lineWritePosted = m_lineWindow != 0 && vzplat::postMessage(m_lineWindow, kWriteLines, 0, 0);
    if (!m_lineWritePosted) {
        writeLines(); // no event loop to wait for
    }
}

void CVZChatRecordManagement::writeLines()
{
    if (m_unwrittenLines.empty()) {
        return;
    }
    std::vector<SVZUnwrittenLine> lines = std::move(m_unwrittenLines);
    m_unwrittenLines.clear();
    if (!m_module || !ensureTables()) {
        return;
    }
    const bool atomic = sqlite3_exec(m_database, "begin immediate", nullptr, nullptr, nullptr) == SQLITE_OK;
    SVZStatement insert(
        m_database, "insert into ChatLineUnsent (visitorkind, visitorid, websiteid, visitorname, clerkid, "
                    "clerkname, fromkind, fromid, tokind, toid, sendtime, texttype, sequence, content) "
                    "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    bool done = insert.handle != nullptr;
    const std::string ownName = clerkName();
    const int ownId = m_module->ownClerk().clerk().clerkId();
    for (const SVZUnwrittenLine& kept : lines) {
        const bool known = kept.clerkId > 0;
        const int clerkId = known ? kept.clerkId : ownId;
        const std::string& clerk = known ? kept.clerkName : ownName;
        if (!done) {
            break;
        }
        const CVZCMDSendTextMessage& line = kept.line;
        sqlite3_reset(insert.handle);
        sqlite3_bind_int(insert.handle, 1, kept.visitor.kind);
        sqlite3_bind_int(insert.handle, 2, kept.visitor.id);
        sqlite3_bind_int(insert.handle, 3, kept.websiteId);
        sqlite3_bind_text(insert.handle, 4, kept.visitorName.data(),
                          static_cast<int>(kept.visitorName.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(insert.handle, 5, clerkId);
        sqlite3_bind_text(insert.handle, 6, clerk.data(), static_cast<int>(clerk.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(insert.handle, 7, line.from().kind);
        sqlite3_bind_int(insert.handle, 8, line.from().id);
        sqlite3_bind_int(insert.handle, 9, line.to().kind);
        sqlite3_bind_int(insert.handle, 10, line.to().id);
        sqlite3_bind_int64(insert.handle, 11, line.time());
        sqlite3_bind_int64(insert.handle, 12, line.textType());
        sqlite3_bind_int64(insert.handle, 13, line.sequence());
        sqlite3_bind_text(insert.handle, 14, line.text().data(), static_cast<int>(line.text().size()),
                          SQLITE_TRANSIENT);
        done = sqlite3_step(insert.handle) == SQLITE_DONE;
    }
    if (atomic && (!done || sqlite3_exec(m_database, "commit", nullptr, nullptr, nullptr) != SQLITE_OK)) {
        sqlite3_exec(m_database, "rollback", nullptr, nullptr, nullptr);
        done = false;
    }
    if (!done) {
        m_module->writeLog(-1, std::to_string(lines.size()) + " chat lines not stored in the local database");
    }
}

void CVZChatRecordManagement::deleteLine(const SVZContactKey& visitor, const CVZCMDSendTextMessage& line)
{
    // Not written yet (a line that failed at once): it need not be.
    const auto unwritten =
        std::find_if(m_unwrittenLines.begin(), m_unwrittenLines.end(), [&](const SVZUnwrittenLine& kept) {
            return kept.visitor == visitor && kept.line.from() == line.from() &&
                   kept.line.sequence() == line.sequence();
        });
    if (unwritten != m_unwrittenLines.end()) {
        m_unwrittenLines.erase(unwritten);
        return;
    }
    if (!ensureTables()) {
        return;
    }
    SVZStatement remove(m_database,
                        "delete from ChatLineUnsent where id = (select id from ChatLineUnsent where "
                        "visitorkind = ? and visitorid = ? and fromkind = ? and fromid = ? and sequence = ? "
                        "order by id limit 1)");
    if (remove.handle) {
        sqlite3_bind_int(remove.handle, 1, visitor.kind);
        sqlite3_bind_int(remove.handle, 2, visitor.id);
        sqlite3_bind_int(remove.handle, 3, line.from().kind);
        sqlite3_bind_int(remove.handle, 4, line.from().id);
        sqlite3_bind_int64(remove.handle, 5, line.sequence());
        sqlite3_step(remove.handle);
    }
}

sqlite3_int64 CVZChatRecordManagement::storeConversation(const vzrpc::CVZBaseChatRecord& record,
                                                         const SVZContactKey& visitor, bool held)
{
    writeLines();
    if (!ensureTables()) {
        return 0;
    }
    // One transaction: a kill leaves the lines or the record, never both.
    const bool atomic =
        sqlite3_exec(m_database, "savepoint conversation", nullptr, nullptr, nullptr) == SQLITE_OK;
    const sqlite3_int64 row = record.contentstr.empty() ? 0 : storeRecord(record, held);
    bool done = row != 0 || record.contentstr.empty();
    SVZStatement remove(m_database, "delete from ChatLineUnsent where visitorkind = ? and visitorid = ?");
    if (done && remove.handle) {
        sqlite3_bind_int(remove.handle, 1, visitor.kind);
        sqlite3_bind_int(remove.handle, 2, visitor.id);
        done = sqlite3_step(remove.handle) == SQLITE_DONE;
    }
    if (atomic) {
        if (!done) {
            sqlite3_exec(m_database, "rollback to conversation", nullptr, nullptr, nullptr);
        }
        sqlite3_exec(m_database, "release conversation", nullptr, nullptr, nullptr);
    }
    return done ? row : 0;
}

void CVZChatRecordManagement::recoverCutConversations()
{
    writeLines();
    std::vector<SVZContactKey> cut;
    {
        SVZStatement select(m_database, "select distinct visitorkind, visitorid from ChatLineUnsent");
        while (select.handle && sqlite3_step(select.handle) == SQLITE_ROW) {
            const SVZContactKey key(sqlite3_column_int(select.handle, 0),
                                    sqlite3_column_int(select.handle, 1));
            if (m_pending.count(key) == 0) { // still going on in this run
                cut.push_back(key);
            }
        }
    }
    for (const SVZContactKey& key : cut) {
        SVZStatement select(
            m_database, "select websiteid, visitorname, clerkid, clerkname, fromkind, fromid, tokind, toid, "
                        "sendtime, texttype, sequence, content from ChatLineUnsent "
                        "where visitorkind = ? and visitorid = ? order by id");
        if (!select.handle) {
            return;
        }
        sqlite3_bind_int(select.handle, 1, key.kind);
        sqlite3_bind_int(select.handle, 2, key.id);
        std::deque<CVZCMDSendTextMessage> messages;
        vzrpc::CVZChatRecord record;
        std::string visitorName;
        std::string clerk;
        while (sqlite3_step(select.handle) == SQLITE_ROW) {
            record.websiteid = sqlite3_column_int(select.handle, 0);
            visitorName = columnText(select.handle, 1);
            record.clerkid = sqlite3_column_int(select.handle, 2);
            clerk = columnText(select.handle, 3);
            CVZCMDSendTextMessage line(columnText(select.handle, 11));
            line.setFrom(
                SVZContactKey(sqlite3_column_int(select.handle, 4), sqlite3_column_int(select.handle, 5)));
            line.setTo(
                SVZContactKey(sqlite3_column_int(select.handle, 6), sqlite3_column_int(select.handle, 7)));
            line.setTime(sqlite3_column_int64(select.handle, 8));
            line.setTextType(static_cast<uint32_t>(sqlite3_column_int64(select.handle, 9)));
            line.setSequence(static_cast<uint32_t>(sqlite3_column_int64(select.handle, 10)));
            messages.push_back(std::move(line));
        }
        if (visitorName.empty()) {
            visitorName = std::to_string(key.id);
        }
        record.visitorid = key.id;
        record.contentstr =
            messages.empty() ? std::string() : vzchatrecord::writeChatRecord(messages, visitorName, clerk);
        record.starttime = messages.empty() ? 0 : static_cast<int>(messages.front().time());
        record.endtime = m_module->serverTime();
        record.date = record.endtime;
        record.employeeid = 0;
        if (storeConversation(record, key, false) != 0) {
            m_module->writeLog(0, "conversation with visitor " + std::to_string(key.id) +
                                      " cut by the end of an earlier run: uploaded with the lines it had");
        }
    }
}

void CVZChatRecordManagement::deleteStoredRecord(sqlite3_int64 row)
{
    deleteRow(m_database, "delete from ChatRecordUnsent where id = ?", row);
}

sqlite3_int64 CVZChatRecordManagement::storeHandling(sqlite3_int64 recordRow, const SVZHandling& handling)
{
    if (!ensureTables()) {
        return 0;
    }
    SVZStatement insert(m_database, "insert into ChatDealUnsent (recordrow, recordid, clerkid, dealstatus, "
                                    "chattypename, remark) values (?, -1, ?, ?, ?, ?)");
    if (!insert.handle) {
        return 0;
    }
    sqlite3_bind_int64(insert.handle, 1, recordRow);
    sqlite3_bind_int(insert.handle, 2, handling.clerkId);
    sqlite3_bind_int(insert.handle, 3, handling.dealStatus);
    sqlite3_bind_text(insert.handle, 4, handling.chatTypeName.data(),
                      static_cast<int>(handling.chatTypeName.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(insert.handle, 5, handling.remark.data(), static_cast<int>(handling.remark.size()),
                      SQLITE_TRANSIENT);
    if (sqlite3_step(insert.handle) != SQLITE_DONE) {
        m_module->writeLog(-1, "handling not stored in the local database");
        return 0;
    }
    return sqlite3_last_insert_rowid(m_database);
}

// One transaction, before anything of the record goes out: its handling
// (stored now when no row holds it yet) takes the record's id on the service
// and the record's row goes. A program killed while the handling is out
// finds no record to look up and classify a second time, and never a
// handling waiting for a record that is no longer stored.
void CVZChatRecordManagement::settleStoredRecord(sqlite3_int64 recordRow, int recordId, SVZHandling& handling)
{
    if (recordRow == 0 || !ensureTables()) {
        return;
    }
    const bool atomic = sqlite3_exec(m_database, "begin immediate", nullptr, nullptr, nullptr) == SQLITE_OK;
    const sqlite3_int64 heldRow = handling.row;
    if (handling.row == 0) {
        handling.row = storeHandling(recordRow, handling);
    }
    bool done = handling.row != 0;
    // Its state is owed from now on: whoever sends it notes that first.
    SVZStatement link(
        m_database,
        "update ChatDealUnsent set recordid = ?, recordrow = 0, stateowed = 1 where recordrow = ?");
    done = done && link.handle;
    if (link.handle) {
        sqlite3_bind_int(link.handle, 1, recordId);
        sqlite3_bind_int64(link.handle, 2, recordRow);
        done = sqlite3_step(link.handle) == SQLITE_DONE && done;
    }
    if (done) {
        deleteStoredRecord(recordRow);
    }
    if (atomic && (!done || sqlite3_exec(m_database, "commit", nullptr, nullptr, nullptr) != SQLITE_OK)) {
        // Nothing of it holds: the record's row stays, looked up at the
        // next sign-in with the handling it had.
        sqlite3_exec(m_database, "rollback", nullptr, nullptr, nullptr);
        handling.row = heldRow;
        if (m_module) {
            m_module->writeLog(-1, "handling of record " + std::to_string(recordId) +
                                       " not linked in the local database");
        }
    }
}

void CVZChatRecordManagement::deleteStoredHandling(sqlite3_int64 row)
{
    deleteRow(m_database, "delete from ChatDealUnsent where id = ?", row);
}

CVZChatRecordManagement::SVZHandling CVZChatRecordManagement::handlingAt(sqlite3_stmt* select)
{
    SVZHandling handling;
    handling.row = sqlite3_column_int64(select, 0);
    handling.clerkId = sqlite3_column_int(select, 1);
    handling.dealStatus = sqlite3_column_int(select, 2);
    handling.chatTypeName = columnText(select, 3);
    handling.remark = columnText(select, 4);
    handling.sent = sqlite3_column_int(select, 5) != 0;
    if (sqlite3_column_type(select, 6) != SQLITE_NULL) {
        handling.refusedSince = sqlite3_column_int64(select, 6);
    }
    handling.badRequests = sqlite3_column_int(select, 7);
    handling.stateOwed = sqlite3_column_int(select, 8) != 0;
    return handling;
}

std::optional<CVZChatRecordManagement::SVZHandling>
CVZChatRecordManagement::loadStoredHandling(sqlite3_int64 recordRow)
{
    const std::string sql = "select " + std::string(kHandlingColumns) +
                            " from ChatDealUnsent where recordrow = ? order by id limit 1";
    SVZStatement select(m_database, sql.c_str());
    if (!select.handle) {
        return std::nullopt;
    }
    sqlite3_bind_int64(select.handle, 1, recordRow);
    if (sqlite3_step(select.handle) != SQLITE_ROW) {
        return std::nullopt;
    }
    return handlingAt(select.handle);
}

// ---- transfers and history ----

void CVZChatRecordManagement::storeTransferCommand(const CVZTransferClerkNotifyCommand& command)
{
    m_transfers.erase(command.visitor());
    m_transfers.emplace(command.visitor(), command);
}

void CVZChatRecordManagement::sendTransferToClerk(const SVZContactKey& visitor)
{
    auto held = m_transfers.find(visitor);
    if (held == m_transfers.end() || !m_module) {
        return;
    }
    CVZTransferClerkNotifyCommand command = held->second;
    m_transfers.erase(held);
    IVZMessageDispatch* dispatch = m_module->messageDispatch();
    TVZVisitorRefer record = m_findVisitor ? m_findVisitor(visitor) : TVZVisitorRefer();
    const SVZContactKey target = command.receivingClerk();
    TVZClerkRefer clerk = m_findClerk ? m_findClerk(target) : TVZClerkRefer();
    const int ownClerkId = m_module->ownClerk().clerk().clerkId();
    const bool colleague = clerk->key().kind != CVZContact::KindNone;
    record->setReceptionClerkId(colleague ? clerk->clerkId() : target.id);
    record->setLastClerkId(ownClerkId);
    if (colleague && dispatch) {
        const std::vector<uint8_t> bytes = command.encoded();
        if (!dispatch->sendMessageTo(clerk->key(), 1, true, bytes.data(), static_cast<int>(bytes.size()))) {
            m_module->writeLog(-1, "transfer not sent to the clerk");
        }
    }
    command.setTo(visitor);
    if (dispatch) {
        const std::vector<uint8_t> bytes = command.encoded();
        if (!dispatch->sendMessageTo(visitor, 1, true, bytes.data(), static_cast<int>(bytes.size()))) {
            m_module->writeLog(-1, "transfer not sent to the visitor");
        }
    }
}

bool CVZChatRecordManagement::downloadChatMessage(TVZVisitorRefer visitor)
{
    if (!m_module) {
        return false;
    }
    m_module->writeLog(0, "call downloadChatMessage");
    TVZVisitorRefer known = m_findVisitor ? m_findVisitor(visitor->key()) : TVZVisitorRefer();
    auto* record = new vzrpc::CVZChatRecord;
    // The visitor's own site: the last record is looked up there.
    record->websiteid = known->key().kind != CVZContact::KindNone ? known->websiteId() : visitor->websiteId();
    record->visitorid = visitor->key().id;
    record->signal_checkout.connect(m_guard.to(&CVZChatRecordManagement::onDownloadChatMessage));
    if (!record->checkout(m_module->tokenKey())) {
        delete record;
        return false;
    }
    return true;
}

void CVZChatRecordManagement::onDownloadChatMessage(vzrpc::CVZBaseChatRecord& record, int& code)
{
    std::unique_ptr<vzrpc::CVZBaseChatRecord> owned(&record);
    if (!m_module) {
        return;
    }
    m_module->writeLog(code, "onDownloadChatMessage");
    CVZOnlineClerkMainDialogBase* dialog = m_module->mainDialog();
    if (code != 0 || !dialog) {
        return;
    }
    const SVZContactKey key(CVZContact::KindVisitor, record.visitorid);
    const std::string html = vzchatrecord::historyHtml(record.contentstr, m_module->userKey(), *dialog);
    if (!html.empty()) {
        dialog->appendMessageHtml(key, html, m_isCurrentChat && m_isCurrentChat(key) ? 1 : 0);
    }
}

// ---- deals and record states ----

SVZChatDealInfo CVZChatRecordManagement::getDealInfo(const SVZContactKey& visitor) const
{
    auto it = m_deals.find(visitor);
    return it == m_deals.end() ? SVZChatDealInfo() : it->second;
}

void CVZChatRecordManagement::addRecordState(int recordId, int dealStatus)
{
    if (recordId == -1 || !m_module) {
        return;
    }
    auto* state = new vzrpc::CVZRecordState;
    state->recordid = recordId;
    state->state = dealStatus;
    m_module->writeLog(0, "call addChatRecordState");
    state->signal_Add.connect(m_guard.to(&CVZChatRecordManagement::onAddChatRecordState));
    const vzrpc::CVZKeptAcrossSessions kept;
    if (!state->Add(m_module->tokenKey())) {
        delete state;
    }
}

void CVZChatRecordManagement::onAddChatRecordState(vzrpc::CVZBaseRecordState& state, int& code)
{
    std::unique_ptr<vzrpc::CVZBaseRecordState> owned(&state);
    if (m_module) {
        m_module->writeLog(code, "onAddChatRecordState");
    }
}

std::optional<CVZChatRecordManagement::SVZHandling>
CVZChatRecordManagement::takeHandling(const SVZContactKey& visitor, const vzrpc::CVZBaseChatRecord& record)
{
    auto submitted = m_deals.find(visitor);
    if (submitted == m_deals.end() || submitted->second.recordId != -1) {
        return std::nullopt;
    }
    const SVZChatDealInfo info = submitted->second;
    m_deals.erase(submitted);
    std::optional<SVZHandling> handling(std::in_place);
    // The clerk whose conversation it was, unless the dialog named one.
    handling->clerkId = info.clerkId != -1 ? info.clerkId : record.clerkid;
    handling->dealStatus = info.dealStatus != -1 ? info.dealStatus : kDefaultDealStatus;
    handling->remark = info.remark;
    if (info.chatTypeId == -1) {
        handling->chatTypeName = kUnclassified;
    } else {
        // Named now, from the conversation's own site: the visitor may be
        // gone from the lists by the time the record is on the service.
        for (const SVZChatTypeItem& item : getChatTypes(record.websiteid)) {
            if (item.id == info.chatTypeId) {
                handling->chatTypeName = item.name;
                break;
            }
        }
    }
    return handling;
}

void CVZChatRecordManagement::uploadChatDeal(const SVZHandling& handling, int recordId,
                                             const SVZContactKey& visitor)
{
    auto* deal = new vzrpc::CVZDealRecord;
    deal->recordid = recordId;
    deal->clerkid = handling.clerkId;
    deal->dealstatus = handling.dealStatus;
    deal->remark = handling.remark;
    deal->chattypename = handling.chatTypeName;
    deal->dealtime = m_module->serverTime();
    m_module->writeLog(0, "call uploadChatDeal");
    deal->signal_Add.connect(m_guard.to(&CVZChatRecordManagement::onUploadChatDeal));
    SVZDealUpload& upload = m_dealUploads[deal];
    upload.row = handling.row;
    upload.visitor = visitor;
    upload.mayBeStored = handling.sent;
    upload.submitted = handling.submitted();
    upload.badRequests = handling.badRequests;
    upload.refusals.since = handling.refusedSince;
    sendDeal(deal);
    updateTimer();
}

void CVZChatRecordManagement::sendDeal(vzrpc::CVZBaseDealRecord* deal)
{
    auto it = m_dealUploads.find(deal);
    if (it == m_dealUploads.end() || it->second.inFlight) {
        return;
    }
    it->second.inFlight = true;
    if (it->second.mayBeStored) {
        if (startDealLookup(deal, 1)) {
            return;
        }
    } else {
        markHandlingSent(it->second.row, true);
        const vzrpc::CVZKeptAcrossSessions kept;
        if (deal->Add(m_module->tokenKey())) {
            return;
        }
        markHandlingSent(it->second.row, false);
    }
    it->second.inFlight = false;
    if (it->second.failures == 0) {
        // Never started: the entity goes; a stored copy waits for the next sign-in.
        m_module->writeLog(-1, "uploadChatDeal refused to start");
        m_dealUploads.erase(it);
        delete deal;
    }
}

void CVZChatRecordManagement::onUploadChatDeal(vzrpc::CVZBaseDealRecord& deal, int& code)
{
    auto orphan = m_dealOrphans.find(&deal);
    if (orphan != m_dealOrphans.end()) {
        const SVZOrphan was = orphan->second;
        m_dealOrphans.erase(orphan);
        delete &deal;
        if (ownsRows(was)) {
            if (code == 0) {
                deleteStoredHandling(was.row);
            } else {
                uploadStoredRecords();
            }
        }
        return;
    }
    auto upload = m_dealUploads.find(&deal);
    if (upload == m_dealUploads.end() || !m_module) {
        delete &deal;
        return;
    }
    m_module->writeLog(code, "onUploadChatDeal");
    upload->second.inFlight = false;
    if (code != 0) {
        const int status = deal.callsInFlight.lastReplyStatus();
        const std::optional<int> fault = deal.callsInFlight.lastFaultCode();
        upload->second.mayBeStored = !refusedByService(code, status) && !unreadableCall(fault);
        if (!upload->second.mayBeStored) {
            markHandlingSent(upload->second.row, false);
            const std::string refusal = refusalText(code, status, fault);
            if (badRequest(code, status, fault) && upload->second.submitted &&
                keptAsideDeal(deal, code, refusal)) {
                return;
            }
            if (upload->second.submitted) {
                m_module->writeLog(code, "handling of record " + std::to_string(deal.recordid) +
                                             " refused by the service (" + refusal + "): sent again");
            }
            if (!upload->second.submitted) {
                // Nobody asked for it: a service that will not take it is
                // not asked again.
                m_module->writeLog(code, "unclassified handling of record " + std::to_string(deal.recordid) +
                                             " refused by the service: not sent again");
                const sqlite3_int64 row = upload->second.row;
                m_dealUploads.erase(upload);
                delete &deal;
                deleteStoredHandling(row);
                updateTimer();
                notifySettledIfIdle();
                return;
            }
        }
    }
    dealSettled(deal, code);
}

bool CVZChatRecordManagement::keptAsideDeal(vzrpc::CVZBaseDealRecord& deal, int code,
                                            const std::string& refusal)
{
    auto it = m_dealUploads.find(&deal);
    if (it == m_dealUploads.end()) {
        return false;
    }
    SVZDealUpload& upload = it->second;
    ++upload.badRequests;
    setRowColumn("ChatDealUnsent", "badrequests", upload.row, upload.badRequests);
    if (upload.badRequests < kBadRequestTries) {
        return false;
    }
    setRowColumn("ChatDealUnsent", "aside", upload.row, 1);
    m_module->writeLog(code,
                       "handling of record " + std::to_string(deal.recordid) + " refused as a bad request (" +
                           refusal + ") " + std::to_string(upload.badRequests) +
                           " times: " + (upload.row != 0 ? "kept aside in the local database" : "dropped") +
                           ", not sent again");
    m_dealUploads.erase(it);
    delete &deal;
    updateTimer();
    notifySettledIfIdle();
    return true;
}

bool CVZChatRecordManagement::startDealLookup(vzrpc::CVZBaseDealRecord* deal, int page)
{
    auto it = m_dealUploads.find(deal);
    if (it == m_dealUploads.end()) {
        return false;
    }
    // The handlings of its record.
    auto* probe = new vzrpc::CVZDealRecord;
    probe->recordid = deal->recordid;
    m_module->writeLog(0, "call checkDealList");
    probe->signal_checkList.connect(m_guard.to(&CVZChatRecordManagement::onCheckDealList));
    m_dealLookups[probe] = SVZDealLookup{deal, page};
    const vzrpc::CVZKeptAcrossSessions kept;
    if (probe->checkList(m_module->tokenKey(), page, kLookupPageSize)) {
        it->second.lookingUp = true;
        return true;
    }
    m_dealLookups.erase(probe);
    delete probe;
    return false;
}

void CVZChatRecordManagement::onCheckDealList(vzrpc::CVZBaseDealRecord& probe,
                                              std::vector<vzrpc::CVZBaseDealRecord>& list, int& code,
                                              int& count)
{
    std::unique_ptr<vzrpc::CVZBaseDealRecord> owned(&probe);
    auto lookup = m_dealLookups.find(&probe);
    if (lookup == m_dealLookups.end()) {
        return;
    }
    const SVZDealLookup asked = lookup->second;
    m_dealLookups.erase(lookup);
    auto it = asked.deal ? m_dealUploads.find(asked.deal) : m_dealUploads.end();
    if (it == m_dealUploads.end() || !m_module) {
        return; // cleared meanwhile: the stored row waits for the next sign-in
    }
    vzrpc::CVZBaseDealRecord& deal = *asked.deal;
    m_module->writeLog(code, "onCheckDealList");
    it->second.inFlight = false;
    it->second.lookingUp = false;
    if (code == 0) {
        for (const vzrpc::CVZBaseDealRecord& stored : list) {
            if (stored.recordid == deal.recordid && stored.clerkid == deal.clerkid &&
                stored.dealstatus == deal.dealstatus &&
                vzchatrecord::sameAsStored(deal.remark, stored.remark) &&
                vzchatrecord::sameAsStored(deal.chattypename, stored.chattypename)) {
                m_module->writeLog(0, "handling of record " + std::to_string(deal.recordid) +
                                          " is on the service: not sent again");
                dealSettled(deal, 0);
                return;
            }
        }
    }
    // The signal's values: dealRecords, err, DataCount.
    const bool complete = probe.callsInFlight.lastReplyCarried(0) && probe.callsInFlight.lastReplyCarried(2);
    const EVZLookupAnswer answer = readLookupAnswer(code, probe.callsInFlight.lastReplyStatus(), complete,
                                                    count, list.size(), asked.page);
    if (answer == EVZLookupAnswer::NextPage) {
        it->second.inFlight = true;
        if (startDealLookup(&deal, asked.page + 1)) {
            return;
        }
        it->second.inFlight = false;
        dealSettled(deal, VZRPC_ERR_HTTP);
        return;
    }
    if (answer != EVZLookupAnswer::Absent) {
        if (answer == EVZLookupAnswer::Refused && code == 0) {
            m_module->writeLog(0, "look-up of the handling of record " + std::to_string(deal.recordid) +
                                      " answered incompletely: asked again later");
        } else if (answer == EVZLookupAnswer::Refused) {
            m_module->writeLog(code, "look-up of the handling of record " + std::to_string(deal.recordid) +
                                         " got " +
                                         unusableAnswer(code, probe.callsInFlight.lastReplyStatus()) +
                                         ": asked again later");
        }
        dealLookupUnsettled(deal, answer, code);
        return;
    }
    // Not on the service: it goes again.
    it->second.mayBeStored = false;
    if (it->second.refusals.since) {
        it->second.refusals.since.reset();
        noteRefusedSince("ChatDealUnsent", it->second.row, std::nullopt);
    }
    sendDeal(&deal);
}

void CVZChatRecordManagement::dealLookupUnsettled(vzrpc::CVZBaseDealRecord& deal, EVZLookupAnswer answer,
                                                  int code)
{
    auto it = m_dealUploads.find(&deal);
    if (it == m_dealUploads.end()) {
        return;
    }
    if (answer == EVZLookupAnswer::Refused) {
        const bool first = !it->second.refusals.since;
        const bool giveUp = it->second.refusals.giveUp(workingSeconds());
        if (first || giveUp) {
            noteRefusedSince("ChatDealUnsent", it->second.row, it->second.refusals.since);
        }
        saveWorkingTime();
        if (giveUp) {
            m_module->writeLog(code, "handling of record " + std::to_string(deal.recordid) +
                                         ": its look-ups were refused or got no usable answer for " +
                                         std::to_string(kLookupRefusedSeconds) +
                                         " s: sent again, the service may hold it twice");
            it->second.mayBeStored = false;
            sendDeal(&deal);
            return;
        }
    }
    // Kept, and looked up again later.
    dealSettled(deal, code != 0 ? code : VZRPC_ERR_PARSE);
}

void CVZChatRecordManagement::dealSettled(vzrpc::CVZBaseDealRecord& deal, int code)
{
    auto upload = m_dealUploads.find(&deal);
    if (upload == m_dealUploads.end()) {
        return;
    }
    if (code != 0 && !isFinalReplyCode(code)) {
        // The clerk submitted it: sent again, at once twice, then on the
        // minute's tick, until the service has it.
        const int failures = ++upload->second.failures;
        updateTimer();
        if (failures < kImmediateAttempts) {
            sendDeal(&deal);
        }
        notifySettledIfIdle();
        return;
    }
    std::unique_ptr<vzrpc::CVZBaseDealRecord> owned(&deal);
    const SVZDealUpload done = upload->second;
    m_dealUploads.erase(upload);
    updateTimer();
    if (code != 0) {
        m_module->writeLog(code, "handling of record " + std::to_string(deal.recordid) +
                                     (done.row != 0 ? " kept for the next sign-in" : " not uploaded") +
                                     ": the session ended");
        notifySettledIfIdle();
        return;
    }
    deleteStoredHandling(done.row);
    if (done.submitted && g_userConfig.remindClassification() && m_isCurrentChat &&
        done.visitor.kind != CVZContact::KindNone && m_isCurrentChat(done.visitor)) {
        showTip(done.visitor, kDealStored);
    }
    notifySettledIfIdle();
}

void CVZChatRecordManagement::showTip(const SVZContactKey&, const char* text)
{
    if (CVZOnlineClerkMainDialogBase* dialog = m_module->mainDialog()) {
        dialog->showTipInfo(kTipNoticeType, m_module->serverTime(), std::string(text), "end");
    }
}

// ---- chat types ----

bool CVZChatRecordManagement::checkoutChatTypeList(int websiteId)
{
    if (!m_module) {
        return false;
    }
    m_module->writeLog(0, "call checkoutChatTypeList");
    auto* type = new vzrpc::CVZChatType;
    type->websiteid = websiteId;
    type->signal_checkoutList.connect(m_guard.to(&CVZChatRecordManagement::onCheckoutChatTypeList));
    if (!type->checkoutList(m_module->tokenKey())) {
        delete type;
        return false;
    }
    return true;
}

void CVZChatRecordManagement::onCheckoutChatTypeList(vzrpc::CVZBaseChatType& type,
                                                     std::vector<vzrpc::CVZBaseChatType>& list, int& code)
{
    std::unique_ptr<vzrpc::CVZBaseChatType> owned(&type);
    if (!m_module) {
        return;
    }
    m_module->writeLog(code, "onCheckoutChatTypeList");
    if (m_report) {
        m_report(type.websiteid, CVZClerkRpcDataQueue::KindChatTypes, code);
    }
    if (code == 0) {
        std::vector<SVZChatTypeItem> items;
        for (const vzrpc::CVZBaseChatType& remote : list) {
            SVZChatTypeItem item;
            item.id = remote.id;
            item.name = remote.name;
            item.websiteId = remote.websiteid;
            items.push_back(std::move(item));
        }
        m_chatTypes[type.websiteid] = std::move(items);
    }
}

std::vector<SVZChatTypeItem> CVZChatRecordManagement::getChatTypes(int websiteId) const
{
    auto it = m_chatTypes.find(websiteId);
    return it == m_chatTypes.end() ? std::vector<SVZChatTypeItem>() : it->second;
}

void CVZChatRecordManagement::clear()
{
    writeLines();
    // Conversations nobody uploaded are kept for the next sign-in, not dropped.
    while (m_module && m_database && !m_pending.empty()) {
        const SVZContactKey key = m_pending.begin()->first;
        std::unique_ptr<vzrpc::CVZChatRecord> record = takeConversation(key);
        storeConversation(*record, key, false);
    }
    m_pending.clear();
    // A look-up's completion frees only its probe: the record goes now.
    for (auto& lookup : m_recordLookups) {
        lookup.second.record = nullptr;
    }
    for (auto& lookup : m_dealLookups) {
        lookup.second.deal = nullptr;
    }
    for (const auto& entry : m_uploads) {
        if (entry.second.inFlight && !entry.second.lookingUp) {
            m_orphans.emplace(entry.first,
                              SVZOrphan{entry.second.row, m_module ? m_module->userKey().id : -1});
        } else {
            delete entry.first;
        }
    }
    m_uploads.clear();
    int dealsLost = 0;
    for (const auto& entry : m_dealUploads) {
        dealsLost += entry.second.row == 0 ? 1 : 0;
        if (entry.second.inFlight && !entry.second.lookingUp) {
            m_dealOrphans.emplace(entry.first,
                                  SVZOrphan{entry.second.row, m_module ? m_module->userKey().id : -1});
        } else {
            delete entry.first;
        }
    }
    m_dealUploads.clear();
    if (dealsLost > 0 && m_module) {
        m_module->writeLog(-1, std::to_string(dealsLost) + " handlings not uploaded: the session ended");
    }
    // The database may be closed after a clear; a late reply must not touch it.
    if (m_module && m_database) {
        saveWorkingTime();
    }
    m_database = nullptr;
    m_tablesReady = false;
    if (m_settled) {
        auto settled = std::move(m_settled);
        m_settled = nullptr;
        settled(0);
    }
}
