#pragma once
// The clerk log: one text file, each line stamped with the local time and
// written whole under one mutex. Lines carry visitor texts, host texts,
// replies and file names: every text is written through escapedForLog, so
// that none can start or forge a line.

#include <cstdio>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>

class CVZLogFile
{
public:
    // A log that is larger than this when opened is emptied.
    static constexpr long long kMaxSizeAtOpen = 10485760;

    CVZLogFile();
    ~CVZLogFile();
    CVZLogFile(const CVZLogFile&) = delete;
    CVZLogFile& operator=(const CVZLogFile&) = delete;

    // Back to the closed state (no file); the constructor does this.
    void init();
    // Appends to the file at path (UTF-8). False for an empty path, when a
    // file is already open, or when the file cannot be opened.
    bool open(const std::string& path);
    // "<time>  <code> <text>\n", flushed. 0 written, -1 when no file is open.
    int write(int code, const std::string& text);
    // "<time> <formatted>\n". 0 written, -1 when no file is open.
    int writef(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void close();
    bool isOpen() const;

    // Current local time as "YYYY-MM-DD hh:mm:ss".
    std::string timeText() const;

    // Test seam: where the current time comes from (default std::time).
    void setTimeSource(std::function<std::time_t()> source);

private:
    std::string timeTextLocked() const;
    static std::string localTimeText(std::time_t now);

    mutable std::mutex m_mutex;
    std::FILE* m_file = nullptr;
    std::function<std::time_t()> m_timeSource;
    mutable std::time_t m_timeTextSecond = 0; // the second m_timeText shows
    mutable std::string m_timeText;
};
