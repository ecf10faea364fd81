// The named-lock stand-in: one holder at a time across objects and processes,
// the private folder it lives in, and names that are refused.
#include "VZNamedLock.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using vzplat::CVZNamedLock;

namespace {

// Runs `flock -n <path> true` in another process: 0 when the lock was free
// there, 1 when someone held it.
int otherProcessTries(const std::string& path)
{
    const char* argv[] = {"flock", "-n", "-E", "1", path.c_str(), "true", nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "flock", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

class NamedLock : public ::testing::Test
{
protected:
    QTemporaryDir runtime;
    std::string previous;
    bool hadPrevious = false;

    void SetUp() override
    {
        if (const char* value = std::getenv("XDG_RUNTIME_DIR")) {
            previous = value;
            hadPrevious = true;
        }
        ::chmod(runtime.path().toLocal8Bit().constData(), 0700);
        ::setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
    }
    void TearDown() override
    {
        if (hadPrevious)
            ::setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }
};

TEST_F(NamedLock, OneHolderAtATime)
{
    const std::string path = CVZNamedLock::lockPath("KWZKFUpdater.exe");
    EXPECT_EQ(path, runtime.path().toStdString() + "/KWZKFUpdater.exe.lock");

    CVZNamedLock first;
    ASSERT_EQ(first.acquire("KWZKFUpdater.exe"), CVZNamedLock::Acquired);
    EXPECT_TRUE(first.isHeld());
    {
        CVZNamedLock second;
        EXPECT_EQ(second.acquire("KWZKFUpdater.exe"), CVZNamedLock::AlreadyExists);
        EXPECT_FALSE(second.isHeld());
        EXPECT_EQ(second.acquire("OtherName"), CVZNamedLock::Acquired);
    }
    EXPECT_EQ(otherProcessTries(path), 1);

    first.release();
    EXPECT_FALSE(first.isHeld());
    EXPECT_EQ(otherProcessTries(path), 0);
    CVZNamedLock third;
    EXPECT_EQ(third.acquire("KWZKFUpdater.exe"), CVZNamedLock::Acquired);
}

TEST_F(NamedLock, LockHeldByAnotherProcessIsSeen)
{
    const std::string path = CVZNamedLock::lockPath("KWZKFUpdater.exe");
    // flock holds the lock while its command runs; the command waits on a pipe.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(gate[0], STDIN_FILENO);
        ::close(gate[1]);
        ::execlp("flock", "flock", path.c_str(), "cat", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(gate[0]);
    CVZNamedLock lock;
    CVZNamedLock::Result result = CVZNamedLock::Acquired;
    for (int i = 0; i < 6000; ++i) { // until flock has taken it (60 s at most)
        result = lock.acquire("KWZKFUpdater.exe");
        if (result != CVZNamedLock::Acquired)
            break;
        lock.release();
        ::usleep(10000);
    }
    EXPECT_EQ(result, CVZNamedLock::AlreadyExists);
    ::close(gate[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(lock.acquire("KWZKFUpdater.exe"), CVZNamedLock::Acquired);
}

TEST_F(NamedLock, NamesThatAreNotBareFileNamesFail)
{
    CVZNamedLock lock;
    for (const std::string& name :
         std::vector<std::string>{"", ".", "..", "a/b", "../x", std::string("a\0b", 3)})
        EXPECT_EQ(lock.acquire(name), CVZNamedLock::Failed) << name;
    EXPECT_EQ(CVZNamedLock::lockPath("../x"), "");
}

TEST_F(NamedLock, RuntimeFolderMustBePrivate)
{
    const std::string fallback = "/tmp/kwzkf-" + std::to_string(::getuid());
    ::chmod(runtime.path().toLocal8Bit().constData(), 0755);
    EXPECT_EQ(CVZNamedLock::lockFolder(), fallback);
    struct stat st;
    ASSERT_EQ(::lstat(fallback.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());

    ::setenv("XDG_RUNTIME_DIR", "relative/dir", 1);
    EXPECT_EQ(CVZNamedLock::lockFolder(), fallback);
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(CVZNamedLock::lockFolder(), fallback);
}

} // namespace
