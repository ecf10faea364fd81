#include "VZUpdateSettings.h"

#include <cctype>
#include <climits>

namespace vzupdate {

const char* const kCustomEditionKind = "定制版";
const char* const kDescriptionFileName = "kwzupdate.xml";
const char* const kLogFileName = "KWZUpdateLog.txt";
const char* const kConfigFileName = "config.xml";
const char* const kWorkFolderName = "KWZKFUpdate";
const char* const kProgramFolderName = "KWZKF";
const char* const kSingleInstanceName = "KWZKFUpdater.exe";
const char* const kStagingFolderName = ".KWZKFUpdater";

bool SVZUpdateSettings::isCustomEdition() const
{
    return editionKind == kCustomEditionKind;
}

bool SVZUpdateSettings::isInstallationFile(const std::string& name) const
{
    for (const char* reserved : {kConfigFileName, kLogFileName, kDescriptionFileName, kStagingFolderName}) {
        if (name == reserved)
            return true;
    }
    return name == programName;
}

std::string joinArguments(int argc, const char* const* argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        line += argv[i];
    }
    return line;
}

std::vector<std::string> splitCommandLine(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    for (const char c : line) {
        if (c == '"' || c == '@') {
            if (!field.empty())
                fields.push_back(std::move(field));
            field.clear();
        } else {
            field += c;
        }
    }
    if (!field.empty())
        fields.push_back(std::move(field));
    return fields;
}

std::string parentFolder(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return path.substr(0, slash);
}

void applyCommandLine(const std::vector<std::string>& fields, SVZUpdateSettings& settings)
{
    settings.serverEdition = decimalValue(fields.at(4).c_str());
    settings.testEdition = settings.serverEdition == 2;
    settings.editionKind = fields.at(1);
    settings.productWord = fields.at(2);
    if (settings.isCustomEdition()) {
        settings.updateSource = fields.at(3);
        settings.updateUrl =
            settings.customScheme() + "://" + fields.at(3) + "/download/kf/update/" + kDescriptionFileName;
    } else {
        settings.updateUrl = fields.at(3);
    }
}

void applyModulePath(const std::string& modulePath, SVZUpdateSettings& settings)
{
    // The root folder counts as its own parent.
    settings.exeDir = parentFolder(modulePath);
    settings.baseDir = parentFolder(settings.exeDir);
    settings.workDir = settings.baseDir + "/" + kWorkFolderName + "/";
    settings.programName = modulePath.substr(modulePath.rfind('/') + 1);
}

} // namespace vzupdate
