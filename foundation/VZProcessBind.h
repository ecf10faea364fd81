#pragma once
// Pairs two processes of the product on one machine so that they can send
// each other byte blocks: a host that starts (or knows) a guest, and the
// guest. Each side is known by its pid and by the title of its receiving
// window, by default the pid in decimal followed by "_ShareWnd". Blocks go
// through vzplat::sendCopyData (same user only). GUI thread only.

#include <string>
#include <vector>

struct SProcessBindInfo
{
    virtual ~SProcessBindInfo() = default;

    int role = 1;  // 1 host, 0 guest
    int state = 0; // 1 initialised, 3 confirmed
    int hostPid = 0;
    int guestPid = 0;
    std::string hostWindowName = "_ShareWnd"; // UTF-8
    std::string guestWindowName = "_ShareWnd";
};

class CVZProcessBind
{
public:
    CVZProcessBind() = default;
    virtual ~CVZProcessBind() = default;
    CVZProcessBind(const CVZProcessBind&) = delete;
    CVZProcessBind& operator=(const CVZProcessBind&) = delete;

    // Our pid becomes the host's or the guest's; the setter's result.
    int init(bool isHost);
    // 1 when pid is already the host's (the window name stays); else the pid
    // and the default window name are set and 0 returned.
    int setHostPid(int pid);
    int setGuestPid(int pid);
    int hostPid() const { return m_info.hostPid; }
    int guestPid() const { return m_info.guestPid; }
    void setHostWindowName(const std::string& name) { m_info.hostWindowName = name; }
    void setGuestWindowName(const std::string& name) { m_info.guestWindowName = name; }
    std::string hostWindowName() const { return m_info.hostWindowName; }
    std::string guestWindowName() const { return m_info.guestWindowName; }
    // Kept for callers; local windows are found by title alone.
    void setWindowClassName(const std::string& name) { m_windowClassName = name; }
    int setState(int state);
    SProcessBindInfo bindInfo() const { return m_info; }
    bool isHost() const { return m_isHost; }

    // The other side's window title when a live window of ours has it, else "".
    std::string findPeerWindow();
    // 0 sent (the peer handled it), -2 no peer window, -1 the peer failed.
    int sendData(const char* bytes, int length);

    // Accepts the guest's window name: -1 for another pid, -2 for an empty name.
    int setGuestWindowNameFor(int pid, const std::string& name);

    // Host side: starts the guest with the arguments "pid=<host pid>" and
    // "swt=<host window>". -1 empty path, -2 no such file, -3 not the host,
    // -4 start failed, -5 no pid; else 0 with the guest's pid set.
    int startGuest(const std::string& programPath);
    // The same with the arguments a, b, c, host pid, host window.
    int startGuestWithArgs(const std::string& programPath, const std::string& a, const std::string& b, int c);
    bool isGuestAlive() const;
    bool isHostAlive() const;

private:
    int startProgram(const std::string& programPath, const std::vector<std::string>& arguments);

    SProcessBindInfo m_info;
    bool m_isHost = false;
    std::string m_peerWindow;
    std::string m_windowClassName;
};
