#pragma once
// The client's update check. The client never downloads updates itself: it
// looks at what the updater left in the update folder (the description
// "kwzupdate.xml" and the package it names), copies the updater and the
// installed config.xml there, and starts the updater KWZKFUpdater with one
// argument of five fields, "download" or "update" first.
//
// Folders, from the program folder (rebuilt at every check):
//   parent     the folder above the program folder, with a trailing "/"
//   install    parent + "KWZKF/" ("KWZKF_Test/" for the test edition 2):
//              holds KWZKFUpdater and config.xml
//   work       parent + "KWZKFUpdate/": the update folder, created 0700 and
//              used only when it is a real folder of this user that no one
//              else may write (the updater copy is run from there)
//   installed  parent + "/KWZKF_Update" ("/KWZKF_Test_Update" when the install
//              folder's path holds "KWZKF_Test") + "/config.xml": the version
//              the update installer put in place
// An installation puts the program folder at <prefix>/lib/kwzkf/KWZKF, so the
// update folders lie beside it in <prefix>/lib/kwzkf. An install folder that
// is not this user's to write (a system-wide installation, which its package
// manager updates) is left alone: the check copies and starts nothing. Nor
// does a client that runs as root: the installer would run as root.
//
// The controller calls checkUpdate at start-up and after each login, and
// CVZCheckUpdateTimer once an hour (see VZCheckUpdateTimer.h). GUI thread
// only. The package may be large, so its digest runs on a worker and the
// check ends on the GUI thread when the digest comes back by message; every
// other step runs at once, and a check without a digest ends before
// checkUpdate returns. A check asked for while one waits for its digest
// starts when that one has ended.
//
//     setUpdateServerEdition(CVZGlobalConfig::serverEdition());
//     setUpdateUrl(CVZGlobalConfig::updateConfigURL());
//     checkUpdate([](int result, const std::wstring& message) {
//         ... // "%d Check Update Return!ErrorMsg=%s"
//     });

#include "VZClientInfo.h"
#include "VZMessageWindow.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CVZUpdateCheck
{
public:
    // Starts program with the arguments in the folder, never through a shell.
    using Starter = std::function<void(const std::string& program, const std::vector<std::string>& arguments,
                                       const std::string& folder)>;

    static constexpr const char* kUpdaterName = "KWZKFUpdater";
    static constexpr const char* kUpdaterMutex = "KWZKFUpdater.exe";
    static constexpr const char* kDescriptionName = "kwzupdate.xml";
    static constexpr const char* kConfigName = "config.xml";
    static constexpr int kInstallFolderNotOurs = -8;
    static constexpr int kNoUpdateSource = -9;
    static constexpr int kRunsAsRoot = -10;

    // The end of a check: its result and the message (UTF-8, empty unless
    // the result is -3 to -7).
    using Completion = std::function<void(int result, const std::string& message)>;
    // The lower-case hex MD5 of a file, "" when it cannot be read; it runs
    // on the worker.
    using Digester = std::function<std::string(const std::string& path)>;

    // The process-wide check the free functions below use.
    static CVZUpdateCheck& instance();

    explicit CVZUpdateCheck(const CVZClientInfo& clientInfo = CVZClientInfo::instance());
    // Waits for a digest under way; its check does not end.
    ~CVZUpdateCheck();
    CVZUpdateCheck(const CVZUpdateCheck&) = delete;
    CVZUpdateCheck& operator=(const CVZUpdateCheck&) = delete;

    // The server edition (1 release, 2 test, 3 development, 100 custom
    // server; 100 also sets the custom flag) and the description's address.
    void setServerEdition(int edition);
    void setUpdateUrl(const std::string& url);
    // The custom server's update host: the controller gives the host of the
    // privately hosted service it signs in to (server.xml's Server, or the
    // one its probe chose).
    void setCustomUpdateHost(const std::string& host) { m_customHost = host; }

    // Test seams: the program folder (default: programFolder() of the
    // application folders, else this executable's folder) and how the updater
    // is started (default: a detached process with an argument list).
    void setProgramFolder(const std::string& folder) { m_programFolder = folder; }
    // Whether the client counts as run by root (default: its effective uid is 0).
    void setRunsAsRoot(bool root) { m_runsAsRoot = root; }
    void setStarter(Starter starter);
    // The package digest (default: CVZMD5::fileHex).
    void setDigester(Digester digester);

    // The result codes:
    //  0 a newer package is in the update folder and its digest matches: "update"
    //  1 newer version, package present but its digest differs; description and package deleted: "download"
    //  2 newer version, no usable package; description deleted: "download"
    //  3 the description is not newer than the installed version; description and package deleted: "download"
    //  4 no description in the update folder: "download"
    // -1 the updater runs; -3 copying the updater failed; -4 copying config.xml failed;
    // -5 the description has no vzkt/version (it is deleted); -6 the installed config.xml cannot be read;
    // -7 the update-install folder already holds the newer version;
    // -8 the install folder is not this user's to write: updates are its installer's business;
    // -9 no update source the updater can take (none given, one holding '"' or '@', which
    //    split its command line, or the installed template's placeholder host): no check is made.
    // -10 the client runs as root: it makes no update of its own, the updater and the
    //    installer it downloads would run as root.
    // -8, -9 and -10 touch no file and start nothing; they hold for the whole run.
    // done is called once, on the GUI thread.
    void checkUpdate(Completion done);
    // A check waits for its package digest.
    bool digesting() const { return m_window != 0; }
    // 1 when the installed-version file holds at least version, 0 when less,
    // -1 when it is missing or has no vzkt/version.
    int updateDirVersionCheck(int version) const;

    // The updater's argument: five fields, each followed by '"', '@', '"'.
    std::string commandLine(const std::string& mode) const;
    // Why the updater could not be given its update source, or "" when it can.
    std::string updateSourceProblem() const;

private:
    struct SFolders
    {
        std::string parent;
        std::string install;
        std::string work;
        std::string installedConfig;
    };
    SFolders folders() const;
    // Field 4 of the command line.
    std::string updateSource() const;
    void startUpdater(const SFolders& folders, const char* mode) const;
    // What the check needs once the digest is known.
    struct SPending
    {
        SFolders folders;
        std::string descriptionPath;
        std::string packagePath;
        std::string announced;
        Completion done;
    };
    // The check up to the digest: its result, or kAwaitingDigest with
    // pending filled in.
    int runUntilDigest(std::string& message, SPending& pending);
    static constexpr int kAwaitingDigest = 1000;
    void startDigest(SPending pending);
    void digestArrived();
    void startWaitingCheck();

    // Posted by the worker when the digest is in m_digest.
    static constexpr vzplat::UINT kDigestDone = vzplat::WM_USER + 1;

    const CVZClientInfo& m_clientInfo;
    int m_serverEdition = 1;
    bool m_custom = false;
    std::string m_updateUrl;
    std::string m_customHost;
    std::string m_programFolder;
    Starter m_starter;
    bool m_runsAsRoot;
    Digester m_digester;
    std::deque<Completion> m_waiting;
    SPending m_pending;
    vzplat::HWND m_window = 0; // while a digest runs
    std::thread m_worker;
    std::mutex m_digestMutex;
    std::string m_digest;
    // Seen by a window procedure that may outlive the check.
    std::shared_ptr<char> m_alive = std::make_shared<char>();
};

// The process-wide check, as the controller calls it; message is empty
// unless the result is -3 to -7.
void checkUpdate(std::function<void(int result, const std::wstring& message)> done);
void setUpdateServerEdition(int edition);
void setUpdateUrl(const std::string& url);
void setUpdateCustomHost(const std::string& host);

// A name the description may give its package: a bare file name without
// control characters that is none of the update folder's own files.
bool isUpdatePackageName(const std::string& name);
