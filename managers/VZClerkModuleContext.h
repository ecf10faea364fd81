#pragma once
// What the work managers may ask of the clerk module that owns them: the
// session's token and identity, the message-server session, the main window,
// the clerk's own record and the clerk timers. The module (core/) implements
// these interfaces; the managers keep a plain, not owned pointer to the
// context, which outlives them. GUI thread only.
//
// The interfaces grow with the managers: an operation is added here when a
// manager needs it, never by reaching into core/.

#include "VZContact.h"
#include "VZMessageDispatch.h"
#include "VZRecords.h"
#include "VZReferObject.h"

#include <string>
#include <string_view>

class CVZOnlineClerkMainDialogBase;

using SVZContactKey = CVZContact::SVZContactKey;

// The signed-in clerk's own record, as the managers see it.
class IVZOwnClerk
{
public:
    // The own record: key (kind 0, user id), clerk id (-1 until it arrived).
    virtual const CVZClerkInfo& clerk() const = 0;
    // The state the server last confirmed (0 before the first confirmation).
    virtual int currentState() const = 0;
    // A conversation with this visitor began or ended.
    virtual void addChatVisitor(const SVZContactKey& visitor) = 0;
    virtual void removeChatVisitor(const SVZContactKey& visitor) = 0;
    // Tells a visitor or colleague the current state ("CLESTATU").
    virtual void sendStatusNotifyToClerk(SVZContactKey contact) = 0;
    // One more invitation sent, on the server's counter.
    virtual void addInviteRecord() = 0;

protected:
    ~IVZOwnClerk() = default;
};

// The timers the managers start and stop.
class IVZClerkTimers
{
public:
    // The data queue's one-shot retry: its tick runs the queue's next fetch.
    virtual void startRpcDataRetry(int delayMs) = 0;
    virtual bool startUploadChatLog() = 0;
    virtual void stopUploadChatLog() = 0;
    // The short beat that keeps the chat records' working time while any
    // upload waits: its tick saves it.
    virtual void startWorkingClock() = 0;
    virtual void stopWorkingClock() = 0;
    virtual void startChangeVisitorStatus(const SVZContactKey& visitor, int state) = 0;
    virtual void startDirectUpdate(const SVZContactKey& visitor) = 0;

protected:
    ~IVZClerkTimers() = default;
};

class IVZClerkModuleContext
{
public:
    // Login token of the user centre (never logged).
    virtual std::string tokenKey() const = 0;
    // The signed-in user's key (kind 0, user id) and company.
    virtual SVZContactKey userKey() const = 0;
    virtual int companyId() const = 0;
    // Current Unix time in seconds: every time put into a command or URL.
    virtual int serverTime() const = 0;
    // The message-server session; null before the module made it.
    virtual IVZMessageDispatch* messageDispatch() = 0;
    // The main window; null while there is none.
    virtual CVZOnlineClerkMainDialogBase* mainDialog() const = 0;
    // False once the program leaves without its clerk (a signal, the end of
    // the desktop session): no dialog may wait for an answer then.
    virtual bool clerkAnswers() const { return true; }
    virtual IVZOwnClerk& ownClerk() = 0;
    virtual IVZClerkTimers& clerkTimers() = 0;
    // Ends the dialogue with a visitor (the close command, its chat record).
    virtual int closeVisitorDialog(const SVZContactKey& visitor) = 0;
    // A visitor signed in: the arrival box and its sound, as the settings say.
    virtual void onVisitorSignedIn(TVZVisitorRefer visitor) = 0;
    // The mini-window settings address; the caller appends the site ids.
    virtual std::string miniWindowSettingUrl() const = 0;
    // The signed address of the personal sentences for an act ("checkout_list",
    // "sync_group" ...) and the address of one web site's sentences.
    virtual std::string frequentPhraseUrl(const char* act) const = 0;
    virtual std::string websitePhraseUrl(int websiteId) const = 0;
    // One line of the clerk log.
    virtual void writeLog(int code, std::string_view text) = 0;

protected:
    ~IVZClerkModuleContext() = default;
};
