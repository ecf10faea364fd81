#pragma once
// One HTTP or HTTPS transfer on its own libcurl easy handle: what the caller
// set (URL, POST body, extra headers, multipart form, target file), and the
// response's header text and body, the body de-chunked by our own decoder.
//
// Transfers run through CVZHttpRequestAsync; the progress notifications
// (onDataReceived, onFileWritten, onTransferProgress) are delivered on the GUI
// thread, never on the worker.
//
// Every transfer verifies TLS (peer and host name) against the system's CAs and
// the CA file of setHttpCaFile, and may use only http and https. A call (a
// transfer that carries no file) is limited to HTTPREQ_TIME_LIMIT seconds
// whatever setTimeout asked for. A file transfer (a download into a file, or
// a request marked with setFileTransfer) has no total limit, since a large
// file may take long to arrive; it ends when it stalls: when fewer than
// HTTPREQ_FILE_LOW_SPEED bytes a second arrive over HTTPREQ_FILE_LOW_SPEED_TIME
// seconds (CURLE_OPERATION_TIMEDOUT, and the HTTP log sink is told). While a
// file transfer of a party that has none running waits for a file worker,
// a running one found slower than HTTPREQ_FILE_GIVE_WAY_SPEED bytes a second
// over the last HTTPREQ_FILE_GIVE_WAY_TIME seconds gives way: it ends the same
// way, one for each such party waiting (CVZHttpGiveWay).
//
// Every reply is bounded (VZHttpBodyBounds.h): a body kept in memory by the
// bound of its request's kind, a download by the received-file bound and by
// the free space left on its disk. A transfer stopped at a bound ends with
// CURLE_FILESIZE_EXCEEDED (the disk: CURLE_WRITE_ERROR), the kept bytes are
// freed, a partial file this request created from a path is removed, and the
// HTTP log sink is told which bound it was.

#include "VZChunkDecoder.h"
#include "VZHttpBodyBounds.h"
#include "VZHttpResponse.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

typedef void CURL;
typedef void CURLSH;
struct curl_slist;
struct curl_mime;

constexpr int HTTPREQ_TIME_LIMIT = 120;           // seconds, for a call
constexpr int HTTPREQ_FILE_LOW_SPEED = 32;        // bytes a second, for a file transfer ...
constexpr int HTTPREQ_FILE_LOW_SPEED_TIME = 60;   // ... over this many seconds
constexpr int HTTPREQ_FILE_GIVE_WAY_SPEED = 1024; // bytes a second: a slower file transfer ...
constexpr int HTTPREQ_FILE_GIVE_WAY_TIME = 10;    // ... over this many seconds gives way

// The time limits of transfers, process-wide, taken by every later request.
struct SVZHttpTimeLimits
{
    int callSeconds = HTTPREQ_TIME_LIMIT;
    int fileLowSpeedBytes = HTTPREQ_FILE_LOW_SPEED;
    int fileLowSpeedSeconds = HTTPREQ_FILE_LOW_SPEED_TIME;
    int fileGiveWayBytes = HTTPREQ_FILE_GIVE_WAY_SPEED;
    int fileGiveWaySeconds = HTTPREQ_FILE_GIVE_WAY_TIME;
};
// Values of 0 or less take the defaults. Any thread.
void setHttpTimeLimits(const SVZHttpTimeLimits& limits);
SVZHttpTimeLimits httpTimeLimits();

// Stops a file transfer from outside: shared by the request and whoever may
// stop it (the record of a received file, the way out of the program), so it
// outlives either. Any thread.
class CVZHttpTransferStop
{
public:
    // The transfer ends at libcurl's next call back, within about a second
    // whether data arrives or not (a request still waiting runs none). A file
    // the download created is removed at once: while it is written, after a
    // transfer that ended but whose end has not been handled yet, or before
    // the start; only a download reported as received (keepDownload,
    // keepDownloadAs) keeps it.
    void stop();
    bool isStopped() const { return m_stopped.load(); }

private:
    friend class CVZHttpRequest;
    // Under m_mutex: removes the created file when its path still names it.
    void removeFile();

    std::atomic<bool> m_stopped{false};
    std::mutex m_mutex;
    FILE* m_file = nullptr; // the download's stream while it is open
    std::string m_path;     // the file the download created; "" when none, removed or kept
    std::uint64_t m_device = 0;
    std::uint64_t m_inode = 0;
};

// How slow file transfers make room for the file of a party that has none
// running, so that however many files of others trickle, a new party's file
// starts within seconds while at most HTTPREQ_FILE_SLOTS run at once. The
// queue of file transfers tells how many such parties wait; a running file
// transfer found slow takes one of them and ends (as many end as wait), and
// the queue is told when one that gave way has been reaped.
class CVZHttpGiveWay
{
public:
    // GUI thread: parties whose file waits though none of theirs runs.
    static void setWaitingParties(int count);
    // GUI thread: a transfer that gave way has ended and let go of its worker.
    static void reaped();
    // Worker: true when this slow transfer is to give way (it is counted).
    static bool claim();
    // Transfers that gave way and are not yet reaped (tests).
    static int givingWay();
};

// Process-wide extra CA file (PEM) trusted by every later transfer, besides the
// system's CAs; "" for none. Any thread.
void setHttpCaFile(const std::string& path);
std::string httpCaFile();

// Process-wide bound of a download into a file, taken by every later request;
// 0 restores the default. Any thread.
void setHttpReceivedFileBound(std::uint64_t bytes);
std::uint64_t httpReceivedFileBound();

// Where the HTTP layer's log lines go (a transfer stopped at a bound); none by
// default. Called on the GUI thread. An empty function removes the sink.
void setHttpLogSink(std::function<void(const std::string& line)> sink);
void writeHttpLog(const std::string& line);

// The URL with the values of secret query parameters (tokenkey, token, key,
// password, pwd, sign ...) replaced by "***": the only form of a URL to log.
std::string maskUrlSecrets(const std::string& url);

class CVZHttpRequest
{
public:
    CVZHttpRequest();
    virtual ~CVZHttpRequest();
    CVZHttpRequest(const CVZHttpRequest&) = delete;
    CVZHttpRequest& operator=(const CVZHttpRequest&) = delete;

    // GUI thread, during the transfer: body bytes received so far (raw, chunk
    // framing included) and bytes written to the download file so far.
    virtual void onDataReceived(int total);
    virtual void onFileWritten(int total);
    // The end of the transfer: libcurl's result code (0 success) or
    // HTTPREQ_ERR_THREAD (10000) when no worker could be started.
    virtual void onComplete(int code, CVZHttpResponse response) = 0;
    // GUI thread, only after enableProgressReports: libcurl's download progress.
    virtual void onTransferProgress(int received, int total);

    void setUrl(const std::string& url);
    std::string url() const { return m_url; }
    // POST with the text up to its NUL as body; null does nothing.
    void setPostData(const char* text);
    void setPostData(const std::string& text) { setPostData(text.c_str()); }
    // Kept for callers; the worker applies the limits of httpTimeLimits().
    void setTimeout(int seconds);
    // The request carries a file (an upload): it takes the file transfers'
    // limits and workers, as a download into a file does. Before the start.
    void setFileTransfer() { m_fileTransfer = true; }
    bool isFileTransfer() const { return m_fileTransfer || m_downloadFile != nullptr || m_downloadFailed; }
    // A call that must never wait behind the others (the user centre's
    // logout, sent on the way out while the calls may all hang on a service
    // that does not answer): it takes a lane of its own. Before the start.
    void setUrgent() { m_urgent = true; }
    bool isUrgent() const { return m_urgent; }
    // The stop of this file transfer, made on the first call (GUI thread,
    // before the start; null for a request that carries no file).
    std::shared_ptr<CVZHttpTransferStop> transferStop();
    bool isStopped() const { return m_transferStop && m_transferStop->isStopped(); }
    // GUI thread, after the transfer: the downloaded file is the received one;
    // a later stop leaves it.
    void keepDownload();
    // The same for a download written under a part name (VZFreeFile.h): the
    // whole file takes the first free name of wantedPath. Returns that path;
    // "" when the download was stopped, its file is no longer the one it
    // wrote, or no name could be taken (the part file is then removed).
    std::string keepDownloadAs(const std::string& wantedPath);
    void addHeader(const char* line);
    // The body goes to this file (created or truncated). False when it cannot
    // be opened; the transfer then fails with CURLE_WRITE_ERROR instead of
    // pretending success. A download that does not end with the whole body of
    // a 200 reply (refused, cut short, never answered) removes the file when
    // it created it (a file that was there before is only removed when a
    // bound stopped the download); anything but a regular file stays.
    bool setDownloadFile(const std::string& path);
    // The body goes to this stream, which the request now owns (a file the
    // caller created, written through the descriptor that created it). path,
    // when given, is that file's: a download that fails removes it.
    void adoptDownloadFile(FILE* file, const std::string& path = std::string());
    bool hasDownloadFile() const { return m_downloadFile != nullptr; }

    // Multipart form post (RFC 2388 form data); the parts go in call order.
    bool addFormField(const std::string& name, const std::string& value);
    // A file part from memory; the bytes are copied.
    bool addFormBuffer(const std::string& name, const std::string& fileName, const char* data,
                       std::size_t length, const std::string& contentType);

    // The most body bytes kept in memory (chunk framing counted); set before
    // the start. Every request has kAnyReplyBound until its kind names its own.
    void setBodyBound(const SVZHttpBodyBound& bound) { m_bodyBound = bound; }
    const SVZHttpBodyBound& bodyBound() const { return m_bodyBound; }
    // A download stops when its file would pass maxBytes, or when fewer than
    // reserveBytes would stay free on its disk (0: not watched). The defaults
    // are httpReceivedFileBound() and vzhttp::kReceivedFileDiskReserve.
    void setFileBounds(std::uint64_t maxBytes, std::uint64_t reserveBytes);
    // After the transfer: the log line of the bound that stopped it, "" when none.
    const std::string& boundStop() const { return m_boundStop; }
    // After the transfer (GUI thread): it gave way to another party's file.
    bool gaveWay() const { return m_stop == EVZStop::GaveWay; }

    // Asks libcurl for download progress, reported through onTransferProgress.
    void enableProgressReports();

    // Runs the transfer on the calling thread (the worker's body). Makes the
    // easy handle and applies what the setters recorded, the time limit,
    // callbacks and the empty "Expect:" header, then closes the
    // download file and releases the easy handle, form, header list and POST
    // body. Returns libcurl's result code; CURLE_FAILED_INIT when called again.
    // share, when given, lends its cached connections and TLS sessions; the
    // handle has let go of it when perform returns.
    int perform(CURLSH* share = nullptr);

    const std::string& headerText() const { return m_headerText; }
    const std::string& body() const { return m_body; }

protected:
    // Called on the worker when new progress counters wait for delivery.
    virtual void progressAvailable() {}
    // On the worker, once the request has read its reply: frees the header
    // text and body there, where they were allocated, instead of on the GUI
    // thread when the request is destroyed.
    void releaseReplyTexts();
    // GUI thread: hands the newest counters to the on... notifications,
    // skipping values that were already reported.
    void deliverProgress();

private:
    friend struct CVZHttpRequestCallbacks; // libcurl's callbacks, on the worker
    void setBodyCallbacks();
    enum class EVZStop
    {
        None,
        Bound,   // the body or file bound
        DiskLow, // the disk's reserve
        GaveWay, // too slow while another party's file waited
    };
    // On the worker, from the progress callback of a file transfer: judges
    // its speed once a give-way span has passed, and while it is slow, takes
    // a waiting party's claim. True when it gives way.
    bool givesWay(std::uint64_t moved);
    // Removes the download's file after a failure (the rules at setDownloadFile).
    bool removeFailedDownload();
    // On the worker: ends the transfer at a bound and frees what was kept.
    void stopAt(EVZStop stop, std::string line);
    // Closes the download file at the end of the transfer, removing it first
    // when the download failed (or was stopped). Returns what fclose returned.
    int closeDownload(bool failed);
    // Frees the easy handle and what it used (form, header list, POST body).
    void releaseTransfer();
    // False when libcurl cannot make one, or the transfer has already ended.
    bool makeEasyHandle();
    // The options recorded by the setters, onto the easy handle (worker).
    void applyOptions();

    FILE* m_downloadFile = nullptr;
    std::shared_ptr<const std::string> m_caFile; // the extra CA file when the request was made
    bool m_downloadFailed = false;               // a download file was asked for and could not be opened
    CURL* m_easy = nullptr;                      // made on the worker, freed after its transfer
    bool m_transferEnded = false;                // performed (or destroyed): no second handle
    bool m_progressReports = false;
    bool m_fileTransfer = false;
    bool m_urgent = false;
    std::shared_ptr<CVZHttpTransferStop> m_transferStop;
    SVZHttpTimeLimits m_limits; // from httpTimeLimits() at construction
    curl_slist* m_headerList = nullptr;
    std::string m_headerText;
    std::string m_body;
    curl_mime* m_form = nullptr;
    std::unique_ptr<char[]> m_postBuffer;
    std::string m_url;
    bool m_chunked = false;
    CVZChunkDecoder m_decoder;

    SVZHttpBodyBound m_bodyBound = vzhttp::kAnyReplyBound;
    std::uint64_t m_fileBound = 0; // from httpReceivedFileBound() at construction
    std::uint64_t m_diskReserve = vzhttp::kReceivedFileDiskReserve;
    std::string m_downloadPath;     // removed when the download fails (see removeFailedDownload)
    bool m_downloadCreated = false; // the file did not exist before this download
    // Worker only until the transfer has ended.
    std::uint64_t m_rawBodyBytes = 0;
    std::uint64_t m_fileBytes = 0;
    std::uint64_t m_nextDiskCheck = 0;                   // file size at which the free space is read again
    std::chrono::steady_clock::time_point m_spanStart{}; // of the give-way span being measured
    std::uint64_t m_spanBytes = 0;                       // moved when it began
    bool m_slow = false;                                 // the last span was slower than the give-way speed
    EVZStop m_stop = EVZStop::None;
    std::string m_boundStop;

    // Written by the worker, read on the GUI thread.
    std::atomic<int> m_bodyBytesReceived{0};
    std::atomic<int> m_fileBytesWritten{0};
    std::atomic<int> m_progressNow{0};
    std::atomic<int> m_progressTotal{0};
    // Last values handed to the notifications (GUI thread).
    int m_reportedBody = 0;
    int m_reportedFile = 0;
    int m_reportedNow = 0;
    int m_reportedTotal = 0;
};
