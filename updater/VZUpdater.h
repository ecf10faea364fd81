#pragma once
// The updater's two modes and its program entry.
//
// download: compare the offered version with the local one, reuse a cached
// description and package when they still hold, else fetch the description and
// the package, verify the package's MD5 and start it.
// update: verify the package named by the cached description and start it.
// Either mode that starts the installer waits for it to end, then deletes
// its package: the run (and the single-instance lock) spans the installation.

#include "VZUpdateDescription.h"
#include "VZUpdateLog.h"
#include "VZUpdateSettings.h"

#include <string>

namespace vzupdate {

class CVZUpdater
{
public:
    CVZUpdater(const SVZUpdateSettings& settings, CVZUpdateLog& log) : m_settings(settings), m_log(log) {}

    // Makes the private folder of this run (kStagingFolderName). When it is
    // there already the last run did not end, and the description it left is
    // deleted rather than trusted. False (logged) when no private folder can
    // be had; the mode must not run then.
    bool beginRun();
    // Removes what the run left in its private folder, and the folder.
    void endRun();

    void runDownload();
    void runUpdate();

private:
    enum Next
    {
        Fetch,
        End
    };
    Next checkCachedDescription(int localVersion);
    void fetchAndInstall(int localVersion);
    std::string installedUpdateConfigPath() const;
    // FileName of the description when it may name the package: a bare name
    // without control characters that is not one of the installation's own
    // files. Else "" and, when there was a name, a log line that says why.
    std::string packageName(const CVZUpdateXml& description, const char* mode);
    void clearStaging();

    const SVZUpdateSettings& m_settings;
    CVZUpdateLog& m_log;
    bool m_begun = false;
};

// The whole run of the program: log, single-instance guard, command line,
// mode, clean-up. modulePath is the program's own path. Returns the exit code:
// 1 when another instance runs or the command line is refused, else 0.
int runUpdaterProgram(const std::string& commandLine, const std::string& modulePath, CVZUpdateLog& log);

// The box shown when the command line is refused ("参数错误", no caption, OK
// only). The updater runs without windows, so the text goes to stderr.
void showParameterError();

} // namespace vzupdate
