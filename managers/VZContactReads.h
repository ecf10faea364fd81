#pragma once
// The refetches of a contact that status notices start: one read per contact
// at a time. A request while that contact's read runs only marks it to run
// once more when it ends, however many requests came meanwhile, so that a
// burst of notices costs at most two reads. The requests of a read are
// tagged with its contact, so that a reply naming another contact cannot
// end the wrong read. GUI thread only.

#include "VZContact.h"

#include <map>
#include <optional>

using SVZContactKey = CVZContact::SVZContactKey;

class CVZContactReads
{
public:
    // True: start the read now. False: one runs, and will run once more.
    bool begin(const SVZContactKey& key);
    // The read of key ended. True: run it again now; it counts as running.
    bool end(const SVZContactKey& key);
    bool isRunning(const SVZContactKey& key) const { return m_again.count(key) > 0; }

    // The request entity now carrying the read of key.
    void tag(const void* request, const SVZContactKey& key) { m_requests[request] = key; }
    // The read a request carried, which it no longer does; none for others.
    std::optional<SVZContactKey> untag(const void* request);
    std::optional<SVZContactKey> tagOf(const void* request) const;

    // At the end of a session: nothing runs any more.
    void clear();

private:
    std::map<SVZContactKey, bool> m_again;
    std::map<const void*, SVZContactKey> m_requests;
};
