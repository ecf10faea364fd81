#pragma once
// The visitors this clerk refuses, kept per visitor id in the table
// VisitorChatSettingRecord of the per-user database (so that a block survives
// a restart) and in a cache the command handlers consult; and the
// transferred-visitor list: which clerk serves each visitor in conversation,
// as far as this client knows. The database handle is not owned. GUI thread
// only.

#include "VZClerkModuleContext.h"
#include "VZKeyedRecords.h"

#include <sqlite3.h>

#include <functional>
#include <map>
#include <utility>

class CVZVisitorBlockList
{
public:
    static constexpr const char* kBlockedNotice = "访客已被屏蔽！";
    static constexpr const char* kUnblockedNotice = "访客已解除屏蔽！";

    using TVZCurrentChatTest = std::function<bool(const SVZContactKey&)>;

    CVZVisitorBlockList() = default;
    CVZVisitorBlockList(const CVZVisitorBlockList&) = delete;
    CVZVisitorBlockList& operator=(const CVZVisitorBlockList&) = delete;

    void setModule(IVZClerkModuleContext* module) { m_module = module; }
    void setCurrentChatTest(TVZCurrentChatTest test) { m_isCurrentChat = std::move(test); }
    void setDatabase(sqlite3* database) { m_database = database; }
    // Reads the table, creating it in a database that lacks it.
    void load();
    // 0 not blocked; any other value blocked.
    int getBlockState(int visitorId) const;
    // True when stored.
    bool setVisitorBlocked(int visitorId, int state);

private:
    bool insertRow(int visitorId, int state);
    bool updateRow(int rowId, int state);
    bool tableExists() const;

    sqlite3* m_database = nullptr;              // not owned
    std::map<int, std::pair<int, int>> m_cache; // row id -> {visitor id, state}
    IVZClerkModuleContext* m_module = nullptr;  // not owned
    TVZCurrentChatTest m_isCurrentChat;
};

class CVZTransferredVisitorList
{
public:
    int setTarget(const SVZContactKey& visitor, const SVZContactKey& clerk)
    {
        m_targets.assign(visitor, clerk);
        return 0;
    }
    int remove(const SVZContactKey& visitor) { return m_targets.erase(visitor) ? 0 : 1; }
    int countForClerk(const SVZContactKey& clerk) const;
    // The visitors recorded as served by this clerk; the entries stay.
    std::vector<SVZContactKey> visitorsOf(const SVZContactKey& clerk) const;
    void clear() { m_targets.clear(); }

private:
    // Every state read of a visitor not in a conversation removes it.
    TVZKeyedRecords<SVZContactKey> m_targets;
};
