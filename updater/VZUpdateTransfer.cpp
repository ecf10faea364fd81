#include "VZUpdateTransfer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <curl/curl.h>
#include <fcntl.h>
#include <memory>
#include <strings.h>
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

// The file being written; removed unless the transfer completed.
class CVZDownloadFile
{
public:
    CVZDownloadFile(const std::string& path, long long maxBytes) : m_path(path), m_maxBytes(maxBytes)
    {
        m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0)
            m_error = errno;
        m_created = m_fd >= 0;
    }
    ~CVZDownloadFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_created && !m_kept)
            ::unlink(m_path.c_str());
    }
    CVZDownloadFile(const CVZDownloadFile&) = delete;
    CVZDownloadFile& operator=(const CVZDownloadFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int error() const { return m_error; }
    bool overLimit() const { return m_overLimit; }

    static size_t write(char* data, size_t size, size_t count, void* user)
    {
        return static_cast<CVZDownloadFile*>(user)->append(data, size * count);
    }

    // Keeps the Location of the latest response: libcurl does not report
    // where a redirect it refused would have gone.
    static size_t header(char* data, size_t size, size_t count, void* user)
    {
        const size_t length = size * count;
        std::string& location = static_cast<CVZDownloadFile*>(user)->m_location;
        static constexpr char kName[] = "location:";
        if (length >= 5 && ::strncasecmp(data, "HTTP/", 5) == 0)
            location.clear();
        else if (length > sizeof kName - 1 && ::strncasecmp(data, kName, sizeof kName - 1) == 0)
            location.assign(data + sizeof kName - 1, length - (sizeof kName - 1));
        const size_t start = location.find_first_not_of(" \t");
        location.erase(0, start == std::string::npos ? location.size() : start);
        return length;
    }
    const std::string& location() const { return m_location; }

    // Syncs and closes the file and keeps it. 0 or errno.
    int keep()
    {
        const int fd = m_fd;
        m_fd = -1;
        if (::fsync(fd) != 0) {
            m_error = errno;
            ::close(fd);
            return m_error;
        }
        if (::close(fd) != 0)
            return m_error = errno;
        m_kept = true;
        return 0;
    }

private:
    // Returning less than length makes libcurl end the transfer.
    size_t append(const char* data, size_t length)
    {
        // A body without a length, or one longer than it announced, is
        // counted here; the announced length is checked by libcurl.
        if (static_cast<unsigned long long>(m_written) + length >
            static_cast<unsigned long long>(m_maxBytes)) {
            m_overLimit = true;
            return 0;
        }
        size_t done = 0;
        while (done < length) {
            const ssize_t n = ::write(m_fd, data + done, length - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                m_error = n < 0 ? errno : EIO;
                return 0;
            }
            done += static_cast<size_t>(n);
        }
        m_written += static_cast<long long>(length);
        return length;
    }

    std::string m_path;
    std::string m_location;
    long long m_maxBytes;
    long long m_written = 0;
    int m_fd = -1;
    int m_error = 0;
    bool m_overLimit = false;
    bool m_created = false;
    bool m_kept = false;
};

bool isPlainHttp(const char* url)
{
    return url != nullptr && ::strncasecmp(url, "http:", 5) == 0;
}

} // namespace

SVZTransferResult downloadToFile(const std::string& url, const std::string& path,
                                 const SVZTransferSettings& settings, const SVZTransferLimits& limits,
                                 bool fresh)
{
    SVZTransferResult outcome;
    // Refused here, so that the log can say why instead of libcurl's
    // unsupported protocol; redirects to http are caught below.
    if (!settings.allowHttp && isPlainHttp(url.c_str())) {
        outcome.result = CURLE_UNSUPPORTED_PROTOCOL;
        outcome.stop = EVZTransferStop::PlainHttpRefused;
        return outcome;
    }
    CVZDownloadFile file(path, limits.maxBytes);
    if (!file.isOpen()) {
        outcome.result = -1;
        outcome.errorCode = file.error();
        outcome.stop = EVZTransferStop::LocalFile;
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
    // A site that trickles a few bytes a second passes the stall check; this
    // bounds how long it can hold the updater and its lock.
    curl_easy_setopt(h, CURLOPT_TIMEOUT, limits.seconds);
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    if (headers)
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &CVZDownloadFile::write);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &file);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &CVZDownloadFile::header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &file);

    char reason[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, reason);

    const CURLcode code = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    long osErrno = 0;
    curl_easy_getinfo(h, CURLINFO_OS_ERRNO, &osErrno);
    if (code != CURLE_OK) {
        outcome.result = code;
        outcome.errorCode = static_cast<int>(status != 0 ? status : osErrno);
        outcome.reason = reason[0] != '\0' ? reason : curl_easy_strerror(code);
        if (code == CURLE_OPERATION_TIMEDOUT) {
            outcome.stop = EVZTransferStop::TimeLimit;
        } else if (code == CURLE_FILESIZE_EXCEEDED || file.overLimit()) {
            outcome.stop = EVZTransferStop::SizeLimit;
        } else if (code == CURLE_WRITE_ERROR) {
            outcome.stop = EVZTransferStop::LocalFile;
            outcome.errorCode = file.error();
        } else if (code == CURLE_UNSUPPORTED_PROTOCOL && !settings.allowHttp &&
                   isPlainHttp(file.location().c_str())) {
            outcome.stop = EVZTransferStop::PlainHttpRefused;
        }
        return outcome;
    }
    if (const int error = file.keep(); error != 0) {
        outcome.result = -1;
        outcome.errorCode = error;
        outcome.stop = EVZTransferStop::LocalFile;
    }
    return outcome;
}

std::string transferStopText(const SVZTransferResult& result, const SVZTransferLimits& limits)
{
    switch (result.stop) {
    case EVZTransferStop::None:
        return result.ok() ? std::string() : result.reason;
    case EVZTransferStop::TimeLimit:
        return "the transfer took longer than its time limit (" + std::to_string(limits.seconds) +
               " s); the partial file is deleted";
    case EVZTransferStop::SizeLimit:
        return "the file is larger than its size limit (" + std::to_string(limits.maxBytes) +
               " bytes); the partial file is deleted";
    case EVZTransferStop::PlainHttpRefused:
        return "plain http refused: config.xml allows only https (see UpdateAllowHttp)";
    case EVZTransferStop::LocalFile:
        return std::string("the file cannot be written: ") + std::strerror(result.errorCode);
    }
    return std::string();
}

} // namespace vzupdate
