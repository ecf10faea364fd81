#include "VZUpdater.h"

#include "VZMessageBox.h"
#include "VZNamedLock.h"
#include "VZUpdateDescription.h"
#include "VZUpdateLauncher.h"
#include "VZUpdateTransfer.h"

#include <cerrno>
#include <cstring>
#include <curl/curl.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vzupdate {
namespace {

bool isRegularFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool removeFile(const std::string& path)
{
    return ::unlink(path.c_str()) == 0;
}

// The line after a failed load of a description that was there: why it failed.
void logLoadFault(CVZUpdateLog& log, const char* mode, const CVZUpdateXml& description)
{
    if (description.fault() != EVZXmlFault::Unreadable && description.fault() != EVZXmlFault::None)
        log.write("%s:the update config file is %s", mode, xmlFaultText(description.fault()));
}

} // namespace

std::string CVZUpdater::installedUpdateConfigPath() const
{
    return m_settings.baseDir + (m_settings.testEdition ? "/KWZKF_Test_Update/" : "/KWZKF_Update/") +
           kConfigFileName;
}

std::string CVZUpdater::packageName(const CVZUpdateXml& description, const char* mode)
{
    const char* name = description.attribute("FileName");
    if (name == nullptr)
        return std::string();
    if (!isBareFileName(name)) {
        m_log.write("%s:FileName \"%s\" refused: not a bare file name", mode, escapedForLog(name).c_str());
        return std::string();
    }
    if (m_settings.isInstallationFile(name)) {
        m_log.write("%s:FileName \"%s\" refused: it names a file of the installation", mode,
                    escapedForLog(name).c_str());
        return std::string();
    }
    return name;
}

bool CVZUpdater::beginRun()
{
    // Without the trailing slash: lstat and unlink must see a link itself.
    const std::string folder = m_settings.workDir + kStagingFolderName;
    struct stat st;
    if (::lstat(folder.c_str(), &st) == 0) {
        // The folder outlived a run: that run crashed or was killed, perhaps
        // while reading the description it left behind.
        m_log.write("The last run did not end; the update config file it left is deleted, not trusted.");
        removeFile(m_settings.descriptionPath());
        if (S_ISDIR(st.st_mode) && st.st_uid == ::geteuid())
            clearStaging();
        else
            removeFile(folder);
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        const int error = errno;
        m_log.write("The private folder \"%s\" cannot be made!ErrorCode:(%d)", escapedForLog(folder).c_str(),
                    error);
        return false;
    }
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        ::chmod(folder.c_str(), 0700) != 0) {
        m_log.write("The private folder \"%s\" is not a folder of this user!", escapedForLog(folder).c_str());
        return false;
    }
    m_begun = true;
    return true;
}

void CVZUpdater::clearStaging()
{
    const std::string folder = m_settings.stagingDir();
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    // Only files are made there; anything else is left and keeps the folder.
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

void CVZUpdater::endRun()
{
    if (!m_begun)
        return;
    m_begun = false;
    clearStaging();
    ::rmdir((m_settings.workDir + kStagingFolderName).c_str());
}

void CVZUpdater::runUpdate()
{
    const std::string descriptionPath = m_settings.descriptionPath();
    CVZUpdateXml description;
    if (!description.load(descriptionPath, m_settings.transfer.description.maxBytes)) {
        m_log.write("Update:Load update config file fail!\r\nThe File is \"%s\"",
                    escapedForLog(descriptionPath).c_str());
        logLoadFault(m_log, "Update", description);
        return;
    }
    if (description.versionElement() == nullptr) {
        m_log.write("Update:Can't find the element of version int update config file!");
        return;
    }
    const bool force = isForceUpdate(description.attribute("ForceUpdate"));
    const std::string name = packageName(description, "Update");
    if (name.empty()) {
        m_log.write("Update:Can't find the element of FileName int update config file!");
        return;
    }
    const std::string path = m_settings.workDir + name;
    // Checked again here: this mode may be started on its own, and the package
    // may have changed since the caller looked at it.
    if (!digestMatches(description.attribute("MD5Sum"), path)) {
        removeFile(path);
        m_log.write("Update:md5 compare fail!");
        return;
    }

    const std::string shown = escapedForLog(path);
    if (force)
        m_log.write("ShellExecute:%s -ForceUpdate=1", shown.c_str());
    else
        m_log.write("ShellExecute:%s", shown.c_str());
    std::vector<std::string> arguments;
    if (force)
        arguments.push_back("-ForceUpdate=1");
    int error = makeExecutable(path);
    pid_t installer = -1;
    if (error == 0)
        error = startInstaller(path, arguments, installer);
    if (error != 0) {
        m_log.write("ShellExecute:Fail to start the installer!ErrorCode:(%d)", error);
        return;
    }
    // The run, and with it the single-instance lock, lasts until the
    // installer ends: a second check meanwhile starts no second update.
    m_log.write("Update:The installer ended!ExitCode:(%d)", waitForInstaller(installer));
    // Its package serves no later run: the description that names it goes
    // at the end of this one, and a later run downloads afresh.
    m_log.write("Update:delete the setupFile:%d", removeFile(path) ? 1 : 0);
}

void CVZUpdater::runDownload()
{
    const std::string localPath = m_settings.workDir + kConfigFileName;
    CVZUpdateXml local;
    if (!local.load(localPath)) {
        m_log.write("Download:Load local config file fail!\r\nThe File is \"%s\"",
                    escapedForLog(localPath).c_str());
        return;
    }
    const TiXmlElement* localVersion = local.versionElement();
    if (localVersion == nullptr) {
        m_log.write("Download:Can't find the element of version int local config file!");
        return;
    }
    const int version = versionOf(*localVersion);

    if (isRegularFile(m_settings.descriptionPath()) && checkCachedDescription(version) == End)
        return;
    fetchAndInstall(version);
}

CVZUpdater::Next CVZUpdater::checkCachedDescription(int localVersion)
{
    const std::string descriptionPath = m_settings.descriptionPath();
    CVZUpdateXml description;
    if (!description.load(descriptionPath, m_settings.transfer.description.maxBytes)) {
        m_log.write("Download:Load update config file fail!\r\nThe File is \"%s\"",
                    escapedForLog(descriptionPath).c_str());
        logLoadFault(m_log, "Download", description);
        removeFile(descriptionPath); // never read again
        return End;
    }
    const TiXmlElement* remoteVersion = description.versionElement();
    if (remoteVersion == nullptr) {
        m_log.write("Download:Can't find the element of version int update config file!");
        return End;
    }
    const std::string name = packageName(description, "Download");
    if (name.empty()) {
        m_log.write("Download:Can't find the element of filename int update config file!");
        return End;
    }
    const int remote = versionOf(*remoteVersion);
    const std::string packagePath = m_settings.workDir + name;

    if (remote < localVersion) {
        removeFile(packagePath);
        return Fetch;
    }
    if (!isRegularFile(packagePath))
        return Fetch;
    if (!digestMatches(description.attribute("MD5Sum"), packagePath)) {
        m_log.write("delete the setupFile:%d", removeFile(packagePath) ? 1 : 0);
        return Fetch;
    }

    m_log.write("Download:md5 compare result eq 0!");
    const std::string installedPath = installedUpdateConfigPath();
    CVZUpdateXml installed;
    if (!installed.load(installedPath)) {
        m_log.write("Download:Load update local config file fail!\r\nThe File is \"%s\"",
                    escapedForLog(installedPath).c_str());
        return Fetch;
    }
    const TiXmlElement* installedVersion = installed.versionElement();
    if (installedVersion == nullptr) {
        m_log.write("Download:Can't find the \t\t\t\t\t\t\t\t\t\t\t\t   element of version int update local "
                    "config file!");
        return Fetch;
    }
    if (versionOf(*installedVersion) < remote) {
        runUpdate();
        return End;
    }
    return Fetch;
}

void CVZUpdater::fetchAndInstall(int localVersion)
{
    const SVZTransferSettings& transfer = m_settings.transfer;
    const std::string descriptionPath = m_settings.descriptionPath();
    // Both files arrive in the private folder and are checked there: the
    // description must parse before it is cached in the work folder, the
    // package must match its digest before it takes its name there.
    const std::string stagedDescription = m_settings.stagingDir() + kDescriptionFileName;
    removeFile(stagedDescription);
    const SVZTransferResult fetched = downloadToFile(m_settings.updateUrl, stagedDescription, transfer,
                                                     transfer.description, /*fresh=*/true);
    if (!fetched.ok()) {
        m_log.write("Download:Downdload update config file fail!ErrorCode:(%d),return:(%d)\r\nThe url is "
                    "\"%s\".\t\t\t\t\t\t\t   \r\nThe save file path is \"%s\".",
                    fetched.errorCode, fetched.result, escapedForLog(m_settings.updateUrl).c_str(),
                    escapedForLog(descriptionPath).c_str());
        if (const std::string why = transferStopText(fetched, transfer.description); !why.empty())
            m_log.write("Download:%s", escapedForLog(why).c_str());
        return;
    }
    if (!isRegularFile(stagedDescription)) {
        m_log.write(
            "Download:The update config file is downloaded,bon't can file it!\t\t\t\t\t\t\t   \r\nThe file "
            "is \"%s\".",
            escapedForLog(descriptionPath).c_str());
        return;
    }
    CVZUpdateXml description;
    if (!description.load(stagedDescription, transfer.description.maxBytes)) {
        removeFile(stagedDescription);
        m_log.write("Download:Load update config file fail!\r\nThe File is \"%s\"",
                    escapedForLog(descriptionPath).c_str());
        logLoadFault(m_log, "Download", description);
        return;
    }
    if (::rename(stagedDescription.c_str(), descriptionPath.c_str()) != 0) {
        const int error = errno;
        removeFile(stagedDescription);
        m_log.write("Download:Fail to move the update config file to \"%s\"!ErrorCode:(%d)",
                    escapedForLog(descriptionPath).c_str(), error);
        return;
    }
    const TiXmlElement* remoteVersion = description.versionElement();
    if (remoteVersion == nullptr) {
        m_log.write("Download:Can't find the element of version int update config file!");
        return;
    }
    const int remote = versionOf(*remoteVersion);
    m_log.write("RemoteVersion:%d,LocalVersion:%d", remote, localVersion);
    if (localVersion >= remote) {
        removeFile(descriptionPath);
        return;
    }

    const char* webDir = description.attribute("WebDir");
    if (webDir == nullptr) {
        m_log.write("Download:Can't find the element of WebDir int update config file!");
        return;
    }
    const std::string name = packageName(description, "Download");
    if (name.empty()) {
        m_log.write("Download:Can't find the element of FileName int update config file!");
        return;
    }
    const std::string packageUrl =
        m_settings.isCustomEdition()
            ? m_settings.customScheme() + "://" + m_settings.updateSource + "/download/kf/update/" + name
            : std::string(webDir) + name;
    const std::string packagePath = m_settings.workDir + name;
    const std::string stagedPackage = m_settings.stagingDir() + name;
    removeFile(stagedPackage);

    const SVZTransferResult package =
        downloadToFile(packageUrl, stagedPackage, transfer, transfer.package, /*fresh=*/false);
    if (!package.ok()) {
        m_log.write(
            "Download:Download the update package fail!Last error no is %d!Url is %s!File save path is %s!",
            package.errorCode, escapedForLog(packageUrl).c_str(), escapedForLog(packagePath).c_str());
        if (const std::string why = transferStopText(package, transfer.package); !why.empty())
            m_log.write("Download:%s", escapedForLog(why).c_str());
        return;
    }
    if (!digestMatches(description.attribute("MD5Sum"), stagedPackage)) {
        removeFile(descriptionPath);
        removeFile(stagedPackage);
        removeFile(packagePath); // an older package of that name is not the offered one either
        m_log.write("Download:md5 compare fail!");
        return;
    }
    if (::rename(stagedPackage.c_str(), packagePath.c_str()) != 0) {
        const int error = errno;
        removeFile(stagedPackage);
        m_log.write("Download:Fail to move the update package to \"%s\"!ErrorCode:(%d)",
                    escapedForLog(packagePath).c_str(), error);
        return;
    }
    runUpdate();
}

void showParameterError()
{
    showMessageBox("参数错误");
}

int runUpdaterProgram(const std::string& commandLine, const std::string& modulePath, CVZUpdateLog& log)
{
    SVZUpdateSettings settings;
    applyModulePath(modulePath, settings);

    log.setSizeCap(102400);
    log.open((settings.exeDir + "/" + kLogFileName).c_str());
    log.write("@@@@ Start@@@@");

    // Held until the run ends, which waits for the installer; the lock file
    // is not inherited by the installer.
    vzplat::CVZNamedLock instance;
    if (instance.acquire(kSingleInstanceName) == vzplat::CVZNamedLock::AlreadyExists) {
        log.write("The Instance is already exists!");
        log.write("@@@@ End@@@@");
        return 1;
    }

    log.write("Cmd:%s", escapedForLog(commandLine).c_str());
    const std::vector<std::string> fields = splitCommandLine(commandLine);
    if (fields.size() < 5) {
        log.write("The number of parames is less than 5!");
        showParameterError();
        log.write("@@@@ End@@@@");
        return 1;
    }

    // config.xml is a copy of the program folder's, where its CA file lies.
    settings.transfer = readTransferSettings(settings.workDir + kConfigFileName,
                                             settings.baseDir + "/" + kProgramFolderName + "/");
    if (!settings.transfer.caFile.empty() && ::access(settings.transfer.caFile.c_str(), R_OK) != 0) {
        const int error = errno;
        log.write("UpdateCAFile \"%s\" cannot be read: %s", escapedForLog(settings.transfer.caFile).c_str(),
                  std::strerror(error));
    }
    applyCommandLine(fields, settings);
    switch (settings.serverEdition) {
    case 1:
        log.write("It's Server Edition Relese!");
        break;
    case 2:
        log.write("It's Server Edition Test!");
        break;
    case 3:
        log.write("It's Server Edition Devel!");
        break;
    case 100:
        log.write("It's Server Edition Custom!");
        break;
    default:
        log.write("It's Server Edition Unkown!");
        break;
    }

    const std::string& mode = fields[0];
    if (mode != "update" && mode != "download") {
        log.write("The param is error!");
        showParameterError();
        log.write("@@@@ End@@@@");
        return 1;
    }

    curl_global_init(CURL_GLOBAL_DEFAULT);
    CVZUpdater updater(settings, log);
    if (mode == "update") {
        log.write("Start to udpate!");
        if (updater.beginRun())
            updater.runUpdate();
    } else {
        log.write("Start to download!");
        if (updater.beginRun())
            updater.runDownload();
    }
    ::unlink(settings.descriptionPath().c_str());
    updater.endRun();
    curl_global_cleanup();
    log.write("@@@@ End@@@@");
    return 0;
}

} // namespace vzupdate
