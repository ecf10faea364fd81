#pragma once
// What one run of the updater works with: the fields of its command line, the
// folders derived from its own path, and the transfer settings of the
// installation.

#include "VZTextUtil.h"

#include <string>
#include <vector>

namespace vzupdate {

// Edition kind of a privately hosted service; any other text is not custom.
extern const char* const kCustomEditionKind;   // "定制版"
extern const char* const kDescriptionFileName; // "kwzupdate.xml"
extern const char* const kLogFileName;         // "KWZUpdateLog.txt"
extern const char* const kConfigFileName;      // "config.xml"
extern const char* const kWorkFolderName;      // "KWZKFUpdate"
// The installed program folder, beside the work folder.
extern const char* const kProgramFolderName;  // "KWZKF"
extern const char* const kSingleInstanceName; // "KWZKFUpdater.exe"
// The updater's own folder inside the work folder: downloads arrive there and
// are checked before anything is moved into the work folder. While a mode runs
// the folder exists; a run that ends normally removes it, so finding it at the
// start means the last run did not end.
extern const char* const kStagingFolderName; // ".KWZKFUpdater"

// Bounds of one download: the whole transfer, redirects included, ends after
// `seconds`; a body larger than `maxBytes` is refused.
struct SVZTransferLimits
{
    long seconds;
    long long maxBytes;
};

// How downloads may travel. Read from the installation's config.xml (root
// "vzkt"): element "UpdateCAFile" names a PEM file of CA certificates trusted
// besides the system's (a relative path is taken from the program folder, as
// the client takes its HttpCAFile: config.xml is written there);
// element "UpdateAllowHttp" with the text "1" lets the description and the
// package come over plain http. Without them only verified https is used.
// The limits may be lowered or raised there too (positive decimal numbers):
// "UpdateDescriptionSeconds", "UpdateDescriptionMaxBytes",
// "UpdatePackageSeconds", "UpdatePackageMaxBytes".
struct SVZTransferSettings
{
    static constexpr long long kDescriptionMaxBytes = 512 * 1024; // as the XML reader's cap for it
    static constexpr long long kPackageMaxBytes = 2LL * 1024 * 1024 * 1024;

    std::string caFile;
    bool allowHttp = false;
    long connectTimeoutSeconds = 30;
    // A transfer slower than one byte per second for this long is given up.
    long stallSeconds = 60;
    SVZTransferLimits description = {120, kDescriptionMaxBytes};
    SVZTransferLimits package = {3600, kPackageMaxBytes};
};

struct SVZUpdateSettings
{
    std::string editionKind;
    std::string productWord;
    std::string updateSource; // kept for the custom kind only
    std::string updateUrl;
    int serverEdition = 0;
    bool testEdition = false;

    std::string exeDir;      // the program's folder, no trailing slash ("" is the root)
    std::string baseDir;     // its parent, no trailing slash ("" is the root)
    std::string workDir;     // baseDir + "/KWZKFUpdate/"
    std::string programName; // the updater's own file name
    SVZTransferSettings transfer;

    bool isCustomEdition() const;
    std::string descriptionPath() const { return workDir + kDescriptionFileName; }
    std::string stagingDir() const { return workDir + kStagingFolderName + "/"; }
    // Names in the work folder that belong to the installation or to the
    // updater itself; a package may never take one of them.
    bool isInstallationFile(const std::string& name) const;
    // "http" only when the installation allows it, else "https".
    std::string customScheme() const { return transfer.allowHttp ? "http" : "https"; }
};

// The argument words joined with single spaces, the way one command-line
// string reaches the program when a caller splits it into several arguments.
std::string joinArguments(int argc, const char* const* argv);
// Fields of the command line: any run of '"' and '@' separates two fields;
// there are no empty fields.
std::vector<std::string> splitCommandLine(const std::string& line);
// The client reads its own update description with the same number reader.
using ::decimalValue;

// Folder of the path (up to its last '/'), "" for the root folder.
std::string parentFolder(const std::string& path);

// Fills the fields, the edition values, the update URL and the folders from
// the fields of a command line (at least five) and the program's own path.
// The transfer settings must already be set: the custom edition's scheme
// depends on them.
void applyCommandLine(const std::vector<std::string>& fields, SVZUpdateSettings& settings);
void applyModulePath(const std::string& modulePath, SVZUpdateSettings& settings);

} // namespace vzupdate
