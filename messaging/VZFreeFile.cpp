#include "VZFreeFile.h"

#include "VZFileTransmiter.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <random>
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

const char kPartTag[] = ".kwzkf-";
const char kPartSuffix[] = ".part";
constexpr std::size_t kPartTagLength = sizeof kPartTag - 1;
constexpr std::size_t kPartSuffixLength = sizeof kPartSuffix - 1;
constexpr std::size_t kPartRandomLength = 6;
constexpr std::size_t kPartExtra = kPartTagLength + kPartRandomLength + kPartSuffixLength;
constexpr std::size_t kNameMax = 255;

bool isLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string randomLetters()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 engine{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    std::string text;
    for (std::size_t i = 0; i < kPartRandomLength; ++i)
        text += letters[pick(engine)];
    return text;
}

// The wanted name shortened (on a character boundary) so that the part name
// still fits the file system's limit.
std::string partStem(const std::string& bare)
{
    if (bare.size() + kPartExtra <= kNameMax)
        return bare;
    std::size_t cut = kNameMax - kPartExtra;
    while (cut > 0 && (static_cast<unsigned char>(bare[cut]) & 0xC0) == 0x80)
        --cut;
    return bare.substr(0, cut);
}

// Moves from to to unless to exists. EEXIST when it does.
int renameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    // A file system without the flag: a hard link never replaces either.
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    ::unlink(from.c_str());
    return 0;
}

void splitPath(const std::string& path, std::string& folder, std::string& name)
{
    const std::size_t cut = path.find_last_of('/');
    folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    name = cut == std::string::npos ? path : path.substr(cut + 1);
}

enum class ENewFile
{
    created,
    taken,
    failed
};

// Creates path as a new file; O_EXCL with O_NOFOLLOW: whatever already has
// the name stays as it is.
ENewFile createNew(const std::string& path, SVZFreeFile& created)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return errno == EEXIST ? ENewFile::taken : ENewFile::failed;
    FILE* file = ::fdopen(fd, "w+b");
    if (!file) {
        ::unlink(path.c_str());
        ::close(fd);
        return ENewFile::failed;
    }
    created.file.reset(file);
    created.path = path;
    return ENewFile::created;
}

} // namespace

SVZFreeFile createFreeFile(const std::string& folder, const std::string& name)
{
    SVZFreeFile created;
    const std::string bare = CVZFileTransmiter::bareFileName(name);
    if (bare.empty()) {
        return created;
    }
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    // A name of the part form would go with the next start's clean-up.
    for (int n = isPartFileName(bare) ? 1 : 0; n < kNameAttempts; ++n) {
        const std::string path = prefix + (n == 0 ? bare : numberedName(bare, n));
        if (createNew(path, created) != ENewFile::taken)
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

SVZFreeFile createPartFileAt(const std::string& wantedPath)
{
    SVZFreeFile created;
    std::string folder;
    std::string name;
    splitPath(wantedPath, folder, name);
    const std::string bare = CVZFileTransmiter::bareFileName(name);
    if (bare.empty())
        return created;
    const std::string stem = folder + partStem(bare) + kPartTag;
    for (int n = 0; n < kNameAttempts; ++n) {
        if (createNew(stem + randomLetters() + kPartSuffix, created) != ENewFile::taken)
            return created;
    }
    return created;
}

std::string takeFreeName(const std::string& partPath, const std::string& wantedPath)
{
    std::string folder;
    std::string name;
    splitPath(wantedPath, folder, name);
    const std::string bare = CVZFileTransmiter::bareFileName(name);
    if (bare.empty() || partPath.empty())
        return std::string();
    // A name of the part form would go with the next start's clean-up.
    for (int n = isPartFileName(bare) ? 1 : 0; n < kNameAttempts; ++n) {
        const std::string path = folder + (n == 0 ? bare : numberedName(bare, n));
        const int error = renameNoReplace(partPath, path);
        if (error == 0)
            return path;
        if (error != EEXIST)
            return std::string();
    }
    return std::string();
}

bool isPartFileName(const std::string& name)
{
    if (name.size() <= kPartExtra ||
        name.compare(name.size() - kPartSuffixLength, kPartSuffixLength, kPartSuffix) != 0)
        return false;
    const std::size_t random = name.size() - kPartSuffixLength - kPartRandomLength;
    for (std::size_t i = random; i < random + kPartRandomLength; ++i) {
        if (!isLetterOrDigit(name[i]))
            return false;
    }
    return name.compare(random - kPartTagLength, kPartTagLength, kPartTag) == 0;
}

std::size_t removeLeftPartFiles(const std::string& folder)
{
    std::size_t removed = 0;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return removed;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        struct stat info = {};
        // Never a link, a folder or someone else's file that only looks alike.
        if (!isPartFileName(name) || ::fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
            continue;
        if (::unlinkat(dirFd, name.c_str(), 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}
