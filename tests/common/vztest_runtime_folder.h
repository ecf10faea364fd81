#pragma once
// A private runtime folder ($XDG_RUNTIME_DIR) of a test's own, where the
// client puts its local sockets and locks; the old value comes back when it
// goes. And a peer of another user that knocks on one of those sockets.

#include "vztest_pump.h"

#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vztest {

class CPrivateRuntimeFolder : public QTemporaryDir
{
public:
    CPrivateRuntimeFolder()
    {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        m_hadOld = old != nullptr;
        m_old = old != nullptr ? old : "";
        ::setenv("XDG_RUNTIME_DIR", path().toUtf8().constData(), 1);
    }
    ~CPrivateRuntimeFolder()
    {
        if (m_hadOld)
            ::setenv("XDG_RUNTIME_DIR", m_old.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }
    CPrivateRuntimeFolder(const CPrivateRuntimeFolder&) = delete;
    CPrivateRuntimeFolder& operator=(const CPrivateRuntimeFolder&) = delete;

private:
    bool m_hadOld = false;
    std::string m_old;
};

// Sends the bytes to the local socket at path from a child running as nobody,
// with the folder and the socket opened to everyone so that only the peer
// check stands (root only). The child's exit code: 0 when nothing answered
// it, 1 when it was answered, 2 or 3 when it could not become nobody or
// connect; -1 when it did not end.
inline int sendAsForeignPeer(const CPrivateRuntimeFolder& folder, const std::string& path,
                             const std::string& bytes)
{
    const QByteArray folderPath = folder.path().toUtf8();
    if (::chmod(folderPath.constData(), 0711) != 0 || ::chmod(path.c_str(), 0666) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            _exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            _exit(3);
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        pollfd p{fd, POLLIN, 0};
        char ack = 0;
        const bool acknowledged = ::poll(&p, 1, 5000) > 0 && ::recv(fd, &ack, 1, 0) == 1;
        _exit(acknowledged ? 1 : 0);
    }
    int status = -1;
    const bool ended = pumpUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 60000);
    ::chmod(folderPath.constData(), 0700);
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace vztest
