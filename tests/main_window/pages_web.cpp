// The embedded pages: where links and new windows go, plug-ins off,
// certificates verified, the login token masked in the log, and the
// management tab's home address.
#include "VZConsultInformationWidget.h"
#include "VZManagementContent.h"
#include "VZRegisterWidget.h"
#include "VZWebPage.h"
#include "pages_fixture.h"

#include <QWebElement>
#include <QWebHistory>
#include <QWebSettings>
#include <QWebView>

#include <memory>

using pagestest::PageServer;
using vzweb::EVZNavigation;

namespace {

TEST(WebPagePolicy, DecidesWhereEachAddressGoes)
{
    const QUrl frame(QStringLiteral("https://desk.example.com:8443/kf/index.php"));
    struct Case
    {
        const char* what;
        const char* target;
        QWebPage::NavigationType type;
        bool newWindow;
        EVZNavigation expected;
    };
    const Case cases[] = {
        {"new window, http", "http://news.example.org/a", QWebPage::NavigationTypeLinkClicked, true,
         EVZNavigation::OpenOutside},
        {"new window, https", "https://news.example.org/a", QWebPage::NavigationTypeOther, true,
         EVZNavigation::OpenOutside},
        {"new window, same origin", "https://desk.example.com:8443/x", QWebPage::NavigationTypeOther, true,
         EVZNavigation::OpenOutside},
        {"new window, file", "file:///etc/passwd", QWebPage::NavigationTypeLinkClicked, true,
         EVZNavigation::Drop},
        {"new window, script", "javascript:alert(1)", QWebPage::NavigationTypeOther, true,
         EVZNavigation::Drop},
        {"new window, custom scheme", "tavril://open?x=1", QWebPage::NavigationTypeOther, true,
         EVZNavigation::Drop},
        {"link, same origin", "https://desk.example.com:8443/kf/users.php",
         QWebPage::NavigationTypeLinkClicked, false, EVZNavigation::Load},
        {"link, other host", "https://www.example.com/", QWebPage::NavigationTypeLinkClicked, false,
         EVZNavigation::OpenOutside},
        {"link, lookalike host", "https://desk.example.com.evil.example:8443/",
         QWebPage::NavigationTypeLinkClicked, false, EVZNavigation::OpenOutside},
        {"link, other port", "https://desk.example.com:9443/kf/", QWebPage::NavigationTypeLinkClicked, false,
         EVZNavigation::OpenOutside},
        {"link, http of the same host", "http://desk.example.com:8443/kf/",
         QWebPage::NavigationTypeLinkClicked, false, EVZNavigation::OpenOutside},
        {"link, file", "file:///etc/passwd", QWebPage::NavigationTypeLinkClicked, false, EVZNavigation::Drop},
        {"link, script", "javascript:alert(1)", QWebPage::NavigationTypeLinkClicked, false,
         EVZNavigation::Drop},
        {"form to the same origin", "https://desk.example.com:8443/kf/save.php",
         QWebPage::NavigationTypeFormSubmitted, false, EVZNavigation::Load},
        {"redirect to another origin", "https://sso.example.net/login", QWebPage::NavigationTypeOther, false,
         EVZNavigation::Load},
        {"redirect to a file", "file:///etc/passwd", QWebPage::NavigationTypeOther, false,
         EVZNavigation::Drop},
        {"empty frame", "about:blank", QWebPage::NavigationTypeOther, false, EVZNavigation::Load},
        {"other about page", "about:config", QWebPage::NavigationTypeOther, false, EVZNavigation::Drop},
        {"data address", "data:text/html,<b>x</b>", QWebPage::NavigationTypeOther, false,
         EVZNavigation::Drop},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vzweb::decideNavigation(frame, QUrl(QString::fromLatin1(c.target)), c.type, c.newWindow),
                  c.expected)
            << c.what;
    EXPECT_TRUE(vzweb::sameOrigin(QUrl("https://a.example/x"), QUrl("HTTPS://A.example:443/y")));
    EXPECT_FALSE(vzweb::sameOrigin(QUrl("https://a.example/x"), QUrl("http://a.example:443/y")));
}

TEST(WebPagePolicy, LoggableAddressesMaskTheToken)
{
    const QString logged = vzweb::loggableUrl(
        QUrl::fromEncoded("https://u:pw@desk.example.com/kf/synlogin.php?cfgid=3&tokenkey=s3cr3t&dshd=1"));
    EXPECT_FALSE(logged.contains(QStringLiteral("s3cr3t"))) << logged.toStdString();
    EXPECT_FALSE(logged.contains(QStringLiteral(":pw@"))) << logged.toStdString();
    EXPECT_TRUE(logged.contains(QStringLiteral("cfgid=3"))) << logged.toStdString();
}

TEST(WebPages, PluginsAndJavaAreOffInEveryPage)
{
    CVZManagementContent content;
    CVZConsultInformationWidget news;
    CVZRegisterWidget signUp;
    for (QWebPage* page : {static_cast<QWebPage*>(content.page()), static_cast<QWebPage*>(news.page()),
                           static_cast<QWebPage*>(signUp.page())}) {
        EXPECT_FALSE(page->settings()->testAttribute(QWebSettings::PluginsEnabled));
        EXPECT_FALSE(page->settings()->testAttribute(QWebSettings::JavaEnabled));
        EXPECT_TRUE(page->settings()->testAttribute(QWebSettings::JavascriptEnabled));
    }
    content.page()->mainFrame()->setHtml(QStringLiteral("<p>x</p>"));
    EXPECT_EQ(pagestest::evaluate(
                  content.page()->mainFrame(),
                  QStringLiteral("String(navigator.plugins.length) + String(navigator.javaEnabled())")),
              QStringLiteral("0false"));
}

// A management page on a plain local server: what its links and scripts do,
// when the clerk clicks and when a script acts alone.
class ManagementLinks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(other.start());
        const QString html =
            QStringLiteral(
                "<html><head><style>a,button{display:block;margin:2px}</style></head>"
                "<body><h1>desk</h1>"
                "<a id='blank' target='_blank' href='https://news.example.org/n1'>n</a>"
                "<a id='blankfile' target='_blank' href='file:///etc/passwd'>f</a>"
                "<a id='same' href='/text?body=same-origin'>s</a>"
                "<a id='other' href='%1/text?body=other'>o</a>"
                "<a id='lookalike' href='%2/text?body=lookalike'>l</a>"
                "<a id='file' href='file:///etc/passwd'>f</a>"
                "<a id='script' href='javascript:document.title=\"ran\"'>j</a>"
                "<button id='open' onclick=\"window.open('http://news.example.org/p?a=1')\">w</button>"
                "<button id='openfile' onclick=\"window.open('file:///etc/passwd')\">w</button>"
                "<button id='openscript' "
                "onclick=\"window.open('javascript:opener.document.title=&quot;ran&quot;')\">w</button>"
                "<button id='openscheme' onclick=\"window.open('tavril://x')\">w</button>"
                "<button id='later' "
                "onclick=\"setTimeout(function(){window.open('https://news.example.org/late')},0)\">"
                "t</button>"
                "</body></html>")
                .arg(other.origin(), server.origin(QStringLiteral("localhost")));
        home = server.page(html);
        content = pagestest::showManagementContent(home);
        ASSERT_NE(content, nullptr) << "the page did not load";
        loaded = frame()->url();
    }

    QWebFrame* frame() { return content->page()->mainFrame(); }
    void run(const QString& script) { frame()->evaluateJavaScript(script); }
    // The clerk clicks the element: a real mouse click on the view.
    void click(const QString& id) { pagestest::clickElement(content->view(), QStringLiteral("#") + id); }
    // Everything the page had queued (timers, scheduled navigations) has run.
    bool settled()
    {
        run(QStringLiteral("setTimeout(function(){ document.title = 'settled'; }, 0)"));
        return vztest::pumpUntil(
            [&] { return pagestest::evaluate(frame(), QStringLiteral("document.title")) == "settled"; },
            pagestest::kLoadTimeoutMs);
    }
    std::vector<QString> opened() const
    {
        std::vector<QString> out;
        for (const auto& call : shell.calls)
            out.push_back(call.target);
        return out;
    }

    CVZRecordingShell shell;
    CVZShellScope scope{shell};
    PageServer server;
    PageServer other;
    QUrl home;
    QUrl loaded; // home as the frame holds it
    std::unique_ptr<CVZManagementContent> content;
};

TEST_F(ManagementLinks, TheClerksClickOpensNewWindowsAndForeignLinksInTheBrowserAndThePageStays)
{
    struct Case
    {
        const char* what;
        QString id;
        std::vector<QString> opened;
    };
    const std::vector<Case> cases = {
        {"new-window link, https", "blank", {"https://news.example.org/n1"}},
        {"script window, http", "open", {"http://news.example.org/p?a=1"}},
        {"new-window link, file", "blankfile", {}},
        {"script window, file", "openfile", {}},
        {"script window, script", "openscript", {}},
        {"script window, custom scheme", "openscheme", {}},
        {"a window the click's timer opens", "later", {}},
        {"link to another port", "other", {other.origin() + QStringLiteral("/text?body=other")}},
        {"link to another host name",
         "lookalike",
         {server.origin(QStringLiteral("localhost")) + QStringLiteral("/text?body=lookalike")}},
        {"link to a file", "file", {}},
        {"link to a script", "script", {}},
    };
    const int historyBefore = content->page()->history()->count();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shell.calls.clear();
        run(QStringLiteral("document.title = 'desk'"));
        click(c.id);
        ASSERT_TRUE(settled());
        EXPECT_EQ(opened(), c.opened);
        EXPECT_EQ(frame()->url(), loaded);
        EXPECT_EQ(content->page()->history()->count(), historyBefore);
    }
}

TEST_F(ManagementLinks, AScriptAloneNeverOpensTheBrowser)
{
    pagestest::LogCatcher log;
    const QString scripts[] = {
        QStringLiteral("window.open('http://news.example.org/p?a=1')"),
        QStringLiteral("document.getElementById('blank').click()"),
        QStringLiteral("document.getElementById('other').click()"),
        QStringLiteral("document.getElementById('lookalike').click()"),
        QStringLiteral("document.getElementById('open').click()"),
        QStringLiteral("var e = document.createEvent('MouseEvents');"
                       "e.initMouseEvent('click', true, true, window, 1, 0, 0, 0, 0,"
                       "                 false, false, false, false, 0, null);"
                       "document.getElementById('blank').dispatchEvent(e)"),
        QStringLiteral("setTimeout(function(){ window.open('https://news.example.org/t') }, 0)"),
    };
    const int historyBefore = content->page()->history()->count();
    for (const QString& script : scripts) {
        SCOPED_TRACE(script.toStdString());
        run(script);
        ASSERT_TRUE(settled());
        EXPECT_TRUE(shell.calls.empty());
        EXPECT_EQ(frame()->url(), loaded);
        EXPECT_EQ(content->page()->history()->count(), historyBefore);
    }
    EXPECT_FALSE(log.lines().filter(QStringLiteral("without a click of the user")).isEmpty());
}

TEST_F(ManagementLinks, SameOriginLinkLoadsInThePageAndHomeComesBack)
{
    bool ok = false;
    ASSERT_TRUE(pagestest::loadAndWait(
        *content->page(), [&] { run("document.getElementById('same').click()"); }, &ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(frame()->url().query(), QStringLiteral("body=same-origin"));
    EXPECT_TRUE(shell.calls.empty());
    ASSERT_TRUE(pagestest::loadAndWait(
        *content->page(), [&] { content->onHomeClick(); }, &ok));
    EXPECT_EQ(frame()->url(), loaded);
}

TEST_F(ManagementLinks, ANewWindowRequestDoesNotDivertThePagesOwnNextNavigation)
{
    run(QStringLiteral("var b = document.createElement('button'); b.id = 'both'; b.textContent = 'b';"
                       "b.onclick = function() { window.open('https://news.example.org/n2');"
                       "                         location.href = '/text?body=own-redirect'; };"
                       "document.body.appendChild(b);"));
    bool ok = false;
    ASSERT_TRUE(pagestest::loadAndWait(
        *content->page(), [&] { click(QStringLiteral("both")); }, &ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(frame()->url().query(), QStringLiteral("body=own-redirect"));
    ASSERT_EQ(shell.calls.size(), 1u);
    EXPECT_EQ(shell.calls[0].target, QStringLiteral("https://news.example.org/n2"));
}

TEST(NewsPopup, OnlyTheClerksClickOpensTheBrowser)
{
    CVZRecordingShell shell;
    CVZShellScope scope{shell};
    PageServer server;
    ASSERT_TRUE(server.start());
    CVZConsultInformationWidget news;
    news.resize(400, 300);
    news.show();
    const QUrl page = server.page(QStringLiteral(
        "<html><body onload=\"window.open('https://ads.example.org/onload');"
        "document.getElementById('more').click()\">"
        "<a id='more' style='display:block' target='_blank' href='https://news.example.org/more'>更多</a>"
        "</body></html>"));
    bool ok = false;
    ASSERT_TRUE(pagestest::loadAndWait(
        *news.page(), [&] { news.load(page.toString()); }, &ok));
    ASSERT_TRUE(ok);
    QWebFrame* frame = news.page()->mainFrame();
    frame->evaluateJavaScript(QStringLiteral("setTimeout(function(){ document.title = 'settled'; }, 0)"));
    ASSERT_TRUE(vztest::pumpUntil(
        [&] { return pagestest::evaluate(frame, QStringLiteral("document.title")) == "settled"; },
        pagestest::kLoadTimeoutMs));
    EXPECT_TRUE(shell.calls.empty());

    pagestest::clickElement(news.view(), QStringLiteral("#more"));
    ASSERT_EQ(shell.calls.size(), 1u);
    EXPECT_EQ(shell.calls[0].target, QStringLiteral("https://news.example.org/more"));
}

TEST(ManagementContent, HomeAddressIsStoredOnceSetAndLoaded)
{
    PageServer server;
    ASSERT_TRUE(server.start());
    CVZManagementContent content;
    EXPECT_TRUE(content.homeUrlIsEmpty());
    const QUrl page = server.page(QStringLiteral("<p id='x'>企业管理</p>"));
    bool ok = false;
    ASSERT_TRUE(pagestest::loadAndWait(
        *content.page(), [&] { content.setHomeUrl(QString::fromLatin1(page.toEncoded())); }, &ok));
    EXPECT_TRUE(ok);
    EXPECT_FALSE(content.homeUrlIsEmpty());
    EXPECT_EQ(content.page()->mainFrame()->url().path(), page.path());
    EXPECT_TRUE(content.page()->mainFrame()->toPlainText().contains(QStringLiteral("企业管理")));
}

// A local TLS server whose certificate comes from a CA of its own.
class CertificateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tls.isValid());
        setHttpCaFile("");
        ASSERT_TRUE(server.start(tls.path()));
    }
    void TearDown() override { setHttpCaFile(""); }

    QTemporaryDir tls;
    PageServer server;
};

TEST_F(CertificateTest, UnverifiedCertificateLoadsNothingAndTheViewSaysSoWithoutTheToken)
{
    pagestest::LogCatcher log;
    CVZManagementContent content;
    QUrl address = server.page(QStringLiteral("<p>secret desk page</p>"));
    QUrlQuery query(address);
    query.addQueryItem(QStringLiteral("tokenkey"), QStringLiteral("T0KEN-4711"));
    address.setQuery(query);
    bool ok = true;
    ASSERT_TRUE(pagestest::loadAndWait(
        *content.page(), [&] { content.setHomeUrl(QString::fromLatin1(address.toEncoded())); }, &ok));
    EXPECT_FALSE(ok);
    ASSERT_TRUE(vztest::pumpUntil(
        [&] { return content.page()->mainFrame()->toPlainText().contains(QStringLiteral("证书未通过验证")); },
        pagestest::kLoadTimeoutMs));
    EXPECT_FALSE(content.page()->mainFrame()->toPlainText().contains(QStringLiteral("secret desk page")));
    EXPECT_TRUE(content.page()->mainFrame()->toPlainText().contains(QStringLiteral("127.0.0.1")));

    const QStringList lines = log.lines();
    EXPECT_FALSE(lines.filter(QStringLiteral("certificate not accepted")).isEmpty())
        << lines.join("\n").toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("T0KEN-4711")).isEmpty()) << lines.join("\n").toStdString();
    EXPECT_FALSE(lines.filter(QStringLiteral("tokenkey=***")).isEmpty()) << lines.join("\n").toStdString();
    // Nothing of the page shows the address.
    EXPECT_FALSE(content.toolTip().contains(QStringLiteral("T0KEN")));
    EXPECT_FALSE(content.view()->toolTip().contains(QStringLiteral("T0KEN")));
}

TEST_F(CertificateTest, TheTrustedCaOfTheClientLoadsThePage)
{
    setHttpCaFile(tls.filePath(QStringLiteral("ca.pem")).toStdString());
    CVZConsultInformationWidget news;
    bool ok = false;
    ASSERT_TRUE(pagestest::loadAndWait(
        *news.page(), [&] { news.load(server.page(QStringLiteral("<p>最新资讯</p>")).toString()); }, &ok));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(news.page()->mainFrame()->toPlainText().contains(QStringLiteral("最新资讯")));
}

} // namespace
