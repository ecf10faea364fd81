#pragma once
// Stand-in for WM_COPYDATA between two processes of the same user, and for
// finding the receiving window by its title.
//
// A receiving window listens on a local socket named after its title in the
// user's private runtime folder (the folder of CVZNamedLock). A sender
// connects, writes one frame per block and waits until the receiver has
// handled it, as SendMessage does, but never longer than its time-out:
//
//     frame = dwData (8 bytes) | length (4 bytes) | bytes      machine order
//     reply = one byte 1 after the receiver's procedure returned
//
// Both ends check the other's uid (SO_PEERCRED): a peer of another user is
// refused. Blocks are limited to VZ_COPYDATA_MAX bytes.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vzplat {

constexpr std::uint32_t VZ_COPYDATA_MAX = 16u * 1024u * 1024u;

using CopyDataProc = std::function<void(std::uint64_t dwData, const std::string& bytes)>;

class CVZCopyDataWindow
{
public:
    CVZCopyDataWindow();
    ~CVZCopyDataWindow();
    CVZCopyDataWindow(const CVZCopyDataWindow&) = delete;
    CVZCopyDataWindow& operator=(const CVZCopyDataWindow&) = delete;

    // GUI thread. Starts receiving under the title; the procedure runs on the
    // GUI thread for each block and must not destroy this window. False for a title that is not a bare name,
    // one that a live window already has, or when no private folder exists.
    bool create(const std::string& title, CopyDataProc proc);
    void destroy();
    bool isCreated() const;
    std::string title() const;
    // Connections refused because the peer was another user.
    int refusedPeers() const;

    // The socket of a title, or "" (not a bare name, no private folder).
    static std::string socketPath(const std::string& title);

private:
    friend int sendCopyData(const std::string&, std::uint64_t, const std::string&, int);
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// FindWindow: a live receiving window of that title exists.
bool findCopyDataWindow(const std::string& title);

enum
{
    VZ_COPYDATA_SENT = 0,
    VZ_COPYDATA_FAILED = -1,   // the receiver went away or did not answer in time
    VZ_COPYDATA_NO_WINDOW = -2 // no live window of that title (or one of another user)
};

// SendMessage(WM_COPYDATA): returns after the receiver's procedure handled the
// block. A window of this process is called directly. Nothing here waits
// beyond timeoutMs in all, writing included: a receiver that stops reading,
// never answers or takes no connection gives VZ_COPYDATA_FAILED in time.
int sendCopyData(const std::string& title, std::uint64_t dwData, const std::string& bytes,
                 int timeoutMs = 5000);

} // namespace vzplat
