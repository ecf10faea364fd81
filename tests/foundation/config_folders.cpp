// The client's folders, the message-box hook and the text conversions used by
// the configuration.

#include "VZAppFolders.h"
#include "VZConfigText.h"
#include "VZMessageBox.h"
#include "config_test_env.h"

#include <climits>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

class Folders : public vztest::ConfigTestEnv
{
};

TEST_F(Folders, MachineFoldersFollowHomeAndTheProgramOverride)
{
    EXPECT_EQ(documentsFolder(), home + "Documents/");
    EXPECT_EQ(publicFolder(), home + "Documents/ZJKF/公共/");
    EXPECT_EQ(modeOf(publicFolder()), 0700u);
    EXPECT_EQ(programFolder(), program);
    EXPECT_EQ(soundFolder(), program + "Sound/");
    EXPECT_EQ(skinFolder(), program + "Skin/");
    EXPECT_EQ(programEmotionFolder(), program + "Emotions/");
    EXPECT_EQ(launcherFileName(), "KWZKFLauncher.exe");
    EXPECT_EQ(programPath().substr(programPath().rfind('/') + 1), programFileName());
    EXPECT_EQ(programFileName(), "test_foundation");
    EXPECT_EQ(userFolder(), ""); // until a user signs in
}

TEST_F(Folders, DocumentsFolderFollowsTheUserDirsFile)
{
    QDir().mkpath(QString::fromStdString(configHome));
    writeFile(configHome + "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    resetFolders();
    applicationFolders();
    EXPECT_EQ(documentsFolder(), home + "Dokumente/");
    EXPECT_TRUE(exists(home + "Dokumente/ZJKF/公共"));
}

TEST_F(Folders, AProgramOfTheBuildTreeTakesTheProgramFolderTheEnvironmentNames)
{
    const std::string named = root + "elsewhere/";
    QDir().mkpath(QString::fromStdString(named));
    setProgramFolderOverride(std::string());
    ::setenv("KWZKF_PROGRAM_DIR", named.c_str(), 1);
    resetFolders();
    applicationFolders();
    ::unsetenv("KWZKF_PROGRAM_DIR");
    ASSERT_TRUE(isBuildTreeProgram(programPath().substr(0, programPath().rfind('/') + 1)));
    EXPECT_EQ(programFolder(), named);
}

// Who may name the program folder through the environment: a program of the
// build tree, and as root only with a folder no one else can change; an
// installed client (config.xml beside it), wherever it lies, never.
TEST_F(Folders, OnlyTheBuildTreeTakesTheProgramFolderFromTheEnvironment)
{
    const bool runByRoot = ::geteuid() == 0;
    // Whom a test run as root gives a folder to.
    constexpr uid_t kClerk = 65534;
    char pattern[PATH_MAX];
    std::snprintf(pattern, sizeof pattern, "%stests/folder-choice-XXXXXX", buildTreeFolder().c_str());
    ASSERT_FALSE(buildTreeFolder().empty());
    ASSERT_NE(::mkdtemp(pattern), nullptr) << pattern;
    const std::string tree = std::string(pattern) + "/";
    const std::shared_ptr<void> removeTree(
        nullptr, [&](void*) { QDir(QString::fromStdString(tree)).removeRecursively(); });
    const auto folder = [](const std::string& path, unsigned mode = 0755) {
        QDir().mkpath(QString::fromStdString(path));
        ::chmod(path.c_str(), mode);
        return path;
    };
    const std::string build = folder(tree + "app/");
    const std::string stagedInBuild = folder(tree + "stage/lib/kwzkf/KWZKF/");
    writeFile(stagedInBuild + "config.xml", "<vzkt/>");
    const std::string installed = folder(root + "prefix/lib/kwzkf/KWZKF/");
    writeFile(installed + "config.xml", "<vzkt/>");
    const std::string copied = folder(root + "copy/");
    const std::string own = folder(root + "own/");
    const std::string open = folder(root + "open/", 0777);
    const std::string clerks = folder(root + "clerk/", 0700);
    const std::string inClerks = folder(clerks + "inner/", 0755);
    if (runByRoot) {
        ASSERT_EQ(::chown(clerks.c_str(), kClerk, kClerk), 0);
    }
    const std::string missing = root + "missing/";
    // Root's own on every Debian machine, and writable by no one else.
    const std::string system = "/usr/share/";

    struct Case
    {
        const char* what;
        std::string exe;
        std::string named;
        bool root;
        std::string folder;
    };
    const Case cases[] = {
        {"a program of the build tree takes the named folder", build, own, false, own},
        {"without a name, its own folder", build, "", false, build},
        {"a folder not made yet, by a clerk", build, missing, false, missing},
        {"an installed client keeps its own", installed, own, false, installed},
        {"an installed client run as root keeps its own", installed, system, true, installed},
        {"a program copied out of the build tree keeps its own", copied, own, false, copied},
        {"an installation in the build tree keeps its own", stagedInBuild, own, false, stagedInBuild},
        {"root takes a folder of root's alone", build, system, true, system},
        {"root: the test's own folder is root's alone only when the test is root", build, own, true,
         runByRoot ? own : build},
        {"root: a folder others may write", build, open, true, build},
        {"root: a folder of the clerk", build, clerks, true, build},
        {"root: a folder of root's inside the clerk's", build, inClerks, true, build},
        {"root: a folder that does not exist", build, missing, true, build},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(programFolderFor(c.exe, c.named, c.root), c.folder);
    }
    // A folder named without its final slash is the same folder.
    EXPECT_EQ(programFolderFor(build, root + "own", false), own);
}

TEST_F(Folders, SoundFolderIsSetAlsoWhenTheProgramFolderCannotBeFound)
{
    setProgramFolderOverride(std::string());
    setExecutablePathReader([] { return std::string(); });
    resetFolders();
    applicationFolders();
    setExecutablePathReader(nullptr);
    EXPECT_EQ(programFolder(), "");
    EXPECT_EQ(programPath(), "");
    EXPECT_EQ(soundFolder(), "Sound/") << "relative to the current directory";
    EXPECT_EQ(publicFolder(), home + "Documents/ZJKF/公共/");
}

TEST_F(Folders, InstalledShareFolderHoldsTheFilesWhenTheExecutableFolderDoesNot)
{
    setProgramFolderOverride(std::string());
    resetFolders();
    applicationFolders();
    const std::string exeFolder = programFolder();
    if (exists(exeFolder + "config.xml"))
        GTEST_SKIP() << "a config.xml lies beside the test program";
    const std::string share = exeFolder + "../share/kwzkf/";
    const bool made = !exists(share);
    QDir().mkpath(QString::fromStdString(share));
    const bool hadFile = exists(share + "config.xml");
    if (!hadFile)
        writeFile(share + "config.xml", "<vzkt/>");
    resetFolders();
    applicationFolders();
    EXPECT_EQ(programFolder(), share);
    if (!hadFile)
        std::remove((share + "config.xml").c_str());
    if (made)
        QDir(QString::fromStdString(exeFolder + "../share")).removeRecursively();
}

TEST_F(Folders, MessageBoxesGoToStderrUntilAFunctionIsInstalled)
{
    setMessageBoxFunction(nullptr);
    testing::internal::CaptureStderr();
    showMessageBox("file server.xml load fail!");
    showMessageBox("text", "caption");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "file server.xml load fail!\ncaption: text\n");

    std::vector<std::string> seen;
    VZMessageBoxFunction once = [&](const std::string& text, const std::string&) {
        seen.push_back(text);
        setMessageBoxFunction(nullptr); // replaces itself while running
    };
    EXPECT_FALSE(setMessageBoxFunction(once));
    showMessageBox("first");
    testing::internal::CaptureStderr();
    showMessageBox("second");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "second\n");
    EXPECT_EQ(seen, (std::vector<std::string>{"first"}));
}

TEST(ConfigText, NumbersParseLikeAtoiWithoutOverflow)
{
    const struct
    {
        const char* text;
        int value;
    } cases[] = {{"", 0},
                 {"abc", 0},
                 {" \t42x", 42},
                 {"+7", 7},
                 {"-0", 0},
                 {"2147483647", INT_MAX},
                 {"2147483648", INT_MAX},
                 {"-2147483648", INT_MIN},
                 {"-9999999999999999999999", INT_MIN},
                 {"12 34", 12}};
    for (const auto& c : cases)
        EXPECT_EQ(vzconfig::atoiText(c.text), c.value) << c.text;
    EXPECT_EQ(vzconfig::atoiText(nullptr), 0);
    EXPECT_EQ(vzconfig::strtol32("99999999999"), INT32_MAX);
    EXPECT_EQ(vzconfig::strtol32("-5"), -5);
}

TEST(ConfigText, CutsNeverSplitACharacter)
{
    EXPECT_EQ(vzconfig::limitUtf16Units("abc", 2), "ab");
    EXPECT_EQ(vzconfig::limitUtf16Units("a😀b", 2), "a"); // the emoji takes two units
    EXPECT_EQ(vzconfig::limitUtf16Units("a😀b", 3), "a😀");
    EXPECT_EQ(vzconfig::limitUtf16Units("\xff", 5), "\xEF\xBF\xBD"); // not UTF-8
    EXPECT_EQ(vzconfig::limitUtf8Bytes("名字", 5), "名");
    EXPECT_EQ(vzconfig::limitUtf8Bytes("名字", 6), "名字");
    EXPECT_EQ(vzconfig::limitUtf8Bytes("名字", 2), "");
    EXPECT_EQ(vzconfig::safeFileName(std::string("a/b\\c\0d", 7)), "a_b_c_d");
    EXPECT_EQ(vzconfig::safeFileName(std::string(300, 'x')).size(), 255u);
}

} // namespace
