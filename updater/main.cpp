// KWZKFUpdater: fetches, verifies and starts an update installer for the
// client, which starts it with one command-line string (see VZUpdater.h).
#include "VZUpdater.h"

#include <climits>
#include <unistd.h>

namespace {

std::string modulePath()
{
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

} // namespace

int main(int argc, char** argv)
{
    CVZUpdateLog log;
    const int code = vzupdate::runUpdaterProgram(vzupdate::joinArguments(argc, argv), modulePath(), log);
    log.close();
    return code;
}
