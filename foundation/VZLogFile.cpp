#include "VZLogFile.h"

#include "VZLogText.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The lines of one open log that are not in its file yet. A crash handler
// reads them without a lock: the bytes up to size are complete lines, and a
// line is copied in before size grows over it.
struct CVZLogFile::SPendingLines
{
    static constexpr std::size_t kCapacity = 64 * 1024;
    std::atomic<bool> taken{false};
    std::mutex mutex; // the buffer and the file, between the log and the turn's end
    std::atomic<int> fd{-1};
    std::atomic<std::size_t> size{0};
    char bytes[kCapacity];
};

namespace {

// Static and never freed: a crash handler may read them while a log closes.
CVZLogFile::SPendingLines* logFilePendingSlots(std::size_t& count)
{
    static CVZLogFile::SPendingLines logSlots[4];
    count = sizeof logSlots / sizeof logSlots[0];
    return logSlots;
}

// Async-signal-safe.
void logFileWriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // a full disk: the lines are lost, as before
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void logFileFlushLocked(CVZLogFile::SPendingLines& slot)
{
    const std::size_t size = slot.size.load(std::memory_order_acquire);
    const int fd = slot.fd.load();
    if (size > 0 && fd >= 0)
        logFileWriteAll(fd, slot.bytes, size);
    slot.size.store(0, std::memory_order_release);
}

// Asked at every line: each thread keeps its answer for the application it
// last asked about (an application never changes its thread).
bool logFileOnGuiThread()
{
    thread_local const QCoreApplication* askedOf = nullptr;
    thread_local bool onGuiThread = false;
    const QCoreApplication* app = QCoreApplication::instance();
    if (app != askedOf) {
        askedOf = app;
        onGuiThread = app != nullptr && QThread::currentThread() == app->thread();
    }
    return onGuiThread;
}

void logFileFlushAll()
{
    std::size_t count = 0;
    CVZLogFile::SPendingLines* logSlots = logFilePendingSlots(count);
    for (std::size_t i = 0; i < count; ++i) {
        CVZLogFile::SPendingLines& slot = logSlots[i];
        if (slot.size.load(std::memory_order_acquire) == 0)
            continue;
        std::lock_guard<std::mutex> slotLock(slot.mutex);
        logFileFlushLocked(slot);
    }
}

// GUI thread: held lines go out on a time bound, kFlushDelayMs after the
// first of them, so that a busy loop pays one write for many turns; and at
// the application's quit and the process's exit. False when there is no
// event loop.
QPointer<QTimer>& logFileFlushTimer()
{
    static QPointer<QTimer> timer;
    return timer;
}

bool logFileHookFlushTimer()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QAbstractEventDispatcher::instance() == nullptr)
        return false;
    QPointer<QTimer>& timer = logFileFlushTimer();
    if (timer.isNull()) {
        timer = new QTimer(app); // freed with the application
        timer->setSingleShot(true);
        timer->setInterval(CVZLogFile::kFlushDelayMs);
        QObject::connect(timer, &QTimer::timeout, timer, &logFileFlushAll);
        QObject::connect(app, &QCoreApplication::aboutToQuit, timer, &logFileFlushAll);
        static const bool atExit = std::atexit(logFileFlushAll) == 0;
        (void)atExit;
    }
    return true;
}

// GUI thread: the first held line starts the clock of the bound. False when
// no timer would write it (its application is gone).
bool logFileArmFlush()
{
    QTimer* timer = logFileFlushTimer().data();
    if (timer == nullptr)
        return false;
    if (!timer->isActive())
        timer->start();
    return true;
}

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
    close();
}

bool CVZLogFile::open(const std::string& path)
{
    if (path.empty())
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd >= 0)
        return false;

    m_fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd < 0)
        return false;

    // The size is checked only here; a log may grow past it during one sign-in.
    struct stat st;
    if (::fstat(m_fd, &st) == 0 && static_cast<long long>(st.st_size) > kMaxSizeAtOpen) {
        ::close(m_fd);
        // When this fails the log stays closed and every write gives -1.
        m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (m_fd < 0)
            return true;
    }

    // Lines are held only where a timer can write them: with an event
    // loop, on its thread, and while a slot is free.
    if (!logFileOnGuiThread() || !logFileHookFlushTimer())
        return true;
    std::size_t count = 0;
    SPendingLines* logSlots = logFilePendingSlots(count);
    for (std::size_t i = 0; i < count; ++i) {
        SPendingLines& slot = logSlots[i];
        if (slot.taken.exchange(true))
            continue;
        std::lock_guard<std::mutex> slotLock(slot.mutex);
        slot.size.store(0);
        slot.fd.store(m_fd);
        m_pending = &slot;
        return true;
    }
    return true;
}

void CVZLogFile::writeLineLocked(const std::string& line, bool urgent)
{
    if (m_pending == nullptr) {
        logFileWriteAll(m_fd, line.data(), line.size());
        return;
    }
    SPendingLines& slot = *m_pending;
    std::lock_guard<std::mutex> slotLock(slot.mutex);
    std::size_t size = slot.size.load();
    if (size + line.size() > SPendingLines::kCapacity) {
        logFileFlushLocked(slot);
        size = 0;
        if (line.size() > SPendingLines::kCapacity) {
            logFileWriteAll(m_fd, line.data(), line.size());
            return;
        }
    }
    std::memcpy(slot.bytes + size, line.data(), line.size());
    slot.size.store(size + line.size(), std::memory_order_release);
    // An error is on disk at once, with what came before it. Another
    // thread's line would wait for the GUI thread's timer, which may not run
    // while that thread waits for it.
    if (urgent || !logFileOnGuiThread() || (size == 0 && !logFileArmFlush()))
        logFileFlushLocked(slot);
}

void CVZLogFile::flushHeldLines()
{
    logFileFlushAll();
}

int CVZLogFile::write(int code, std::string_view text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd < 0)
        return -1;
    // Built in place in a kept buffer: two lines per remote call make this a
    // hot path.
    m_line.assign(timeTextLocked());
    m_line += "  ";
    char digits[16];
    const auto written = std::to_chars(digits, digits + sizeof digits, code);
    m_line.append(digits, written.ptr);
    m_line += ' ';
    appendEscapedForLog(m_line, text); // no NUL survives the escaping
    m_line += '\n';
    writeLineLocked(m_line, code != 0);
    if (m_line.capacity() > kKeptLineCapacity)
        std::string().swap(m_line); // a rare long line keeps no memory
    return 0;
}

int CVZLogFile::writef(const char* format, ...)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd < 0)
        return -1;
    va_list args;
    va_start(args, format);
    const std::string text = escapedForLog(formatText(format, args));
    va_end(args);
    std::string line = timeTextLocked();
    line += ' ';
    line += text;
    line += '\n';
    writeLineLocked(line, false);
    return 0;
}

void CVZLogFile::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pending != nullptr) {
        SPendingLines& slot = *m_pending;
        {
            std::lock_guard<std::mutex> slotLock(slot.mutex);
            logFileFlushLocked(slot);
            slot.fd.store(-1);
        }
        slot.taken.store(false);
        m_pending = nullptr;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool CVZLogFile::isOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fd >= 0;
}

void CVZLogFile::writePendingAfterCrash()
{
    std::size_t count = 0;
    SPendingLines* logSlots = logFilePendingSlots(count);
    for (std::size_t i = 0; i < count; ++i) {
        SPendingLines& slot = logSlots[i];
        const int fd = slot.fd.load();
        const std::size_t size = slot.size.exchange(0, std::memory_order_acq_rel);
        if (fd >= 0 && size > 0)
            logFileWriteAll(fd, slot.bytes, size);
    }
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

const std::string& CVZLogFile::timeTextLocked() const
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
