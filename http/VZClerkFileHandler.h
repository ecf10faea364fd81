#pragma once
// Results and progress of the clerk's HTTP file transfers (uploads to the
// user centre, downloads of visitors' and frequent files). Every call comes on
// the GUI thread. The contact lives only for the call.
//
// Codes: 0 success; 2 the service answered with an error; 4 the reply is not
// the expected XML; 5 transport failure, HTTP status other than 200, empty
// body, or a file that could not be written; 6 no memory for the reply;
// 7 an upload reply without a file address.
//
// A transfer runs on after whoever started it: the main window (and with it
// its handler) may close while a file is still on its way. Transfers therefore
// hold a CVZClerkFileHandlerRef, never the handler itself; a handler going
// away clears every reference to it, and the transfer then finishes (the
// file is still written) without reporting. GUI thread only, like the
// reports, so a handler cannot go away in the middle of one.

#include "VZContact.h"

#include <memory>
#include <string>

class IVZClerkFileHandler
{
public:
    IVZClerkFileHandler() = default;
    // A copy is another handler: it gets its own references.
    IVZClerkFileHandler(const IVZClerkFileHandler&) : IVZClerkFileHandler() {}
    IVZClerkFileHandler& operator=(const IVZClerkFileHandler&) { return *this; }
    virtual ~IVZClerkFileHandler() { *m_self = nullptr; }

    virtual void onSendResult(int code, std::string fileName, std::string fileAddress, CVZContact* contact,
                              int transferId) = 0;
    virtual void onSendProgress(int transferId, int done, int total, CVZContact* contact) = 0;
    virtual void onReceiveResult(int code, std::string fileName, std::string fileAddress, CVZContact* contact,
                                 int transferId) = 0;
    virtual void onReceiveProgress(int transferId, int received, int total, CVZContact* contact) = 0;
    // A download has gone to a file worker (at once, or after it waited for
    // one): its file exists now. Before any of its progress and its result.
    virtual void onReceiveStarted(int transferId, CVZContact* contact)
    {
        (void)transferId;
        (void)contact;
    }

private:
    friend class CVZClerkFileHandlerRef;
    std::shared_ptr<IVZClerkFileHandler*> m_self = std::make_shared<IVZClerkFileHandler*>(this);
};

// What a transfer keeps of its handler: the handler while it lives, null
// afterwards. Copies share the same handler.
class CVZClerkFileHandlerRef
{
public:
    CVZClerkFileHandlerRef() = default;
    CVZClerkFileHandlerRef(IVZClerkFileHandler* handler) // NOLINT: stands in for the plain pointer
        : m_self(handler != nullptr ? handler->m_self : nullptr)
    {
    }

    IVZClerkFileHandler* get() const { return m_self ? *m_self : nullptr; }
    IVZClerkFileHandler* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    std::shared_ptr<IVZClerkFileHandler*> m_self;
};

// Does nothing; the main window's handler derives from it and overrides.
class CVZClerkFileHandler : public IVZClerkFileHandler
{
public:
    void onSendResult(int, std::string, std::string, CVZContact*, int) override {}
    void onSendProgress(int, int, int, CVZContact*) override {}
    void onReceiveResult(int, std::string, std::string, CVZContact*, int) override {}
    void onReceiveProgress(int, int, int, CVZContact*) override {}
};
