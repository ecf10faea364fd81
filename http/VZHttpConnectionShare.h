#pragma once
// A libcurl share object: the connection cache, the TLS sessions and the name
// lookups of the transfers that use it, so that calls to the same host reuse a
// connection and resume a TLS session instead of paying both handshakes again.
//
// libcurl does not support one connection cache used by concurrent threads,
// so each HTTP worker keeps one of these for the transfers it runs; the locks
// libcurl asks for (one per kind of shared data) are taken all the same.
// Reuse never weakens TLS: libcurl reuses a connection or a session only for
// a transfer whose TLS settings (verification, CA file) are the same.
//
// Every easy handle that uses the share must be cleaned up before it is
// destroyed.

#include <array>
#include <mutex>

typedef void CURLSH;

class CVZHttpConnectionShare
{
public:
    CVZHttpConnectionShare();
    ~CVZHttpConnectionShare();
    CVZHttpConnectionShare(const CVZHttpConnectionShare&) = delete;
    CVZHttpConnectionShare& operator=(const CVZHttpConnectionShare&) = delete;

    // Null when libcurl could not make one (transfers then run unshared).
    CURLSH* handle() const { return m_share; }

    // False when KWZKF_HTTP_NO_REUSE=1 is in the environment: a benchmark's
    // way to measure every call on a connection of its own.
    static bool reuseEnabled();

private:
    struct CVZLocks;
    friend struct CVZLocks;

    CURLSH* m_share = nullptr;
    std::array<std::mutex, 8> m_locks; // indexed by curl_lock_data
};
