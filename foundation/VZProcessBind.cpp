#include "VZProcessBind.h"

#include "VZCopyData.h"

#include <QProcess>
#include <QStringList>

#include <cerrno>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string defaultWindowName(int pid)
{
    return std::to_string(pid) + "_ShareWnd";
}

} // namespace

int CVZProcessBind::init(bool isHost)
{
    const int pid = int(::getpid());
    if (pid == 0)
        return 1;
    m_info.role = isHost ? 1 : 0;
    m_isHost = isHost;
    m_info.state = 1;
    return isHost ? setHostPid(pid) : setGuestPid(pid);
}

int CVZProcessBind::setHostPid(int pid)
{
    if (pid == m_info.hostPid)
        return 1;
    m_info.hostPid = pid;
    m_info.hostWindowName = defaultWindowName(pid);
    return 0;
}

int CVZProcessBind::setGuestPid(int pid)
{
    if (pid == m_info.guestPid)
        return 1;
    m_info.guestPid = pid;
    m_info.guestWindowName = defaultWindowName(pid);
    return 0;
}

int CVZProcessBind::setState(int state)
{
    m_info.state = state;
    return 0;
}

std::string CVZProcessBind::findPeerWindow()
{
    const std::string& title = m_isHost ? m_info.guestWindowName : m_info.hostWindowName;
    m_peerWindow = vzplat::findCopyDataWindow(title) ? title : std::string();
    return m_peerWindow;
}

int CVZProcessBind::sendData(const char* bytes, int length)
{
    if (findPeerWindow().empty())
        return vzplat::VZ_COPYDATA_NO_WINDOW;
    if (length < 0 || (!bytes && length > 0))
        return vzplat::VZ_COPYDATA_FAILED;
    return vzplat::sendCopyData(m_peerWindow, 0, std::string(bytes ? bytes : "", std::size_t(length)));
}

int CVZProcessBind::setGuestWindowNameFor(int pid, const std::string& name)
{
    if (pid != m_info.guestPid)
        return -1;
    if (name.empty())
        return -2;
    m_info.guestWindowName = name;
    return 0;
}

int CVZProcessBind::startProgram(const std::string& programPath, const std::vector<std::string>& arguments)
{
    if (programPath.empty())
        return -1;
    struct stat st;
    if (::stat(programPath.c_str(), &st) != 0)
        return -2;
    if (!m_isHost)
        return -3;
    QStringList args;
    for (const std::string& argument : arguments)
        args << QString::fromStdString(argument);
    qint64 pid = 0;
    // An argument list: nothing passes through a shell.
    if (!QProcess::startDetached(QString::fromStdString(programPath), args, QString(), &pid))
        return -4;
    if (pid <= 0)
        return -5;
    setGuestPid(int(pid));
    return 0;
}

int CVZProcessBind::startGuest(const std::string& programPath)
{
    return startProgram(programPath,
                        {"pid=" + std::to_string(m_info.hostPid), "swt=" + m_info.hostWindowName});
}

int CVZProcessBind::startGuestWithArgs(const std::string& programPath, const std::string& a,
                                       const std::string& b, int c)
{
    return startProgram(programPath,
                        {a, b, std::to_string(c), std::to_string(m_info.hostPid), m_info.hostWindowName});
}

bool CVZProcessBind::isGuestAlive() const
{
    if (m_info.guestPid <= 0)
        return false;
    char target[4096];
    const std::string link = "/proc/" + std::to_string(m_info.guestPid) + "/exe";
    return ::readlink(link.c_str(), target, sizeof target) > 0;
}

bool CVZProcessBind::isHostAlive() const
{
    if (m_info.hostPid <= 0)
        return false;
    return ::kill(m_info.hostPid, 0) == 0 || errno == EPERM;
}
