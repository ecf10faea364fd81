// Starting the installer: the argument list reaches it verbatim (no shell),
// failed starts are reported, and the process is not waited for.
#include "VZUpdateLauncher.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace vzupdate;

namespace {

class Launcher : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    std::string record = dir.filePath("args.txt").toStdString();

    std::string script(const std::string& body, mode_t mode = 0700)
    {
        const std::string path = dir.filePath("installer.run").toStdString();
        std::ofstream(path) << "#!/bin/sh\n" << body;
        ::chmod(path.c_str(), mode);
        return path;
    }

    // Waits (bounded) for the detached process to leave its record.
    std::string waitForRecord()
    {
        for (int i = 0; i < 500 && ::access(record.c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(record);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
};

TEST_F(Launcher, ArgumentsArriveVerbatim)
{
    const std::string path = script("for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"" + record +
                                    ".tmp\"\nmv \"" + record + ".tmp\" \"" + record + "\"\n");
    const std::string marker = dir.filePath("pwned").toStdString();
    EXPECT_EQ(
        startDetached(path, {"-ForceUpdate=1", "a b", "$(touch " + marker + ")", "; touch " + marker, ""}),
        0);
    EXPECT_EQ(waitForRecord(),
              "[-ForceUpdate=1]\n[a b]\n[$(touch " + marker + ")]\n[; touch " + marker + "]\n[]\n");
    EXPECT_NE(::access(marker.c_str(), F_OK), 0);
}

TEST_F(Launcher, InstallerRunsOnAfterTheCallReturns)
{
    // The script outlives the call: startDetached must not wait for it.
    const std::string path = script("sleep 1\necho done > \"" + record + "\"\n");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(startDetached(path, {}), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    EXPECT_NE(::access(record.c_str(), F_OK), 0);
    EXPECT_EQ(waitForRecord(), "done\n");
}

TEST_F(Launcher, FailedStartsAreReported)
{
    EXPECT_EQ(startDetached(dir.filePath("missing.run").toStdString(), {}), ENOENT);
    EXPECT_EQ(startDetached(script("exit 0\n", 0600), {}), EACCES);
    EXPECT_EQ(makeExecutable(dir.filePath("missing.run").toStdString()), ENOENT);
}

TEST_F(Launcher, MakeExecutableAddsTheOwnersBitOnly)
{
    const std::string path = script("echo ok > \"" + record + "\"\n", 0640);
    ASSERT_EQ(makeExecutable(path), 0);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0740u);
    EXPECT_EQ(startDetached(path, {}), 0);
    EXPECT_EQ(waitForRecord(), "ok\n");
}

} // namespace
