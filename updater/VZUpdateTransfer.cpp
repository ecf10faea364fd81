#include "VZUpdateTransfer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <curl/curl.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace vzupdate {
namespace {

struct CurlDeleter
{
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistDeleter
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

size_t writeToFile(char* data, size_t size, size_t count, void* user)
{
    return std::fwrite(data, size, count, static_cast<std::FILE*>(user)) * size;
}

// The temporary file beside the target; removed unless it was moved into place.
class CVZTemporaryFile
{
public:
    // A short hidden name in the target's folder: the target's own name may
    // already be as long as a name can be.
    explicit CVZTemporaryFile(const std::string& target)
        : m_path(target.substr(0, target.rfind('/') + 1) + ".kwzdownload-XXXXXX")
    {
        const int fd = ::mkostemp(&m_path[0], O_CLOEXEC);
        if (fd < 0) {
            m_path.clear();
            return;
        }
        m_file = ::fdopen(fd, "wb");
        if (m_file == nullptr) {
            ::close(fd);
            ::unlink(m_path.c_str());
            m_path.clear();
        }
    }
    ~CVZTemporaryFile()
    {
        if (m_file != nullptr)
            std::fclose(m_file);
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }
    CVZTemporaryFile(const CVZTemporaryFile&) = delete;
    CVZTemporaryFile& operator=(const CVZTemporaryFile&) = delete;

    std::FILE* file() const { return m_file; }

    // Flushes and closes the file, then renames it to the target. 0 or errno.
    int commit(const std::string& target)
    {
        std::FILE* file = m_file;
        m_file = nullptr;
        if (std::fflush(file) != 0 || ::fsync(fileno(file)) != 0) {
            const int error = errno;
            std::fclose(file);
            return error;
        }
        if (std::fclose(file) != 0)
            return errno;
        if (::rename(m_path.c_str(), target.c_str()) != 0)
            return errno;
        m_path.clear();
        return 0;
    }

private:
    std::string m_path;
    std::FILE* m_file = nullptr;
};

} // namespace

SVZTransferResult downloadToFile(const std::string& url, const std::string& path,
                                 const SVZTransferSettings& settings, bool fresh)
{
    SVZTransferResult outcome;
    CVZTemporaryFile temporary(path);
    if (temporary.file() == nullptr) {
        outcome.result = -1;
        outcome.errorCode = errno;
        return outcome;
    }
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        outcome.result = CURLE_FAILED_INIT;
        return outcome;
    }
    std::unique_ptr<curl_slist, SlistDeleter> headers;
    if (fresh) {
        headers.reset(curl_slist_append(nullptr, "Cache-Control: no-cache"));
        if (headers)
            curl_slist_append(headers.get(), "Pragma: no-cache"); // the head stays the same
    }

    const char* protocols = settings.allowHttp ? "https,http" : "https";
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // The CA file adds to the system's certificate folder, which stays set.
    if (!settings.caFile.empty())
        curl_easy_setopt(h, CURLOPT_CAINFO, settings.caFile.c_str());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, settings.connectTimeoutSeconds);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, settings.stallSeconds);
    if (headers)
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, writeToFile);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, temporary.file());

    const CURLcode code = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    long osErrno = 0;
    curl_easy_getinfo(h, CURLINFO_OS_ERRNO, &osErrno);
    if (code != CURLE_OK) {
        outcome.result = code;
        outcome.errorCode = static_cast<int>(status != 0 ? status : osErrno);
        return outcome;
    }
    if (const int error = temporary.commit(path); error != 0) {
        outcome.result = -1;
        outcome.errorCode = error;
    }
    return outcome;
}

} // namespace vzupdate
