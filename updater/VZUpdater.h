#pragma once
// The updater's two modes and its program entry.
//
// download: compare the offered version with the local one, reuse a cached
// description and package when they still hold, else fetch the description and
// the package, verify the package's MD5 and start it.
// update: verify the package named by the cached description and start it.

#include "VZUpdateLog.h"
#include "VZUpdateSettings.h"

#include <string>

namespace vzupdate {

class CVZUpdater
{
public:
    CVZUpdater(const SVZUpdateSettings& settings, CVZUpdateLog& log) : m_settings(settings), m_log(log) {}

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

    const SVZUpdateSettings& m_settings;
    CVZUpdateLog& m_log;
};

// The whole run of the program: log, single-instance guard, command line,
// mode, clean-up. modulePath is the program's own path. Returns the exit code:
// 1 when another instance runs or the command line is refused, else 0.
int runUpdaterProgram(const std::string& commandLine, const std::string& modulePath, CVZUpdateLog& log);

// The box shown when the command line is refused ("参数错误", no caption, OK
// only). The updater runs without windows, so the text goes to stderr.
void showParameterError();

} // namespace vzupdate
