#include "VZNamedLock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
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

    const std::string folder = "/tmp/kwzkf-" + std::to_string(::getuid());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string();
    // mkdir honours the umask and an older folder may have been loosened; only
    // a folder of our own is tightened, anything else is refused.
    struct stat st;
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return std::string();
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        return std::string();
    return folder;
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
