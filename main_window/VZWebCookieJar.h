#pragma once
// The cookie jar of an embedded page's network manager. It keeps each
// cookie's SameSite attribute, read from the answer's raw Set-Cookie lines
// (QNetworkCookie drops it), and gives a request only the cookies a current
// browser sends with it: a Strict cookie only when the request comes from a
// document of the target's site through frames all of that site; a Lax one
// also with a navigation of the top by a safe method; a None one always. A
// cookie without SameSite, or set by a script, counts as Lax. The network
// manager asks with the request's context and stores what its answers set;
// the engine's own calls (document.cookie) go to the base class. GUI thread.

#include <QHash>
#include <QNetworkCookie>
#include <QNetworkCookieJar>

class QNetworkReply;
class QNetworkRequest;

enum class EVZSameSite
{
    Lax, // also the value of a cookie that names none
    Strict,
    None,
};

namespace vzweb {

// The SameSite attribute of one Set-Cookie line (Lax when missing or unknown).
EVZSameSite sameSiteOf(const QByteArray& setCookieLine);

// Same scheme and the same registrable domain (the host itself for an
// address or a name without a known public suffix).
bool sameSite(const QUrl& a, const QUrl& b);

// Whether a cookie of that policy goes with a request: sameSiteRequest when
// the requesting document and every frame above it are of the target's
// site; topNavigation when the request loads the top frame by a safe method.
bool cookieGoes(EVZSameSite policy, bool sameSiteRequest, bool topNavigation);

} // namespace vzweb

class CVZWebCookieJar : public QNetworkCookieJar
{
    Q_OBJECT

public:
    using QNetworkCookieJar::QNetworkCookieJar;

    // Stores the cookies of an answer from url, given its Set-Cookie lines.
    void storeFromAnswer(const QList<QByteArray>& setCookieLines, const QUrl& url);

    // Gives a request of the engine its cookies by its context: the frame
    // the engine names as its originating object, and the frames above it;
    // safe for GET and HEAD; ownLoad for the client's own load of the top,
    // which is the clerk's as an address typed in a browser.
    void attachCookies(QNetworkRequest& request, bool safe, bool ownLoad) const;
    // Stores what reply sets, once its headers are there.
    void keepCookiesOf(QNetworkReply* reply);

    // The cookies that go with a request to url in that context.
    QList<QNetworkCookie> cookiesForRequest(const QUrl& url, bool sameSiteRequest, bool topNavigation) const;

    // What a script sets names no SameSite of its own.
    bool setCookiesFromUrl(const QList<QNetworkCookie>& cookies, const QUrl& url) override;

private:
    static QString keyOf(const QNetworkCookie& cookie);

    QHash<QString, EVZSameSite> m_sameSite; // by name, domain and path; Lax when absent
    bool m_fromAnswer = false;
};
