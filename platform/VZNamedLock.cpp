#include "VZNamedLock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vzplat {
namespace {

// A folder only this user can enter: a real directory (no symlink), ours, and
// closed to group and others.
bool isPrivateFolder(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

// The folder at path, made 0700 when missing; true when it is ours and
// private. A folder of ours that only lost its privacy to reading is closed
// again when `tighten`; one that others could write into is never trusted.
bool ownFolderAt(const std::string& path, bool tighten)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 077) == 0)
        return true;
    return tighten && (st.st_mode & 022) == 0 && ::chmod(path.c_str(), 0700) == 0 && isPrivateFolder(path);
}

// $XDG_CACHE_HOME, else ~/.cache; "" when neither is an absolute path.
std::string cacheFolder()
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache != nullptr && cache[0] == '/')
        return cache;
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/.cache";
    return std::string();
}

// A fresh folder of this process's own when no shared one can be had; made
// once, so that the locks and the binding socket of the process agree.
std::string temporaryFolder()
{
    static std::mutex mutex;
    static std::string folder;
    std::lock_guard<std::mutex> lock(mutex);
    if (!folder.empty() && isPrivateFolder(folder))
        return folder;
    std::string pattern = "/tmp/kwzkf-" + std::to_string(::getuid()) + "-XXXXXX";
    folder = ::mkdtemp(pattern.data()) != nullptr && isPrivateFolder(pattern) ? pattern : std::string();
    return folder;
}

bool isBareName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

} // namespace

CVZNamedLock::~CVZNamedLock()
{
    release();
}

std::string CVZNamedLock::lockFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/' && isPrivateFolder(runtime))
        return runtime;

    // /tmp is shared: another user may have made this name first, or left it
    // open for anyone to plant files in. Then the folder is not used at all.
    const std::string shared = "/tmp/kwzkf-" + std::to_string(::getuid());
    if (ownFolderAt(shared, true))
        return shared;
    // Every process of the user must land on the same folder, so that the
    // locks and the binding socket still meet: the user's cache comes next.
    const std::string cache = cacheFolder();
    if (!cache.empty()) {
        ::mkdir(cache.c_str(), 0700);
        const std::string folder = cache + "/kwzkf-runtime";
        if (ownFolderAt(folder, false))
            return folder;
    }
    return temporaryFolder();
}

std::string CVZNamedLock::lockPath(const std::string& name)
{
    if (!isBareName(name))
        return std::string();
    const std::string folder = lockFolder();
    if (folder.empty())
        return std::string();
    return folder + "/" + name + ".lock";
}

CVZNamedLock::Result CVZNamedLock::acquire(const std::string& name)
{
    release();
    const std::string path = lockPath(name);
    if (path.empty())
        return Failed;

    // Close-on-exec so that a program we start cannot keep the lock alive.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd < 0)
        return Failed;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_fd = fd;
            return Acquired;
        }
        if (errno != EINTR)
            break;
    }
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? AlreadyExists : Failed;
}

void CVZNamedLock::release()
{
    if (m_fd >= 0) {
        // The file stays: removing it would race with a process that has it open.
        ::close(m_fd);
        m_fd = -1;
    }
}

} // namespace vzplat
