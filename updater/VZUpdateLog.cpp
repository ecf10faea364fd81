#include "VZUpdateLog.h"

#include <cstdarg>
#include <sys/stat.h>
#include <utility>

namespace {

// Length of the text cut to at most maxLength bytes without splitting a UTF-8
// sequence; text[maxLength] must still hold the byte that follows the cut.
size_t utf8Cut(const char* text, size_t length, size_t maxLength)
{
    if (length <= maxLength)
        return length;
    size_t cut = maxLength;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

} // namespace

CVZUpdateLog::~CVZUpdateLog()
{
    close();
}

void CVZUpdateLog::setSizeCap(long long bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sizeCap = bytes;
}

bool CVZUpdateLog::open(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_file != nullptr)
        return false;

    // Close-on-exec: the installer we start must not inherit the log.
    m_file = std::fopen(path, "a+e");
    if (m_file == nullptr)
        return false;
    struct stat st;
    if (::fstat(fileno(m_file), &st) == 0 && static_cast<long long>(st.st_size) > m_sizeCap) {
        std::fclose(m_file);
        m_file = std::fopen(path, "we");
    }
    return m_file != nullptr;
}

int CVZUpdateLog::write(const char* format, ...)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_file == nullptr)
        return -1;

    // One byte beyond the cap shows whether the cut falls inside a character.
    char text[kMaxTextLength + 2];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    const size_t length = n > 0 ? utf8Cut(text, static_cast<size_t>(n), kMaxTextLength) : 0;

    const std::time_t now = m_timeSource ? m_timeSource() : std::time(nullptr);
    struct tm local = {};
    ::localtime_r(&now, &local);
    std::fprintf(m_file, "%04d-%02d-%02d %02d:%02d:%02d %.*s\n", local.tm_year + 1900, local.tm_mon + 1,
                 local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(length), text);
    std::fflush(m_file);
    return 0;
}

void CVZUpdateLog::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

bool CVZUpdateLog::isOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_file != nullptr;
}

void CVZUpdateLog::setTimeSource(std::function<std::time_t()> source)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_timeSource = std::move(source);
}
