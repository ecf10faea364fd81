#pragma once
// Turns the clerk's conversations into chat records on the service. Every
// "SDTXTMSG" of a conversation is kept per visitor until the conversation
// ends; then the whole conversation goes up as one record whose content is
// the "messagelist" document (VZChatRecordXml.h). A failed upload is resent
// at once twice, then on every 60 s tick until it succeeds. A transfer to a
// colleague is held until the record was answered, so that the colleague
// finds the conversation when it downloads the visitor's last record. After
// an upload the clerk's handling of the conversation goes up as a deal and
// the record's state is set; a handling that fails is sent again as a failed
// record is, so that the handling the clerk submitted reaches the service
// once its record does. The manager also keeps the chat types of every
// web site (data-queue kind 6).
//
// Nothing typed is lost: every record, and the handling the clerk submitted
// with it, is written to the per-user database VZ2Data.db before its first
// upload and removed when the service stored it, so a record or handling
// still not uploaded when the clerk leaves (or the program ends) goes up at
// the next sign-in of that user, the handling after its record.
// The lines of a conversation still going on are kept there too (written
// as the event loop turns), and an ended conversation is kept before the
// handling dialog opens: after a kill, the next sign-in uploads it with the
// lines it had and the unclassified handling.
//
// Nothing goes up twice: the service cannot tell a repeat, so a stored row
// notes before each call that an upload is out ("sent"). A row whose call
// got no answer (it ran out of time, was out at the way out, or the program
// died) is looked up at the service before it goes again: a record among the
// clerk's records of its time, a handling among the handlings of its record.
// Only a stored copy of what this row sent counts (a record: visitor, clerk,
// start and end time and the lines; one visitor may hold two conversations
// with the clerk in one second), and a record id another conversation took
// is never taken twice. Found, it is taken as stored. It goes again only on
// an answer whose count and pages agree that it is absent; a look-up without
// such an answer keeps it for later, and one the service keeps refusing (or
// answering incompletely) lets it go again after kLookupRefusedSeconds of
// working time, a possible second copy being better than none; the working
// time is saved every few seconds while anything waits, so that a client
// killed often still reaches that bound. A call the service refused goes
// again without a look-up (and the log says what the service answered); one
// it calls a bad request or cannot read (400, 413, a fault of a parse error
// or an invalid call, under any status) is kept aside after kBadRequestTries.
// A fault is never a success.
//
// Every stored record gets a handling: the one the clerk submitted, or, for
// a conversation nobody classified, the unclassified one (clerk -1, status 2,
// "未分类"). A submitted handling is sent until the service has it; the
// unclassified one is given up (and logged) once the service refused it.
//
// Owned by the work managers; reaches the module through
// IVZClerkModuleContext. Remote calls follow the managers' pattern (a call
// and a completion log line, the entity freed by its completion; see
// VZRemoteCall.h). The manager owns its upload entities; one whose request is
// in flight when the manager is cleared is freed by its completion. GUI
// thread only.

#include "VZChatRecordTypes.h"
#include "VZClerkCommands.h"
#include "VZClerkModuleContext.h"
#include "VZClerkWorkManagers.h"
#include "VZRemoteCall.h"

#include <sqlite3.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vzrpc {
class CVZBaseChatRecord;
class CVZChatRecord;
class CVZBaseChatType;
class CVZBaseRecordState;
class CVZBaseDealRecord;
} // namespace vzrpc

class CVZChatRecordManagement
{
public:
    using TVZVisitorLookup = std::function<TVZVisitorRefer(const SVZContactKey&)>;
    using TVZClerkLookup = std::function<TVZClerkRefer(const SVZContactKey&)>;
    using TVZKeyTest = std::function<bool(const SVZContactKey&)>;
    using TVZQueueReportFn = std::function<void(int websiteId, int kind, int code)>;

    // Immediate resends after the first failure; then only the timer resends.
    static constexpr int kImmediateAttempts = 3;
    // Records or handlings asked per page when one is looked up.
    static constexpr int kLookupPageSize = 50;
    // The deal status of a conversation the clerk did not classify.
    static constexpr int kDefaultDealStatus = 2;
    // How long look-ups without a usable answer (refused, incomplete,
    // unreadable, a gateway's error, none at all) hold an upload back before
    // it goes again; counted in the clerk's working time, across runs.
    static constexpr int kLookupRefusedSeconds = 600;
    // Answers that call an upload a bad request (400, 413, or a fault saying
    // the service cannot read the call) before it is kept aside and not sent
    // again.
    static constexpr int kBadRequestTries = 3;

    CVZChatRecordManagement();
    ~CVZChatRecordManagement();
    CVZChatRecordManagement(const CVZChatRecordManagement&) = delete;
    CVZChatRecordManagement& operator=(const CVZChatRecordManagement&) = delete;

    void setModule(IVZClerkModuleContext* module) { m_module = module; }
    // The visitor management's look-up: an unknown key gives kind -1.
    void setVisitorLookup(TVZVisitorLookup lookup) { m_findVisitor = std::move(lookup); }
    void setClerkLookup(TVZClerkLookup lookup) { m_findClerk = std::move(lookup); }
    void setCurrentChatTest(TVZKeyTest test) { m_isCurrentChat = std::move(test); }
    void setQueueReport(TVZQueueReportFn report) { m_report = std::move(report); }
    // VZ2Data.db of the signed-in user (not owned; null while none).
    // The working clock goes on from what the database kept.
    void setDatabase(sqlite3* database);
    // Monotonic milliseconds; the platform's timer clock unless a test sets one.
    void setMonotonicClock(std::function<std::int64_t()> clock)
    {
        m_monotonicMs = std::move(clock);
        m_sessionStartMs = m_monotonicMs();
    }
    // Seconds the clerk worked with uploads in hand: this user's VZ2Data.db
    // keeps them across runs; a step of the wall clock does not move them.
    std::int64_t workingSeconds() const;
    // The working clock's beat, which runs while any upload waits: the
    // working time is saved, so that a kill loses at most one beat of it.
    // With nothing waiting the beat stops.
    void workingClockTick();

    void queueChatMessage(TVZVisitorRefer visitor, const CVZCMDSendTextMessage& message);
    // Takes the queued line of the same sender and sequence out; a
    // conversation left without lines has no record.
    void unqueueChatMessage(const SVZContactKey& visitor, const CVZCMDSendTextMessage& message);
    bool hasPendingMessages(const SVZContactKey& visitor) const;
    void commitVisitorChat(TVZVisitorRefer visitor);
    void uploadChatMessage(TVZVisitorRefer visitor);
    // Every pending conversation, also of visitors no longer listed.
    void uploadAllChatMessages();
    void uploadAllChatMessages(IVZClerkWorkManagers::TVZChatUploadsSettled settled);
    // Records not on the service: in flight or failed.
    int unsentCount() const { return static_cast<int>(m_uploads.size()); }
    // Handlings (deal records) not on the service: in flight or failed.
    int unsentDealCount() const { return static_cast<int>(m_dealUploads.size()); }
    // The records and handlings an earlier session left in VZ2Data.db go up now.
    void uploadStoredRecords();

    void storeTransferCommand(const CVZTransferClerkNotifyCommand& command);
    void sendTransferToClerk(const SVZContactKey& visitor);
    bool downloadChatMessage(TVZVisitorRefer visitor);

    void setDealInfo(const SVZContactKey& visitor, const SVZChatDealInfo& info) { m_deals[visitor] = info; }
    // The visitor whose ending conversation the handling dialog is open for;
    // kind none while no dialog is open.
    SVZContactKey conversationBeingHandled() const { return m_handling; }
    SVZChatDealInfo getDealInfo(const SVZContactKey& visitor) const;

    bool checkoutChatTypeList(int websiteId);
    std::vector<SVZChatTypeItem> getChatTypes(int websiteId) const;

    // The 60 s tick (and a session that is back): every failed record and
    // handling past its immediate resends again.
    void resendFailedChatRecord();
    // Pending conversations are stored in VZ2Data.db for the next sign-in;
    // failed uploads of records and handlings go (their stored copies stay);
    // chat types, deals and held transfers stay. Uploads in flight are freed
    // by their completion.
    // The database is let go: setDatabase again at the next session.
    void clear();

    // Views for the owner's checks.
    int failedCount() const;
    // The attempt counter of the record of a visitor; -1 when none is listed.
    int attemptsOf(int visitorId) const;
    bool hasHeldTransfer(const SVZContactKey& visitor) const { return m_transfers.count(visitor) > 0; }

private:
    struct SVZPending
    {
        std::deque<CVZCMDSendTextMessage> messages;
        int websiteId = -1;      // of the visitor, as last seen
        std::string visitorName; // as last seen
        // The clerk the lines came to: a conversation kept at a logout is
        // taken after the clerk's own record was emptied.
        int clerkId = -1;
        std::string clerkName;
    };
    // The clerk's handling of a conversation, waiting for its record.
    struct SVZHandling
    {
        // Declared, not implied by member initialisers: clang cannot tell a
        // nested type default-constructible before the enclosing class ends.
        SVZHandling() : clerkId(-1), dealStatus(kDefaultDealStatus), row(0), sent(false) {}
        int clerkId; // -1: nobody classified the conversation
        int dealStatus;
        std::string chatTypeName;
        std::string remark;
        sqlite3_int64 row;                        // in VZ2Data.db; 0 when not stored
        bool sent;                                // an upload of an earlier run got no answer
        bool stateOwed = false;                   // its record's state did not go yet
        int badRequests = 0;                      // answers that called it a bad request
        std::optional<std::int64_t> refusedSince; // working seconds
        bool submitted() const { return clerkId != -1; }
    };
    // Look-ups that end without settling whether the service has the upload.
    struct SVZLookupRefusals
    {
        // Working seconds at the first look-up without a usable answer.
        std::optional<std::int64_t> since;
        // Whether the upload goes again now; notes the first refusal.
        bool giveUp(std::int64_t now);
    };
    struct SVZUpload
    {
        int attempts = -1;                   // -1 until its first failure
        bool inFlight = false;               // its upload or its look-up
        bool lookingUp = false;              // the call out is a look-up
        bool mayBeStored = false;            // looked up before it goes again
        sqlite3_int64 row = 0;               // in VZ2Data.db; 0 when not stored
        std::optional<SVZHandling> handling; // what the clerk submitted with it
        SVZLookupRefusals refusals;
        int badRequests = 0;
    };
    struct SVZDealUpload
    {
        int failures = 0;
        bool inFlight = false;    // its upload or its look-up
        bool lookingUp = false;   // the call out is a look-up
        bool mayBeStored = false; // looked up before it goes again
        sqlite3_int64 row = 0;    // in VZ2Data.db; 0 when not stored
        SVZContactKey visitor;    // kind none for a handling of an earlier run
        bool submitted = true;    // by the clerk; else the unclassified one
        SVZLookupRefusals refusals;
        int badRequests = 0;
    };
    // What a look-up answer says of the upload it asked for.
    enum class EVZLookupAnswer
    {
        Unsettled, // no answer, or one that cannot say: asked again later
        Refused,   // the service refused it, or answered incompletely
        NextPage,  // not on this page; more pages follow
        Absent,    // count and pages agree that the service has none
    };

    std::string clerkName() const;
    // The visitor's queue as a record to upload; the queue leaves the map.
    std::unique_ptr<vzrpc::CVZChatRecord> takeConversation(const SVZContactKey& visitor);
    // A conversation that just ended goes up with the handling the clerk
    // submitted; row: its copy kept while the handling dialog was open.
    void uploadEnded(std::unique_ptr<vzrpc::CVZChatRecord> record, sqlite3_int64 row);
    void startUpload(vzrpc::CVZBaseChatRecord* record);
    // Its upload, or its look-up when an earlier upload may have reached the service.
    void sendUpload(vzrpc::CVZBaseChatRecord* record);
    void onUploadChatMessage(vzrpc::CVZBaseChatRecord& record, int& code);
    // The service has the record under record.id: its state and handling follow.
    void recordStored(vzrpc::CVZBaseChatRecord& record);
    // After an upload or a look-up without success: again at once, or on the tick.
    void retryRecord(vzrpc::CVZBaseChatRecord& record, int code);
    bool startRecordLookup(vzrpc::CVZBaseChatRecord* record, int page);
    // A look-up's answer that found nothing: whether it shows the upload absent.
    static EVZLookupAnswer readLookupAnswer(int code, int replyStatus, bool complete, int count,
                                            std::size_t listed, int page);
    // Not settled by a look-up: asked again later, or, refused for too long,
    // sent again.
    void lookupUnsettled(vzrpc::CVZBaseChatRecord& record, EVZLookupAnswer answer, int code);
    void dealLookupUnsettled(vzrpc::CVZBaseDealRecord& deal, EVZLookupAnswer answer, int code);
    // The record ids other conversations hold: taken in this run, or named by
    // a stored handling of another record.
    std::set<int> recordIdsHeld() const;
    // An id the service gave this conversation: positive, held by no other.
    bool usableRecordId(int id) const;
    // An answer calling the call a bad request; at kBadRequestTries the
    // upload is kept aside. Whether it was.
    bool keptAsideRecord(vzrpc::CVZBaseChatRecord& record, int code, const std::string& refusal);
    bool keptAsideDeal(vzrpc::CVZBaseDealRecord& deal, int code, const std::string& refusal);
    void noteRefusedSince(const char* table, sqlite3_int64 row, const std::optional<std::int64_t>& since);
    void onCheckRecordByTime(vzrpc::CVZBaseChatRecord& probe, int& code, int& count,
                             std::vector<vzrpc::CVZBaseChatRecord>& list);
    void onDownloadChatMessage(vzrpc::CVZBaseChatRecord& record, int& code);
    void onAddChatRecordState(vzrpc::CVZBaseRecordState& state, int& code);
    void onUploadChatDeal(vzrpc::CVZBaseDealRecord& deal, int& code);
    void onCheckoutChatTypeList(vzrpc::CVZBaseChatType& type, std::vector<vzrpc::CVZBaseChatType>& list,
                                int& code);
    void addRecordState(int recordId, int dealStatus);
    // The handling the clerk submitted for the conversation of a record that
    // starts its upload: it leaves the deals and goes with the record.
    std::optional<SVZHandling> takeHandling(const SVZContactKey& visitor,
                                            const vzrpc::CVZBaseChatRecord& record);
    void uploadChatDeal(const SVZHandling& handling, int recordId, const SVZContactKey& visitor);
    // Its upload, or its look-up when an earlier upload may have reached the service.
    void sendDeal(vzrpc::CVZBaseDealRecord* deal);
    // After an upload or a look-up: stored (0), tried again, or kept for the next sign-in.
    void dealSettled(vzrpc::CVZBaseDealRecord& deal, int code);
    bool startDealLookup(vzrpc::CVZBaseDealRecord* deal, int page);
    void onCheckDealList(vzrpc::CVZBaseDealRecord& probe, std::vector<vzrpc::CVZBaseDealRecord>& list,
                         int& code, int& count);
    void forgetRecord(vzrpc::CVZBaseChatRecord* record);
    // Whether a record or a handling waits for the minute's resend.
    bool anyFailed() const;
    // The minute's resend while anything failed, the working clock's beat
    // while anything waits.
    void updateTimer();
    void notifySettledIfIdle();
    void showTip(const SVZContactKey& visitor, const char* text);

    // The unsent-record and unsent-handling tables of VZ2Data.db.
    bool ensureTables();
    void saveWorkingTime();
    // The lines of conversations still going on are kept so that a program
    // killed mid-conversation still uploads them at the next sign-in. They
    // are written once the event loop turns, all that arrived meanwhile in
    // one transaction: a commit costs a sync of the file, one per line
    // would hold the GUI thread through a burst.
    void scheduleLineWrite();
    // What waits is written now (before anything reads or removes lines).
    void writeLines();
    void deleteLine(const SVZContactKey& visitor, const CVZCMDSendTextMessage& line);
    // The conversations whose lines an earlier run kept become records.
    void recoverCutConversations();
    // The record and, in the same transaction, its visitor's kept lines go;
    // held: the handling dialog is open for it.
    sqlite3_int64 storeConversation(const vzrpc::CVZBaseChatRecord& record, const SVZContactKey& visitor,
                                    bool held);
    sqlite3_int64 storeRecord(const vzrpc::CVZBaseChatRecord& record, bool held = false);
    void setRowColumn(const char* table, const char* column, sqlite3_int64 row, int value);
    void deleteStoredRecord(sqlite3_int64 row);
    // Noted durably before a call goes out: the row's upload may reach the
    // service; cleared when the service refused it.
    void markSent(const char* table, const char* what, sqlite3_int64 row, bool sent);
    void markRecordSent(sqlite3_int64 row, bool sent);
    void markHandlingSent(sqlite3_int64 row, bool sent);
    sqlite3_int64 storeHandling(sqlite3_int64 recordRow, const SVZHandling& handling);
    // The record of a stored row is on the service under that id.
    void settleStoredRecord(sqlite3_int64 recordRow, int recordId, SVZHandling& handling);
    void deleteStoredHandling(sqlite3_int64 row);
    std::optional<SVZHandling> loadStoredHandling(sqlite3_int64 recordRow);
    // The handling of a row read by the columns kHandlingColumns names.
    static SVZHandling handlingAt(sqlite3_stmt* select);
    void uploadStoredHandlings();

    std::map<SVZContactKey, SVZPending> m_pending;
    struct SVZUnwrittenLine
    {
        SVZContactKey visitor;
        int websiteId = -1;
        std::string visitorName;
        CVZCMDSendTextMessage line;
        int clerkId = -1;
        std::string clerkName;
    };
    std::vector<SVZUnwrittenLine> m_unwrittenLines;
    std::uint64_t m_lineWindow = 0; // the hidden window the write is posted to; 0: none yet
    bool m_lineWritePosted = false;
    // Rows of conversations whose handling dialog is open: not uploaded by a
    // sign-in meanwhile.
    std::set<sqlite3_int64> m_heldRows;
    // Ids of the records this run saw stored, each for its own conversation.
    std::set<int> m_takenRecordIds;
    std::map<int, std::vector<SVZChatTypeItem>> m_chatTypes;
    std::map<SVZContactKey, SVZChatDealInfo> m_deals;
    SVZContactKey m_handling;
    std::map<SVZContactKey, CVZTransferClerkNotifyCommand> m_transfers;
    // An upload in flight when its session ended: the row it holds in the
    // VZ2Data.db of that user.
    struct SVZOrphan
    {
        sqlite3_int64 row = 0;
        int userId = -1;
    };
    // Whether the orphan's row is in the database open now.
    bool ownsRows(const SVZOrphan& orphan) const;
    // Owned: every record not yet on the service.
    std::map<vzrpc::CVZBaseChatRecord*, SVZUpload> m_uploads;
    // In flight when cleared: their completion only frees them. Row kept.
    std::map<vzrpc::CVZBaseChatRecord*, SVZOrphan> m_orphans;
    // Owned: every handling (deal record) not yet on the service; a failed
    // one is sent again as a failed record is.
    std::map<vzrpc::CVZBaseDealRecord*, SVZDealUpload> m_dealUploads;
    // In flight when cleared: their completion only frees them. Row kept.
    std::map<vzrpc::CVZBaseDealRecord*, SVZOrphan> m_dealOrphans;
    // Look-ups in flight (the probes are freed by their completion): the
    // upload each is for, null once the manager was cleared, and the page.
    struct SVZRecordLookup
    {
        vzrpc::CVZBaseChatRecord* record = nullptr;
        int page = 1;
    };
    struct SVZDealLookup
    {
        vzrpc::CVZBaseDealRecord* deal = nullptr;
        int page = 1;
    };
    std::map<vzrpc::CVZBaseChatRecord*, SVZRecordLookup> m_recordLookups;
    std::map<vzrpc::CVZBaseDealRecord*, SVZDealLookup> m_dealLookups;
    IVZClerkWorkManagers::TVZChatUploadsSettled m_settled;

    IVZClerkModuleContext* m_module = nullptr; // not owned
    sqlite3* m_database = nullptr;             // not owned
    bool m_tablesReady = false;                // created and migrated in m_database
    std::function<std::int64_t()> m_monotonicMs;
    std::int64_t m_workedMs = 0;       // before m_sessionStartMs
    std::int64_t m_sessionStartMs = 0; // where m_monotonicMs stood when m_workedMs was taken
    TVZVisitorLookup m_findVisitor;
    TVZClerkLookup m_findClerk;
    TVZKeyTest m_isCurrentChat;
    TVZQueueReportFn m_report;
    TVZReplyGuard<CVZChatRecordManagement> m_guard;
};
