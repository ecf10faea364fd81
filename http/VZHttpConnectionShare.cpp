#include "VZHttpConnectionShare.h"

#include <curl/curl.h>

#include <cstdlib>
#include <cstring>

static_assert(CURL_LOCK_DATA_LAST <= 8, "one mutex per kind of shared data");

struct CVZHttpConnectionShare::CVZLocks
{
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self)
    {
        static_cast<CVZHttpConnectionShare*>(self)->m_locks[std::size_t(data)].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* self)
    {
        static_cast<CVZHttpConnectionShare*>(self)->m_locks[std::size_t(data)].unlock();
    }
};

CVZHttpConnectionShare::CVZHttpConnectionShare()
{
    m_share = curl_share_init();
    if (!m_share)
        return;
    const bool ok = curl_share_setopt(m_share, CURLSHOPT_LOCKFUNC, &CVZLocks::lock) == CURLSHE_OK &&
                    curl_share_setopt(m_share, CURLSHOPT_UNLOCKFUNC, &CVZLocks::unlock) == CURLSHE_OK &&
                    curl_share_setopt(m_share, CURLSHOPT_USERDATA, this) == CURLSHE_OK &&
                    curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT) == CURLSHE_OK &&
                    curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) == CURLSHE_OK &&
                    curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) == CURLSHE_OK;
    if (!ok) {
        curl_share_cleanup(m_share);
        m_share = nullptr;
    }
}

CVZHttpConnectionShare::~CVZHttpConnectionShare()
{
    // Closes the cached connections; refused while a handle still uses it.
    if (m_share)
        curl_share_cleanup(m_share);
}

bool CVZHttpConnectionShare::reuseEnabled()
{
    const char* value = std::getenv("KWZKF_HTTP_NO_REUSE");
    return !(value && std::strcmp(value, "1") == 0);
}
