#include "VZUpdateCheck.h"

#include "VZAppFolders.h"
#include "VZGlobalConfig.h"
#include "VZMD5.h"
#include "VZNamedLock.h"
#include "VZTextUtil.h"
#include "VZXmlDocument.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

const char* const kSeparator = "\"@\"";
const char* const kCustomKind = "定制版";
const char* const kOtherKind = "非定制版";
// The updater's own names in the update folder (its log and its private
// download folder among them): a package may not take one of them.
const char* const kUpdateFolderFiles[] = {"KWZKFUpdater", "config.xml", "kwzupdate.xml", "KWZUpdateLog.txt",
                                          ".KWZKFUpdater"};

std::string withSlash(std::string path)
{
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

std::string parentOf(const std::string& folder)
{
    std::string trimmed = folder;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const size_t slash = trimmed.rfind('/');
    return slash == std::string::npos ? std::string() : trimmed.substr(0, slash + 1);
}

std::string executableFolder()
{
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return std::string();
    const std::string exe(path, static_cast<size_t>(n));
    return exe.substr(0, exe.rfind('/') + 1);
}

bool exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// A regular file only (a FIFO put in its place must not stall the GUI
// thread), under the size cap and the XML reader's depth limit.
bool loadXml(TiXmlDocument& document, const std::string& path, size_t maxBytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(::fdopen(fd, "rb"), &std::fclose);
    if (!file) {
        ::close(fd);
        return false;
    }
    if (loadXmlStream(document, file.get(), TIXML_ENCODING_UNKNOWN, maxBytes))
        return true;
    document.Clear(); // nothing of a half-parsed file is used
    return false;
}

// The "version" element of the "vzkt" root when it has a text; else null.
const TiXmlElement* versionOf(const TiXmlDocument& document)
{
    const TiXmlElement* root = document.FirstChildElement("vzkt");
    const TiXmlElement* version = root != nullptr ? root->FirstChildElement("version") : nullptr;
    return version != nullptr && version->GetText() != nullptr ? version : nullptr;
}

// Whether an announced digest can match at all, before reading the package.
bool digestAnnounced(const char* announced)
{
    return announced != nullptr && std::string(announced).size() == 32;
}

bool digestMatches(const std::string& text, const std::string& actual)
{
    if (text.size() != 32 || actual.size() != 32)
        return false;
    for (size_t i = 0; i < 32; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i])) ||
            std::tolower(static_cast<unsigned char>(text[i])) != actual[i])
            return false;
    }
    return true;
}

// The update folder, created 0700 when missing. It is used only when it is
// a real folder (not a link) of this user that no one else may write: the
// updater is copied there and run from there.
bool makeUpdateFolder(const std::string& folder)
{
    makePrivateFolder(folder, 0700, /*narrowExisting=*/true);
    std::string trimmed = folder;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    struct stat st;
    return ::lstat(trimmed.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

// A folder that exists and that this user did not make or may not write:
// a system-wide installation, which its package manager updates. A missing
// folder is not judged here (copying from it fails).
bool isOthersFolder(const std::string& folder)
{
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return st.st_uid != ::geteuid() || ::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0;
}

// Copies source over target through a new file beside the target, so that a
// link or another user's file at the target is replaced, never written
// through. 0 or errno.
int copyFile(const std::string& source, const std::string& target, mode_t mode)
{
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (in < 0)
        return errno;
    struct stat st;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return EINVAL;
    }
    std::string temporary = target.substr(0, target.rfind('/') + 1) + ".copy-XXXXXX";
    const int out = ::mkostemp(&temporary[0], O_CLOEXEC);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = 0;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno;
            break;
        }
        if (n == 0)
            break;
        for (ssize_t done = 0; done < n && error == 0;) {
            const ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                error = w < 0 ? errno : EIO;
            else
                done += w;
        }
        if (error != 0)
            break;
    }
    ::close(in);
    if (error == 0 && ::fchmod(out, mode) != 0)
        error = errno;
    if (::close(out) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0)
        ::unlink(temporary.c_str());
    return error;
}

void startDetached(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& folder)
{
    QStringList list;
    for (const std::string& argument : arguments)
        list << QString::fromStdString(argument);
    // The program itself with an argument list: no shell sees the address.
    QProcess::startDetached(QString::fromStdString(program), list, QString::fromStdString(folder));
}

} // namespace

bool isUpdatePackageName(const std::string& name)
{
    if (name.empty() || name.size() > 255 || name == "." || name == ".." ||
        name.find_first_of("/\\") != std::string::npos)
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7f)
            return false;
        if (c == 0xc2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) <= 0x9f &&
            static_cast<unsigned char>(name[i + 1]) >= 0x80)
            return false; // C1 controls
    }
    for (const char* own : kUpdateFolderFiles) {
        if (name == own)
            return false;
    }
    return true;
}

CVZUpdateCheck& CVZUpdateCheck::instance()
{
    static CVZUpdateCheck check;
    return check;
}

CVZUpdateCheck::CVZUpdateCheck(const CVZClientInfo& clientInfo)
    : m_clientInfo(clientInfo), m_starter(&startDetached), m_runsAsRoot(::geteuid() == 0),
      m_digester(&CVZMD5::fileHex)
{
}

CVZUpdateCheck::~CVZUpdateCheck()
{
    if (m_worker.joinable())
        m_worker.join();
    // The window stays: the process-wide check may end after the message
    // windows, and the window's procedure ends itself once this check is gone.
}

void CVZUpdateCheck::setServerEdition(int edition)
{
    m_serverEdition = edition;
    m_custom = edition == 100;
}

void CVZUpdateCheck::setUpdateUrl(const std::string& url)
{
    m_updateUrl = url;
}

void CVZUpdateCheck::setStarter(Starter starter)
{
    m_starter = starter ? std::move(starter) : Starter(&startDetached);
}

void CVZUpdateCheck::setDigester(Digester digester)
{
    m_digester = digester ? std::move(digester) : Digester(&CVZMD5::fileHex);
}

CVZUpdateCheck::SFolders CVZUpdateCheck::folders() const
{
    std::string program = m_programFolder;
    if (program.empty())
        program = programFolder();
    if (program.empty())
        program = executableFolder();
    SFolders f;
    f.parent = parentOf(withSlash(program));
    f.install = f.parent + (m_serverEdition == 2 ? "KWZKF_Test/" : "KWZKF/");
    f.work = f.parent + "KWZKFUpdate/";
    f.installedConfig =
        f.parent +
        (f.install.find("KWZKF_Test") != std::string::npos ? "KWZKF_Test_Update" : "KWZKF_Update") + "/" +
        kConfigName;
    return f;
}

std::string CVZUpdateCheck::updateSource() const
{
    if (m_custom)
        return m_customHost;
    std::string source = m_updateUrl;
    if (!source.empty() && m_clientInfo.userId() > 0) {
        char ids[128];
        std::snprintf(ids, sizeof ids, "?userid=%d&companyid=%d", m_clientInfo.userId(),
                      m_clientInfo.companyId());
        source += ids;
    }
    return source;
}

std::string CVZUpdateCheck::commandLine(const std::string& mode) const
{
    std::string line;
    for (const std::string& field : {mode, std::string(m_custom ? kCustomKind : kOtherKind),
                                     std::string("Update"), updateSource(), std::to_string(m_serverEdition)})
        line += field + kSeparator;
    return line;
}

std::string CVZUpdateCheck::updateSourceProblem() const
{
    // The updater splits its argument at every '"' and '@' and drops empty
    // fields: an empty source, or one holding either character, shifts the
    // edition into its place and the updater refuses the whole line.
    const std::string source = updateSource();
    if (source.empty())
        return m_custom ? "No update source: the custom server edition names no server host!"
                        : "No update source: server.xml gives no UpdateConfigURL!";
    if (source.find_first_of("\"@") != std::string::npos)
        return "The update source holds '\"' or '@', which the updater cannot take(" + source + ")!";
    // The installed template's placeholder: the updater would only look it up.
    if (CVZGlobalConfig::namesTemplateHost(source))
        return std::string("No update source: server.xml still names ") + CVZGlobalConfig::kTemplateHost +
               ", it is not filled in!";
    return std::string();
}

void CVZUpdateCheck::startUpdater(const SFolders& f, const char* mode) const
{
    m_starter(f.work + kUpdaterName, {commandLine(mode)}, f.work);
}

int CVZUpdateCheck::updateDirVersionCheck(int version) const
{
    const std::string path = folders().installedConfig;
    if (!exists(path))
        return -1;
    TiXmlDocument document;
    loadXml(document, path, kVZXmlLocalFileMaxBytes);
    const TiXmlElement* installed = versionOf(document);
    if (installed == nullptr)
        return -1;
    return decimalValue(installed->GetText()) >= version ? 1 : 0;
}

void CVZUpdateCheck::checkUpdate(Completion done)
{
    if (digesting()) {
        m_waiting.push_back(std::move(done));
        return;
    }
    std::string message;
    SPending pending;
    const int result = runUntilDigest(message, pending);
    if (result != kAwaitingDigest) {
        if (done)
            done(result, message);
        return;
    }
    pending.done = std::move(done);
    startDigest(std::move(pending));
}

void CVZUpdateCheck::startDigest(SPending pending)
{
    std::weak_ptr<char> alive = m_alive;
    m_window = vzplat::createWindow([this, alive](vzplat::HWND window, vzplat::UINT message, vzplat::WPARAM,
                                                  vzplat::LPARAM) -> vzplat::LRESULT {
        if (message != kDigestDone)
            return 0;
        if (alive.expired()) {
            vzplat::destroyWindow(window);
            return 0;
        }
        digestArrived();
        return 0;
    });
    if (m_window == 0) {
        // No message loop to come back through: digest here.
        const std::string actual = m_digester(pending.packagePath);
        std::lock_guard<std::mutex> lock(m_digestMutex);
        m_digest = actual;
    }
    m_pending = std::move(pending);
    if (m_window == 0) {
        digestArrived();
        return;
    }
    if (m_worker.joinable())
        m_worker.join();
    m_worker = std::thread([this, window = m_window, digester = m_digester, path = m_pending.packagePath] {
        std::string actual = digester(path);
        {
            std::lock_guard<std::mutex> lock(m_digestMutex);
            m_digest = std::move(actual);
        }
        vzplat::postMessage(window, kDigestDone, 0, 0);
    });
}

void CVZUpdateCheck::digestArrived()
{
    if (m_worker.joinable())
        m_worker.join();
    if (m_window != 0) {
        vzplat::destroyWindow(m_window);
        m_window = 0;
    }
    std::string actual;
    {
        std::lock_guard<std::mutex> lock(m_digestMutex);
        actual.swap(m_digest);
    }
    SPending pending = std::move(m_pending);
    m_pending = SPending();
    int result = 0;
    if (!digestMatches(pending.announced, actual)) {
        ::unlink(pending.descriptionPath.c_str());
        ::unlink(pending.packagePath.c_str());
        startUpdater(pending.folders, "download");
        result = 1;
    } else {
        startUpdater(pending.folders, "update");
    }
    if (pending.done)
        pending.done(result, std::string());
    startWaitingCheck();
}

void CVZUpdateCheck::startWaitingCheck()
{
    if (digesting() || m_waiting.empty())
        return;
    Completion next = std::move(m_waiting.front());
    m_waiting.pop_front();
    checkUpdate(std::move(next));
    // A check that ended at once leaves the rest waiting: start them too.
    startWaitingCheck();
}

int CVZUpdateCheck::runUntilDigest(std::string& message, SPending& pending)
{
    if (m_runsAsRoot) {
        message = "The client runs as root and starts no update of its own, updates come from whoever "
                  "installed it!";
        return kRunsAsRoot;
    }
    if (std::string problem = updateSourceProblem(); !problem.empty()) {
        message = std::move(problem);
        return kNoUpdateSource;
    }
    {
        vzplat::CVZNamedLock probe;
        if (probe.acquire(kUpdaterMutex) == vzplat::CVZNamedLock::AlreadyExists)
            return -1;
    }

    const SFolders f = folders();
    if (isOthersFolder(f.install)) {
        message = "The install folder is not writable by this user(" + f.install +
                  "), updates come from whoever installed it!";
        return kInstallFolderNotOurs;
    }
    const std::string updaterSource = f.install + kUpdaterName;
    const std::string updaterTarget = f.work + kUpdaterName;
    if (!makeUpdateFolder(f.work)) {
        message = "Fail to copy file!SrcFile=" + updaterSource + "DstFile=" + updaterTarget +
                  " (the update folder is not a private folder of this user)";
        return -3;
    }
    if (copyFile(updaterSource, updaterTarget, 0700) != 0) {
        message = "Fail to copy file!SrcFile=" + updaterSource + "DstFile=" + updaterTarget;
        return -3;
    }
    const std::string configSource = f.install + kConfigName;
    const std::string configTarget = f.work + kConfigName;
    if (copyFile(configSource, configTarget, 0600) != 0) {
        message = "Fail to copy file!SrcFile=" + configSource + "DstFile=" + configTarget;
        return -4;
    }

    const std::string descriptionPath = f.work + kDescriptionName;
    if (!exists(descriptionPath)) {
        startUpdater(f, "download");
        return 4;
    }
    TiXmlDocument description;
    loadXml(description, descriptionPath, kVZXmlUpdateDescriptionMaxBytes);
    const TiXmlElement* offered = versionOf(description);
    if (offered == nullptr) {
        ::unlink(descriptionPath.c_str());
        message = "Fail to find the xml element(vzkt.version)!";
        return -5;
    }
    TiXmlDocument installedConfig;
    const TiXmlElement* installed = loadXml(installedConfig, configSource, kVZXmlLocalFileMaxBytes)
                                        ? versionOf(installedConfig)
                                        : nullptr;
    if (installed == nullptr) {
        message = "Fail to load the local xml(" + configSource + ")!";
        return -6;
    }

    const int remote = decimalValue(offered->GetText());
    const int local = decimalValue(installed->GetText());
    const char* fileName = offered->Attribute("FileName");
    // A name that is not a bare package name counts as no package: it must not
    // lead a deletion out of the folder or onto the updater's own files.
    const bool named = fileName != nullptr && isUpdatePackageName(fileName);
    const std::string packagePath = named ? f.work + fileName : std::string();

    if (remote > local) {
        if (updateDirVersionCheck(remote) == 1) {
            message = "Check Update Dir Return 1,Don't need to update!";
            return -7;
        }
        if (!named || !exists(packagePath)) {
            ::unlink(descriptionPath.c_str());
            startUpdater(f, "download");
            return 2;
        }
        const char* announced = offered->Attribute("MD5Sum");
        if (!digestAnnounced(announced)) {
            ::unlink(descriptionPath.c_str());
            ::unlink(packagePath.c_str());
            startUpdater(f, "download");
            return 1;
        }
        pending.folders = f;
        pending.descriptionPath = descriptionPath;
        pending.packagePath = packagePath;
        pending.announced = announced;
        return kAwaitingDigest;
    }
    ::unlink(descriptionPath.c_str());
    if (named)
        ::unlink(packagePath.c_str());
    startUpdater(f, "download");
    return 3;
}

void checkUpdate(std::function<void(int result, const std::wstring& message)> done)
{
    CVZUpdateCheck::instance().checkUpdate([done = std::move(done)](int result, const std::string& text) {
        if (done)
            done(result, QString::fromStdString(text).toStdWString());
    });
}

void setUpdateServerEdition(int edition)
{
    CVZUpdateCheck::instance().setServerEdition(edition);
}

void setUpdateUrl(const std::string& url)
{
    CVZUpdateCheck::instance().setUpdateUrl(url);
}

void setUpdateCustomHost(const std::string& host)
{
    CVZUpdateCheck::instance().setCustomUpdateHost(host);
}
