// The updater's command line: field splitting, joined arguments, the atoi-like
// edition number, and the URL and folders derived from them.
#include "VZUpdateSettings.h"

#include <climits>
#include <gtest/gtest.h>

using namespace vzupdate;

namespace {

using Fields = std::vector<std::string>;

TEST(UpdaterCommandLine, SplitsAtRunsOfQuotesAndAtSigns)
{
    const struct
    {
        std::string line;
        Fields fields;
    } cases[] = {
        {"download\"@\"非定制版\"@\"Update\"@\"https://h/kwzupdate.xml?userid=12&companyid=34\"@\"1\"@\"",
         {"download", "非定制版", "Update", "https://h/kwzupdate.xml?userid=12&companyid=34", "1"}},
        {"\"@\"a@@\"\"b\"c@", {"a", "b", "c"}},
        {"", {}},
        {"\"@\"\"@@", {}},
        {"one field with spaces", {"one field with spaces"}},
        // A source holding "@" becomes two fields: the edition moves along.
        {"update\"@\"k\"@\"w\"@\"https://u@h/x\"@\"2\"@\"", {"update", "k", "w", "https://u", "h/x", "2"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitCommandLine(c.line), c.fields) << c.line;
}

TEST(UpdaterCommandLine, ManyFieldsAreKeptWithoutLimit)
{
    std::string line;
    for (int i = 0; i < 1000; ++i)
        line += "f\"@\"";
    EXPECT_EQ(splitCommandLine(line).size(), 1000u);
}

TEST(UpdaterCommandLine, ArgumentsAreJoinedWithSpaces)
{
    const char* argv[] = {"KWZKFUpdater", "download\"@\"a", "b\"@\"c", ""};
    EXPECT_EQ(joinArguments(3, argv), "download\"@\"a b\"@\"c");
    EXPECT_EQ(joinArguments(4, argv), "download\"@\"a b\"@\"c ");
    EXPECT_EQ(joinArguments(1, argv), "");
}

TEST(UpdaterCommandLine, DecimalValueReadsLikeAtoi)
{
    const struct
    {
        const char* text;
        int value;
    } cases[] = {
        {"1", 1},
        {"100", 100},
        {" 2", 2},
        {"\t-3x", -3},
        {"+7", 7},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"12abc", 12},
        {"2147483647", INT_MAX},
        {"99999999999999", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-99999999999999", INT_MIN},
        {nullptr, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decimalValue(c.text), c.value) << (c.text ? c.text : "(null)");
}

SVZUpdateSettings settingsFor(const Fields& fields, bool allowHttp = false)
{
    SVZUpdateSettings settings;
    settings.transfer.allowHttp = allowHttp;
    applyCommandLine(fields, settings);
    return settings;
}

TEST(UpdaterCommandLine, CustomEditionBuildsTheUrlFromTheHost)
{
    const Fields custom = {"download", "定制版", "Update", "updates.example:8443", "100"};
    SVZUpdateSettings settings = settingsFor(custom);
    EXPECT_TRUE(settings.isCustomEdition());
    EXPECT_EQ(settings.updateSource, "updates.example:8443");
    EXPECT_EQ(settings.updateUrl, "https://updates.example:8443/download/kf/update/kwzupdate.xml");
    EXPECT_EQ(settings.serverEdition, 100);
    EXPECT_FALSE(settings.testEdition);

    // Plain http only when the installation allows it.
    EXPECT_EQ(settingsFor(custom, true).updateUrl,
              "http://updates.example:8443/download/kf/update/kwzupdate.xml");
}

TEST(UpdaterCommandLine, OtherKindsTakeTheSourceAsTheUrl)
{
    for (const char* kind : {"非定制版", "定制", "anything"}) {
        SVZUpdateSettings settings =
            settingsFor({"download", kind, "Update", "https://h/u.xml?userid=1", "2"});
        EXPECT_FALSE(settings.isCustomEdition());
        EXPECT_EQ(settings.updateUrl, "https://h/u.xml?userid=1");
        EXPECT_EQ(settings.updateSource, "");
        EXPECT_EQ(settings.productWord, "Update");
        EXPECT_TRUE(settings.testEdition);
    }
    EXPECT_FALSE(settingsFor({"download", "k", "w", "s", "abc"}).testEdition);
    EXPECT_FALSE(settingsFor({"download", "k", "w", "s", "20"}).testEdition);
}

TEST(UpdaterCommandLine, FoldersComeFromTheProgramPath)
{
    SVZUpdateSettings settings;
    applyModulePath("/opt/kwzkf/KWZKFUpdate/KWZKFUpdater", settings);
    EXPECT_EQ(settings.exeDir, "/opt/kwzkf/KWZKFUpdate");
    EXPECT_EQ(settings.baseDir, "/opt/kwzkf");
    EXPECT_EQ(settings.workDir, "/opt/kwzkf/KWZKFUpdate/");
    EXPECT_EQ(settings.descriptionPath(), "/opt/kwzkf/KWZKFUpdate/kwzupdate.xml");

    // Wherever the program lies, the work folder is a sibling of its folder.
    applyModulePath("/opt/kwzkf/KWZKF/KWZKFUpdater", settings);
    EXPECT_EQ(settings.workDir, "/opt/kwzkf/KWZKFUpdate/");

    // Near the root, the root is its own parent.
    applyModulePath("/bin/KWZKFUpdater", settings);
    EXPECT_EQ(settings.exeDir, "/bin");
    EXPECT_EQ(settings.baseDir, "");
    EXPECT_EQ(settings.workDir, "/KWZKFUpdate/");
    applyModulePath("/KWZKFUpdater", settings);
    EXPECT_EQ(settings.exeDir, "");
    EXPECT_EQ(settings.workDir, "/KWZKFUpdate/");
}

TEST(UpdaterCommandLine, InstallationFilesAreKnownByName)
{
    SVZUpdateSettings settings;
    applyModulePath("/opt/kwzkf/KWZKFUpdate/KWZKFUpdater", settings);
    EXPECT_EQ(settings.programName, "KWZKFUpdater");
    EXPECT_EQ(settings.stagingDir(), "/opt/kwzkf/KWZKFUpdate/.KWZKFUpdater/");
    for (const char* name :
         {"config.xml", "KWZKFUpdater", "KWZUpdateLog.txt", "kwzupdate.xml", ".KWZKFUpdater"})
        EXPECT_TRUE(settings.isInstallationFile(name)) << name;
    for (const char* name : {"setup.run", "Config.xml", "KWZKFUpdater.run", "KWZKFUpdater.exe"})
        EXPECT_FALSE(settings.isInstallationFile(name)) << name;

    // The program's own name is whatever it was installed as.
    applyModulePath("/opt/kwzkf/KWZKFUpdate/updater-2", settings);
    EXPECT_TRUE(settings.isInstallationFile("updater-2"));
    EXPECT_FALSE(settings.isInstallationFile("KWZKFUpdater"));
}

} // namespace
