// The history page: every call loads the service's page again, also the same
// address twice; an address that is not http or https is never loaded. It is
// a guarded page like every embedded one: links out of the service's origin
// go to the browser on the clerk's click only, no other origin hears of the
// address (and its token), and the HTTP layer's extra CA file is trusted.
#include "../main_window/pages_fixture.h"
#include "VZChattingHistoryWidget.h"
#include "VZWebPage.h"

#include "vztest_pump.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QWebElement>
#include <QWebView>

#include <gtest/gtest.h>

namespace {

// Nothing listens there: each load starts and fails at once, without a
// network.
const char* const kHistoryPage = "http://127.0.0.1:1/chatlog?visitor=7001&token=x";

TEST(ChatHistoryPage, LoadsTheSameAddressAgainAndRefusesOtherSchemes)
{
    CVZChattingHistoryWidget page;
    EXPECT_EQ(page.webView()->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_EQ(page.frameShape(), QFrame::NoFrame);
    EXPECT_TRUE(page.historyUrl().isEmpty());

    QSignalSpy started(page.webView(), &QWebView::loadStarted);
    QSignalSpy finished(page.webView(), &QWebView::loadFinished);
    for (int round = 1; round <= 2; ++round) {
        page.setHistoryUrl(QString::fromLatin1(kHistoryPage));
        ASSERT_TRUE(vztest::pumpUntil([&] { return finished.count() == round; }));
        EXPECT_EQ(started.count(), round);
    }
    EXPECT_EQ(page.webView()->url(), QUrl(QString::fromLatin1(kHistoryPage)));

    // Refused addresses are kept but not loaded: the next good one is the
    // only further load.
    for (const char* refused : {"file:///etc/passwd", "javascript:document.title='x'", "qrc:/x.html", ""}) {
        page.setHistoryUrl(QString::fromLatin1(refused));
        EXPECT_EQ(page.historyUrl(), QString::fromLatin1(refused));
    }
    const QString other = QStringLiteral("https://127.0.0.1:1/other");
    page.setHistoryUrl(other);
    ASSERT_TRUE(vztest::pumpUntil([&] { return finished.count() == 3; }));
    EXPECT_EQ(started.count(), 3);
    EXPECT_EQ(page.webView()->url(), QUrl(other));
    EXPECT_NE(page.webView()->title(), QStringLiteral("x"));
}

// The address as the service gives it: the session's token in the query.
QString historyAddress(const QUrl& page)
{
    QUrl address = page;
    QUrlQuery query(address);
    query.addQueryItem(QStringLiteral("tokenkey"), QStringLiteral("T0KEN-4711"));
    address.setQuery(query);
    return QString::fromLatin1(address.toEncoded());
}

// The request headers an /echo frame of the page reports.
QJsonArray echoedHeaders(QWebFrame* frame)
{
    return QJsonDocument::fromJson(frame->toPlainText().toUtf8())
        .object()
        .value(QStringLiteral("headers"))
        .toArray();
}

QString headerValue(const QJsonArray& headers, const QString& name)
{
    for (const QJsonValue& header : headers) {
        const QJsonArray pair = header.toArray();
        if (pair.at(0).toString().compare(name, Qt::CaseInsensitive) == 0)
            return pair.at(1).toString();
    }
    return QString();
}

TEST(ChatHistoryPage, AnotherOriginHearsNothingOfTheAddressAndItsLinksOpenOnlyOnAClick)
{
    CVZRecordingShell shell;
    CVZShellScope scope{shell};
    pagestest::PageServer service;
    pagestest::PageServer other;
    ASSERT_TRUE(service.start());
    ASSERT_TRUE(other.start());
    CVZChattingHistoryWidget history;
    history.resize(600, 500);
    history.show();
    ASSERT_NE(history.page(), nullptr);
    EXPECT_FALSE(history.page()->settings()->testAttribute(QWebSettings::PluginsEnabled));

    const QString html = QStringLiteral("<html><body>"
                                        "<iframe id='own' src='/echo'></iframe>"
                                        "<iframe id='foreign' src='%1/echo'></iframe>"
                                        "<a id='away' style='display:block' href='%1/text?body=away'>别处</a>"
                                        "</body></html>")
                             .arg(other.origin());
    bool ok = false;
    ASSERT_TRUE(pagestest::loadAndWait(
        *history.page(), [&] { history.setHistoryUrl(historyAddress(service.page(html))); }, &ok));
    ASSERT_TRUE(ok);
    QWebFrame* frame = history.page()->mainFrame();
    const QList<QWebFrame*> frames = frame->childFrames();
    ASSERT_EQ(frames.size(), 2);
    EXPECT_TRUE(
        headerValue(echoedHeaders(frames[0]), QStringLiteral("Referer")).contains(QStringLiteral("T0KEN")))
        << "the service's own frame is told as before";
    EXPECT_EQ(headerValue(echoedHeaders(frames[1]), QStringLiteral("Host")),
              other.origin().mid(QStringLiteral("http://").size()));
    EXPECT_EQ(headerValue(echoedHeaders(frames[1]), QStringLiteral("Referer")), QString());

    // A script's click goes nowhere; the clerk's opens the browser and the
    // history stays.
    const QUrl shown = frame->url();
    frame->evaluateJavaScript(QStringLiteral("document.getElementById('away').click()"));
    EXPECT_TRUE(shell.calls.empty());
    pagestest::clickElement(history.webView(), QStringLiteral("#away"));
    ASSERT_EQ(shell.calls.size(), 1u);
    EXPECT_EQ(shell.calls[0].target, other.origin() + QStringLiteral("/text?body=away"));
    EXPECT_EQ(frame->url(), shown);
}

TEST(ChatHistoryPage, TheTrustedCaOfTheClientLoadsThePageAndAFailureShowsNoToken)
{
    QTemporaryDir tls;
    ASSERT_TRUE(tls.isValid());
    pagestest::PageServer service;
    ASSERT_TRUE(service.start(tls.path()));
    const QString address = historyAddress(service.page(QStringLiteral("<p>聊天记录</p>")));
    pagestest::LogCatcher log;
    {
        // Without the CA the page is not loaded, and neither the view nor the
        // log shows the token.
        setHttpCaFile("");
        CVZChattingHistoryWidget history;
        bool ok = true;
        ASSERT_TRUE(pagestest::loadAndWait(
            *history.page(), [&] { history.setHistoryUrl(address); }, &ok));
        EXPECT_FALSE(ok);
        QWebFrame* frame = history.page()->mainFrame();
        ASSERT_TRUE(
            vztest::pumpUntil([&] { return frame->toPlainText().contains(QStringLiteral("证书未通过验证")); },
                              pagestest::kLoadTimeoutMs));
        EXPECT_FALSE(frame->toHtml().contains(QStringLiteral("T0KEN")));
        EXPECT_FALSE(frame->toPlainText().contains(QStringLiteral("聊天记录")));
    }
    setHttpCaFile(tls.filePath(QStringLiteral("ca.pem")).toStdString());
    CVZChattingHistoryWidget history;
    bool ok = false;
    ASSERT_TRUE(pagestest::loadAndWait(
        *history.page(), [&] { history.setHistoryUrl(address); }, &ok));
    setHttpCaFile("");
    EXPECT_TRUE(ok);
    EXPECT_TRUE(history.page()->mainFrame()->toPlainText().contains(QStringLiteral("聊天记录")));
    const QStringList lines = log.lines();
    EXPECT_TRUE(lines.filter(QStringLiteral("T0KEN-4711")).isEmpty()) << lines.join("\n").toStdString();
}

TEST(ChatHistoryPage, AnAddressThatFailsToLoadIsNeverShownWithItsToken)
{
    // Nothing listens there: the load fails without a network.
    pagestest::LogCatcher log;
    CVZChattingHistoryWidget history;
    bool ok = true;
    ASSERT_TRUE(pagestest::loadAndWait(
        *history.page(),
        [&] {
            history.setHistoryUrl(
                QStringLiteral("http://127.0.0.1:1/chatlog?visitor=7001&tokenkey=T0KEN-4711"));
        },
        &ok));
    EXPECT_FALSE(ok);
    // The view says that the page did not open, and names the address masked.
    QWebFrame* frame = history.page()->mainFrame();
    ASSERT_TRUE(
        vztest::pumpUntil([&] { return frame->toPlainText().contains(QStringLiteral("页面没有打开")); },
                          pagestest::kLoadTimeoutMs))
        << frame->toHtml().toStdString();
    EXPECT_TRUE(frame->toPlainText().contains(QStringLiteral("127.0.0.1:1/chatlog")))
        << frame->toPlainText().toStdString();
    EXPECT_FALSE(frame->toHtml().contains(QStringLiteral("T0KEN"))) << frame->toHtml().toStdString();
    EXPECT_FALSE(history.webView()->title().contains(QStringLiteral("T0KEN")));
    EXPECT_FALSE(history.webView()->toolTip().contains(QStringLiteral("T0KEN")));
    const QStringList lines = log.lines();
    EXPECT_TRUE(lines.filter(QStringLiteral("T0KEN-4711")).isEmpty()) << lines.join("\n").toStdString();
}

// The page's own script sends it to another origin: the page there reads
// only the service's origin as its referrer, whichever realm it asks.
TEST(ChatHistoryPage, APageOfAnotherOriginItGoesToReadsOnlyTheServicesOrigin)
{
    pagestest::PageServer service;
    pagestest::PageServer other;
    ASSERT_TRUE(service.start());
    ASSERT_TRUE(other.start());
    CVZChattingHistoryWidget history;
    history.resize(600, 500);
    history.show();
    const QUrl reader = other.page(QStringLiteral(
        "<script>var r = [document.referrer];"
        "r.push(Object.getOwnPropertyDescriptor(Document.prototype, 'referrer').get.call(document));"
        "var c = document.createElement('iframe'); document.documentElement.appendChild(c);"
        "var w = c.contentWindow;"
        "r.push(w.Object.getOwnPropertyDescriptor(w.Document.prototype, 'referrer').get.call(document));"
        "document.title = JSON.stringify(r);</script>"));
    bool ok = false;
    ASSERT_TRUE(pagestest::loadAndWait(
        *history.page(),
        [&] {
            history.setHistoryUrl(historyAddress(service.page(
                QStringLiteral("<script>setTimeout(function () { location.href = '%1'; }, 0);</script>")
                    .arg(QString::fromLatin1(reader.toEncoded())))));
        },
        &ok));
    ASSERT_TRUE(ok);
    QWebFrame* frame = history.page()->mainFrame();
    ASSERT_TRUE(vztest::pumpUntil([&] { return !frame->title().isEmpty(); }, pagestest::kLoadTimeoutMs));
    const QStringList seen = QJsonDocument::fromJson(frame->title().toUtf8()).toVariant().toStringList();
    ASSERT_EQ(seen.size(), 3) << frame->title().toStdString();
    for (const QString& referrer : seen)
        EXPECT_EQ(referrer, service.origin() + QStringLiteral("/"));
}

} // namespace
