#pragma once
// Starting the installer: the program itself with an argument list (never a
// shell), in a session of its own, not waited for.

#include <string>
#include <vector>

namespace vzupdate {

// Adds the owner's execute permission to the file. 0 or errno.
int makeExecutable(const std::string& path);
// Starts the program detached with the arguments (argv[0] is the path).
// 0 when it was started, else the errno of the failed start (exec included).
int startDetached(const std::string& path, const std::vector<std::string>& arguments);

} // namespace vzupdate
