// Starting the installer: the argument list reaches it verbatim (no shell),
// failed starts are reported, and the call returns while the installer runs;
// waiting for it gives its exit status.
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

    // Waits (60 s at most: a loaded machine may be slow to run the script)
    // for the detached process to leave its record.
    std::string waitForRecord()
    {
        for (int i = 0; i < 6000 && ::access(record.c_str(), F_OK) != 0; ++i)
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
    pid_t pid = -1;
    EXPECT_EQ(startInstaller(
                  path, {"-ForceUpdate=1", "a b", "$(touch " + marker + ")", "; touch " + marker, ""}, pid),
              0);
    EXPECT_EQ(waitForInstaller(pid), 0);
    EXPECT_EQ(waitForRecord(),
              "[-ForceUpdate=1]\n[a b]\n[$(touch " + marker + ")]\n[; touch " + marker + "]\n[]\n");
    EXPECT_NE(::access(marker.c_str(), F_OK), 0);
}

TEST_F(Launcher, InstallerRunsOnAfterTheCallReturnsAndIsWaitedFor)
{
    // The script outlives the call: it goes on only once the test opens its
    // gate after startInstaller has returned. Had the call waited for it, the
    // script would give up after 60 s and leave another record.
    const std::string gate = dir.filePath("gate").toStdString();
    const std::string path =
        script("i=0\n"
               "while [ ! -e \"$1\" ] && [ $i -lt 6000 ]; do sleep 0.01; i=$((i+1)); done\n"
               "if [ -e \"$1\" ]; then echo done; else echo waited; fi > \"$2.tmp\"\n"
               "mv \"$2.tmp\" \"$2\"\n");
    pid_t pid = -1;
    EXPECT_EQ(startInstaller(path, {gate, record}, pid), 0);
    EXPECT_NE(::access(record.c_str(), F_OK), 0);
    std::ofstream(gate).put('x');
    // The wait ends with the installer, its record written.
    EXPECT_EQ(waitForInstaller(pid), 0);
    EXPECT_EQ(::access(record.c_str(), F_OK), 0);
    EXPECT_EQ(waitForRecord(), "done\n");
}

TEST_F(Launcher, WaitGivesTheExitCodeOrTheSignal)
{
    const struct
    {
        const char* body;
        int status;
    } cases[] = {{"exit 0\n", 0}, {"exit 3\n", 3}, {"kill -9 $$\n", 128 + 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        pid_t pid = -1;
        ASSERT_EQ(startInstaller(script(c.body), {}, pid), 0);
        EXPECT_EQ(waitForInstaller(pid), c.status);
        // Reaped: nothing is left to wait for.
        EXPECT_EQ(waitForInstaller(pid), -1);
    }
}

TEST_F(Launcher, FailedStartsAreReported)
{
    pid_t pid = 1;
    EXPECT_EQ(startInstaller(dir.filePath("missing.run").toStdString(), {}, pid), ENOENT);
    EXPECT_EQ(pid, -1);
    EXPECT_EQ(startInstaller(script("exit 0\n", 0600), {}, pid), EACCES);
    EXPECT_EQ(pid, -1);
    EXPECT_EQ(makeExecutable(dir.filePath("missing.run").toStdString()), ENOENT);
}

TEST_F(Launcher, MakeExecutableAddsTheOwnersBitOnly)
{
    const std::string path = script("echo ok > \"" + record + "\"\n", 0640);
    ASSERT_EQ(makeExecutable(path), 0);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0740u);
    pid_t pid = -1;
    EXPECT_EQ(startInstaller(path, {}, pid), 0);
    EXPECT_EQ(waitForInstaller(pid), 0);
    EXPECT_EQ(waitForRecord(), "ok\n");
}

} // namespace
