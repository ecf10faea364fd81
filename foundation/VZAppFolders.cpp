#include "VZAppFolders.h"

#include "VZConfigText.h"

#include <QStandardPaths>
#include <QString>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct SVZFolders
{
    std::string documents;
    std::string publicFolder;
    std::string program;
    std::string programPath;
    std::string programFileName;
    std::string programEmotions;
    std::string skin;
    std::string sound;
    std::string user;
    std::string userEmotions;
    std::string receivedFiles;
    std::string headImages;
    std::string moduleIcons;
    std::string programOverride;
};

SVZFolders& folders()
{
    static SVZFolders instance;
    return instance;
}

std::string withSlash(std::string path)
{
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

bool isDirectory(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string (*g_executablePathReader)() = nullptr;

std::string executablePath()
{
    if (g_executablePathReader != nullptr)
        return g_executablePathReader();
    std::vector<char> buffer(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0)
        return std::string();
    return std::string(buffer.data(), static_cast<size_t>(n));
}

// True when no one but root can change the folder or which folder its path
// names: it and every folder above it belong to root, and none is writable by
// others (a sticky folder above it, such as /tmp, may be).
bool heldByRootAlone(const std::string& folder)
{
    char resolved[PATH_MAX];
    if (::realpath(folder.c_str(), resolved) == nullptr)
        return false;
    std::string path = resolved;
    for (bool first = true;; first = false) {
        struct stat st
        {
        };
        if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != 0)
            return false;
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (first || (st.st_mode & S_ISVTX) == 0))
            return false;
        if (path == "/")
            return true;
        const size_t slash = path.rfind('/');
        path = slash == 0 ? std::string("/") : path.substr(0, slash);
    }
}

// Folder that holds config.xml and server.xml.
std::string findProgramFolder(const std::string& exeFolder)
{
    const std::string& forced = folders().programOverride;
    if (!forced.empty())
        return withSlash(forced);
    const char* env = std::getenv("KWZKF_PROGRAM_DIR");
    return programFolderFor(exeFolder, env != nullptr ? env : "", ::geteuid() == 0);
}

} // namespace

std::string buildTreeFolder()
{
#ifdef KWZKF_BUILD_TREE
    static const std::string folder = [] {
        char resolved[PATH_MAX];
        return ::realpath(KWZKF_BUILD_TREE, resolved) != nullptr ? withSlash(resolved) : std::string();
    }();
    return folder;
#else
    return std::string();
#endif
}

bool isBuildTreeProgram(const std::string& exeFolder)
{
    const std::string tree = buildTreeFolder();
    return !tree.empty() && withSlash(exeFolder).compare(0, tree.size(), tree) == 0;
}

std::string programFolderFor(const std::string& exeFolder, const std::string& named, bool root)
{
    // An installation always puts config.xml in the program folder.
    if (!exeFolder.empty() && !isFile(exeFolder + "config.xml")) {
        const std::string shared = exeFolder + "../share/kwzkf/";
        if (isFile(shared + "config.xml"))
            return shared;
        // Only a program of the build tree takes its folder from the
        // environment, and as root only a folder no one else can change:
        // root would run the crash-report program it holds.
        if (!named.empty() && isBuildTreeProgram(exeFolder) && (!root || heldByRootAlone(named)))
            return withSlash(named);
    }
    return exeFolder;
}

bool makePrivateFolder(const std::string& path, unsigned mode, bool narrowExisting)
{
    if (path.empty())
        return false;
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    // Parents first, with ordinary permissions.
    for (size_t pos = trimmed.find('/', 1); pos != std::string::npos; pos = trimmed.find('/', pos + 1)) {
        const std::string parent = trimmed.substr(0, pos);
        if (!isDirectory(parent) && ::mkdir(parent.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    if (::mkdir(trimmed.c_str(), mode) != 0 && errno != EEXIST)
        return false;
    if (!isDirectory(trimmed))
        return false;
    struct stat st
    {
    };
    if (narrowExisting && ::lstat(trimmed.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == ::geteuid() && (st.st_mode & 07777 & ~mode) != 0)
        ::chmod(trimmed.c_str(), st.st_mode & 07777 & mode);
    return true;
}

std::string userFolderName(const std::string& account)
{
    return vzconfig::safeFileName(account);
}

std::string locateProgramFolder()
{
    const std::string path = executablePath();
    const size_t slash = path.rfind('/');
    return findProgramFolder(slash != std::string::npos ? path.substr(0, slash + 1) : std::string());
}

void applicationFolders()
{
    SVZFolders& f = folders();
    f.documents =
        withSlash(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString());
    if (f.documents.empty()) {
        const char* home = std::getenv("HOME");
        f.documents = withSlash(std::string(home != nullptr ? home : ""));
    }
    if (!f.documents.empty()) {
        f.publicFolder = f.documents + "ZJKF/公共/";
        makePrivateFolder(f.documents + "ZJKF/");
        makePrivateFolder(f.publicFolder);
    }

    f.programPath = executablePath();
    const size_t slash = f.programPath.rfind('/');
    std::string exeFolder;
    if (slash != std::string::npos) {
        exeFolder = f.programPath.substr(0, slash + 1);
        f.programFileName = f.programPath.substr(slash + 1);
    }
    f.program = findProgramFolder(exeFolder);
    if (!f.program.empty()) {
        f.programEmotions = f.program + "Emotions/";
        f.skin = f.program + "Skin/";
    }
    // Without a program folder the default sounds are looked for in the
    // current directory's Sound/.
    f.sound = f.program + "Sound/";
}

void userFolders(const std::string& account)
{
    SVZFolders& f = folders();
    if (f.documents.empty())
        return;
    makePrivateFolder(f.documents + "ZJKF/");
    f.user = f.documents + "ZJKF/" + userFolderName(account) + "/";
    f.userEmotions = f.user + "Emotions/";
    f.receivedFiles = f.user + "ReceivedFiles/";
    f.headImages = f.user + "HeadImages/";
    f.moduleIcons = f.user + "ModuleIcons/";
    makePrivateFolder(f.user);
    for (const std::string* sub : {&f.userEmotions, &f.receivedFiles, &f.headImages, &f.moduleIcons})
        makePrivateFolder(*sub);
}

std::string documentsFolder()
{
    return folders().documents;
}
std::string publicFolder()
{
    return folders().publicFolder;
}
std::string programFolder()
{
    return folders().program;
}
std::string programPath()
{
    return folders().programPath;
}
std::string programFileName()
{
    return folders().programFileName;
}
std::string launcherFileName()
{
    return "KWZKFLauncher.exe";
}
std::string programEmotionFolder()
{
    return folders().programEmotions;
}
std::string skinFolder()
{
    return folders().skin;
}
std::string soundFolder()
{
    return folders().sound;
}
std::string userFolder()
{
    return folders().user;
}
std::string userEmotionFolder()
{
    return folders().userEmotions;
}
std::string receivedFilesFolder()
{
    return folders().receivedFiles;
}
std::string headImagesFolder()
{
    return folders().headImages;
}
std::string moduleIconsFolder()
{
    return folders().moduleIcons;
}

void setProgramFolderOverride(const std::string& folder)
{
    folders().programOverride = folder;
}

std::string programFolderOverride()
{
    return folders().programOverride;
}

void setExecutablePathReader(std::string (*reader)())
{
    g_executablePathReader = reader;
}

void resetFolders()
{
    const std::string keep = folders().programOverride;
    folders() = SVZFolders();
    folders().programOverride = keep;
}
