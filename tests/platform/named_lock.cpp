// The named-lock stand-in: one holder at a time across objects and processes,
// the private folder it lives in, and names that are refused.
#include "VZCopyData.h"
#include "VZNamedLock.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using vzplat::CVZCopyDataWindow;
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

// What a process of another user (tests run as root) finds with no runtime
// folder set: "folder|lock path|binding socket path|lock result", from a child
// that takes that uid. The uid is one no other test uses, so that its
// /tmp/kwzkf-<uid> can be made hostile without disturbing anyone.
constexpr uid_t kLoneUid = 65533;
constexpr uid_t kNobody = 65534;

std::string folderSeenAs(uid_t uid, const std::string& cache)
{
    int out[2];
    if (::pipe(out) != 0)
        return "no pipe";
    const pid_t pid = ::fork();
    if (pid < 0)
        return "no fork";
    if (pid == 0) {
        ::close(out[0]);
        if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 ||
            ::setresuid(uid, uid, uid) != 0)
            ::_exit(2);
        ::unsetenv("XDG_RUNTIME_DIR");
        ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        CVZNamedLock lock;
        const CVZNamedLock::Result result = lock.acquire("KWZKF");
        const std::string line = CVZNamedLock::lockFolder() + "|" + CVZNamedLock::lockPath("KWZKF") + "|" +
                                 CVZCopyDataWindow::socketPath("KWZKF_ShareWnd") + "|" +
                                 std::to_string(static_cast<int>(result));
        const bool written = ::write(out[1], line.data(), line.size()) == static_cast<ssize_t>(line.size());
        ::_exit(written ? 0 : 3);
    }
    ::close(out[1]);
    std::string line;
    char buffer[512];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        line.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? line : "child failed";
}

TEST(NamedLockFolder, SharedFolderThatIsNotPrivatelyOursGivesWayToTheUsersCache)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    const std::filesystem::path shared = "/tmp/kwzkf-" + std::to_string(kLoneUid);
    QTemporaryDir elsewhere;
    const std::filesystem::path own = elsewhere.path().toStdString();
    struct Case
    {
        const char* what;
        std::function<void()> prepare; // of the shared folder
    };
    const Case cases[] = {
        {"owned by another user", [&] { ASSERT_EQ(::chown(shared.c_str(), kNobody, kNobody), 0); }},
        {"ours, but anyone may write into it",
         [&] {
             ASSERT_EQ(::chown(shared.c_str(), kLoneUid, kLoneUid), 0);
             ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
         }},
        {"a link to a folder of ours",
         [&] {
             std::filesystem::remove(shared);
             std::filesystem::create_directory(own / "target");
             ASSERT_EQ(::chown((own / "target").c_str(), kLoneUid, kLoneUid), 0);
             ASSERT_EQ(::chmod((own / "target").c_str(), 0700), 0);
             std::filesystem::create_directory_symlink(own / "target", shared);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(shared);
        ASSERT_TRUE(std::filesystem::create_directory(shared));
        ASSERT_EQ(::chmod(shared.c_str(), 0700), 0);
        c.prepare();
        QTemporaryDir cacheHome;
        const std::string cache = cacheHome.path().toStdString();
        ASSERT_EQ(::chown(cache.c_str(), kLoneUid, kLoneUid), 0);

        const std::string folder = cache + "/kwzkf-runtime";
        EXPECT_EQ(folderSeenAs(kLoneUid, cache),
                  folder + "|" + folder + "/KWZKF.lock|" + folder + "/KWZKF_ShareWnd.copydata|" +
                      std::to_string(static_cast<int>(CVZNamedLock::Acquired)));
        struct stat st;
        ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, kLoneUid);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        std::filesystem::remove_all(own / "target");
    }

    // No cache to be had either: a fresh folder of the process, which its
    // locks and its socket share.
    std::filesystem::remove_all(shared);
    ASSERT_TRUE(std::filesystem::create_directory(shared));
    ASSERT_EQ(::chown(shared.c_str(), kNobody, kNobody), 0);
    const std::string line = folderSeenAs(kLoneUid, "/proc/kwzkf-no-cache");
    std::filesystem::remove_all(shared);
    const std::string prefix = shared.string() + "-";
    ASSERT_EQ(line.compare(0, prefix.size(), prefix), 0) << line;
    const std::string folder = line.substr(0, line.find('|'));
    EXPECT_EQ(line, folder + "|" + folder + "/KWZKF.lock|" + folder + "/KWZKF_ShareWnd.copydata|" +
                        std::to_string(static_cast<int>(CVZNamedLock::Acquired)));
    struct stat st;
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kLoneUid);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::filesystem::remove_all(folder);
}

} // namespace
