#pragma once
// The clerk log: one text file, each line stamped with the local time and
// written whole under one mutex. Lines carry visitor texts, host texts,
// replies and file names: every text is written through escapedForLog, so
// that none can start or forge a line.
//
// Lines gather in a buffer that goes to the file in one write kFlushDelayMs
// after the first line it held (a remote call writes two lines, and
// thousands of calls complete in a refresh), at once with a line whose code
// is not 0 (an error), when the buffer is full, at close, at the
// application's quit and at the process's exit. Lines of other threads, and
// of a log opened without an event loop or off the GUI thread, are written at
// once. A crash loses none: the crash handler calls writePendingAfterCrash.

#include <cstddef>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

class CVZLogFile
{
public:
    // A log that is larger than this when opened is emptied.
    static constexpr long long kMaxSizeAtOpen = 10485760;
    // The longest a line of the GUI thread waits for the file.
    static constexpr int kFlushDelayMs = 250;

    CVZLogFile();
    ~CVZLogFile();
    CVZLogFile(const CVZLogFile&) = delete;
    CVZLogFile& operator=(const CVZLogFile&) = delete;

    // Back to the closed state (no file); the constructor does this.
    void init();
    // Appends to the file at path (UTF-8). False for an empty path, when a
    // file is already open, or when the file cannot be opened.
    bool open(const std::string& path);
    // "<time>  <code> <text>\n". 0 written, -1 when no file is open.
    int write(int code, std::string_view text);
    // "<time> <formatted>\n". 0 written, -1 when no file is open.
    int writef(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void close();
    bool isOpen() const;

    // Current local time as "YYYY-MM-DD hh:mm:ss".
    std::string timeText() const;

    // Test seam: where the current time comes from (default std::time).
    void setTimeSource(std::function<std::time_t()> source);

    // From a crash handler (async-signal-safe): writes out the lines every
    // open log still holds.
    static void writePendingAfterCrash();
    // Writes out now the lines every open log holds (GUI thread), as the
    // time bound would a little later: for a reader in the same process.
    static void flushHeldLines();

    // The lines an open log holds back (the file's own business).
    struct SPendingLines;

private:
    void writeLineLocked(const std::string& line, bool urgent);

    const std::string& timeTextLocked() const;
    static std::string localTimeText(std::time_t now);

    mutable std::mutex m_mutex;
    int m_fd = -1;
    SPendingLines* m_pending = nullptr; // null: each line is written at once
    std::function<std::time_t()> m_timeSource;
    mutable std::time_t m_timeTextSecond = 0; // the second m_timeText shows
    mutable std::string m_timeText;
    static constexpr std::size_t kKeptLineCapacity = 4096;
    std::string m_line; // the line being written, kept for its capacity
};
