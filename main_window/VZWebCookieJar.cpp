#include "VZWebCookieJar.h"

#include <QHostAddress>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>
#include <QWebFrame>
#include <QWebSecurityOrigin>

namespace {

QString registrableDomain(const QString& host)
{
    const QString lower = host.toLower();
    if (lower.isEmpty() || !QHostAddress(lower).isNull())
        return lower;
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    // Qt's own list of public suffixes.
    const QString suffix = QUrl(QStringLiteral("http://") + lower).topLevelDomain();
    QT_WARNING_POP
    if (suffix.isEmpty() || suffix.size() >= lower.size())
        return lower;
    const QString above = lower.left(lower.size() - suffix.size());
    return above.mid(above.lastIndexOf(QLatin1Char('.')) + 1) + suffix;
}

QUrl originOf(const QWebFrame* frame)
{
    const QWebSecurityOrigin origin = frame->securityOrigin();
    QUrl url;
    url.setScheme(origin.scheme());
    url.setHost(origin.host());
    return url;
}

const char kKeptProperty[] = "vzCookiesKept";

} // namespace

namespace vzweb {

EVZSameSite sameSiteOf(const QByteArray& setCookieLine)
{
    // The first part is the cookie itself; the attributes follow.
    const QList<QByteArray> parts = setCookieLine.split(';');
    for (int i = 1; i < parts.size(); ++i) {
        const QByteArray part = parts.at(i).trimmed();
        const int equals = part.indexOf('=');
        if (equals < 0 || part.left(equals).trimmed().toLower() != "samesite")
            continue;
        const QByteArray value = part.mid(equals + 1).trimmed().toLower();
        if (value == "strict")
            return EVZSameSite::Strict;
        if (value == "none")
            return EVZSameSite::None;
        return EVZSameSite::Lax;
    }
    return EVZSameSite::Lax;
}

bool sameSite(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 && !a.host().isEmpty() &&
           registrableDomain(a.host()) == registrableDomain(b.host());
}

bool cookieGoes(EVZSameSite policy, bool sameSiteRequest, bool topNavigation)
{
    switch (policy) {
    case EVZSameSite::None:
        return true;
    case EVZSameSite::Lax:
        return sameSiteRequest || topNavigation;
    case EVZSameSite::Strict:
        return sameSiteRequest;
    }
    return false;
}

} // namespace vzweb

void CVZWebCookieJar::storeFromAnswer(const QList<QByteArray>& setCookieLines, const QUrl& url)
{
    for (const QByteArray& line : setCookieLines) {
        const QList<QNetworkCookie> cookies = QNetworkCookie::parseCookies(line);
        if (cookies.isEmpty())
            continue;
        const EVZSameSite policy = vzweb::sameSiteOf(line);
        for (QNetworkCookie cookie : cookies) {
            // Named as the base class keeps it; the base class normalizes
            // the original itself (twice would make it a domain cookie).
            cookie.normalize(url);
            if (policy == EVZSameSite::Lax)
                m_sameSite.remove(keyOf(cookie));
            else
                m_sameSite.insert(keyOf(cookie), policy);
        }
        m_fromAnswer = true;
        setCookiesFromUrl(cookies, url);
        m_fromAnswer = false;
    }
}

void CVZWebCookieJar::attachCookies(QNetworkRequest& request, bool safe, bool ownLoad) const
{
    const QUrl url = request.url();
    bool sameSiteRequest = ownLoad;
    bool topNavigation = false;
    if (!ownLoad) {
        // No frame named: nobody's, as a page of another site.
        auto* frame = qobject_cast<QWebFrame*>(request.originatingObject());
        sameSiteRequest = frame != nullptr;
        // A frame's navigation asks in the name of the document it shows
        // until then, which is the one that asks in most cases.
        for (QWebFrame* at = frame; at != nullptr && sameSiteRequest; at = at->parentFrame())
            sameSiteRequest = vzweb::sameSite(originOf(at), url);
        topNavigation =
            safe && frame != nullptr && frame->parentFrame() == nullptr && frame->requestedUrl() == url;
    }
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    const QList<QNetworkCookie> cookies = cookiesForRequest(url, sameSiteRequest, topNavigation);
    request.setRawHeader("Cookie", QByteArray());
    if (!cookies.isEmpty())
        request.setHeader(QNetworkRequest::CookieHeader, QVariant::fromValue(cookies));
}

void CVZWebCookieJar::keepCookiesOf(QNetworkReply* reply)
{
    QPointer<CVZWebCookieJar> self(this);
    const auto keep = [self, reply] {
        if (!self || reply->property(kKeptProperty).toBool())
            return;
        reply->setProperty(kKeptProperty, true);
        const QByteArray lines = reply->rawHeader("Set-Cookie");
        if (!lines.isEmpty())
            self->storeFromAnswer(lines.split('\n'), reply->url());
    };
    // An answer given at once (a synchronous request) has its headers now.
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        keep();
    else
        connect(reply, &QNetworkReply::metaDataChanged, this, keep);
}

QList<QNetworkCookie> CVZWebCookieJar::cookiesForRequest(const QUrl& url, bool sameSiteRequest,
                                                         bool topNavigation) const
{
    QList<QNetworkCookie> going;
    for (const QNetworkCookie& cookie : cookiesForUrl(url)) {
        if (vzweb::cookieGoes(m_sameSite.value(keyOf(cookie), EVZSameSite::Lax), sameSiteRequest,
                              topNavigation))
            going << cookie;
    }
    return going;
}

bool CVZWebCookieJar::setCookiesFromUrl(const QList<QNetworkCookie>& cookies, const QUrl& url)
{
    if (!m_fromAnswer) {
        for (QNetworkCookie cookie : cookies) {
            cookie.normalize(url);
            m_sameSite.remove(keyOf(cookie));
        }
    }
    return QNetworkCookieJar::setCookiesFromUrl(cookies, url);
}

QString CVZWebCookieJar::keyOf(const QNetworkCookie& cookie)
{
    return QString::fromLatin1(cookie.name()) + QLatin1Char('\n') + cookie.domain().toLower() +
           QLatin1Char('\n') + cookie.path();
}
