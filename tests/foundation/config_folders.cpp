// The client's folders, the message-box hook and the text conversions used by
// the configuration.

#include "VZAppFolders.h"
#include "VZConfigText.h"
#include "VZMessageBox.h"
#include "config_test_env.h"

#include <climits>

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

TEST_F(Folders, ProgramFolderFromTheEnvironment)
{
    setProgramFolderOverride(std::string());
    ::setenv("KWZKF_PROGRAM_DIR", (root + "elsewhere").c_str(), 1);
    resetFolders();
    applicationFolders();
    EXPECT_EQ(programFolder(), root + "elsewhere/");
    ::unsetenv("KWZKF_PROGRAM_DIR");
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
