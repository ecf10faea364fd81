#include "VZLogFile.h"

#include "VZLogText.h"

#include <cstdarg>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

// printf into a buffer that grows to fit, so long lines are kept whole.
std::string formatText(const char* format, va_list args)
{
    std::vector<char> buffer(1024);
    for (;;) {
        va_list copy;
        va_copy(copy, args);
        const int n = std::vsnprintf(buffer.data(), buffer.size(), format, copy);
        va_end(copy);
        if (n < 0)
            return std::string();
        if (static_cast<size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(n));
        buffer.resize(static_cast<size_t>(n) + 1);
    }
}

std::string formatLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatLine(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = formatText(format, args);
    va_end(args);
    return text;
}

} // namespace

CVZLogFile::CVZLogFile()
{
    init();
}

CVZLogFile::~CVZLogFile()
{
    close();
}

void CVZLogFile::init()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

bool CVZLogFile::open(const std::string& path)
{
    if (path.empty())
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_file != nullptr)
        return false;

    m_file = std::fopen(path.c_str(), "a+e");
    if (m_file == nullptr)
        return false;

    // The size is checked only here; a log may grow past it during one sign-in.
    struct stat st;
    if (::fstat(fileno(m_file), &st) == 0 && static_cast<long long>(st.st_size) > kMaxSizeAtOpen) {
        std::fclose(m_file);
        // When this fails the log stays closed and every write gives -1.
        m_file = std::fopen(path.c_str(), "we");
    }
    return true;
}

int CVZLogFile::write(int code, const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_file == nullptr)
        return -1;
    // Built by appending: two lines per remote call make this a hot path.
    std::string line = timeTextLocked();
    line += "  ";
    line += std::to_string(code);
    line += ' ';
    line += escapedForLog(text); // no NUL survives the escaping
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), m_file);
    std::fflush(m_file);
    return 0;
}

int CVZLogFile::writef(const char* format, ...)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_file == nullptr)
        return -1;
    va_list args;
    va_start(args, format);
    const std::string line = escapedForLog(formatText(format, args));
    va_end(args);
    std::fprintf(m_file, "%s %s\n", timeTextLocked().c_str(), line.c_str());
    return 0;
}

void CVZLogFile::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

bool CVZLogFile::isOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_file != nullptr;
}

std::string CVZLogFile::timeText() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return timeTextLocked();
}

void CVZLogFile::setTimeSource(std::function<std::time_t()> source)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_timeSource = std::move(source);
}

std::string CVZLogFile::timeTextLocked() const
{
    const std::time_t now = m_timeSource ? m_timeSource() : std::time(nullptr);
    // Many lines share a second.
    if (now == m_timeTextSecond && !m_timeText.empty())
        return m_timeText;
    m_timeText = localTimeText(now);
    m_timeTextSecond = now;
    return m_timeText;
}

std::string CVZLogFile::localTimeText(std::time_t now)
{
    struct tm local = {};
    if (::localtime_r(&now, &local) == nullptr)
        return std::string();
    return formatLine("%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                      local.tm_hour, local.tm_min, local.tm_sec);
}
