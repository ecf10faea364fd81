#include "VZFreeFile.h"

#include "VZFileTransmiter.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "name.ext" -> "name (n).ext"; a leading dot is no extension.
std::string numberedName(const std::string& name, int n)
{
    const std::size_t dot = name.rfind('.');
    const std::string suffix = " (" + std::to_string(n) + ")";
    if (dot == std::string::npos || dot == 0) {
        return name + suffix;
    }
    return name.substr(0, dot) + suffix + name.substr(dot);
}

constexpr int kNameAttempts = 1000;

} // namespace

SVZFreeFile createFreeFile(const std::string& folder, const std::string& name)
{
    SVZFreeFile created;
    const std::string bare = CVZFileTransmiter::bareFileName(name);
    if (bare.empty()) {
        return created;
    }
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    for (int n = 0; n < kNameAttempts; ++n) {
        const std::string path = prefix + (n == 0 ? bare : numberedName(bare, n));
        // O_EXCL with O_NOFOLLOW: whatever already has the name stays as it is.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return created;
        }
        FILE* file = ::fdopen(fd, "w+b");
        if (!file) {
            ::unlink(path.c_str());
            ::close(fd);
            return created;
        }
        created.file.reset(file);
        created.path = path;
        return created;
    }
    return created;
}

SVZFreeFile createFreeFileAt(const std::string& path)
{
    const std::size_t cut = path.find_last_of('/');
    if (cut == std::string::npos) {
        return createFreeFile(std::string(), path);
    }
    return createFreeFile(path.substr(0, cut + 1), path.substr(cut + 1));
}

bool removeCreatedFile(FILE* file, const std::string& path)
{
    struct stat open = {};
    struct stat named = {};
    if (!file || path.empty() || ::fstat(::fileno(file), &open) != 0 || ::lstat(path.c_str(), &named) != 0 ||
        open.st_dev != named.st_dev || open.st_ino != named.st_ino) {
        return false;
    }
    return ::unlink(path.c_str()) == 0;
}
