#pragma once
// Starting the installer: the program itself with an argument list (never a
// shell), in a session of its own. The updater waits for it, so that its
// single-instance lock covers the installation too; the lock is not handed
// to the installer, so nothing the installer leaves running keeps it.

#include <string>
#include <sys/types.h>
#include <vector>

namespace vzupdate {

// Adds the owner's execute permission to the file. 0 or errno.
int makeExecutable(const std::string& path);
// Starts the program (argv[0] is the path) as a child in a session of its
// own, standard input from /dev/null. 0 and its pid when it was started,
// else the errno of the failed start (exec included).
int startInstaller(const std::string& path, const std::vector<std::string>& arguments, pid_t& pid);
// Waits for the child to end: its exit code, 128 + the signal that ended it,
// or -1 when it cannot be waited for.
int waitForInstaller(pid_t pid);

} // namespace vzupdate
