#pragma once
// Helpers of tests that run HTTP transfers: waiting for the worker pool to
// settle, and a loopback port on which nothing listens.

#include "VZHttpRequestAsync.h"
#include "vztest_pump.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vztest {

// Every transfer of the pool, in both lanes, has ended (the requests delete themselves then).
// A test that started requests waits for this before it ends: a worker still
// running while the process exits would report into statics being destroyed.
inline bool httpPoolSettled(int timeoutMs = 60000)
{
    return pumpUntil(
        [] {
            return CVZHttpRequestAsync::freeSlots() == HTTPREQ_SLOTS &&
                   CVZHttpRequestAsync::waitingCount() == 0 &&
                   CVZHttpRequestAsync::freeSlots(EVZHttpLane::Files) == HTTPREQ_FILE_SLOTS &&
                   CVZHttpRequestAsync::waitingCount(EVZHttpLane::Files) == 0;
        },
        timeoutMs);
}

// A loopback port on which nothing listens (bound, never listening, then
// closed): a transfer to it fails, but only once the event loop runs. 0 when
// no port could be had.
inline int unusedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

} // namespace vztest
