#pragma once
// The pages each online visitor has visited, by visitor id and visit time
// (at most one record per visitor and time; a second one is not taken).
// Filled from the visited-page text of the visitors' sign-in notices, read
// when a visitor's access track is shown, emptied when the managers clear.
// Owned by the clerk module, which it reaches through a plain pointer.
// GUI thread only.

#include "VZVisitorPageRecord.h"

#include <map>
#include <string>
#include <vector>

class CVZOnlineClerkModule;

class CVZVisitorPageRecords
{
public:
    void setModule(CVZOnlineClerkModule* module) { m_module = module; }

    // False for a visitor id below 1 or a time already held for the visitor.
    bool addRecord(const SVZVisitorPageRecord& record);
    // The visited-page text of a sign-in notice (one XML-RPC value): kept as a
    // record, and the known visitor's online time and page title updated.
    void onSignInWebRecord(const std::string& text);
    // Appends the visitor's records in ascending time; false when it has none.
    bool collect(int visitorId, std::vector<SVZVisitorPageRecord>& out) const;
    void clear() { m_records.clear(); }

private:
    CVZOnlineClerkModule* m_module = nullptr; // not owned: owns us
    std::map<int, std::map<int, SVZVisitorPageRecord>> m_records;
};
