#pragma once
// Stand-in for a named mutex that a process holds for its lifetime: an
// exclusive flock on "<name>.lock" in the user's private runtime folder
// ($XDG_RUNTIME_DIR when it is a private folder of ours, else /tmp/kwzkf-<uid>,
// mode 0700, when that is ours and private, else kwzkf-runtime in the user's
// cache folder, else a fresh folder of the process). The process binding's
// socket lives in the same folder. The lock goes with the process, however it
// ends, and is not inherited by programs it starts.
//
//     vzplat::CVZNamedLock guard;
//     if (guard.acquire("KWZKFUpdater.exe") == vzplat::CVZNamedLock::AlreadyExists)
//         ...another process holds it...
//
// A probe (does anyone hold it?) is an acquire followed by release.

#include <string>

namespace vzplat {

class CVZNamedLock
{
public:
    enum Result
    {
        Acquired,      // this object holds the lock now
        AlreadyExists, // another holder has it (another process, or another object)
        Failed         // bad name, no usable folder, or the file cannot be opened
    };

    CVZNamedLock() = default;
    ~CVZNamedLock();
    CVZNamedLock(const CVZNamedLock&) = delete;
    CVZNamedLock& operator=(const CVZNamedLock&) = delete;

    // The name must be a bare file name ("", ".", ".." and names with "/" fail).
    // Acquiring again while held releases the old lock first.
    Result acquire(const std::string& name);
    void release();
    bool isHeld() const { return m_fd >= 0; }

    // The private folder of the lock files, created when missing; "" when no
    // private folder can be had. A folder owned by someone else, one that is
    // not a real directory, or one others could write into is never used.
    static std::string lockFolder();
    // Full path of the lock file of that name, or "" (see acquire, lockFolder).
    static std::string lockPath(const std::string& name);

private:
    int m_fd = -1;
};

} // namespace vzplat
