#pragma once
// The company's clerks for the transfer dialog: each request fetches the
// whole list from the web API over Qt's network stack (TLS verified against
// the system's CAs and the HTTP layer's CA file, http and https only), and
// each clerk of a good reply goes to the core's colleague bookkeeping and to
// the clerk list model, which keeps every clerk any reply delivered.
//
// The address (it carries the login token) and the bookkeeping come from the
// main window's handler (setHandler); without one, a request fails at once.
// The address is logged only with its secrets masked. A failed request, a service error or a reply
// that cannot be read leaves the list and the colleagues as they were and
// emits clerkListFailed.
//
// One instance per process (instance()), built on first use and never
// deleted. GUI thread only: the network stack delivers its replies there.

#include "VZCompanyClerkList.h"
#include "VZContact.h"
#include "VZDialogInterfaces.h"
#include "VZRecords.h"

#include <QObject>

#include <cstddef>
#include <string>
#include <vector>

class CVZTransferClerkListDataModule;
class QNetworkAccessManager;
class QNetworkReply;

// What the list needs of the core. The main window's handler gives it
// through setHandler; tests put their own in its place.
class IVZClerkListCore
{
public:
    virtual ~IVZClerkListCore() = default;
    virtual std::string clerkListUrl() = 0;
    virtual int addOrUpdateClerk(TVZClerkRefer clerk) = 0;
    virtual CVZContact::SVZContactKey signedInUserKey() = 0;
};

class CVZCompanyClerkManagement : public QObject
{
    Q_OBJECT
public:
    // Largest reply body read; a longer one is cut off and refused.
    static constexpr std::size_t kMaxReplyBytes = kVZClerkListMaxBytes;
    // Most clerks taken from one reply.
    static constexpr std::size_t kMaxClerks = kVZClerkListMaxClerks;

    static CVZCompanyClerkManagement* instance();

    // A reply's body, read as readCompanyClerkList does.
    static SVZCompanyClerkList parseClerkList(const QByteArray& body);

    // Sends one request for the list; nothing without the network access.
    void requestClerkList();
    CVZTransferClerkListDataModule* clerkListModel() const { return m_clerkListModel; }

    // The main window's handler, or null: the window that owns the handler
    // sets it and clears it before the handler goes. Clearing it (or setting
    // another) abandons the requests in flight: their replies change nothing.
    void setHandler(IVZOnlineClerkMainDialogHandler* handler);
    // The same with any source of the three services (not owned).
    void setCore(IVZClerkListCore* core);
    IVZClerkListCore* core() const { return m_core; }

    // Test seam: the network access the requests go through.
    QNetworkAccessManager* networkAccess() const { return m_network; }

signals:
    // A reply's clerks are in the list (possibly none, for an empty reply).
    void clerkListLoaded();
    // A request that could not be sent, failed or brought no readable list.
    void clerkListFailed();

public slots:
    void onFinishedReply(QNetworkReply* reply);

private:
    CVZCompanyClerkManagement();
    ~CVZCompanyClerkManagement() override = default;

    void fail(const QString& why, const std::string& url);
    void abandonRequests();
    void onReplyBytes(QNetworkReply* reply);

    QNetworkAccessManager* m_network = nullptr;                 // child
    CVZTransferClerkListDataModule* m_clerkListModel = nullptr; // child
    // The handler seen as the list's core.
    class CVZHandlerCore : public IVZClerkListCore
    {
    public:
        std::string clerkListUrl() override { return handler->clerkListUrl(); }
        int addOrUpdateClerk(TVZClerkRefer clerk) override
        {
            return handler->addOrUpdateClerk(std::move(clerk));
        }
        CVZContact::SVZContactKey signedInUserKey() override { return handler->signedInUserKey(); }
        IVZOnlineClerkMainDialogHandler* handler = nullptr; // not owned
    };

    CVZHandlerCore m_handlerCore;
    IVZClerkListCore* m_core = nullptr; // not owned
    int m_generation = 0;               // counts the cores set
};
