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

int startDetached(const std::string& path, const std::vector<std::string>& arguments)
{
    // Everything the children need is prepared before fork: after it only
    // async-signal-safe calls run.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // The grandchild reports a failed exec through this pipe; a successful
    // exec closes it (close-on-exec), so the parent reads end-of-file.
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
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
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
        int error = grandchild < 0 ? errno : 0;
        if (error != 0)
            (void)!::write(report[1], &error, sizeof error);
        ::_exit(0);
    }

    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t n;
    while ((n = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    return n == static_cast<ssize_t>(sizeof error) ? error : 0;
}

} // namespace vzupdate
