#include "VZUpdateLauncher.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vzupdate {

int makeExecutable(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return errno;
    if (::chmod(path.c_str(), (st.st_mode & 07777) | S_IXUSR) != 0)
        return errno;
    return 0;
}

int startInstaller(const std::string& path, const std::vector<std::string>& arguments, pid_t& pid)
{
    pid = -1;
    // Everything the child needs is prepared before fork: after it only
    // async-signal-safe calls run.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // The child reports a failed exec through this pipe; a successful exec
    // closes it (close-on-exec), so the parent reads end-of-file.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return errno;

    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        return error;
    }
    if (child == 0) {
        ::close(report[0]);
        ::setsid();
        const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (null == STDIN_FILENO)
            ::fcntl(null, F_SETFD, 0);
        else if (null >= 0)
            ::dup2(null, STDIN_FILENO); // the copy does not carry close-on-exec
        ::execv(argv[0], argv.data());
        const int error = errno;
        (void)!::write(report[1], &error, sizeof error);
        ::_exit(127);
    }

    ::close(report[1]);
    int error = 0;
    ssize_t n;
    while ((n = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (n == static_cast<ssize_t>(sizeof error)) {
        waitForInstaller(child); // the child that could not exec
        return error;
    }
    pid = child;
    return 0;
}

int waitForInstaller(pid_t pid)
{
    int status = 0;
    pid_t ended;
    while ((ended = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (ended != pid)
        return -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

} // namespace vzupdate
