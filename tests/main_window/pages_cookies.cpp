// Cookies go with the requests of the embedded pages as a current browser
// sends them: the management origin's Strict and Lax cookies (and one
// without SameSite, counted as Lax) go with its own page's requests, never
// with the image, XHR or form POST a frame of another site sends there; a
// None cookie goes with every one.
#include "VZManagementContent.h"
#include "VZWebCookieJar.h"
#include "VZWebPage.h"
#include "pages_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QWebView>

#include <memory>

using pagestest::PageServer;

// Named: the test programs are unity builds.
namespace pages_cookies {

TEST(SameSiteRule, EachPolicyGoesWhereABrowserSendsIt)
{
    const struct
    {
        const char* line;
        EVZSameSite policy;
    } lines[] = {
        {"a=1", EVZSameSite::Lax},
        {"a=1; Path=/; SameSite=Strict; HttpOnly", EVZSameSite::Strict},
        {"a=1;samesite=strict", EVZSameSite::Strict},
        {"a=1; SameSite=None; Secure", EVZSameSite::None},
        {"a=1; SameSite=Lax", EVZSameSite::Lax},
        {"a=1; SameSite=bogus", EVZSameSite::Lax},
        {"a=SameSite=Strict", EVZSameSite::Lax}, // the value, not an attribute
    };
    for (const auto& l : lines)
        EXPECT_EQ(vzweb::sameSiteOf(l.line), l.policy) << l.line;

    const struct
    {
        EVZSameSite policy;
        bool sameSite;
        bool topNavigation;
        bool goes;
    } rules[] = {
        {EVZSameSite::Strict, true, false, true},   {EVZSameSite::Strict, false, true, false},
        {EVZSameSite::Strict, false, false, false}, {EVZSameSite::Lax, true, false, true},
        {EVZSameSite::Lax, false, true, true},      {EVZSameSite::Lax, false, false, false},
        {EVZSameSite::None, false, false, true},
    };
    for (const auto& r : rules)
        EXPECT_EQ(vzweb::cookieGoes(r.policy, r.sameSite, r.topNavigation), r.goes)
            << int(r.policy) << r.sameSite << r.topNavigation;

    const struct
    {
        const char* a;
        const char* b;
        bool same;
    } sites[] = {
        {"https://desk.example.com/a", "https://api.example.com:8443/b", true},
        {"https://desk.example.com", "http://desk.example.com", false},
        {"https://a.example.co.uk", "https://b.example.co.uk", true},
        {"https://a.co.uk", "https://b.co.uk", false},
        {"http://127.0.0.1:1", "http://127.0.0.1:2", true},
        {"http://127.0.0.1", "http://localhost", false},
        {"https://ads.example.net", "https://desk.example.com", false},
        {"", "http://localhost", false},
    };
    for (const auto& s : sites)
        EXPECT_EQ(vzweb::sameSite(QUrl(s.a), QUrl(s.b)), s.same) << s.a << " " << s.b;
}

TEST(SameSiteRule, AScriptsCookieAndOneSetAgainWithoutSameSiteCountAsLax)
{
    CVZWebCookieJar jar;
    const QUrl at(QStringLiteral("http://desk.example.com/kf/"));
    jar.storeFromAnswer({"s=1; SameSite=Strict", "n=1; SameSite=None"}, at);
    ASSERT_EQ(jar.cookiesForRequest(at, true, false).size(), 2);
    // Kept for their own host, as the service set them.
    EXPECT_TRUE(
        jar.cookiesForRequest(QUrl(QStringLiteral("http://x.desk.example.com/kf/")), true, false).isEmpty());
    const auto names = [&](bool sameSite, bool top) {
        QStringList found;
        for (const QNetworkCookie& cookie : jar.cookiesForRequest(at, sameSite, top))
            found << QString::fromLatin1(cookie.name());
        found.sort();
        return found.join(' ');
    };
    EXPECT_EQ(names(false, true), QStringLiteral("n"));
    // Set again by the service without SameSite, and by a script.
    jar.storeFromAnswer({"s=2"}, at);
    jar.setCookiesFromUrl(QNetworkCookie::parseCookies("n=2"), at);
    EXPECT_EQ(names(false, true), QStringLiteral("n s"));
    EXPECT_EQ(names(false, false), QString());
}

// The management page on 127.0.0.1 sets its cookies; a frame on localhost
// (another site) sends requests there.
class CookiesTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.start()); }

    // Every /echo report of the server that asked with the given tag.
    QStringList cookiesSentWith(const QString& tag)
    {
        QStringList found;
        vztest::pumpUntil(
            [&] {
                QNetworkAccessManager manager;
                QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(server.origin() + "/echoes")));
                vztest::pumpUntil([&] { return reply->isFinished(); }, pagestest::kLoadTimeoutMs);
                const QJsonArray echoes = QJsonDocument::fromJson(reply->readAll()).array();
                delete reply;
                for (const QJsonValue& echo : echoes) {
                    const QJsonObject report = echo.toObject();
                    if (!report.value("path").toString().contains("tag=" + tag))
                        continue;
                    QString cookies;
                    for (const QJsonValue& header : report.value("headers").toArray())
                        if (header.toArray().at(0).toString().compare("Cookie", Qt::CaseInsensitive) == 0)
                            cookies = header.toArray().at(1).toString();
                    QStringList names;
                    for (const QString& pair : cookies.split(';', Qt::SkipEmptyParts))
                        names << pair.trimmed().section('=', 0, 0);
                    names.sort();
                    found = names;
                    return true;
                }
                return false;
            },
            pagestest::kLoadTimeoutMs);
        return found;
    }

    PageServer server;
    std::unique_ptr<CVZManagementContent> content;
};

TEST_F(CookiesTest, AFrameOfAnotherSiteSendsOnlyTheNoneCookieToTheTopsOrigin)
{
    const QString top = server.origin();
    // The frame sends an image, an XHR and a form POST to the top's origin.
    const QUrl frame = server.page(
        QStringLiteral(
            "<p id='in'>ad</p>"
            "<form id='f' method='post' action='%1/echo?tag=form'><input name='x' value='1'></form>"
            "<script>var left = 2;"
            // The form leaves the frame only once the others are answered.
            "function done() { if (--left === 0) document.getElementById('f').submit(); }"
            "var i = new Image(); i.onload = i.onerror = done; i.src = '%1/echo?tag=img';"
            "var x = new XMLHttpRequest(); x.open('POST', '%1/echo?tag=xhr');"
            "x.withCredentials = true; x.onloadend = done; x.send('y=1');</script>")
            .arg(top),
        QStringLiteral("localhost"));
    // The cookies are set by the page that holds the frame; the top's own
    // image and XHR go first.
    const QString cookies = QStringLiteral("s_strict=1; SameSite=Strict; HttpOnly|s_lax=1; SameSite=Lax|"
                                           "s_unset=1|s_none=1; SameSite=None");
    const QUrl home = server.page(
        QStringLiteral(
            "<img src='/echo?tag=ownimg'>"
            "<script>var x = new XMLHttpRequest(); x.open('POST', '/echo?tag=ownxhr'); x.send('y=1');"
            "</script><iframe src='%1'></iframe>")
            .arg(QString::fromLatin1(frame.toEncoded())));
    QUrl setter(top + QStringLiteral("/text"));
    setter.setQuery(QStringLiteral("body=set&cookies=") +
                    QString::fromLatin1(QUrl::toPercentEncoding(cookies)));
    content = pagestest::showManagementContent(setter);
    ASSERT_NE(content, nullptr);
    ASSERT_TRUE(pagestest::loadAndWait(*content->page(), [&] {
        content->page()->mainFrame()->evaluateJavaScript(
            QStringLiteral("location.href = '%1'").arg(QString::fromLatin1(home.toEncoded())));
    }));

    const QStringList all{"s_lax", "s_none", "s_strict", "s_unset"};
    EXPECT_EQ(cookiesSentWith("ownimg"), all);
    EXPECT_EQ(cookiesSentWith("ownxhr"), all);
    for (const char* tag : {"img", "xhr", "form"}) {
        SCOPED_TRACE(tag);
        EXPECT_EQ(cookiesSentWith(tag), QStringList{"s_none"});
    }
}

} // namespace pages_cookies
