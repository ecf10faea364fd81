#pragma once
// A page's synchronous request (a synchronous XMLHttpRequest) within a bound.
// QtWebKit hands it to the page's network access manager, which holds the
// GUI thread, and with it every window and the way out, until the server
// answers or half a minute passed. Here it runs on a thread and a manager of
// its own, with the page's cookies, and is aborted at the bound; the GUI
// thread waits as it did (no event of the client runs in between, as the
// page's script expects), but never longer than the bound. The answer comes
// back as a finished reply, an aborted one as a failed request.
// GUI thread; the cookie jar is used from the request's thread while the GUI
// thread waits.

#include <QNetworkAccessManager>

class QIODevice;
class QNetworkReply;
class QNetworkRequest;

namespace vzweb {

// A page's own server that answers within 5 s is waited for. The script
// limit (VZScriptTimeLimit.h) counts the wait too: a request gets no more
// than the script has left, so that the script learns of the failure before
// it is stopped, and a loop of requests is stopped within the limit.
constexpr int kSynchronousRequestLimitMs = 6000;

// True for a request that asks to be served synchronously.
bool isSynchronousRequest(const QNetworkRequest& request);

// Runs the request (its synchronous flag dropped) and answers with a finished
// reply whose parent is owner; cookies come from and go to owner's jar.
// limitMs below 0: kSynchronousRequestLimitMs or what the script has left,
// whichever is less.
QNetworkReply* runSynchronousRequest(QNetworkAccessManager* owner, QNetworkAccessManager::Operation op,
                                     const QNetworkRequest& request, QIODevice* data, int limitMs = -1);

} // namespace vzweb
