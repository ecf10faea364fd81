#pragma once
// The updater's log: one text file beside the program, each line stamped with
// the local time, written whole under one lock and flushed at once.

#include "VZLogText.h"

#include <cstdio>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

class CVZUpdateLog
{
public:
    static constexpr long long kDefaultSizeCap = 512000;
    // Longest text of one line; longer texts are cut.
    static constexpr size_t kMaxTextLength = 1023;

    CVZUpdateLog() = default;
    ~CVZUpdateLog();
    CVZUpdateLog(const CVZUpdateLog&) = delete;
    CVZUpdateLog& operator=(const CVZUpdateLog&) = delete;

    // A file larger than the cap when it is opened is emptied.
    void setSizeCap(long long bytes);
    // Appends to the file at path (UTF-8). False for an empty path, when a
    // file is already open, or when it cannot be opened.
    bool open(const char* path);
    // "<YYYY-MM-DD hh:mm:ss> <text>\n", flushed. Outside texts among the
    // arguments go through escapedForLog. 0 written, -1 when no file is open.
    int write(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void close();
    bool isOpen() const;

    // Test seam: where the current time comes from (default std::time).
    void setTimeSource(std::function<std::time_t()> source);

private:
    mutable std::mutex m_mutex;
    std::FILE* m_file = nullptr;
    long long m_sizeCap = kDefaultSizeCap;
    std::function<std::time_t()> m_timeSource;
};
