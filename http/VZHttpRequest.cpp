#include "VZHttpRequest.h"

#include "VZFreeFile.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstring>
#include <mutex>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

std::mutex g_caMutex;
std::shared_ptr<const std::string> g_caFile; // null for none; replaced whole, so requests share it
std::uint64_t g_receivedFileBound = vzhttp::kReceivedFileBoundDefault;
SVZHttpTimeLimits g_timeLimits;
std::function<void(const std::string&)>* g_logSink = nullptr;

// The free space is read again after this many bytes written to a download.
constexpr std::uint64_t kDiskCheckStep = 1024 * 1024;

void globalInit()
{
    static std::once_flag once;
    // Never cleaned up: transfers of static objects may run until exit.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

bool startsWithNoCase(const char* data, std::size_t length, const char* prefix)
{
    const std::size_t n = std::strlen(prefix);
    if (length < n)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(data[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

int clampToInt(long long value)
{
    return int(std::clamp<long long>(value, 0, INT_MAX));
}

// Never destroyed: workers may judge their speed during exit.
struct SGiveWay
{
    std::mutex mutex;
    int waitingParties = 0; // whose file waits though none of theirs runs
    int givingWay = 0;      // transfers that took one of them, not yet reaped
};
SGiveWay& giveWayState()
{
    static auto* state = new SGiveWay;
    return *state;
}

} // namespace

void CVZHttpGiveWay::setWaitingParties(int count)
{
    SGiveWay& g = giveWayState();
    std::lock_guard<std::mutex> lock(g.mutex);
    g.waitingParties = count;
}

void CVZHttpGiveWay::reaped()
{
    SGiveWay& g = giveWayState();
    std::lock_guard<std::mutex> lock(g.mutex);
    if (g.givingWay > 0)
        --g.givingWay;
}

bool CVZHttpGiveWay::claim()
{
    SGiveWay& g = giveWayState();
    std::lock_guard<std::mutex> lock(g.mutex);
    // Each waiting party needs one worker: no more give way than that.
    if (g.waitingParties <= g.givingWay)
        return false;
    ++g.givingWay;
    return true;
}

int CVZHttpGiveWay::givingWay()
{
    SGiveWay& g = giveWayState();
    std::lock_guard<std::mutex> lock(g.mutex);
    return g.givingWay;
}

struct CVZHttpRequestCallbacks
{
    static std::size_t header(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t body(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t file(char* data, std::size_t size, std::size_t count, void* self);
    static int progress(void* self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                        curl_off_t ulnow);
};

void setHttpCaFile(const std::string& path)
{
    std::shared_ptr<const std::string> file =
        path.empty() ? nullptr : std::make_shared<const std::string>(path);
    std::lock_guard<std::mutex> lock(g_caMutex);
    g_caFile = std::move(file);
}

std::string httpCaFile()
{
    std::lock_guard<std::mutex> lock(g_caMutex);
    return g_caFile ? *g_caFile : std::string();
}

void setHttpReceivedFileBound(std::uint64_t bytes)
{
    std::lock_guard<std::mutex> lock(g_caMutex);
    g_receivedFileBound = bytes > 0 ? bytes : vzhttp::kReceivedFileBoundDefault;
}

std::uint64_t httpReceivedFileBound()
{
    std::lock_guard<std::mutex> lock(g_caMutex);
    return g_receivedFileBound;
}

void setHttpTimeLimits(const SVZHttpTimeLimits& limits)
{
    const SVZHttpTimeLimits defaults;
    SVZHttpTimeLimits taken;
    taken.callSeconds = limits.callSeconds > 0 ? limits.callSeconds : defaults.callSeconds;
    taken.fileLowSpeedBytes =
        limits.fileLowSpeedBytes > 0 ? limits.fileLowSpeedBytes : defaults.fileLowSpeedBytes;
    taken.fileLowSpeedSeconds =
        limits.fileLowSpeedSeconds > 0 ? limits.fileLowSpeedSeconds : defaults.fileLowSpeedSeconds;
    taken.fileGiveWayBytes =
        limits.fileGiveWayBytes > 0 ? limits.fileGiveWayBytes : defaults.fileGiveWayBytes;
    taken.fileGiveWaySeconds =
        limits.fileGiveWaySeconds > 0 ? limits.fileGiveWaySeconds : defaults.fileGiveWaySeconds;
    std::lock_guard<std::mutex> lock(g_caMutex);
    g_timeLimits = taken;
}

SVZHttpTimeLimits httpTimeLimits()
{
    std::lock_guard<std::mutex> lock(g_caMutex);
    return g_timeLimits;
}

void CVZHttpTransferStop::stop()
{
    m_stopped.store(true);
    std::lock_guard<std::mutex> lock(m_mutex);
    removeFile();
}

void CVZHttpTransferStop::removeFile()
{
    if (m_path.empty())
        return;
    if (m_file) {
        removeCreatedFile(m_file, m_path);
    } else {
        // Closed already: only the very file the download wrote goes.
        struct stat named = {};
        if (::lstat(m_path.c_str(), &named) == 0 && S_ISREG(named.st_mode) &&
            std::uint64_t(named.st_dev) == m_device && std::uint64_t(named.st_ino) == m_inode)
            ::unlink(m_path.c_str());
    }
    m_path.clear();
}

void setHttpLogSink(std::function<void(const std::string& line)> sink)
{
    std::lock_guard<std::mutex> lock(g_caMutex);
    // Never freed: lines may still come from requests finishing during exit.
    if (!g_logSink)
        g_logSink = new std::function<void(const std::string&)>;
    *g_logSink = std::move(sink);
}

void writeHttpLog(const std::string& line)
{
    std::function<void(const std::string&)> sink;
    {
        std::lock_guard<std::mutex> lock(g_caMutex);
        if (g_logSink)
            sink = *g_logSink;
    }
    if (sink)
        sink(line);
}

std::string maskUrlSecrets(const std::string& url)
{
    static const char* const secretKeys[] = {"tokenkey", "token",   "key",       "password",
                                             "passwd",   "pwd",     "sign",      "secret",
                                             "sid",      "session", "sessionid", "access_token"};
    std::string out = url;
    // user:password@ in the authority
    const std::size_t scheme = out.find("://");
    if (scheme != std::string::npos) {
        const std::size_t hostStart = scheme + 3;
        const std::size_t hostEnd = out.find_first_of("/?#", hostStart);
        const std::size_t at = out.rfind('@', hostEnd == std::string::npos ? out.size() : hostEnd);
        if (at != std::string::npos && at >= hostStart) {
            const std::size_t colon = out.find(':', hostStart);
            if (colon != std::string::npos && colon < at)
                out.replace(colon + 1, at - colon - 1, "***");
        }
    }
    const std::size_t query = out.find('?');
    if (query == std::string::npos)
        return out;
    const std::size_t fragment = out.find('#', query);
    std::string result = out.substr(0, query + 1);
    const std::size_t end = fragment == std::string::npos ? out.size() : fragment;
    std::size_t pos = query + 1;
    while (pos <= end) {
        std::size_t amp = out.find('&', pos);
        if (amp == std::string::npos || amp > end)
            amp = end;
        std::string pair = out.substr(pos, amp - pos);
        const std::size_t eq = pair.find('=');
        if (eq != std::string::npos) {
            const std::string name = lower(pair.substr(0, eq));
            for (const char* secret : secretKeys) {
                if (name == secret) {
                    pair = pair.substr(0, eq + 1) + "***";
                    break;
                }
            }
        }
        result += pair;
        if (amp < end)
            result += '&';
        pos = amp + 1;
    }
    if (fragment != std::string::npos)
        result += out.substr(fragment);
    return result;
}

CVZHttpRequest::CVZHttpRequest()
{
    globalInit();
    // Taken now, on the caller's thread: the transfer's worker must not read
    // process-wide settings, which may be gone when it runs during exit.
    // Shared, not copied: thousands of requests are made in a refresh.
    std::lock_guard<std::mutex> lock(g_caMutex);
    m_caFile = g_caFile;
    m_fileBound = g_receivedFileBound;
    m_limits = g_timeLimits;
    // The easy handle is made by the transfer's worker (or by the first form
    // part): making it costs the GUI thread as much as a small transfer.
}

bool CVZHttpRequest::makeEasyHandle()
{
    if (m_easy)
        return true;
    if (m_transferEnded || !(m_easy = curl_easy_init()))
        return false;
    // Only web transfers: no file://, ftp:// or anything else, redirects included.
    curl_easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(m_easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(m_easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(m_easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Transfers run on worker threads; libcurl must not use signals for timeouts there.
    curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
    return true;
}

CVZHttpRequest::~CVZHttpRequest()
{
    // A download that never ran received nothing.
    if (m_downloadFile)
        closeDownload(true);
    releaseTransfer(); // a request that never ran still holds its handle
}

void CVZHttpRequest::releaseTransfer()
{
    m_transferEnded = true;
    if (m_easy) {
        curl_easy_cleanup(m_easy);
        m_easy = nullptr;
    }
    // The form and header list may be freed only after the handle is done with them.
    if (m_form) {
        curl_mime_free(m_form);
        m_form = nullptr;
    }
    if (m_headerList) {
        curl_slist_free_all(m_headerList);
        m_headerList = nullptr;
    }
    m_postBuffer.reset();
}

void CVZHttpRequest::releaseReplyTexts()
{
    std::string().swap(m_headerText);
    std::string().swap(m_body);
}

void CVZHttpRequest::onDataReceived(int)
{
}

void CVZHttpRequest::onFileWritten(int)
{
}

void CVZHttpRequest::onTransferProgress(int, int)
{
}

void CVZHttpRequest::setUrl(const std::string& url)
{
    m_url = url;
}

void CVZHttpRequest::setPostData(const char* text)
{
    if (!text || m_transferEnded)
        return;
    const std::size_t length = std::strlen(text);
    m_postBuffer.reset(new char[length + 1]);
    std::memcpy(m_postBuffer.get(), text, length + 1);
}

void CVZHttpRequest::setTimeout(int)
{
}

void CVZHttpRequest::addHeader(const char* line)
{
    if (!line || m_transferEnded)
        return;
    curl_slist* list = curl_slist_append(m_headerList, line);
    if (!list)
        return;
    m_headerList = list;
}

bool CVZHttpRequest::setDownloadFile(const std::string& path)
{
    if (m_downloadFile) {
        std::fclose(m_downloadFile);
        m_downloadFile = nullptr;
    }
    struct stat before = {};
    const bool existed = ::lstat(path.c_str(), &before) == 0;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    adoptDownloadFile(file, file ? path : std::string());
    m_downloadCreated = m_downloadFile != nullptr && !existed;
    // A file that was there before is not the download's to remove on a stop.
    if (!m_downloadCreated && m_transferStop) {
        std::lock_guard<std::mutex> lock(m_transferStop->m_mutex);
        m_transferStop->m_path.clear();
    }
    return m_downloadFile != nullptr;
}

std::shared_ptr<CVZHttpTransferStop> CVZHttpRequest::transferStop()
{
    if (!m_transferStop && isFileTransfer())
        m_transferStop = std::make_shared<CVZHttpTransferStop>();
    return m_transferStop;
}

void CVZHttpRequest::keepDownload()
{
    if (!m_transferStop)
        return;
    std::lock_guard<std::mutex> lock(m_transferStop->m_mutex);
    m_transferStop->m_path.clear();
}

std::string CVZHttpRequest::keepDownloadAs(const std::string& wantedPath)
{
    if (!m_transferStop)
        return std::string();
    std::lock_guard<std::mutex> lock(m_transferStop->m_mutex);
    CVZHttpTransferStop& stop = *m_transferStop;
    if (stop.isStopped() || stop.m_path.empty())
        return std::string();
    // Only the very file the download wrote is given the name.
    struct stat named = {};
    if (::lstat(stop.m_path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) ||
        std::uint64_t(named.st_dev) != stop.m_device || std::uint64_t(named.st_ino) != stop.m_inode) {
        stop.m_path.clear();
        return std::string();
    }
    std::string taken = takeFreeName(stop.m_path, wantedPath);
    if (taken.empty())
        stop.removeFile();
    stop.m_path.clear();
    return taken;
}

int CVZHttpRequest::closeDownload(bool failed)
{
    std::unique_lock<std::mutex> lock;
    bool removedByStop = false;
    if (m_transferStop) {
        lock = std::unique_lock<std::mutex>(m_transferStop->m_mutex);
        removedByStop = m_transferStop->isStopped();
        m_transferStop->m_file = nullptr; // its path stays for a stop that comes before the report
    }
    if (failed && !removedByStop && removeFailedDownload() && m_stop != EVZStop::None)
        m_boundStop += "; the partial file was removed";
    if (failed && m_transferStop)
        m_transferStop->m_path.clear();
    const int closed = std::fclose(m_downloadFile);
    m_downloadFile = nullptr;
    return closed;
}

bool CVZHttpRequest::removeFailedDownload()
{
    // Never a device or anything else that is no plain file, and never a
    // file that was there before unless a bound cut it to a part.
    struct stat open = {};
    if (!m_downloadFile || ::fstat(::fileno(m_downloadFile), &open) != 0 || !S_ISREG(open.st_mode) ||
        (!m_downloadCreated && m_stop != EVZStop::Bound && m_stop != EVZStop::DiskLow))
        return false;
    return removeCreatedFile(m_downloadFile, m_downloadPath);
}

void CVZHttpRequest::adoptDownloadFile(FILE* file, const std::string& path)
{
    if (m_downloadFile)
        std::fclose(m_downloadFile);
    m_downloadFile = file;
    m_downloadPath = file ? path : std::string();
    m_downloadCreated = file != nullptr && !path.empty();
    m_downloadFailed = m_downloadFile == nullptr;
    if (!transferStop())
        return;
    std::lock_guard<std::mutex> lock(m_transferStop->m_mutex);
    m_transferStop->m_file = m_downloadFile;
    m_transferStop->m_path.clear();
    struct stat created = {};
    if (m_downloadCreated && ::fstat(::fileno(m_downloadFile), &created) == 0) {
        m_transferStop->m_path = m_downloadPath;
        m_transferStop->m_device = std::uint64_t(created.st_dev);
        m_transferStop->m_inode = std::uint64_t(created.st_ino);
    }
    if (m_transferStop->isStopped())
        m_transferStop->removeFile();
}

bool CVZHttpRequest::addFormField(const std::string& name, const std::string& value)
{
    if (!makeEasyHandle())
        return false;
    if (!m_form && !(m_form = curl_mime_init(m_easy)))
        return false;
    curl_mimepart* part = curl_mime_addpart(m_form);
    if (!part || curl_mime_name(part, name.c_str()) != CURLE_OK ||
        curl_mime_data(part, value.data(), value.size()) != CURLE_OK)
        return false;
    curl_easy_setopt(m_easy, CURLOPT_HEADER, 0L);
    curl_easy_setopt(m_easy, CURLOPT_MIMEPOST, m_form);
    return true;
}

bool CVZHttpRequest::addFormBuffer(const std::string& name, const std::string& fileName, const char* data,
                                   std::size_t length, const std::string& contentType)
{
    if ((!data && length) || !makeEasyHandle())
        return false;
    if (!m_form && !(m_form = curl_mime_init(m_easy)))
        return false;
    curl_mimepart* part = curl_mime_addpart(m_form);
    if (!part || curl_mime_name(part, name.c_str()) != CURLE_OK ||
        curl_mime_filename(part, fileName.c_str()) != CURLE_OK ||
        curl_mime_data(part, data ? data : "", length) != CURLE_OK ||
        curl_mime_type(part, contentType.c_str()) != CURLE_OK)
        return false;
    curl_easy_setopt(m_easy, CURLOPT_HEADER, 0L);
    curl_easy_setopt(m_easy, CURLOPT_MIMEPOST, m_form);
    return true;
}

void CVZHttpRequest::setFileBounds(std::uint64_t maxBytes, std::uint64_t reserveBytes)
{
    m_fileBound = maxBytes;
    m_diskReserve = reserveBytes;
}

void CVZHttpRequest::stopAt(EVZStop stop, std::string line)
{
    m_stop = stop;
    m_boundStop = std::move(line);
    std::string().swap(m_body);
    m_decoder.reset();
}

bool CVZHttpRequest::givesWay(std::uint64_t moved)
{
    const auto now = std::chrono::steady_clock::now();
    if (m_spanStart == std::chrono::steady_clock::time_point()) {
        m_spanStart = now;
        m_spanBytes = moved;
        return false;
    }
    const std::chrono::duration<double> span = now - m_spanStart;
    if (span.count() >= double(m_limits.fileGiveWaySeconds)) {
        m_slow =
            double(moved - std::min(moved, m_spanBytes)) < double(m_limits.fileGiveWayBytes) * span.count();
        m_spanStart = now;
        m_spanBytes = moved;
    }
    if (!m_slow || m_stop != EVZStop::None || !CVZHttpGiveWay::claim())
        return false;
    stopAt(EVZStop::GaveWay, "HTTP file transfer gave way: fewer than " +
                                 std::to_string(m_limits.fileGiveWayBytes) + " bytes a second moved over " +
                                 std::to_string(m_limits.fileGiveWaySeconds) +
                                 " s while another party's file waited for a worker");
    return true;
}

void CVZHttpRequest::enableProgressReports()
{
    m_progressReports = true;
}

void CVZHttpRequest::applyOptions()
{
    if (!m_url.empty())
        curl_easy_setopt(m_easy, CURLOPT_URL, m_url.c_str());
    if (m_postBuffer) {
        curl_easy_setopt(m_easy, CURLOPT_POST, 1L);
        curl_easy_setopt(m_easy, CURLOPT_POSTFIELDS, m_postBuffer.get());
    }
    if (m_downloadFile) {
        curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &CVZHttpRequestCallbacks::file);
        curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(m_easy, CURLOPT_HEADERFUNCTION, &CVZHttpRequestCallbacks::header);
        curl_easy_setopt(m_easy, CURLOPT_HEADERDATA, this);
    } else {
        setBodyCallbacks();
    }
    // A file transfer hears libcurl about once a second, data or not, so a
    // stop ends it even while nothing arrives.
    if (!m_progressReports && !m_transferStop)
        return;
    curl_easy_setopt(m_easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(m_easy, CURLOPT_XFERINFOFUNCTION, &CVZHttpRequestCallbacks::progress);
    curl_easy_setopt(m_easy, CURLOPT_XFERINFODATA, this);
}

void CVZHttpRequest::setBodyCallbacks()
{
    curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &CVZHttpRequestCallbacks::body);
    curl_easy_setopt(m_easy, CURLOPT_HEADERFUNCTION, &CVZHttpRequestCallbacks::header);
    // The raw chunked stream comes to our own decoder.
    curl_easy_setopt(m_easy, CURLOPT_HTTP_TRANSFER_DECODING, 0L);
    curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_HEADERDATA, this);
}

int CVZHttpRequest::perform(CURLSH* share)
{
    if (m_transferEnded)
        return CURLE_FAILED_INIT;
    if (m_downloadFailed)
        return CURLE_WRITE_ERROR; // the target file could not be opened
    const bool fileTransfer = isFileTransfer();
    if (!makeEasyHandle())
        return CURLE_FAILED_INIT;
    applyOptions();
    if (share)
        curl_easy_setopt(m_easy, CURLOPT_SHARE, share);
    if (fileTransfer) {
        // No total limit: a large file still arriving is not cut; a stalled one ends.
        curl_easy_setopt(m_easy, CURLOPT_LOW_SPEED_LIMIT, long(m_limits.fileLowSpeedBytes));
        curl_easy_setopt(m_easy, CURLOPT_LOW_SPEED_TIME, long(m_limits.fileLowSpeedSeconds));
    } else {
        curl_easy_setopt(m_easy, CURLOPT_TIMEOUT, long(m_limits.callSeconds));
    }
    // An extra CA file adds to the system's CA directory, which stays in use.
    if (m_caFile && !m_caFile->empty())
        curl_easy_setopt(m_easy, CURLOPT_CAINFO, m_caFile->c_str());
    const bool toFile = m_downloadFile != nullptr;
    const std::uint64_t bound = toFile ? m_fileBound : m_bodyBound.bytes;
    // A reply that announces a larger body fails before any of it arrives.
    curl_easy_setopt(m_easy, CURLOPT_MAXFILESIZE_LARGE,
                     curl_off_t(std::min<std::uint64_t>(bound, INT64_MAX)));
    addHeader("Expect:");
    curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, m_headerList);
    int code = isStopped() ? CURLE_ABORTED_BY_CALLBACK : curl_easy_perform(m_easy);
    if (isStopped())
        code = CURLE_ABORTED_BY_CALLBACK;
    else if (code == CURLE_OPERATION_TIMEDOUT && fileTransfer)
        m_boundStop = "HTTP file transfer stopped: fewer than " + std::to_string(m_limits.fileLowSpeedBytes) +
                      " bytes a second arrived over " + std::to_string(m_limits.fileLowSpeedSeconds) + " s";
    if (code == CURLE_FILESIZE_EXCEEDED && m_stop == EVZStop::None)
        stopAt(EVZStop::Bound, std::string());
    if (m_stop == EVZStop::Bound) {
        code = CURLE_FILESIZE_EXCEEDED;
        if (m_boundStop.empty())
            m_boundStop = toFile ? "HTTP download stopped: the received-file bound of " +
                                       std::to_string(bound) + " bytes was passed"
                                 : "HTTP transfer stopped: the " + std::string(m_bodyBound.name) +
                                       " bound of " + std::to_string(bound) + " bytes was passed";
    } else if (m_stop == EVZStop::DiskLow) {
        code = CURLE_WRITE_ERROR;
    } else if (m_stop == EVZStop::GaveWay) {
        code = CURLE_OPERATION_TIMEDOUT;
    }
    if (m_downloadFile) {
        long status = 0;
        curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status);
        // Buffered bytes that cannot be flushed make the download a failure.
        if (code == CURLE_OK && std::fflush(m_downloadFile) != 0)
            code = CURLE_WRITE_ERROR;
        // Nothing of a failed download is worth keeping: a file left behind
        // (empty, or cut short) would pass for the received one.
        const bool failed = code != CURLE_OK || status != 200 || m_stop != EVZStop::None;
        if (closeDownload(failed) != 0 && code == CURLE_OK)
            code = CURLE_WRITE_ERROR;
    }
    // Released here, on the thread of the transfer: closing the connection
    // (or handing it back to the share) and freeing the handle must not cost
    // the GUI thread anything. A request carries one transfer; a second
    // perform finds no handle.
    releaseTransfer();
    return code;
}

std::size_t CVZHttpRequestCallbacks::header(char* data, std::size_t size, std::size_t count, void* self)
{
    auto* request = static_cast<CVZHttpRequest*>(self);
    if (!request)
        return 0;
    const std::size_t length = size * count;
    request->m_headerText.append(data, length);
    // Header names are case-insensitive; any spelling announces chunking.
    if (startsWithNoCase(data, length, "Transfer-Encoding:") &&
        lower(std::string(data, length)).find("chunked") != std::string::npos)
        request->m_chunked = true;
    return length;
}

std::size_t CVZHttpRequestCallbacks::body(char* data, std::size_t size, std::size_t count, void* self)
{
    auto* request = static_cast<CVZHttpRequest*>(self);
    if (!request)
        return 0;
    const std::size_t length = size * count;
    // Raw bytes count: the chunk framing passes through the decoder too.
    if (length > request->m_bodyBound.bytes - request->m_rawBodyBytes) {
        request->stopAt(CVZHttpRequest::EVZStop::Bound, std::string());
        return 0; // libcurl ends the transfer
    }
    request->m_rawBodyBytes += length;
    if (request->m_chunked)
        request->m_decoder.feed(data, length, request->m_body);
    else
        request->m_body.append(data, length);
    request->m_bodyBytesReceived.store(clampToInt(request->m_bodyBytesReceived.load() + (long long)length));
    request->progressAvailable();
    return length;
}

std::size_t CVZHttpRequestCallbacks::file(char* data, std::size_t size, std::size_t count, void* self)
{
    auto* request = static_cast<CVZHttpRequest*>(self);
    if (!request || !request->m_downloadFile || request->isStopped())
        return 0;
    // The status of the response whose body this is (informational replies never
    // carry one); anything but 200 ends the download before a byte is written.
    long status = 0;
    curl_easy_getinfo(request->m_easy, CURLINFO_RESPONSE_CODE, &status);
    if (status <= 0 || status > 200)
        return 0;
    const std::size_t length = size * count;
    if (length > request->m_fileBound - std::min(request->m_fileBound, request->m_fileBytes)) {
        request->stopAt(CVZHttpRequest::EVZStop::Bound, std::string());
        return 0;
    }
    if (request->m_diskReserve > 0 && request->m_fileBytes + length >= request->m_nextDiskCheck) {
        struct statvfs disk = {};
        if (::fstatvfs(::fileno(request->m_downloadFile), &disk) == 0) {
            const std::uint64_t available = std::uint64_t(disk.f_bavail) * disk.f_frsize;
            if (available < request->m_diskReserve || available - request->m_diskReserve < length) {
                request->stopAt(CVZHttpRequest::EVZStop::DiskLow, "HTTP download stopped: fewer than " +
                                                                      std::to_string(request->m_diskReserve) +
                                                                      " bytes would stay free on the disk");
                return 0;
            }
        }
        request->m_nextDiskCheck = request->m_fileBytes + length + kDiskCheckStep;
    }
    request->m_fileBytes += length;
    const std::size_t written = std::fwrite(data, size, count, request->m_downloadFile);
    request->m_fileBytesWritten.store(
        clampToInt(request->m_fileBytesWritten.load() + (long long)(written * size)));
    request->progressAvailable();
    return written * size; // short write: libcurl ends the transfer with a write error
}

int CVZHttpRequestCallbacks::progress(void* self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t,
                                      curl_off_t ulnow)
{
    auto* request = static_cast<CVZHttpRequest*>(self);
    if (!request)
        return 0;
    if (request->isStopped())
        return 1; // libcurl ends the transfer
    if (request->isFileTransfer() && request->givesWay(std::uint64_t(std::max<curl_off_t>(dlnow, 0)) +
                                                       std::uint64_t(std::max<curl_off_t>(ulnow, 0))))
        return 1;
    if (!request->m_progressReports)
        return 0;
    const int now = clampToInt(dlnow);
    const int total = clampToInt(dltotal);
    if (now != request->m_progressNow.load() || total != request->m_progressTotal.load()) {
        request->m_progressTotal.store(total);
        request->m_progressNow.store(now);
        request->progressAvailable();
    }
    return 0;
}

void CVZHttpRequest::deliverProgress()
{
    const int body = m_bodyBytesReceived.load();
    const int file = m_fileBytesWritten.load();
    const int now = m_progressNow.load();
    const int total = m_progressTotal.load();
    if (body != m_reportedBody) {
        m_reportedBody = body;
        onDataReceived(body);
    }
    if (file != m_reportedFile) {
        m_reportedFile = file;
        onFileWritten(file);
    }
    if (now != m_reportedNow || total != m_reportedTotal) {
        m_reportedNow = now;
        m_reportedTotal = total;
        onTransferProgress(now, total);
    }
}
