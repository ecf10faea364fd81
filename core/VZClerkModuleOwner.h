#pragma once
// What the clerk module asks of the application controller that owns it. The
// controller (CVZOnlineClerkClient) implements this interface and hands
// itself to the module once, right after constructing it; the module keeps a
// plain pointer and does nothing that needs the controller while it is null.
// GUI thread only.

#include "VZReferObject.h"

#include <QDeadlineTimer>

#include <sqlite3.h>

#include <string>

class IVZUserManagement;

using SVZContactKey = CVZContact::SVZContactKey;

class IVZClerkModuleOwner
{
public:
    // How long a session's end waits for the uploads of its conversations.
    static constexpr int kChatUploadBoundMs = 15000;

    // The message server accepted the clerk (flag 0). -1 when the login was
    // abandoned meanwhile, -3 when the main window could not be made.
    virtual int onSignedIn(int flag) = 0;
    // The module gave up signing in on a first login: (last code, "", 0).
    virtual int onSignInFailed(int code, std::string message, int flag) = 0;
    // True while the controller's login state is "signed in".
    virtual bool isSignedIn() const = 0;
    // The user-centre client (its token check runs every five minutes);
    // null when there is none.
    virtual IVZUserManagement* userManagement() = 0;
    // Handle of the open per-user database VZ2Data.db; null when closed.
    virtual sqlite3* localDatabase() = 0;
    // The signed-in user's head image (may be empty).
    virtual std::wstring headImagePath() = 0;
    // A visitor entered one of the clerk's web sites.
    virtual int onVisitorSignedIn(const SVZContactKey& visitor) = 0;
    // Whether the per-user database holds that table.
    virtual bool chatLogTableExists(std::string table) = 0;
    // The message-remind box for a visitor: kind 1 message, 2 dialogue
    // request, 3 file, 4 transfer.
    virtual int onMessageRemind(TVZVisitorRefer visitor, int kind, std::string text) = 0;
    // Until when a session's end may wait for the uploads of its
    // conversations: 15 s, or the uploads' share of the way out's bound once
    // the program leaves.
    virtual QDeadlineTimer chatUploadsBy() const { return QDeadlineTimer(kChatUploadBoundMs); }
    // False once the program leaves without its clerk (a signal, the end of
    // the desktop session): nothing may wait for the clerk's answer then.
    virtual bool clerkAnswers() const { return true; }

protected:
    ~IVZClerkModuleOwner() = default;
};
