#pragma once
// Waits until every transfer of the HTTP worker pool has ended (the requests
// delete themselves then). A test that started requests waits for this before
// it ends: a worker still running while the process exits would report into
// statics being destroyed.

#include "VZHttpRequestAsync.h"
#include "vztest_pump.h"

namespace vztest {

inline bool httpPoolSettled(int timeoutMs = 60000)
{
    return pumpUntil(
        [] {
            return CVZHttpRequestAsync::freeSlots() == HTTPREQ_SLOTS &&
                   CVZHttpRequestAsync::waitingCount() == 0;
        },
        timeoutMs);
}

} // namespace vztest
